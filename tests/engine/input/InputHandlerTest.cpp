// The input handler's frame: which listeners see a message and in what order (modal listeners,
// the input flags, hidden subtrees, global listeners), the window's activation, the input lock,
// and the listener part's flags and descriptions.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "engine/app/ApplicationComponents.h"
#include "engine/app/TaskManager.h"
#include "engine/core/Lockable.h"
#include "engine/core/MessageSender.h"
#include "engine/input/InputHandler.h"
#include "engine/input/InputListener.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/GameNode.h"
#include "engine/window/Cursors.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "support/LuaFixture.h"

namespace {

using QV::GameNode;
using QV::InputHandler;
using QV::Message;
using QV::MouseMessageData;
using QV::SmartPtr;

// Everything the probes see, in order: "name:event ".
std::string journal;

// A node with an input part that writes what it is offered, taking it when told to.
class ProbeNode : public GameNode, public QV::iInputListener {
public:
    explicit ProbeNode(const char* name, bool takes = false) : GameNode(name), takes(takes) {}

    bool isInputListener() const override { return true; }
    void cancelInteraction() override { note("cancel"); }
    void resetInputState() override { note("reset"); }
    // Every handler notes the event and returns `takes`, which decides whether the probe ends the
    // offer.
    bool onLeftDown(const MouseMessageData&) override { return note("down"); }
    bool onMouseMove(const MouseMessageData& m) override {
        return note("move(" + std::to_string(static_cast<int>(m.position.x)) + "," + std::to_string(m.tag) + ")");
    }
    bool onKeyDown(const QV::KeyboardMessageData&) override { return note("key"); }
    bool onMouseLeave() override { return note("leave"); }

    bool takes;

private:
    // Appends "name:event " to the shared journal and reports `takes` as the handler's answer.
    bool note(const std::string& event) {
        journal += getName().str() + ":" + event + " ";
        return takes;
    }
};

// A plain node that only notes being cancelled, then runs its hook (which may change the tree).
class PlainNode : public GameNode {
public:
    explicit PlainNode(const char* name) : GameNode(name) {}
    void cancelInteraction() override {
        journal += getName().str() + ":cancel ";
        // The hook runs after the journal line, so a test can release nodes while the handler is
        // walking the tree and still see which cancel triggered it.
        if (onCancel) onCancel();
    }
    std::function<void()> onCancel;
};

// A listener outside the tree.
class GlobalProbe : public QV::iInputListener {
public:
    explicit GlobalProbe(std::string name) : name(std::move(name)) {}
    bool onLeftDown(const MouseMessageData&) override {
        journal += name + ":down ";
        if (onDown) onDown();
        // Never takes the click, so the listeners after it and the tree are still offered it.
        return false;
    }
    std::string name;
    std::function<void()> onDown;
};

class FakeWindow : public QV::iInputWindow {
public:
    bool isActive() const override { return active; }
    // The pointer position the handler reads from the window; the deactivation case sees its x of
    // 12 in the synthetic move.
    QV::Point_t<float> getMousePosition() const override { return mouse; }
    // Both window calls write to the journal so a test can check them; frame() strips them out of
    // every other expectation.
    void updateCursor() override { journal += "window:cursor "; }
    void stepCustomCursor(int32_t dt) override { journal += "window:step(" + std::to_string(dt) + ") "; }

    bool active = true;
    QV::Point_t<float> mouse{12, 34};
};

template <typename T>
T* add(GameNode* parent, T* child) {
    // Returns the child with its own type, so a test can still set flags or hooks on it after
    // adding it.
    parent->addChild(child);
    return child;
}

class InputHandlerTest : public testing::Test {
protected:
    void SetUp() override { journal.clear(); }

    // Each message wraps one payload and goes to onMessage, as the window would send it.
    void post(int32_t type, QV::Interface* payload = nullptr) {
        Message message(type, payload);
        handler.onMessage(&message);
    }
    void leftDown(float x = 5) { post(QV::kMessageLeftDown, new MouseMessageData({x, 0}, QV::kMouseLeft, false)); }
    // Activation carries its flag as a bool payload; a message without that payload is ignored, as
    // a later test checks.
    void activation(bool active) { post(QV::kMessageActivated, new QV::TemplateMessageData<bool>(active)); }
    // One frame; the journal of that frame without the window's lines.
    std::string frame() {
        journal.clear();
        handler.update(16);
        std::string text = journal;
        // Removes only the first occurrence of each window line, enough for one frame, so
        // expectations list the listeners alone.
        for (const char* own : {"window:cursor ", "window:step(16) "}) {
            size_t at = text.find(own);
            if (at != std::string::npos) text.erase(at, std::string(own).size());
        }
        return text;
    }

