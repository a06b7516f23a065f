#pragma once
#include <cstdint>
#include <deque>
#include <utility>

#include "engine/core/Message.h"
#include "engine/core/QVVector.h"

namespace QV {
class iMessageListener;

// Delivers numbered messages to its registered listeners, at once or through a first-in
// first-out queue. Listeners may register and unregister while the queue is processed: those
// changes wait until the outermost processing ends. Does not own its listeners, and must not be
// destroyed from inside one of its own deliveries. Main thread only.
class MessageSender {
public:
    // Operations deferred while a processing runs.
    enum PendingOp : int32_t { kAppend = 0, kAddWhenAbsent = 1, kRemove = 2 };

    MessageSender();
    virtual ~MessageSender();
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    // Mode 0 delivers at once, bypassing the queue; listeners must not register or unregister
    // from inside such a delivery. Any other mode queues a copy of the message; the queue is then
    // processed at once, unless the mode is 1 (wait for the next processQueue) or a processing is
    // already running (the message joins it). The message stays the caller's.
    virtual void send(Message* message, int mode);
    // Calls onMessage of every registered listener in order. A null entry (a listener destroyed
    // during a processing) is skipped and, when the list is given, recorded there. Overrides
    // call this first.
    virtual void dispatch(Message* message, QVVector<iMessageListener*>* emptyEntries);

    // Delivers queued messages, oldest first, including those sent meanwhile.
    void processQueue();

    // Registers a listener once; null is ignored. Deferred while a processing runs.
    void addListener(iMessageListener* listener);
    // Unregisters a listener; the others keep their order. While a processing runs the removal
    // is deferred, so the listener still gets that processing's messages; a listener added
    // during the same processing is then not registered afterwards.
    void removeListener(iMessageListener* listener);
    // Called by a listener's destructor: from now on it receives nothing. While a processing
    // runs its entry becomes null at once (cleared afterwards) and its deferred changes are
    // dropped; otherwise it is removed.
    void listenerDestroyed(iMessageListener* listener);

    // Readable by anyone, changed only through the operations above.
    QVVector<iMessageListener*> listeners;                      // registration order, each once
    QVVector<std::pair<int32_t, iMessageListener*>> pending;     // (PendingOp, listener), in order
    int32_t depth = 0;                                           // queue processings running
    std::deque<Message> queue;                                   // waiting messages, oldest first

private:
    void applyPending();
    void eraseNullEntries();

    int32_t directDepth = 0;  // direct (mode 0) deliveries running
};

}  // namespace QV
