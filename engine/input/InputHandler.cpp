/*
 * Queues input messages under the handler's mutex and, on each task update, offers them oldest
 * first to an ordered list of listeners built from the game tree and the global listeners,
 * stopping at the first that takes one. onMessage filters by kind, drops mouse moves while the
 * window is inactive, and turns activation changes into a tree reset or a synthetic move. update
 * collects listeners only when something is queued, drains the queue, updates the cursor and
 * empties the list. listenerDestroyed nulls entries so that a running dispatch skips them.
 */
#include "engine/input/InputHandler.h"

#include <boost/weak_ptr.hpp>

#include <algorithm>

#include "engine/core/Lockable.h"
#include "engine/core/MessageSender.h"
#include "engine/core/Mutex.h"
#include "engine/core/MutexLock.h"
#include "engine/core/Platform.h"
#include "engine/input/InputListener.h"
#include "engine/scene/GameNode.h"
#include "engine/window/GameWindow.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// The touch and pinch kinds: part of the listener interface, made by nothing here.
constexpr int32_t kTouch33 = 33;
constexpr int32_t kTouch34 = 34;
constexpr int32_t kTouch35 = 35;
constexpr int32_t kScale = 36;

// True for the kinds dispatch has a case for: the mouse range from move to leave, the touch and
// pinch range, and the three keyboard kinds; onMessage queues only these.
bool isQueuedKind(int32_t type) {
    return (type >= kMessageMouseMove && type <= kMessageMouseLeave) || (type >= kTouch33 && type <= kScale) ||
           type == kMessageKeyDown || type == kMessageKeyUp || type == kMessageCharacter;
}

// Offers the payload to one listener through the handler of its kind; false when the listener
// does not take it.
template <typename Payload, typename Handler>
bool offer(const Message& message, iInputListener* listener, Handler handler, bool& payloadMissing) {
    // A missing payload is reported through payloadMissing, so dispatch stops offering the message
    // to the remaining listeners instead of failing on each in turn.
    const Payload* payload = message.getPayloadAs<Payload>();
    if (!payload) {
        payloadMissing = true;
        return false;
    }
    return (listener->*handler)(*payload);
}

// The game window as the handler sees it, held weakly so that a window released before the
// handler leaves nothing dangling.
class GameWindowInput final : public iInputWindow {
public:
    explicit GameWindowInput(const boost::shared_ptr<GameWindow>& gameWindow) : window(gameWindow) {}

    bool isActive() const override {
        boost::shared_ptr<GameWindow> w = window.lock();
        // With the window released the handler counts as active, so mouse moves keep being queued.
        return !w || w->isActive();
    }
    // A released window gives null here, the same argument onMessage passes when the handler has
    // no window at all.
    Point_t<float> getMousePosition() const override { return getCursorPosition(window.lock().get()); }
    void updateCursor() override {
        if (boost::shared_ptr<GameWindow> w = window.lock()) w->updateCursor();
    }
    void stepCustomCursor(int32_t dt) override {
        if (boost::shared_ptr<GameWindow> w = window.lock()) w->stepCustomCursor(dt);
    }

private:
    boost::weak_ptr<GameWindow> window;
};

}  // namespace

InputHandler::InputHandler(iInputWindow* gameWindow, const SmartPtr<GameNode>& rootNode)
    : iTask("InputHandler"),
      window(gameWindow),
      mutex(createMutex("InputHandler")),
      inputLock(new Lockable()),
      root(rootNode) {
    // A failed mutex is only logged; the handler is still built.
    if (!mutex) log("InputHandler: no mutex; the queue is unguarded\n");
}

InputHandler::~InputHandler() = default;

void InputHandler::setRoot(const SmartPtr<GameNode>& value) { root = value; }

void InputHandler::setWindow(iInputWindow* value) {
    // Passing the owned adapter itself keeps it; any other value, null included, destroys the
    // owned one.
    if (value != ownedWindow.get()) ownedWindow.reset();
    window = value;
}

void InputHandler::setWindow(std::unique_ptr<iInputWindow> value) {
    // The previous owned adapter is destroyed by the assignment; a null value leaves the handler
    // without a window.
    ownedWindow = std::move(value);
    window = ownedWindow.get();
}

