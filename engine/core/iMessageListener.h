#pragma once
#include <functional>

namespace QV {
class Message;
class MessageSender;

// Receives the messages of the senders it is registered with. Not owned by them: a listener
// registers itself and, when destroyed, leaves the application's sender on its own (see
// setApplicationSenderAccessor). Listeners of other senders must remove themselves before they
// die. Main thread only.
class iMessageListener {
public:
    virtual ~iMessageListener();

    // The message is borrowed for the call only.
    virtual void onMessage(Message* message) = 0;

protected:
    iMessageListener() = default;
    iMessageListener(const iMessageListener&) = default;
    iMessageListener& operator=(const iMessageListener&) = default;
};

// How a dying listener finds the application's sender: installed by the application at start-up
// and removed (set empty) before the sender goes away. Empty, or returning null, means there is
// nothing to leave. Returns the accessor it replaces. Main thread only.
using SenderAccessor = std::function<MessageSender*()>;
SenderAccessor setApplicationSenderAccessor(SenderAccessor accessor);

}  // namespace QV
