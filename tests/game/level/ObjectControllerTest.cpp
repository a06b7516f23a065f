// Object controllers: groups of objects that share the mouse state, clickability and selection,
// whose first member answers the press, release and click; and the least level object's flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/level/ObjectController.h"
#include "tests/game/level/SpriteTestSupport.h"

namespace {

using spritetest::SpriteAppTest;

// Counts its appearance refreshes, may run a step in them, and answers the built-in callbacks
// with what it is told.
class ProbeObject : public Object {
public:
    // The name is what memberNames reads and the tests compare.
    explicit ProbeObject(const char* name) { setName(name); }
    // The count lets a test see which members a change to the group's state reached, and which it
    // skipped.
    void updateAppearance() override {
        ++refreshes;
        // A copy runs, so that the step may replace the member.
        if (std::function<void()> step = onRefresh) step();
    }
    // All three built-ins answer the same flag, which each test case sets beforehand.
    bool onMouseDown() override { return answer; }
    bool onMouseUp() override { return answer; }
    bool onClick() override { return answer; }

    int refreshes = 0;
    std::function<void()> onRefresh;
    bool answer = false;
};

// The members' names in order, one space between.
std::string memberNames(const ObjectController& controller) {
    // Member order follows getObjects(), so after a rejoin a result such as "A C B" shows the
    // order changed.
    std::string names;
    for (const Object* member : controller.getObjects()) {
        if (!names.empty()) names += " ";
        names += member->getName().str();
    }
    return names;
}

class ObjectControllerTest : public SpriteAppTest {
protected:
    void SetUp() override {
        SpriteAppTest::SetUp();
        if (HasFatalFailure()) return;
        // The probes are made again for each test, and again inside cases that destroy or regroup
        // them.
        a = new ProbeObject("A");
        b = new ProbeObject("B");
        c = new ProbeObject("C");
        setGlobal("a", a.get());
        setGlobal("b", b.get());
        setGlobal("c", c.get());
    }
    void TearDown() override {
        a.reset();
        b.reset();
        c.reset();
        SpriteAppTest::TearDown();
    }

    QV::SmartPtr<ProbeObject> a, b, c;
};

TEST_F(ObjectControllerTest, AFreshObjectIsAloneInItsControllerAndAnswersItself) {
    EXPECT_EQ(a->peekController(), nullptr) << "made on first use";
    const boost::shared_ptr<ObjectController> controller = a->getController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(memberNames(*controller), "A");
    EXPECT_EQ(a->getController(), controller);
    // A function in the object's table answers before the built-in and is called with the object
    // as self.
    lua("a.onMouseDown = function(self) asked = self return true end");
    EXPECT_TRUE(controller->onMouseDown());
    EXPECT_TRUE(lua("return asked == a").toBool());
}

// Each callback, through the controller: the object's own function wins over the class's built-in,
// which asks the virtual operation; a failing or useless answer counts as not taken.
TEST_F(ObjectControllerTest, TheCallbacksAnswerWithTheTruthOfTheFirstMembersFunction) {
    struct Case {
        const char* script;  // assigned to the callback's name in a's table; null: none
        bool builtIn;        // the virtual operation's answer
        bool taken;
    };
    const Case cases[] = {
        {nullptr, false, false},
        {nullptr, true, true},
        {"function(self) return true end", false, true},
        {"function(self) return 1 end", false, true},
        {"function(self) return false end", true, false},
        {"function(self) end", true, false},
        {"function(self) error('boom') end", true, false},
        {"5", true, false},
    };
    const char* const names[] = {"onMouseDown", "onMouseUp", "onClick"};
    const boost::shared_ptr<ObjectController> controller = a->getController();
    for (const char* name : names) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " = " + (c.script ? c.script : "(built-in)"));
            a->answer = c.builtIn;
            // Assigning nil removes the previous case's function, so built-in cases really reach
            // the virtual operation.
            lua(std::string("a.") + name + " = " + (c.script ? c.script : "nil"));
            const std::string callback(name);
            // The callback is picked by its name, so that one case table covers all three
            // callbacks.
            const bool taken = callback == "onMouseDown" ? controller->onMouseDown()
                               : callback == "onMouseUp" ? controller->onMouseUp()
                                                         : controller->onClick();
            EXPECT_EQ(taken, c.taken);
        }
    }
}