void InputHandler::onMessage(Message* message) {
    // Checked before the mutex is taken: while the input lock is held a message is lost, not
    // deferred.
    if (!message || inputLock->getLockCount() > 0) return;
    MutexLock lock(mutex.get());
    int32_t type = message->type;
    if (type == kMessageMouseMove) {
        // Moves while the program is in the background would hover things the user never sees.
        if (window && !window->isActive()) return;
        queue.push_back(*message);
    } else if (isQueuedKind(type)) {
        queue.push_back(*message);
    } else if (type == kMessageActivated) {
        auto* active = message->getPayloadAs<TemplateMessageData<bool>>();
        if (!active) {
            log("InputHandler: activation message without its flag ignored\n");
            return;
        }
        if (active->value) {
            // Regaining activity cancels interaction on every node below the root; nothing is
            // queued.
            resetSubtreeInput(root.get());
        } else {
            // One last move where the pointer really is, so hover states follow it.
            Point_t<float> at = window ? window->getMousePosition() : getCursorPosition(nullptr);
            // Queued rather than dispatched here, so listeners still see it from update.
            queue.emplace_back(kMessageMouseMove, new MouseMessageData(at, 0, false, -1));
        }
    }
}

void InputHandler::update(int32_t dt) {
    MutexLock lock(mutex.get());
    // Listeners are gathered once per update and only when there is work; messages posted during
    // dispatch are drained by the same loop and offered to this same list.
    if (!queue.empty()) collectListeners();
    // Reset each frame so the getter reports kNoMousePosition when no mouse message was
    // dispatched.
    lastMousePosition = {kNoMousePosition, kNoMousePosition};
    while (!queue.empty()) {
        // Taken off first: a listener may post input while it handles this one.
        Message message = std::move(queue.front());
        queue.pop_front();
        dispatch(message);
    }
    if (window) {
        window->updateCursor();
        window->stepCustomCursor(dt);
    }
    // Emptied so that no listener pointer is kept past the frame; listenerDestroyed between frames
    // then has nothing to null.
    listeners.clear();
}

void InputHandler::collectListeners() {
    listeners.clear();
    // Through the tree's walk: a listener's calls may release nodes.
    GameNode::walk(root.get(), [this](GameNode* node) {
        // A hidden or obsolete node cancels its own interaction and its whole subtree's, and none
        // of them is collected.
        if (node->isObsolete() || !node->isVisible()) {
            node->cancelInteraction();
            resetSubtreeInput(node);
            return 2;
        }
        // Only nodes answering isInputListener() are cast; any other node returns 0 without being
        // collected.
        iInputListener* listener = node->isInputListener() ? dynamic_cast<iInputListener*>(node) : nullptr;
        if (!listener) return 0;
        // A modal listener clears the list and resets the state of every listener collected before
        // it, so only it, the listeners met later in the walk and the global ones get input.
        if (listener->isModal()) {
            // Everything collected so far is below or behind the modal listener.
            for (iInputListener* hidden : listeners) {
                if (hidden) hidden->resetInputState();
            }
            listeners.clear();
        }
        if (listener->isSelfInputActive()) {
            // Removing first keeps one entry per listener and moves it to the end.
            listeners.remove(listener);
            listeners.push_back(listener);
        }
        if (listener->isChildrenInputActive()) return 0;
        // With children input off, every node below is cancelled and the node returns 2, as a
        // hidden node does.
        resetSubtreeInput(node);
        return 2;
    });
    for (iInputListener* global : globalListeners) listeners.push_back(global);
    // After reversal the last collected is offered first and global listeners precede all tree
    // listeners: tree [a, b] with globals [g] gives [g, b, a].
    std::reverse(listeners.begin(), listeners.end());
}

