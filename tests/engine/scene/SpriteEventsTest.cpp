// Events that reach scripts through a sprite: fireEvent calling the table's field with its
// "target", and clicks routed to a dialog's "handleCommand" (the script's first, then the native
// one) by a handler that holds the dialog weakly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "support/LuaFixture.h"

namespace {

using QV::GameNode;
using QV::LuaVar;
using QV::SmartPtr;
using QV::Sprite;
using QV::utf8string;

// A node whose click handler is its table's "onClick", as buttons have.
class ProbeButton : public Sprite {
public:
    explicit ProbeButton(const char* name) { setName(name); }
    QV::LuaTableRef getClickHandler() const override {
        return QV::LuaTableRef(table, LuaVar::fromString(table.getState(), "onClick"));
    }
};

// What the dialogs' native handleCommand saw, kept outside them so that it outlives them.
struct Received {
    std::string command;
    const GameNode* sender = nullptr;
    double scriptCallsBefore = -1;  // the script's count when the native one ran
};

class ProbeDialog : public Sprite {
public:
    ProbeDialog(std::vector<Received>& log, QV::LuaState& lua) : received(log), state(lua) {}
    void handleCommand(const utf8string& command, GameNode* sender) override {
        received.push_back({command.str(), sender, state.getGlobals().getField("scriptCalls").toNumber()});
    }

    std::vector<Received>& received;
    QV::LuaState& state;
};

class SpriteEvents : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        Sprite::registerLuaClass(&state);
    }
};

TEST_F(SpriteEvents, FireEventCallsTheFieldWithTheTargetAndAnswersItsFirstResult) {
    struct Case {
        const char* name;
        const char* handler;  // Lua expression stored as the table's "onClick"
        const char* result;   // what fireEvent answers, as text; "nil" for nil
        const char* seen;     // the global "seen" afterwards
    };
    const Case cases[] = {
        {"a function gets the target", "function(t) seen = t return 'first', 'second' end", "first", "the target"},
        {"a callable table too", "setmetatable({}, { __call = function(self, t) seen = t return 7 end })", "7",
         "the target"},
        {"a plain table is called and fails", "{}", "nil", "untouched"},
        {"a number is not called", "5", "nil", "untouched"},
        {"no field", "nil", "nil", "untouched"},
        {"an error ends the call with nil", "function(t) seen = t error('broken') end", "nil", "the target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Sprite> s(new Sprite());
        expose("s", s->getLuaTable());
        exec(std::string("seen = 'untouched' s.target = 'the target' s.onClick = ") + c.handler);
        const int height = stackHeight();
        LuaVar result = s->fireEvent("onClick");
        EXPECT_EQ(stackHeight(), height);
        EXPECT_EQ(result.isNil() ? std::string("nil") : result.toString().str(), c.result);
        EXPECT_EQ(eval("seen").toString().str(), c.seen);
    }
    // Without a target the handler gets nil.
    SmartPtr<Sprite> s(new Sprite());
    expose("s", s->getLuaTable());
    exec("s.valueChanged = function(t) return t == nil end");
    EXPECT_TRUE(s->fireEvent("valueChanged").toBool());
}

TEST_F(SpriteEvents, RoutedClicksReachTheScriptThenTheNativeCommandOfTheDialog) {
    std::vector<Received> received;
    SmartPtr<GameNode> panel(new GameNode("panel"));
    auto* ok = new ProbeButton("ok");
    auto* cancel = new ProbeButton("cancel");
    auto* plain = new GameNode("plain");
    auto* deep = new ProbeButton("deep");
    panel->addChild(ok);
    panel->addChild(cancel);
    panel->addChild(plain);
    plain->addChild(deep);
    expose("ok", ok->getLuaTable());
    expose("cancel", cancel->getLuaTable());
    expose("deep", deep->getLuaTable());
    exec("cancel.onClick = function() return 'own' end");

    SmartPtr<ProbeDialog> dialog(new ProbeDialog(received, state));
    expose("dialog", dialog->getLuaTable());
    exec(R"(
        scriptCalls = 0
        function dialog:handleCommand(name, node)
            scriptCalls = scriptCalls + 1
            lastSelf, lastName, lastNode = self, name, node
        end
    )");
    dialog->routeClicksToHandleCommand(panel.get());

    EXPECT_EQ(eval("cancel.onClick()").toString(), "own") << "a handler already there is kept";
    EXPECT_EQ(eval("type(ok.onClick)").toString(), "function");
    EXPECT_EQ(eval("type(deep.onClick)").toString(), "function") << "the whole subtree is walked";

    exec("ok.onClick(ok)");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, "ok");
    EXPECT_EQ(received[0].sender, ok);
    EXPECT_EQ(received[0].scriptCallsBefore, 1) << "the script's handleCommand runs first";
    EXPECT_TRUE(eval("lastSelf == dialog and lastName == 'ok' and lastNode == ok").toBool());

    // A real click hands the handler the button's "target", which nobody set: the handler
    // stands for its own button.
    deep->fireEvent("onClick");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].command, "deep");
    EXPECT_EQ(received[1].sender, deep);
    EXPECT_TRUE(eval("lastName == 'deep' and lastNode == deep").toBool());

    // The handler does not keep the dialog alive, and does nothing once it is gone.
    QV::WeakPtr<ProbeDialog> watch(dialog.get());
    dialog = nullptr;
    EXPECT_TRUE(watch.expired());
    exec("ok.onClick(ok)");
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(eval("scriptCalls").toNumber(), 2);
}

TEST_F(SpriteEvents, AScriptWithoutHandleCommandStillReachesTheNativeOne) {
    std::vector<Received> received;
    SmartPtr<ProbeButton> button(new ProbeButton("single"));
    SmartPtr<ProbeDialog> dialog(new ProbeDialog(received, state));
    exec("scriptCalls = 0");
    dialog->routeClicksToHandleCommand(button.get());  // the root itself is routed
    expose("button", button->getLuaTable());
    exec("button.onClick(button)");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, "single");
    dialog->routeClicksToHandleCommand(nullptr);  // nothing to walk
}

}  // namespace