TEST_F(ObjectControllerTest, AJoinedObjectSharesTheStateAndTheFirstMemberAnswers) {
    // B joins A's controller, so afterwards B's controller and A's are one object.
    lua("a:addObjectToController(b)");
    const boost::shared_ptr<ObjectController> controller = b->getController();
    EXPECT_EQ(controller, a->peekController());
    EXPECT_EQ(memberNames(*controller), "A B");

    controller->setMouseState(Object::kMouseOver);
    EXPECT_EQ(a->getMouseState(), Object::kMouseOver);
    EXPECT_EQ(b->getMouseState(), Object::kMouseOver);
    // Setting the state already in place is expected to refresh nobody, so both counts stay at 1.
    controller->setMouseState(Object::kMouseOver);
    EXPECT_EQ(a->refreshes, 1) << "the same state again changes nothing";
    EXPECT_EQ(b->refreshes, 1);

    // Only the first member is asked: A answers true, B's function is never run, and "pressed"
    // stays "A".
    lua("a.onMouseDown = function() pressed = 'A' return true end; b.onMouseDown = function() pressed = 'B' end");
    EXPECT_TRUE(controller->onMouseDown());
    EXPECT_EQ(lua("return pressed").toString(), "A");
}

TEST_F(ObjectControllerTest, ClickableAndSelectedGoToTheWholeGroup) {
    lua("a:addObjectToController(b); a:addObjectToController(c)");
    // Writing the field directly goes past the group, which is why A is not refreshed and it takes
    // the Lua assignment to reach B and C.
    a->clickable = true;
    lua("b.clickable = true");
    EXPECT_TRUE(a->clickable && b->clickable && c->clickable);
    EXPECT_EQ(a->refreshes, 0) << "only members whose flag changed refresh";
    EXPECT_EQ(b->refreshes, 1);
    EXPECT_EQ(c->refreshes, 1);

    // The group's flag can be cleared through any member.
    lua("c.clickable = false");
    EXPECT_FALSE(a->isClickable());
    EXPECT_FALSE(b->isClickable());

    lua("b.selected = true");
    EXPECT_TRUE(a->isSelected() && b->isSelected() && c->isSelected());
    lua("b.selected = true");
    // A's refreshes so far: none for clickable (its field was already true), 1 when C cleared the
    // flag, 2 when selected was first set.
    EXPECT_EQ(a->refreshes, 2) << "selected again: no change, no refresh";

    // The read-out is clickable and input-active together.
    lua("a.clickable = true");
    // Reading "clickable" from Lua gives true only when input is also active, so A reads false
    // while B still reads true.
    a->inputActive = false;
    EXPECT_FALSE(lua("return a.clickable").toBool());
    EXPECT_TRUE(lua("return b.clickable").toBool());
}

TEST_F(ObjectControllerTest, JoiningTwiceKeepsOneEntryNowAtTheEnd) {
    lua("a:addObjectToController(b); a:addObjectToController(c); a:addObjectToController(b)");
    // B's second join removes its earlier entry, so A B C becomes A C B.
    EXPECT_EQ(memberNames(*a->getController()), "A C B");
    // Joining its own controller through C's call moves A to the end too.
    lua("c:addObjectToController(a)");
    // From A C B, moving A to the end gives C B A.
    EXPECT_EQ(memberNames(*b->getController()), "C B A");
}

TEST_F(ObjectControllerTest, WhenTheFirstMemberLeavesTheNextOneAnswers) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        // Any object's call removes A from A's own controller.
        {"removed from its controller", [this]() { lua("c:removeObjectFromController(a)"); }},
        {"destroyed", [this]() { a.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a = new ProbeObject("A");
        b = new ProbeObject("B");
        setGlobal("a", a.get());
        setGlobal("b", b.get());
        lua("a:addObjectToController(b); a.onClick = function() clicked = 'A' return true end; "
            "b.onClick = function() clicked = 'B' return true end");
        const boost::shared_ptr<ObjectController> controller = b->getController();
        c.leave();
        EXPECT_EQ(memberNames(*controller), "B");
        EXPECT_TRUE(controller->onClick());
        EXPECT_EQ(lua("return clicked").toString(), "B");
        // A is null only in the destroyed case.
        if (a) {
            EXPECT_EQ(a->peekController(), nullptr) << "none until asked for one";
            EXPECT_EQ(memberNames(*a->getController()), "A");
        }
    }
}

