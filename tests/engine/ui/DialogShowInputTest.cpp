// A dialog's steps and input as scripts see them: the input flags of a new, shown, closed and
// reset dialog, the order of show's steps and its layout of the whole subtree at every show, the
// callbacks a description stores, failing callbacks, mouse callbacks and the one message a
// dialog takes, components with their clicks routed to "handleCommand", removal through the
// scene manager, the Lua class "Dialog" and "Layer".
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Layer.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using QV::Dialog;
using QV::GameNode;
using QV::MouseMessageData;
using QV::SmartPtr;

// A dialog whose native steps and commands leave a trace.
class TracingDialog : public Dialog {
public:
    using Dialog::Dialog;
    void onShown() override { trace += "shown "; }
    void onClosed() override { trace += "closed "; }
    void onHidden() override { trace += "hidden "; }
    // A null sender leaves out the " from " part.
    void handleCommand(const QV::utf8string& command, GameNode* sender) override {
        trace += "command " + command.str() + (sender ? " from " + sender->getName().str() : "") + " ";
    }
    std::string trace;
};

// A node with a click handler field, as buttons have.
class Clickable : public QV::Sprite {
public:
    explicit Clickable(const char* name) { setName(name); }
    // The handler is the "onClick" field of the node's own Lua table, so scripts can set and read
    // it.
    QV::LuaTableRef getClickHandler() const override {
        return QV::LuaTableRef(table, QV::LuaVar::fromString(table.getState(), "onClick"));
    }
};

// Records each dialog it is asked to remove, instead of touching a scene.
class FakeScenes : public QV::iDialogScenes {
public:
    void removeDialogFromCurrentScene(Dialog* dialog) override { removed.push_back(dialog); }
    std::vector<Dialog*> removed;
};

class DialogShowInput : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // note appends to a global log, so a test reads back the order its callbacks ran in.
        exec("log = {} function note(text) log[#log + 1] = text end");
    }
    std::string logText() { return runText("return table.concat(log, ' ')"); }

    // A left-button message at the given point, single click unless asked.
    static MouseMessageData at(float x, float y, bool doubleClick = false) {
        return MouseMessageData({x, y}, QV::kMouseLeft, doubleClick);
    }
};

TEST_F(DialogShowInput, InputFlagsOfANewShownClosedAndResetDialog) {
    SmartPtr<Dialog> d(new Dialog());
    // Three digits for self input, children input and modal, then the state number. A new dialog
    // reports 0, a shown one 2 and a closed one 4.
    auto flags = [&] {
        return std::to_string(d->isSelfInputActive()) + std::to_string(d->isChildrenInputActive()) +
               std::to_string(d->isModal()) + " " + std::to_string(d->getDialogState());
    };
    EXPECT_EQ(flags(), "101 0");
    d->show();
    EXPECT_EQ(flags(), "111 2");
    d->close();
    EXPECT_EQ(flags(), "101 4");
    d->show();
    // Hiding a shown dialog leaves the same flags and state as closing it.
    d->hide();
    EXPECT_EQ(flags(), "101 4");
    d->setAutoCenter(true);
    d->reset();
    EXPECT_EQ(flags(), "110 4");  // reset keeps the state but not the constructor's flags
    EXPECT_FALSE(d->isAutoCenter());
    EXPECT_TRUE(d->isInputListener());
}

TEST_F(DialogShowInput, ShowRunsItsStepsInOrderAndLaysOutTheWholeSubtreeEachTime) {
    SmartPtr<Dialog> d = build(
        "{ class = 'Dialog', width = 100, height = 50,"
        "  onShow = function(self) note('onShow children=' .. tostring(self.childrenInputActive)) end,"
        "  components = { { class = 'Sprite', name = 'c', layout = function(self) note('layout c') end } },"
        "  layout = function(self) note('layout d') end }");
    ASSERT_TRUE(d);
    EXPECT_EQ(logText(), "layout c layout d") << "the factory lays out each new node once";
    exec("log = {}");
    d->show();
    // show calls onShow first, with children input already on, then lays out the dialog before its
    // component.
    EXPECT_EQ(logText(), "onShow children=true layout d layout c");
    d->show();
    // A second show repeats every step, the layout of the whole subtree included.
    EXPECT_EQ(logText(), "onShow children=true layout d layout c onShow children=true layout d layout c");
}

