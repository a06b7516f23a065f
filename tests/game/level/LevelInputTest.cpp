// The level's pointer and keys: which object the pointer is over, and the order in which a press,
// a click and a release are offered to the running tasks, the event, the level script and the
// objects' controllers.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Keys.h"
#include "engine/lua/LuaState.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

using leveltest::LevelAppTest;

// Appends to the same log that got() reads back from Lua, so task notes and the objects'
// mouse-state entries interleave with the script handlers' notes in call order.
void note(const std::string& text) { leveltest::ProbeObject::note(text); }

// A running task that logs the clicks offered to it and takes them when told to, and may name an
// object for the pointer.
class ProbeTask : public Task {
public:
    ProbeTask(std::string name, bool takes) : name(std::move(name)), takes(takes) {}
    // Every running task hears the click even after an earlier one took it; answering true only
    // stops the event, the level script and the objects from hearing the release.
    bool click(float, float) override {
        note(name + ".click");
        return takes;
    }
    // A non-null hover is used as the pointer's object ahead of the level's own pick, and null
    // hands the choice back to the pick, as ARunningTasksObjectGoesBeforeThePick checks.
    QV::SmartPtr<Object> getMouseOverObject() override { return hover; }
    std::string name;
    bool takes;
    QV::SmartPtr<Object> hover;
};

// The game layer holds probe objects A (100, 100) and B (300, 100), 60 × 60 each, clickable;
// every handler of the level script, of the objects and (when made) of the event notes its call
// and answers false, so the log shows everyone the input was offered to.
class LevelInputTest : public LevelAppTest {
protected:
    void SetUp() override {
        LevelAppTest::SetUp();
        // fresh() needs the application's Lua state and factories, so a failed start ends SetUp
        // here.
        if (HasFatalFailure()) return;
        fresh();
    }
    void TearDown() override {
        // The probe objects and the level are released before the application, whose Lua state
        // holds their tables.
        a = b = nullptr;
        level = nullptr;
        LevelAppTest::TearDown();
    }

    // A new current level (ending the last) with A and B, the logging handlers and an empty log.
    void fresh() {
        // Drops the old objects before the old level is replaced, so nothing from the last case
        // outlives its level.
        a = b = nullptr;
        level = makeWithGameLayer();
        ASSERT_NE(level, nullptr);
        // The Lua note joins entries with one space, so a log reads like "A:1 L.down:A". n turns a
        // missing object into 'nil', giving "L.down:nil" for a press over nothing. objectHandlers
        // only installs handlers on a table it is given, so each object must be published as a
        // global first (see add).
        lua("got = ''\n"
            "function note(s) got = (got == '' and s) or (got .. ' ' .. s) end\n"
            "local function n(o) return o and o.name or 'nil' end\n"
            "function level:onMouseDown(o) note('L.down:' .. n(o)) return false end\n"
            "function level:onClick(o) note('L.click:' .. n(o)) return false end\n"
            "function level:onMouseUp(o) note('L.up:' .. n(o)) return false end\n"
            "function objectHandlers(o)\n"
            "  function o:onMouseDown() note(self.name .. '.down') return false end\n"
            "  function o:onClick() note(self.name .. '.click') return false end\n"
            "  function o:onMouseUp() note(self.name .. '.up') return false end\n"
            "end\n");
        // A and B are far enough apart that (110, 110) hits only A, (310, 110) only B, and (600,
        // 600) or (200, 110) neither.
        a = add("A", 100, 100);
        b = add("B", 300, 100);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }

    // A clickable probe object of that name and place, 60 × 60 unless told, with the logging
    // handlers; its mouse state changes go to the log as "<name>:<state>".
    QV::SmartPtr<leveltest::ProbeObject> add(const std::string& name, float x, float y, float size = 60) {
        // The name is pasted into the description and later used as a Lua global name, so it has
        // to be a plain Lua identifier; to_string writes the numbers as "100.000000", which Lua
        // reads as 100.
        QV::SmartPtr<leveltest::ProbeObject> object = makeNode<leveltest::ProbeObject>(
            "{ class = 'ProbeObject', name = '" + name + "', x = " + std::to_string(x) + ", y = " +
                std::to_string(y) + ", width = " + std::to_string(size) + ", height = " + std::to_string(size) +
                ", clickable = true }",
            level->getGameLayer());
        if (object) {
            // Publishes the object's table under its own name so that test scripts, objectHandlers
            // and arrange code can say A or B.
            app->getLuaState()->getGlobals()[name.c_str()] = object->getLuaTable();
            lua("objectHandlers(" + name + ")");
        }
        return object;
    }
    // An event whose hooks note their calls and answer false.
    void addEvent() {
        // The hooks log what each receives: the release hook logs its x, which is how the story
        // case shows a keyboard release at -10000.
        level->createEvent(lua("return { class = 'Event',\n"
                               "  onMouseDown = function(self, x, y) note('E.down') return false end,\n"
                               "  onClick = function(self, o) note('E.click:' .. o.name) return false end,\n"
                               "  onMouseUp = function(self, x, y) note('E.up:' .. x) return false end }"),
                           false);
    }
    ProbeTask& addTask(const std::string& name, bool takes) {
        // The task system is made on first use, so a test without tasks runs with none.
        if (!level->getTaskSystem()) level->createTaskSystem();
        auto task = boost::make_shared<ProbeTask>(name, takes);
        // Tasks are offered the click in the order they were pushed: T1 then T2 in the log.
        level->getTaskSystem()->running.push_back(task);
        return *task;
    }
    std::string got() { return lua("return got").toString().str(); }

    QV::SmartPtr<Level> level;
    QV::SmartPtr<leveltest::ProbeObject> a;
    QV::SmartPtr<leveltest::ProbeObject> b;
};

// One step of the pointer or the keyboard.
struct Step {
    // The defaulted members let move, down and up fill kind, x and y by brace initialisation, and
    // press fill all four.
    enum Kind { kMove, kDown, kUp, kKey } kind;
    float x = 0;
    float y = 0;
    int32_t keyCode = 0;
};

Step move(float x, float y) { return {Step::kMove, x, y}; }
Step down(float x, float y) { return {Step::kDown, x, y}; }
Step up(float x, float y) { return {Step::kUp, x, y}; }
Step press(int32_t code) { return {Step::kKey, 0, 0, code}; }

struct InputCase {
    const char* name;
    std::function<void()> arrange;
    std::vector<Step> steps;
    const char* log;
    const char* states;  // A's and B's mouse states afterwards
};

class LevelInputCaseTest : public LevelInputTest {
protected:
    // Runs the case's arrange code on the fresh level, feeds every step in order, and keeps one
    // letter per step, "T" if the level said it took the input and "-" if not.
    void run(const InputCase& c) {
        SCOPED_TRACE(c.name);
        if (c.arrange) c.arrange();
        std::string taken;
        for (const Step& s : c.steps) {
            bool answer = false;
            switch (s.kind) {
                case Step::kMove: answer = level->onMouseMove(at(s.x, s.y)); break;
                // Only the press carries the held left button; moves and releases are made with no
                // button held.
                case Step::kDown: answer = level->onLeftDown(at(s.x, s.y, QV::kMouseLeft)); break;
                case Step::kUp: answer = level->onLeftUp(at(s.x, s.y)); break;
                case Step::kKey: answer = level->onKeyDown(key(s.keyCode)); break;
            }
            taken += answer ? "T" : "-";
        }
        EXPECT_EQ(got(), c.log);
        // Each digit is an object's mouse state as the log shows it: 0 none, 1 pointed at, 2
        // pressed; "10" means A pointed at and B untouched.
        EXPECT_EQ(std::to_string(a->getMouseState()) + std::to_string(b->getMouseState()), c.states);
        // Whatever happened, a release always leaves no pressed object behind.
        EXPECT_EQ(level->getPressedObject(), nullptr);
        // Nothing in this table takes an input: every handler answers false.
        EXPECT_EQ(taken.find('T'), std::string::npos) << taken;
    }
};

