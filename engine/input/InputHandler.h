#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/core/Message.h"
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/Task.h"
#include "engine/core/iMessageListener.h"

namespace QV {
class GameNode;
class GameWindow;
class Lockable;
class MessageSender;
class Mutex;
class iInputListener;

// What the input handler asks of the game window. The window implements it; tests give a fake.
class iInputWindow {
public:
    virtual ~iInputWindow() = default;
    // False while the program is in the background.
    virtual bool isActive() const = 0;
    // The mouse position in game units.
    virtual Point_t<float> getMousePosition() const = 0;
    // Once a frame, after the frame's input: choose the cursor, then advance a custom one (dt ms).
    virtual void updateCursor() = 0;
    virtual void stepCustomCursor(int32_t dt) = 0;
};

// Queues the window's input messages and, once a frame as the task "InputHandler", offers each
// to the input listeners, topmost first, until one takes it. Owned by the application through a
// shared pointer (and by the task manager while listed); listens to the application's sender.
// Messages may be posted from any thread; update and the listener calls run on the main thread.
class InputHandler : public iMessageListener, public iTask {
public:
    // window: borrowed, may be null (no cursor updates, mouse moves always queued); it must
    // outlive the handler or be cleared with setWindow. root: the game tree's root, held.
    InputHandler(iInputWindow* window, const SmartPtr<GameNode>& root);
    ~InputHandler() override;

    // iMessageListener: queues input kinds; 518 (activation) is handled at once.
    void onMessage(Message* message) override;
    // iTask: dispatches the queue (dt in ms), then updates the cursor.
    void update(int32_t dt) override;

    // Moves the listener to the front (offered messages first) or the back; not owned: it must
    // be removed before it dies (iInputListener's destructor does so for the application's
    // handler).
    void addGlobalListener(iInputListener* listener, bool atFront);
    void removeGlobalListener(iInputListener* listener);
    // A listener going away: out of the global list, and skipped by a dispatch that is running.
    void listenerDestroyed(iInputListener* listener);
    // cancelInteraction() on every node below node (not node itself), parents first.
    static void resetSubtreeInput(GameNode* node);

    // While anyone holds this lock (count above 0), incoming messages are dropped, not deferred.
    const boost::shared_ptr<Lockable>& getInputLock() const { return inputLock; }
    // The last mouse message dispatched this frame, (-9999, -9999) when there was none.
    Point_t<float> getLastMousePosition() const { return lastMousePosition; }
    const QVVector<iInputListener*>& getGlobalListeners() const { return globalListeners; }
    size_t getQueueSize() const { return queue.size(); }
    // Borrowed; drops a window the handler owns unless it is that one.
    void setWindow(iInputWindow* value);
    // Owned: for an adapter made for the handler alone.
    void setWindow(std::unique_ptr<iInputWindow> value);
    void setRoot(const SmartPtr<GameNode>& value);

    static constexpr float kNoMousePosition = -9999;

private:
    void collectListeners();
    void dispatch(const Message& message);

    iInputWindow* window;
    std::unique_ptr<iInputWindow> ownedWindow;  // set when window is the handler's own adapter
    std::deque<Message> queue;                  // oldest first; copies share their payloads
    std::unique_ptr<Mutex> mutex;
    boost::shared_ptr<Lockable> inputLock;
    SmartPtr<GameNode> root;
    QVVector<iInputListener*> listeners;        // this frame's, in offer order; empty between frames
    QVVector<iInputListener*> globalListeners;  // not owned
    Point_t<float> lastMousePosition{kNoMousePosition, kNoMousePosition};
};

// The input handler's view of the game window. Holds the window weakly: once it is gone the
// handler behaves as without a window. Null for a null window.
std::unique_ptr<iInputWindow> makeInputWindow(const boost::shared_ptr<GameWindow>& window);

// The component "InputHandler": a handler over the window and the tree as they are at this moment
// (either may be missing), made the handler that dying listeners leave. It is not yet a task nor
// a listener: startInputHandler (engine/app/ApplicationComponents.h) does that when the
// application starts its tasks.
boost::shared_ptr<InputHandler> createInputHandlerComponent(const boost::shared_ptr<GameWindow>& window,
                                                            const SmartPtr<GameNode>& root);
// Undoes the registrations above before the handler is dropped (the task manager lets go of its
// tasks itself).
void releaseInputHandlerComponent(const boost::shared_ptr<InputHandler>& handler, MessageSender* sender);

}  // namespace QV