TEST_F(DialogShowInput, NativeHooksFollowTheirCallbacksAndHideAfterCloseRunsAgain) {
    SmartPtr<TracingDialog> d(new TracingDialog());
    expose("d", d->getLuaTable());
    exec("d.onShow = function() note('onShow') end d.onClose = function() note('onClose') end "
         "d.onHide = function() note('onHide') end");
    d->show();
    d->close();
    // hide on a closed dialog still runs onHide and the native onHidden, and the state stays
    // closed.
    d->hide();
    EXPECT_EQ(logText(), "onShow onClose onHide");
    EXPECT_EQ(d->trace, "shown closed hidden ");
    EXPECT_EQ(d->getDialogState(), Dialog::kClosed);
}

TEST_F(DialogShowInput, AFailingOrUncallableCallbackDoesNotStopTheStep) {
    SmartPtr<Dialog> d = build("{ class = 'Dialog', onShow = function() error('broken') end, "
                               "layout = function() note('layout') end }");
    ASSERT_TRUE(d);
    exec("log = {}");
    // The error in onShow is swallowed: the state still becomes shown and layout still runs.
    d->show();
    EXPECT_EQ(d->getDialogState(), Dialog::kShown);
    EXPECT_EQ(logText(), "layout");
    // A number set afterwards as onClose cannot be called and is skipped.
    exec("d.onClose = 42");
    d->close();
    EXPECT_EQ(d->getDialogState(), Dialog::kClosed);
}

TEST_F(DialogShowInput, OnlyCallableDescriptionCallbacksAreStored) {
    SmartPtr<Dialog> d = build("{ class = 'Dialog', onShow = 'not a function', "
                               "onClose = setmetatable({}, { __call = function() note('called') end }), "
                               "onHide = function() end }");
    ASSERT_TRUE(d);
    // The string is dropped, while a table with __call counts as callable and is kept like the
    // function.
    EXPECT_EQ(runText("return type(rawget(d, 'onShow')) .. ' ' .. type(rawget(d, 'onClose')) .. ' ' .. "
                      "type(rawget(d, 'onHide'))"),
              "nil table function");
    d->close();
    EXPECT_EQ(logText(), "called");
}

TEST_F(DialogShowInput, ShowKeepsTheImageUnlessTheBackgroundIsANameAndCentresWhenAsked) {
    SmartPtr<Dialog> d = build("{ class = 'Dialog', background = 5 }");
    ASSERT_TRUE(d);
    // A number background is stored raw under __background.
    EXPECT_EQ(eval("rawget(d, '__background')").toNumber(), 5.0);
    auto image = boost::make_shared<QV::Image>(QV::test::memoryImage(100, 50), 1, 1);
    d->setImage(image);
    d->setScale(2.0f);
    exec("d.centerOnScreen = true");
    d->show();
    // The number background does not replace the image set by hand.
    EXPECT_EQ(d->getImage(), image);
    // centerOnScreen(200, 100): floor((1024 − 200) / 2), floor((768 − 100) / 2).
    EXPECT_EQ(d->getPosition(), (QV::Point_t<float>{412, 334}));

    d->setup(eval("{}"));
    EXPECT_TRUE(eval("rawget(d, '__background')").isNil()) << "a description without background clears it";
}