TEST_F(LevelInputCaseTest, PressesAndReleasesGoToTasksEventScriptAndControllerInTurn) {
    // For "a click on A": the move logs A:1; the press asks the script then A, and only because
    // both answered false is A marked pressed (A:2); the release gives the click to the script
    // then A, then the release to the script then A, and A goes back to 1.
    const InputCase cases[] = {
        {"a click on A",
         nullptr,
         {move(110, 110), down(110, 110), up(110, 110)},
         "A:1 L.down:A A.down A:2 L.click:A A.click L.up:A A.up A:1",
         "10"},
        {"pressed on A, released on B: the click for A, the release for B",
         nullptr,
         {move(110, 110), down(110, 110), move(310, 110), up(310, 110)},
         "A:1 L.down:A A.down A:2 A:0 B:1 L.click:A A.click L.up:B B.up",
         "01"},
        {"the event hears first and last",
         [this] { addEvent(); },
         {move(110, 110), down(110, 110), up(110, 110)},
         "A:1 E.down L.down:A A.down A:2 E.click:A L.click:A A.click L.up:A A.up E.up:110 A:1",
         "10"},
        {"a release over nothing",
         [this] { addEvent(); },
         {down(600, 600), up(600, 600)},
         "E.down L.down:nil L.up:nil E.up:600",
         "00"},
        {"B in A's controller: one highlight, A's handlers answer",
         [this] { lua("A:addObjectToController(B)"); },
         {move(110, 110), move(310, 110), down(310, 110), up(310, 110)},
         "A:1 B:1 L.down:A A.down A:2 B:2 L.click:A A.click L.up:A A.up A:1 B:1",
         "11"},
        {"pointing at B first, then pressing B of A's controller",
         [this] { lua("A:addObjectToController(B)"); },
         {move(310, 110), down(310, 110), up(310, 110)},
         "A:1 B:1 L.down:A A.down A:2 B:2 L.click:A A.click L.up:A A.up A:1 B:1",
         "11"},
        {"Enter and Space in a story click where no object is",
         [this] {
             // With a story running, Enter and Space each act as a release at no object (x
             // -10000), with no click because nothing is pressed; Escape logs nothing.
             addEvent();
             level->storyDepth = 1;
         },
         {move(110, 110), move(600, 600), press(QV::kKeyEnter), press(QV::kKeySpace), press(QV::kKeyEscape)},
         "A:1 A:0 L.up:nil E.up:-10000 L.up:nil E.up:-10000",
         "00"},
        {"Enter and Space out of a story do nothing",
         [this] { addEvent(); },
         {press(QV::kKeyEnter), press(QV::kKeySpace)},
         "",
         "00"},
    };
    for (const InputCase& c : cases) {
        // Each case gets its own level, objects and log, so handlers or a controller joined in one
        // case do not leak into the next.
        fresh();
        // fresh() asserts internally, so its failure is only seen here; the loop stops rather than
        // run on a missing level.
        ASSERT_FALSE(HasFatalFailure());
        run(c);
    }
}

TEST_F(LevelInputTest, ARunningTaskThatTakesTheClickHidesItFromEveryoneElse) {
    addEvent();
    addTask("T1", true);
    addTask("T2", false);
    level->onMouseMove(at(110, 110));
    level->onLeftDown(at(110, 110, QV::kMouseLeft));
    // Clears the log so only what the release caused is compared.
    lua("got = ''");
    // True because T1 took the click; the event would otherwise log E.click and E.up.
    EXPECT_TRUE(level->onLeftUp(at(110, 110)));
    // Both tasks heard it; the pointer's object is looked at again and the press released.
    EXPECT_EQ(got(), "T1.click T2.click A:1");
    EXPECT_EQ(a->getMouseState(), Object::kMouseOver);
    EXPECT_EQ(level->getPressedObject(), nullptr);
}

TEST_F(LevelInputTest, ARunningTasksObjectGoesBeforeThePick) {
    ProbeTask& task = addTask("T", false);
    // The pointer is over A, but the task names B, so B is highlighted instead.
    task.hover = b;
    level->onMouseMove(at(110, 110));
    EXPECT_EQ(level->getMouseOverObject(), b.get());
    task.hover = nullptr;
    level->onMouseMove(at(110, 110));
    EXPECT_EQ(level->getMouseOverObject(), a.get());
    // A suspended level takes no object: the highlight goes.
    level->setSuspended(true);
    // The right press is what makes the suspended level look at the pointer again and drop B's...
    // here A's highlight, giving the last A:0.
    level->onRightDown(at(110, 110));
    EXPECT_EQ(level->getMouseOverObject(), nullptr);
    EXPECT_EQ(got(), "B:1 B:0 A:1 A:0");
}