void InputHandler::dispatch(const Message& message) {
    int32_t type = message.type;
    bool payloadMissing = false;
    // Kinds from move to right button up must carry a mouse payload; one without is dropped before
    // any listener sees it, and one with it records the pointer position.
    if (type >= kMessageMouseMove && type <= kMessageRightUp) {
        const auto* mouse = message.getPayloadAs<MouseMessageData>();
        if (!mouse) {
            logf("InputHandler: mouse message %d without its payload dropped\n", type);
            return;
        }
        lastMousePosition = mouse->position;
    }
    // Indexed: a listener destroyed by an earlier one's handler is nulled in place.
    for (int i = 0; i < listeners.size(); ++i) {
        iInputListener* listener = listeners[i];
        if (!listener) continue;
        bool taken = false;
        switch (type) {
            case kMessageMouseMove:
                taken = offer<MouseMessageData>(message, listener, &iInputListener::onMouseMove, payloadMissing);
                break;
            case kMessageLeftDown:
                taken = offer<MouseMessageData>(message, listener, &iInputListener::onLeftDown, payloadMissing);
                break;
            case kMessageLeftUp:
                taken = offer<MouseMessageData>(message, listener, &iInputListener::onLeftUp, payloadMissing);
                break;
            case kMessageMiddleDown:
                taken = offer<MouseMessageData>(message, listener, &iInputListener::onMiddleDown, payloadMissing);
                break;
            case kMessageMiddleUp:
                taken = offer<MouseMessageData>(message, listener, &iInputListener::onMiddleUp, payloadMissing);
                break;
            case kMessageRightDown:
                taken = offer<MouseMessageData>(message, listener, &iInputListener::onRightDown, payloadMissing);
                break;
            case kMessageRightUp:
                taken = offer<MouseMessageData>(message, listener, &iInputListener::onRightUp, payloadMissing);
                break;
            case kMessageMouseWheel:
                taken = offer<ScrollMessageData>(message, listener, &iInputListener::onMouseWheel, payloadMissing);
                break;
            case kMessageMouseLeave: taken = listener->onMouseLeave(); break;
            case kTouch33:
                taken = offer<TouchMessageData>(message, listener, &iInputListener::onTouch33, payloadMissing);
                break;
            case kTouch34:
                taken = offer<TouchMessageData>(message, listener, &iInputListener::onTouch34, payloadMissing);
                break;
            case kTouch35:
                taken = offer<TouchMessageData>(message, listener, &iInputListener::onTouch35, payloadMissing);
                break;
            case kScale:
                taken = offer<ScaleMessageData>(message, listener, &iInputListener::onScale, payloadMissing);
                break;
            case kMessageKeyDown:
                taken = offer<KeyboardMessageData>(message, listener, &iInputListener::onKeyDown, payloadMissing);
                break;
            case kMessageKeyUp:
                taken = offer<KeyboardMessageData>(message, listener, &iInputListener::onKeyUp, payloadMissing);
                break;
            case kMessageCharacter:
                taken = offer<KeyboardMessageData>(message, listener, &iInputListener::onCharacter, payloadMissing);
                break;
            // A kind with no case ends the dispatch at once.
            default: return;
        }
        // The first listener to find the payload missing ends the dispatch, so no later listener
        // is asked.
        if (payloadMissing) {
            logf("InputHandler: message %d without its payload dropped\n", type);
            return;
        }
        // The first listener returning true takes the message; the rest never see it.
        if (taken) return;
    }
}

void InputHandler::addGlobalListener(iInputListener* listener, bool atFront) {
    if (!listener) return;
    // Removed first so a listener is listed once; adding it again only moves it.
    globalListeners.remove(listener);
    if (atFront) {
        globalListeners.insert(globalListeners.begin(), listener);
    } else {
        globalListeners.push_back(listener);
    }
}

void InputHandler::removeGlobalListener(iInputListener* listener) { globalListeners.remove(listener); }

void InputHandler::listenerDestroyed(iInputListener* listener) {
    if (!listener) return;
    // Repeats until remove reports nothing left, so every copy goes.
    while (globalListeners.remove(listener)) {
    }
    for (iInputListener*& entry : listeners) {
        // Nulled rather than erased, so the indices of a dispatch in progress stay valid and the
        // entry is skipped.
        if (entry == listener) entry = nullptr;
    }
}

void InputHandler::resetSubtreeInput(GameNode* node) {
    GameNode::walk(node, [node](GameNode* visited) {
        // The starting node is left alone; every visited node returns 0.
        if (visited != node) visited->cancelInteraction();
        return 0;
    });
}

std::unique_ptr<iInputWindow> makeInputWindow(const boost::shared_ptr<GameWindow>& window) {
    // A null window yields a null adapter, which setWindow turns into a handler without a window.
    if (!window) return nullptr;
    return std::make_unique<GameWindowInput>(window);
}

boost::shared_ptr<InputHandler> createInputHandlerComponent(const boost::shared_ptr<GameWindow>& window,
                                                            const SmartPtr<GameNode>& root) {
    // Built without a window and then given its owned adapter, so the adapter's life ends with the
    // handler's.
    auto handler = boost::shared_ptr<InputHandler>(new InputHandler(nullptr, root));
    handler->setWindow(makeInputWindow(window));
    boost::weak_ptr<InputHandler> weak = handler;
    // The owner keeps the handler alive; the accessor never extends its life.
    setInputHandlerAccessor([weak]() { return weak.lock().get(); });
    return handler;
}

void releaseInputHandlerComponent(const boost::shared_ptr<InputHandler>& handler, MessageSender* sender) {
    if (!handler) return;
    if (sender) sender->removeListener(handler.get());
    // The accessor is cleared only when it still leads to this handler, so one installed for a
    // newer handler survives.
    if (getApplicationInputHandler() == handler.get()) setInputHandlerAccessor({});
}

}  // namespace QV