TEST_F(DialogShowInput, ALeftPressIsTakenExactlyInsideAndMouseCallbacksGetTheMessage) {
    SmartPtr<Dialog> d = build("{ class = 'Dialog', x = 10, y = 10, width = 100, height = 50 }");
    ASSERT_TRUE(d);
    // The dialog covers 10 to 110 across and 10 to 60 down.
    EXPECT_TRUE(d->onLeftDown(at(20, 20))) << "taken without a callback";
    EXPECT_FALSE(d->onLeftDown(at(200, 20)));

    exec("for _, name in ipairs({ 'onMouseMoved', 'onMouseLeftDown', 'onMouseLeftUp', 'onMouseRightDown', "
         "'onMouseRightUp' }) do d[name] = function(self, x, y, double, wheel) "
         "note(name .. ' ' .. tostring(self == d) .. ' ' .. x .. ' ' .. y .. ' ' .. tostring(double) .. ' ' .. "
         "wheel) return true end end");
    // Outside the dialog the callback runs and answers true, yet the press is still not taken.
    EXPECT_FALSE(d->onLeftDown(at(200, 30, true)));
    EXPECT_TRUE(d->onLeftDown(at(20, 30)));
    // The other four never take their messages, whatever the callback answers.
    EXPECT_FALSE(d->onMouseMove(at(20, 30)));
    EXPECT_FALSE(d->onLeftUp(at(20, 30)));
    EXPECT_FALSE(d->onRightDown(at(20, 30)));
    EXPECT_FALSE(d->onRightUp(at(20, 30)));
    // Each callback gets the dialog itself, the position, the double-click flag and a wheel value
    // of 0.
    EXPECT_EQ(logText(),
              "onMouseLeftDown true 200 30 true 0 onMouseLeftDown true 20 30 false 0 onMouseMoved true 20 30 false 0 "
              "onMouseLeftUp true 20 30 false 0 onMouseRightDown true 20 30 false 0 onMouseRightUp true 20 30 false 0");
}

TEST_F(DialogShowInput, ComponentsGoIntoTheLayerAndTheirClicksReachHandleCommand) {
    SmartPtr<TracingDialog> d(new TracingDialog());
    expose("d", d->getLuaTable());
    // The entry without a class builds nothing and is skipped.
    d->setup(eval("{ components = { { class = 'Sprite', name = 'first' }, { name = 'no class' }, "
                  "{ class = 'Sprite', name = 'second' } } }"));
    QV::Layer* layer = d->getComponents().get();
    ASSERT_EQ(layer->getParent(), d.get());
    std::string names;
    for (GameNode::SiblingIterator it(layer); *it; it.next()) names += it->getName().str() + " ";
    EXPECT_EQ(names, "first second ");

    SmartPtr<Clickable> ok(new Clickable("ok"));
    expose("ok", ok->getLuaTable());
    exec("d.handleCommand = function(self, name, node) note('lua ' .. name .. ' ' .. tostring(node == ok)) end");
    d->addComponent(ok, true);
    EXPECT_EQ(ok->getParent(), layer);
    exec("ok.onClick(ok)");
    // One click reaches both the Lua handleCommand, with the component's name and node, and the
    // native one.
    EXPECT_EQ(logText(), "lua ok true");
    EXPECT_EQ(d->trace, "command ok from ok ");

    // A handler of its own is kept; without connectCommands nothing is routed.
    SmartPtr<Clickable> own(new Clickable("own"));
    SmartPtr<Clickable> plain(new Clickable("plain"));
    expose("own", own->getLuaTable());
    expose("plain", plain->getLuaTable());
    exec("own.onClick = function() note('own') end");
    d->addComponent(own, true);
    d->addComponent(plain, false);
    exec("own.onClick(own)");
    // Added with false, the component gets no onClick at all, and the click of "own" never reaches
    // handleCommand.
    EXPECT_EQ(runText("return type(plain.onClick)"), "nil");
    EXPECT_EQ(d->trace, "command ok from ok ");

    d->addComponent(nullptr, true);  // nothing
}