TEST_F(LevelInputTest, WhoIsPickedWhenObjectsOverlap) {
    struct Case {
        const char* name;
        const char* arrange;  // Lua, run on A and B
        float x, y;
        const char* picked;
    };
    const Case cases[] = {
        {"equal priorities: the later one, drawn on top", "B.x = 120", 130, 120, "B"},
        {"a higher priority beats drawing order", "B.x = 120; A.isInsidePriority = 1", 130, 120, "A"},
        {"fully transparent is never picked", "B.x = 120; B.alpha = 0", 130, 120, "A"},
        {"hidden is never picked", "B.x = 120; B.visible = false", 130, 120, "A"},
        {"not clickable is never picked", "B.x = 120; B.clickable = false", 130, 120, "A"},
        {"nothing under the pointer", "", 200, 110, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_FALSE(HasFatalFailure());
        // An empty arrange string runs no code, leaving A and B where fresh() put them.
        lua(c.arrange);
        // pickObject is asked directly, so no mouse states change and nothing is logged.
        Object* picked = level->pickObject(c.x, c.y);
        EXPECT_EQ(picked ? picked->getName().str() : std::string("none"), c.picked);
    }
}

TEST_F(LevelInputTest, ASmallObjectBeatsALargerOneOfEqualPriority) {
    // S (40 × 40 = 1600) lies under L (100 × 100), drawn later; small wins by its 100.
    QV::SmartPtr<leveltest::ProbeObject> small = add("S", 500, 500, 40);
    QV::SmartPtr<leveltest::ProbeObject> large = add("L", 480, 480, 100);
    // The priorities show the rule: below 2500 square units an object gets 100, otherwise 0.
    EXPECT_EQ(Level::hitPriority(*small), 100.0f);
    EXPECT_EQ(Level::hitPriority(*large), 0.0f);
    EXPECT_EQ(level->pickObject(510, 510), small.get());
    // With both at 100 the tie goes back to drawing order.
    lua("L.isInsidePriority = 100");
    EXPECT_EQ(level->pickObject(510, 510), large.get()) << "equal again: the later one";
    // 50 × 50 is exactly 2500: not small.
    QV::SmartPtr<leveltest::ProbeObject> edge = add("E", 700, 700, 50);
    EXPECT_EQ(Level::hitPriority(*edge), 0.0f);
}

TEST_F(LevelInputTest, ObjectsBelowAnObsoleteOrHiddenNodeAreNotPicked) {
    QV::SmartPtr<QV::Sprite> box = makeNode<QV::Sprite>("{ class = 'Sprite', name = 'box' }", level->getGameLayer());
    ASSERT_NE(box, nullptr);
    // Moves A under the sprite, so the sprite's visibility and obsolescence now reach A.
    QV::GameNode::appendChild(box.get(), a.get());
    EXPECT_EQ(level->pickObject(110, 110), a.get());
    box->setVisible(false);
    EXPECT_EQ(level->pickObject(110, 110), nullptr);
    box->setVisible(true);
    box->setObsolete(true);
    EXPECT_EQ(level->pickObject(110, 110), nullptr);
}

TEST_F(LevelInputTest, AFailingHandlerCountsAsNotTakenAndTheNextOneIsAsked) {
    lua("function level:onClick(o) error('the click handler broke') end");
    // The capture starts before the input so the error the script raises is caught in it.
    platform::sys::ScopedLogCapture log;
    level->onMouseMove(at(110, 110));
    level->onLeftDown(at(110, 110, QV::kMouseLeft));
    level->onLeftUp(at(110, 110));
    EXPECT_NE(log.text().find("the click handler broke"), std::string::npos) << log.text();
    // L.click:A is missing because the handler failed before any note, yet A.click and the release
    // still run, so the error counts as false.
    EXPECT_EQ(got(), "A:1 L.down:A A.down A:2 A.click L.up:A A.up A:1");
}

TEST_F(LevelInputTest, TheFirstHandlerThatAnswersTrueTakesThePressOrTheClick) {
    struct Case {
        const char* name;
        const char* arrange;
        const char* log;
        bool pressTaken;
        bool releaseTaken;
    };
    const Case cases[] = {
        {"the level script takes the press", "function level:onMouseDown(o) note('L.down') return true end",
         "A:1 L.down L.click:A A.click L.up:A A.up", true, false},
        {"the object takes the press and is pressed",
         "function A:onMouseDown() note('A.down') return 1 end", "A:1 L.down:A A.down A:2 L.click:A A.click L.up:A A.up A:1",
         true, false},
        {"the level script takes the click", "function level:onClick(o) note('L.click') return true end",
         "A:1 L.down:A A.down A:2 L.click A:1", false, true},
        {"the object takes the click; the release is not offered", "function A:onClick() note('A.click') return true end",
         "A:1 L.down:A A.down A:2 L.click:A A.click A:1", false, true},
        {"the object takes the release", "function A:onMouseUp() note('A.up') return true end",
         "A:1 L.down:A A.down A:2 L.click:A A.click L.up:A A.up A:1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_FALSE(HasFatalFailure());
        lua(c.arrange);
        level->onMouseMove(at(110, 110));
        EXPECT_EQ(level->onLeftDown(at(110, 110, QV::kMouseLeft)), c.pressTaken);
        EXPECT_EQ(level->onLeftUp(at(110, 110)), c.releaseTaken);
        EXPECT_EQ(got(), c.log);
    }
}

TEST_F(LevelInputTest, WithoutAVisibleGameLayerThePointerTakesNothing) {
    // Hiding the game layer makes every pointer call answer false before any handler or pick runs.
    level->getGameLayer()->setVisible(false);
    EXPECT_FALSE(level->onMouseMove(at(110, 110)));
    EXPECT_FALSE(level->onLeftDown(at(110, 110, QV::kMouseLeft)));
    EXPECT_FALSE(level->onLeftUp(at(110, 110)));
    EXPECT_FALSE(level->onRightDown(at(110, 110)));
    EXPECT_EQ(got(), "");
    EXPECT_EQ(level->getMouseOverObject(), nullptr);
}

TEST_F(LevelInputTest, TheEventsMoveAnswerIsTheLevelsAndTheScriptHearsTheMove) {
    level->createEvent(lua("return { class = 'Event', onMouseMoved = function(self, x, y, held) "
                           "note('E.move:' .. x .. ':' .. tostring(held)) return held end }"),
                       false);
    lua("function level:onMouseMoved(x, y) note('L.move:' .. y) return true end");
    // The script answered true, yet the level answers false: the result is the event's held value,
    // and the script hears the move first.
    EXPECT_FALSE(level->onMouseMove(at(600, 610)));
    EXPECT_TRUE(level->onMouseMove(at(600, 620, QV::kMouseLeft)));
    EXPECT_EQ(got(), "L.move:610 E.move:600:false L.move:620 E.move:600:true");
}

// Handlers given in the description: functions or code text; text that does not compile leaves
// the built-in handler in place.
using DescribedHandlerTest = LevelAppTest;

TEST_F(DescribedHandlerTest, CodeTextCompilesAndBrokenTextLeavesTheBuiltInHandler) {
    lua("got = ''\nfunction note(s) got = (got == '' and s) or (got .. ' ' .. s) end");
    QV::SmartPtr<Level> compiled =
        makeWithGameLayer("{ class = 'Level', onClick = \"function(self, o) note('text:' .. o.name) return true end\" }");
    ASSERT_NE(compiled, nullptr);
    QV::SmartPtr<leveltest::ProbeObject> a = makeNode<leveltest::ProbeObject>(
        "{ class = 'ProbeObject', name = 'A', x = 0, y = 0, width = 60, height = 60, clickable = true }",
        compiled->getGameLayer());
    compiled->onMouseMove(at(10, 10));
    compiled->onLeftDown(at(10, 10, QV::kMouseLeft));
    EXPECT_TRUE(compiled->onLeftUp(at(10, 10)));
    // "A:1 A:2 text:A A:1": the compiled handler got A as its object and its true made the release
    // taken.
    EXPECT_EQ(lua("return got").toString().str(), "A:1 A:2 text:A A:1");

    platform::sys::ScopedLogCapture log;
    // The text is cut off mid-call, so it cannot compile.
    QV::SmartPtr<Level> broken = makeWithGameLayer("{ class = 'Level', onClick = 'function(self, o) note(' }");
    ASSERT_NE(broken, nullptr);
    EXPECT_NE(log.text().find("\"onClick\" is no function"), std::string::npos) << log.text();
    QV::SmartPtr<leveltest::ProbeObject> b = makeNode<leveltest::ProbeObject>(
        "{ class = 'ProbeObject', name = 'B', x = 0, y = 0, width = 60, height = 60, clickable = true }",
        broken->getGameLayer());
    app->getLuaState()->getGlobals()["B"] = b->getLuaTable();
    // B's handler answers the click, which it could only hear if the built-in level handler
    // answered false first.
    lua("got = ''\nfunction B:onClick() note('B.click') return true end");
    platform::sys::ScopedLogCapture clickLog;
    broken->onMouseMove(at(10, 10));
    broken->onLeftDown(at(10, 10, QV::kMouseLeft));
    EXPECT_TRUE(broken->onLeftUp(at(10, 10)));
    EXPECT_EQ(lua("return got").toString().str(), "B:1 B:2 B.click B:1") << "the built-in handler answered false";
    // No Lua error during the click shows the broken text was never run as a handler.
    EXPECT_EQ(clickLog.text().find("LuaState error"), std::string::npos) << clickLog.text();
}

}  // namespace