    SmartPtr<GameNode> root{new GameNode("root")};
    FakeWindow window;
    // Declared after `root` and `window`, so both exist when the handler is built from them.
    InputHandler handler{&window, root};
};

TEST_F(InputHandlerTest, AModalDialogHidesTheSceneButNotItsOwnButtonsOrWhatIsDrawnAfterIt) {
    ProbeNode* scene = add(root.get(), new ProbeNode("scene"));
    add(scene, new ProbeNode("sceneButton"));
    ProbeNode* dialog = add(root.get(), new ProbeNode("dialog"));
    dialog->setModal(true);
    add(dialog, new ProbeNode("dialogButton"));
    add(root.get(), new ProbeNode("overlay"));

    leftDown();
    // Later children are offered first and children come before their parent. The overlay, added
    // after the dialog, and the dialog's own button both get the click. The scene lies below the
    // modal dialog and is reset instead of being offered the click.
    EXPECT_EQ(frame(), "scene:reset sceneButton:reset overlay:down dialogButton:down dialog:down ");
    // No messages, no collection: the scene is not reset again.
    EXPECT_EQ(frame(), "");
    leftDown();
    leftDown();
    // Collected once for the frame, however many messages it has.
    EXPECT_EQ(frame(),
              "scene:reset sceneButton:reset overlay:down dialogButton:down dialog:down overlay:down "
              "dialogButton:down dialog:down ");
}

TEST_F(InputHandlerTest, TheTopmostTakerEndsTheOffer) {
    add(root.get(), new ProbeNode("below"));
    add(root.get(), new ProbeNode("above", true));
    leftDown();
    // The later sibling sits on top and takes the click, so "below" is never offered it.
    EXPECT_EQ(frame(), "above:down ");
}

struct FlagCase {
    const char* name;
    bool self;
    bool children;
    const char* frameJournal;
};

TEST_F(InputHandlerTest, TheSelfAndChildrenFlagsSteerTheWalk) {
    const FlagCase cases[] = {
        {"both on", true, true, "child:down panel:down "},
        {"self off passes input to the children only", false, true, "child:down "},
        {"children off cancels the children every collected frame", true, false, "child:cancel panel:down "},
        {"both off", false, false, "child:cancel "},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeNode* panel = add(root.get(), new ProbeNode("panel"));
        add(panel, new ProbeNode("child"));
        panel->setSelfInputActive(c.self);
        panel->setChildrenInputActive(c.children);
        leftDown();
        // The same journal on a second frame shows the cancel from a switched-off children flag is
        // repeated on each frame that collects listeners.
        EXPECT_EQ(frame(), c.frameJournal);
        leftDown();
        EXPECT_EQ(frame(), c.frameJournal);
        // Empties the root so the next case builds its panel from scratch.
        GameNode::releaseChildren(root.get());
    }
}

TEST_F(InputHandlerTest, AHiddenOrObsoleteSubtreeIsCancelledAndGetsNoInput) {
    for (bool obsolete : {false, true}) {
        SCOPED_TRACE(obsolete ? "obsolete" : "invisible");
        PlainNode* group = add(root.get(), new PlainNode("group"));
        ProbeNode* inner = add(group, new ProbeNode("inner"));
        add(inner, new ProbeNode("deep"));
        add(root.get(), new ProbeNode("shown"));
        if (obsolete) {
            group->setObsolete(true);
        } else {
            group->setVisible(false);
        }
        leftDown();
        // The group and everything under it are cancelled in tree order and offered nothing, while
        // the visible sibling still gets the click.
        EXPECT_EQ(frame(), "group:cancel inner:cancel deep:cancel shown:down ");
        GameNode::releaseChildren(root.get());
    }
}

TEST_F(InputHandlerTest, CancelsThatReleaseNodesLeaveTheWalkOnLiveNodes) {
    struct Case {
        const char* name;
        const char* at;
        std::function<void(GameNode* group)> act;
        const char* seen;
    };
    const Case cases[] = {
        {"a cancel releases its own list", "x", [](GameNode* group) { GameNode::releaseChildren(group); },
         "group:cancel x:cancel shown:down "},
        {"a cancel inside a hidden group releases the scene", "x",
         [](GameNode* group) { GameNode::releaseChildren(group->getParent()); }, "group:cancel x:cancel y:cancel "},
        {"a hidden group's cancel releases the scene", "group",
         [](GameNode* group) { GameNode::releaseChildren(group->getParent()); }, "group:cancel x:cancel y:cancel "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainNode* group = add(root.get(), new PlainNode("group"));
        PlainNode* x = add(group, new PlainNode("x"));
        add(group, new PlainNode("y"));
        add(root.get(), new ProbeNode("shown"));
        group->setVisible(false);
        (std::string(c.at) == "x" ? x : group)->onCancel = [group, act = c.act] { act(group); };
        leftDown();
        // Releasing the group's own list stops the cancels at x and the walk goes on to "shown".
        // Releasing the root's list still cancels y, but "shown" is no longer offered the click.
        EXPECT_EQ(frame(), c.seen);
        GameNode::releaseChildren(root.get());
    }
    // A cancel during the reset of a subtree that releases its parent's list.
    PlainNode* top = add(root.get(), new PlainNode("top"));
    PlainNode* a = add(top, new PlainNode("a"));
    add(a, new PlainNode("a1"));
    add(top, new PlainNode("b"));
    // Cancelling "a" empties top's list, so a1 and b are never cancelled and top ends with no
    // child.
    a->onCancel = [top] { GameNode::releaseChildren(top); };
    journal.clear();
    InputHandler::resetSubtreeInput(top);
    EXPECT_EQ(journal, "a:cancel ");
    EXPECT_EQ(top->getFirstChild(), nullptr);
}

TEST_F(InputHandlerTest, GlobalListenersComeFirstTheFirstAddedFirst) {
    add(root.get(), new ProbeNode("tree"));
    GlobalProbe first("first");
    GlobalProbe second("second");
    handler.addGlobalListener(&first, false);
    handler.addGlobalListener(&second, true);
    leftDown();
    // "first" went in with false into an empty list and "second" with true after it; both come
    // before the tree.
    EXPECT_EQ(frame(), "first:down second:down tree:down ");

    // Adding again moves it; removing takes it out.
    handler.addGlobalListener(&first, true);
    leftDown();
    EXPECT_EQ(frame(), "second:down first:down tree:down ");
    handler.removeGlobalListener(&second);
    leftDown();
    EXPECT_EQ(frame(), "first:down tree:down ");
    handler.removeGlobalListener(&first);
}

// The accessor lets a global listener that is being destroyed find this handler; the previous
// accessor is put back at the end.
TEST_F(InputHandlerTest, AListenerDestroyedByAnEarlierOneIsNotOffered) {
    QV::InputHandlerAccessor previous = QV::setInputHandlerAccessor([this] { return &handler; });
    auto* victim = new GlobalProbe("victim");
    GlobalProbe killer("killer");
    // The killer is added second with false, so it sits in front and deletes the victim before the
    // victim's turn; afterwards only one global listener is left.
    killer.onDown = [&victim] {
        delete victim;
        victim = nullptr;
    };
    handler.addGlobalListener(victim, false);
    handler.addGlobalListener(&killer, false);
    leftDown();
    EXPECT_EQ(frame(), "killer:down ");
    EXPECT_EQ(handler.getGlobalListeners().size(), 1);
    handler.removeGlobalListener(&killer);
    QV::setInputHandlerAccessor(previous);
}

TEST_F(InputHandlerTest, ActivationDropsBackgroundMovesAndCancelsInteraction) {
    ProbeNode* node = add(root.get(), new ProbeNode("node"));
    add(node, new ProbeNode("child"));

    window.active = false;
    // While the window is inactive, moves are dropped at once but clicks are still queued.
    post(QV::kMessageMouseMove, new MouseMessageData({1, 1}, 0, false));
    EXPECT_EQ(handler.getQueueSize(), 0u);
    leftDown();  // clicks still count
    EXPECT_EQ(handler.getQueueSize(), 1u);
    frame();

    // Deactivation: one move where the pointer is, tagged as the handler's own.
    activation(false);
    // Deactivation produces one move at the window's pointer, x 12, tagged -1, offered child first
    // and then node.
    EXPECT_EQ(frame(), "child:move(12,-1) node:move(12,-1) ");

    // Reactivation: every node below the root drops its state at once, before any frame.
    journal.clear();
    activation(true);
    // Reactivation cancels every node below the root in tree order, right away, and queues
    // nothing.
    EXPECT_EQ(journal, "node:cancel child:cancel ");
    EXPECT_EQ(handler.getQueueSize(), 0u);
}

TEST_F(InputHandlerTest, WithoutAWindowMovesAreQueuedAndNoCursorIsUpdated) {
    InputHandler bare(nullptr, root);
    add(root.get(), new ProbeNode("node"));
    Message move(QV::kMessageMouseMove, new MouseMessageData({3, 3}, 0, false));
    bare.onMessage(&move);
    journal.clear();
    bare.update(16);
    // Without a window the move is kept and delivered with its own tag of 0, and no window lines
    // appear.
    EXPECT_EQ(journal, "node:move(3,0) ");
}

TEST_F(InputHandlerTest, TheWindowUpdatesItsCursorEveryFrame) {
    journal.clear();
    handler.update(40);
    // Each frame asks the window to update its cursor and steps the custom cursor by the frame's
    // time.
    EXPECT_EQ(journal, "window:cursor window:step(40) ");
}

TEST_F(InputHandlerTest, TheInputLockLosesMessages) {
    add(root.get(), new ProbeNode("node"));
    // While a read lock is held, incoming messages are neither queued nor kept for later.
    ASSERT_TRUE(handler.getInputLock()->lock(QV::Lockable::kRead));
    leftDown();
    post(QV::kMessageKeyDown, new QV::KeyboardMessageData());
    EXPECT_EQ(handler.getQueueSize(), 0u);
    handler.getInputLock()->unlock();
    EXPECT_EQ(frame(), "");  // not deferred
    leftDown();
    EXPECT_EQ(frame(), "node:down ");
}

TEST_F(InputHandlerTest, TheLastMousePositionIsThatOfTheFramesLastMouseMessage) {
    add(root.get(), new ProbeNode("node"));
    frame();
    // A frame without mouse messages leaves the position at -9999, -9999.
    EXPECT_EQ(handler.getLastMousePosition(), (QV::Point_t<float>{-9999, -9999}));
    leftDown(7);
    leftDown(9);
    post(QV::kMessageMouseLeave);
    frame();
    // The mouse-leave after the clicks does not change the position, so the click at x 9 gives it.
    // The key-only frame after that sets the sentinel again.
    EXPECT_EQ(handler.getLastMousePosition(), (QV::Point_t<float>{9, 0}));
    post(QV::kMessageKeyDown, new QV::KeyboardMessageData());
    frame();
    EXPECT_EQ(handler.getLastMousePosition(), (QV::Point_t<float>{-9999, -9999}));
}

TEST_F(InputHandlerTest, MessagesOfOtherKindsOrWithoutTheirPayloadReachNoListener) {
    add(root.get(), new ProbeNode("node", true));
    post(QV::kMessageLeftDown);                              // no payload
    post(QV::kMessageKeyDown, new MouseMessageData());       // the wrong payload
    post(QV::kMessageSizeChanged);                           // not input
    post(QV::kMessageActivated);                             // no flag
    frame();
    EXPECT_EQ(journal.find("node:"), std::string::npos) << journal;
    leftDown();
    EXPECT_EQ(frame(), "node:down ");
}

TEST_F(InputHandlerTest, AListenerCreatedDuringTheFrameTakesPartFromTheNextOne) {
    GlobalProbe creator("creator");
    creator.onDown = [this] { add(root.get(), new ProbeNode("late")); };
    handler.addGlobalListener(&creator, false);
    leftDown();
    leftDown();
    // Both clicks of the frame add a node, but the frame's listeners were collected before, so
    // neither new node is offered the second click.
    EXPECT_EQ(frame(), "creator:down creator:down ");
    creator.onDown = nullptr;
    leftDown();
    // The two nodes added during the earlier frame each get the click; the creator, a global
    // listener, is still offered it first.
    EXPECT_EQ(frame(), "creator:down late:down late:down ");
    handler.removeGlobalListener(&creator);
}

TEST_F(InputHandlerTest, ResetSubtreeInputLeavesTheNodeItselfAlone) {
    ProbeNode* top = add(root.get(), new ProbeNode("top"));
    ProbeNode* a = add(top, new ProbeNode("a"));
    add(a, new ProbeNode("a1"));
    add(top, new ProbeNode("b"));
    journal.clear();
    InputHandler::resetSubtreeInput(top);
    // Only the descendants are cancelled, in tree order; top itself is not.
    EXPECT_EQ(journal, "a:cancel a1:cancel b:cancel ");
}

TEST(InputHandlerComponent, JoinsTheTasksAndTheSenderWhenStarted) {
    journal.clear();
    SmartPtr<GameNode> root(new GameNode("root"));
    add(root.get(), new ProbeNode("node"));
    QV::MessageSender sender;
    QV::TaskManager tasks;
    boost::shared_ptr<InputHandler> handler = QV::createInputHandlerComponent(nullptr, root);
    EXPECT_EQ(handler->getName(), "InputHandler");
    EXPECT_EQ(QV::getApplicationInputHandler(), handler.get());
    Message down(QV::kMessageLeftDown, new MouseMessageData({}, 1, false));
    sender.send(&down, 2);
    // Creating the component registers it as the application's handler, but until the tasks start,
    // messages sent do not reach its queue.
    EXPECT_EQ(handler->getQueueSize(), 0u);  // not listening before the tasks start

    QV::startInputHandler(handler, &tasks, &sender);
    sender.send(&down, 2);
    EXPECT_EQ(handler->getQueueSize(), 1u);
    // Running the tasks runs the handler's frame, which delivers the queued click.
    tasks.updateTasks(16);
    EXPECT_EQ(journal, "node:down ");

    // Releasing the component clears the application's handler and stops the sender from filling
    // its queue.
    QV::releaseInputHandlerComponent(handler, &sender);
    EXPECT_EQ(QV::getApplicationInputHandler(), nullptr);
    sender.send(&down, 2);
    EXPECT_EQ(handler->getQueueSize(), 0u);
}

// The real window under the handler: only its state is used, no system window is opened.
class InactiveCapableWindow : public QV::GameWindowWin32 {
public:
    using GameWindowWin32::GameWindowWin32;
    // Sets the window's active flag directly, so the test can change activation without a system
    // window.
    void setActiveFlag(bool value) { active = value; }
};

TEST(InputHandlerComponent, FollowsTheGameWindowWhileItLives) {
    SmartPtr<GameNode> root(new GameNode("root"));
    QV::MessageSender sender;
    auto window = boost::shared_ptr<InactiveCapableWindow>(new InactiveCapableWindow(&sender));
    boost::shared_ptr<InputHandler> handler = QV::createInputHandlerComponent(window, root);
    Message move(QV::kMessageMouseMove, new MouseMessageData({1, 1}, 0, false));

    window->setActiveFlag(false);
    handler->onMessage(&move);
    EXPECT_EQ(handler->getQueueSize(), 0u);
    window->setActiveFlag(true);
    handler->onMessage(&move);
    EXPECT_EQ(handler->getQueueSize(), 1u);

    // The frame lets the window choose its cursor (the pointer sits at the client's origin).
    int request = 0;
    // A cursor pushed on the window becomes current once the handler's frame has let the window
    // update its cursor.
    window->pushCursor(3, &request);
    handler->update(16);
    EXPECT_EQ(window->getCursors().getCurrentCursorId(), 3);

    // A window released first leaves a handler that works as without one.
    window->setActiveFlag(false);
    window.reset();
    handler->onMessage(&move);
    // The window's last state was inactive, yet the move is queued: once the window is gone, the
    // handler does not consult it.
    EXPECT_EQ(handler->getQueueSize(), 1u);
    handler->update(16);
    QV::releaseInputHandlerComponent(handler, &sender);
}

// ---- The listener part

class CountingListener : public QV::iInputListener {
public:
    void resetInputState() override { ++resets; }
    int resets = 0;
};

TEST(InputListener, SwitchingSelfInputOffResetsOnce) {
    CountingListener listener;
    // Only the change from on to off resets; switching it off again, turning it back on, or
    // switching the children flag off resets nothing. resetInputFlags restores self on, children
    // on and not modal.
    listener.setSelfInputActive(false);
    listener.setSelfInputActive(false);
    EXPECT_EQ(listener.resets, 1);
    listener.setSelfInputActive(true);
    listener.setChildrenInputActive(false);
    EXPECT_EQ(listener.resets, 1);
    listener.setModal(true);
    listener.resetInputFlags();
    EXPECT_TRUE(listener.isSelfInputActive());
    EXPECT_TRUE(listener.isChildrenInputActive());
    EXPECT_FALSE(listener.isModal());
}

struct DescriptionCase {
    const char* name;
    const char* read;     // a Lua table constructor
    bool self;
    bool children;
    bool modal;
    int resets;
    const char* written;  // the written keys, sorted, "k=v;"
};

class InputListenerLuaTest : public testsupport::LuaStateFixture {
protected:
    std::string written(const CountingListener& listener) {
        // The description is written into a new, empty Lua table; the script then lists its keys
        // sorted, as "k=v;", so the expectations do not depend on Lua's table order.
        QV::LuaVar table = run("return {}");
        listener.writeDescription(table);
        expose("written", table);
        return runText(
            "local keys = {} for k, v in pairs(written) do keys[#keys + 1] = k .. '=' .. tostring(v) .. ';' end "
            "table.sort(keys) return table.concat(keys)");
    }
};

TEST_F(InputListenerLuaTest, DescriptionsReadOnlyBooleansAndWriteOnlyWhatDiffers) {
    // inputActive sets both flags and the specific keys are applied after it. Only values that
    // differ from the defaults are written, and inputActive stands in for both flags when both are
    // off. A reset happens only when self input goes from on to off.
    const DescriptionCase cases[] = {
        {"inputActive false turns both off", "{inputActive = false}", false, false, false, 1, "inputActive=false;"},
        {"the specific keys come after inputActive", "{inputActive = false, selfInputActive = true}", true, false,
         false, 1, "childrenInputActive=false;"},
        {"self off alone", "{selfInputActive = false}", false, true, false, 1, "selfInputActive=false;"},
        {"modal", "{modal = true}", true, true, true, 0, "modal=true;"},
        {"non-boolean values are ignored", "{inputActive = 0, modal = 'yes', childrenInputActive = 'no'}", true,
         true, false, 0, ""},
        {"empty", "{}", true, true, false, 0, ""},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingListener listener;
        listener.readDescription(run(std::string("return ") + c.read));
        EXPECT_EQ(listener.isSelfInputActive(), c.self);
        EXPECT_EQ(listener.isChildrenInputActive(), c.children);
        EXPECT_EQ(listener.isModal(), c.modal);
        EXPECT_EQ(listener.resets, c.resets);
        EXPECT_EQ(written(listener), c.written);
    }
}

// A scriptable node class carrying the input part, as the widget classes will.
class ScriptedListener : public GameNode, public QV::iInputListener {
public:
    bool isInputListener() const override { return true; }
    void resetInputState() override { ++resets; }
    int resets = 0;
};

class InputListenerClassTest : public testsupport::ApplicationLuaFixture {};

TEST_F(InputListenerClassTest, ScriptsReachTheFlagsAndTheVirtualReset) {
    // The core script must provide getClass before a C++ class can be created for Lua; registerLua
    // then adds the input flags and the reset to that class.
    testsupport::loadCoreScript(state);
    ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
    GameNode::registerLuaClass(&state);
    QV::LuaVar cls = QV::createCppClass(&state, "ScriptedListener", "GameNode");
    ASSERT_TRUE(cls.isTable());
    QV::iInputListener::registerLua(&state, cls);

    SmartPtr<ScriptedListener> node(new ScriptedListener());
    node->setLuaClass("ScriptedListener");
    expose("node", node->getLuaTable());
    // From a script, inputActive switches both flags off and triggers the C++ reset once.
    exec("node.inputActive = false");
    EXPECT_FALSE(node->isSelfInputActive());
    EXPECT_FALSE(node->isChildrenInputActive());
    EXPECT_EQ(node->resets, 1);
    exec("node.childrenInputActive = true");
    EXPECT_EQ(runText("return tostring(node.selfInputActive) .. ',' .. tostring(node.childrenInputActive)"),
              "false,true");
    // Calling resetInputState from the script reaches the C++ override, so the count rises to 2.
    exec("node.selfInputActive = true node:resetInputState()");
    EXPECT_TRUE(node->isSelfInputActive());
    EXPECT_EQ(node->resets, 2);
}

}  // namespace