TEST_F(ObjectControllerTest, CallsWithoutAnObjectChangeNothing) {
    // Nil, a number and a plain table are not objects; the dot call passes B as self and no
    // argument to add.
    lua("a:addObjectToController(nil); a:addObjectToController(5); a:addObjectToController({}); "
        "a:removeObjectFromController(nil); a.addObjectToController(b)");
    EXPECT_EQ(memberNames(*a->getController()), "A");
    EXPECT_EQ(memberNames(*b->getController()), "B");
}

TEST_F(ObjectControllerTest, TheBuiltInStaysReachableWhenAScriptReplacesOnClick) {
    a->answer = true;
    lua("a.onClick = function() return false end");
    // The built-in stays reachable under cpp_onClick and answers true even while the script's
    // onClick answers false.
    EXPECT_TRUE(lua("return a:cpp_onClick()").toBool());
    EXPECT_TRUE(lua("return getClass('Object').onClick == getClass('Object').cpp_onClick").toBool());
    // The controller asks the script's function, so the click is not taken.
    EXPECT_FALSE(a->getController()->onClick());
}

// A refresh may run scripts that free members or break up the group: the walk goes on safely
// with the members as they were, skipping those that left.
TEST_F(ObjectControllerTest, AWalkSurvivesMembersThatGoOrLeaveDuringIt) {
    struct Case {
        const char* name;
        std::function<void()> duringFirstRefresh;
        // Not checked when A no longer has a controller.
        const char* remaining;  // the group afterwards, when A is still in one
        int bState;             // B's mouse state after the walk (-1: B is gone)
        int cState;
    };
    const Case cases[] = {
        {"the last reference to B dropped", [this]() { b.reset(); }, "A C", -1, Object::kMouseOver},
        {"B left the group", [this]() { b->leaveController(); }, "A C", 0, Object::kMouseOver},
        {"everyone left, so the controller lost every share",
         [this]() {
             a->leaveController();
             b->leaveController();
             c->leaveController();
         },
         "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a = new ProbeObject("A");
        b = new ProbeObject("B");
        this->c = new ProbeObject("C");
        setGlobal("a", a.get());
        setGlobal("b", b.get());
        setGlobal("c", this->c.get());
        lua("a:addObjectToController(b); a:addObjectToController(c)");
        // The step is copied into the lambda, which outlives the loop's case reference.
        const std::function<void()> step = c.duringFirstRefresh;
        // The lambda clears itself before running the step, so only the first refresh of the walk
        // runs it.
        a->onRefresh = [this, step]() {
            a->onRefresh = nullptr;
            step();
        };
        boost::shared_ptr<ObjectController> controller = a->getController();
        ObjectController* walked = controller.get();
        // From here only the members keep the controller alive; in the last case their leaving
        // frees it during the walk.
        controller.reset();  // held by its members alone
        walked->setMouseState(Object::kMouseOver);
        if (c.bState < 0) {
            EXPECT_EQ(b, nullptr);
        } else {
            // A member that left before its turn is skipped, so its state stays 0.
            EXPECT_EQ(b->getMouseState(), c.bState);
        }
        EXPECT_EQ(this->c->getMouseState(), c.cState);
        // A has no controller after leaving, so the group is only compared while A is in one.
        if (a->peekController()) {
            EXPECT_EQ(memberNames(*a->peekController()), c.remaining);
        }
    }
}

TEST_F(ObjectControllerTest, ACopiedObjectKeepsItsFlagsButNotTheController) {
    lua("a:addObjectToController(b); a.clickable = true; a.selected = true");
    a->setMouseState(Object::kMousePressed);
    // The copy takes A's clickable and selected flags and its mouse state, but not A's group.
    QV::SmartPtr<Object> copy(new Object(*a));
    EXPECT_TRUE(copy->clickable);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_EQ(copy->getMouseState(), Object::kMousePressed);
    EXPECT_EQ(copy->peekController(), nullptr);
    EXPECT_EQ(memberNames(*a->getController()), "A B");
    EXPECT_EQ(memberNames(*copy->getController()), "A") << "a controller of its own (the copy keeps the name)";
    setGlobal("copy", copy.get());
    // The copy gets its own Lua table under the Object class, distinct from A's.
    EXPECT_TRUE(lua("return getmetatable(copy) == getClass('Object') and copy ~= a").toBool());
}

}  // namespace