TEST_F(DialogShowInput, RemoveFromSceneAsksTheSceneManager) {
    FakeScenes scenes;
    SmartPtr<Dialog> d(new Dialog(&scenes));
    // With a scene manager, removeFromScene passes the dialog itself to it once.
    d->removeFromScene();
    ASSERT_EQ(scenes.removed.size(), 1u);
    EXPECT_EQ(scenes.removed[0], d.get());
    SmartPtr<Dialog> alone(new Dialog());
    alone->removeFromScene();  // no scene manager: nothing
}

TEST_F(DialogShowInput, TheLuaClassReachesTheDialog) {
    SmartPtr<TracingDialog> d(new TracingDialog());
    expose("d", d->getLuaTable());
    SmartPtr<QV::Sprite> sender(new QV::Sprite());
    sender->setName("sender");
    expose("sender", sender->getLuaTable());
    exec("d:setAutoCenter(true) d.autoEnlarge = false");
    // The method and the field reach the same setting: setAutoCenter shows in autoCenter, and the
    // autoEnlarge field shows in isAutoEnlarge.
    EXPECT_EQ(runText("return tostring(d:isAutoCenter()) .. ' ' .. tostring(d.autoCenter) .. ' ' .. "
                      "tostring(d:isAutoEnlarge())"),
              "true true false");
    exec("d:show()");
    EXPECT_EQ(d->getDialogState(), Dialog::kShown);
    exec("d:close()");
    EXPECT_EQ(d->getDialogState(), Dialog::kClosed);
    // cpp_handleCommand goes straight to the native handleCommand with the given sender.
    exec("d:cpp_handleCommand('go', sender)");
    EXPECT_EQ(d->trace, "shown closed command go from sender ");
    // The components layer is the dialog's child.
    EXPECT_EQ(runText("return tostring(d:getComponents() == d:getChild())"), "true");
    exec("d:addComponent(sender)");
    EXPECT_EQ(sender->getParent(), d->getComponents().get());
    exec("d.selfInputActive = false");
    EXPECT_FALSE(d->isSelfInputActive());
    EXPECT_EQ(runText("return getmetatable(d).className .. ' ' .. getmetatable(d:getComponents()).className"),
              "Dialog Layer");
    // Called on something that is not a dialog: nothing happens, nil comes back.
    EXPECT_EQ(runText("return tostring((d.show(sender))) .. ' ' .. tostring((d.getMinWidth({})))"), "nil nil");
}

TEST_F(DialogShowInput, DescriptionKeysOfTheWrongTypeAreIgnored) {
    // Each key here has the wrong Lua type for its setting.
    SmartPtr<Dialog> d = build("{ class = 'Dialog', autoCenter = 'yes', modal = 'no', selfInputActive = 0, "
                               "minWidth = 'wide', roundAllPositions = 1 }");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isAutoCenter());
    EXPECT_TRUE(d->isModal());
    EXPECT_TRUE(d->isSelfInputActive());
    // -1 is the minimum width a dialog keeps when none is set.
    EXPECT_EQ(d->getMinWidth(), -1.0f);
    EXPECT_FALSE(d->isRoundAllPositions());
    // None of them is left behind as data either.
    EXPECT_EQ(runText("return tostring(rawget(d, 'autoCenter')) .. tostring(rawget(d, 'minWidth'))"), "nilnil");
}

TEST_F(DialogShowInput, LayersAreBuiltByTheRegistryAsPlainSprites) {
    SmartPtr<GameNode> node = registry->createFromDescription(eval("{ class = 'Layer', x = 3, alpha = 0.5 }"));
    auto* layer = dynamic_cast<QV::Layer*>(node.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getX(), 3.0f);
    EXPECT_EQ(layer->color.a, 0.5f);
    // A layer built this way has no size and no image of its own.
    EXPECT_EQ(layer->getWidth(), 0.0f);
    EXPECT_FALSE(layer->getImage());
    expose("layer", layer->getLuaTable());
    EXPECT_EQ(runText("return getmetatable(layer).className .. ' ' .. getClass('Layer').__base.className"),
              "Layer Sprite");
}

}  // namespace
