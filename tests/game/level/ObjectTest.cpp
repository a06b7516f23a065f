// The level object as the pointer meets it: clickability and its read-out, where work happens,
// the clickability a description gives the whole controller, the hover sound once per entry, the
// highlight's rise and fall, the glow of selected objects and of the hero's pending work (never
// during a story), the additive highlight pass and the hand cursor.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/modifiers/ModifierBlink.h"
#include "engine/render/Graphics.h"
#include "engine/render/VertexBuffer.h"
#include "game/level/ObjectController.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "tests/game/level/ObjectTestSupport.h"

namespace {

using objecttest::ObjectAppTest;

class ObjectTest : public ObjectAppTest {
protected:
    // Ticks the object in steps of 50 ms (the rest last) until ms have passed.
    static void tickFor(Object& object, int32_t ms) {
        for (; ms > 0; ms -= 50) object.tick(ms < 50 ? ms : 50);
    }
};

TEST_F(ObjectTest, ClickableIsOffUntilGivenAndItsReadOutNeedsInputActive) {
    QV::SmartPtr<Object> plain = makeObject("name = 'plain'");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->inputActive);
    EXPECT_FALSE(plain->clickable);
    EXPECT_FALSE(plain->isClickable());
    setGlobal("plain", plain.get());
    EXPECT_FALSE(lua("return plain.clickable").toBool());

    QV::SmartPtr<Object> given = makeObject("name = 'given', clickable = true");
    setGlobal("given", given.get());
    EXPECT_TRUE(lua("return given.clickable").toBool());
    // The read-out is both conditions, not the flag alone.
    given->inputActive = false;
    EXPECT_TRUE(given->clickable);
    EXPECT_FALSE(lua("return given.clickable").toBool());
    EXPECT_FALSE(lua("return given.inputActive").toBool());
    // Only a boolean counts.
    QV::SmartPtr<Object> numbered = makeObject("name = 'numbered', clickable = 1");
    EXPECT_FALSE(numbered->clickable);
}

TEST_F(ObjectTest, WorkPosComesFromTheDescriptionElseFromWhereTheObjectStands) {
    struct Case {
        const char* fields;
        float x, y;
    };
    const Case cases[] = {
        {"x = 50, y = 60, workPos = { 3, 4 }", 3, 4},
        {"x = 50, y = 60, workPos = { x = 3, y = 4 }", 3, 4},
        {"x = 50, y = 60, workPos = { x = 3 }", 3, 0},
        // Given as a table, (0, 0) stays; missing or not a table, the object's place counts.
        {"x = 50, y = 60, workPos = { 0, 0 }", 0, 0},
        {"x = 50, y = 60", 50, 60},
        {"x = 50, y = 60, workPos = 'near'", 50, 60},
        {"x = 0, y = 0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        QV::SmartPtr<Object> object = makeObject(c.fields);
        ASSERT_NE(object, nullptr);
        EXPECT_FLOAT_EQ(object->workPos.x, c.x);
        EXPECT_FLOAT_EQ(object->workPos.y, c.y);
        // The work target is a point there.
        EXPECT_EQ(object->getTarget().getKind(), Target::kPoint);
        EXPECT_FLOAT_EQ(object->getTarget().worldPosition().x, c.x);
    }
}

TEST_F(ObjectTest, ADescribedClickableGoesToTheWholeController) {
    QV::SmartPtr<Object> a = makeObject("name = 'a'");
    QV::SmartPtr<Object> b = makeObject("name = 'b'");
    setGlobal("a", a.get());
    setGlobal("b", b.get());
    lua("a:addObjectToController(b)");
    lua("a:setup({ clickable = true })");
    EXPECT_TRUE(a->clickable);
    EXPECT_TRUE(b->clickable);
    lua("b:setup({ clickable = false })");
    EXPECT_FALSE(a->clickable);
    EXPECT_FALSE(b->clickable);
    // Selection goes the same way, through the Lua setter.
    lua("b.selected = true");
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(lua("return a.selected").toBool());
}

TEST_F(ObjectTest, TheHoverSoundPlaysOnceEachTimeThePointerComesOver) {
    QV::SmartPtr<Object> crate = makeObject("name = 'crate', highlightSound = 'hover'");
    ASSERT_NE(crate, nullptr);
    setGlobal("crate", crate.get());
    auto& requests = looks::RecordingSound::requests();
    struct Step {
        const char* what;
        int32_t state;  // through setMouseState; -1: the Lua line instead
        const char* lua;
        int played;  // hover requests so far
    };
    const Step steps[] = {
        {"over", Object::kMouseOver, nullptr, 1},
        {"over again", Object::kMouseOver, nullptr, 1},
        {"pressed", Object::kMousePressed, nullptr, 1},
        {"over after the press", Object::kMouseOver, nullptr, 2},
        {"away", Object::kMouseNone, nullptr, 2},
        {"pressed from nothing", Object::kMousePressed, nullptr, 2},
        {"away again", Object::kMouseNone, nullptr, 2},
        {"over once more", Object::kMouseOver, nullptr, 3},
        // Scripts set the state without a sound.
        {"Lua: not highlighted", -1, "crate.highlighted = false", 3},
        {"Lua: highlighted", -1, "crate.highlighted = true", 3},
        {"Lua: down", -1, "crate.isDown = true", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.state >= 0) {
            crate->setMouseState(s.state);
        } else {
            lua(s.lua);
        }
        EXPECT_EQ(requests["hover"], s.played);
    }
    EXPECT_EQ(crate->getMouseState(), Object::kMousePressed);
    EXPECT_TRUE(lua("return crate.isDown and not crate.highlighted").toBool());

    // Without a hover sound nothing plays; members of one controller each play their own.
    QV::SmartPtr<Object> quiet = makeObject("name = 'quiet'");
    QV::SmartPtr<Object> loud = makeObject("name = 'loud', highlightSound = 'hover'");
    loud->joinController(quiet->getController());
    requests.clear();
    quiet->getController()->setMouseState(Object::kMouseOver);
    EXPECT_EQ(soundRequests(), "hoverx1");
}

TEST_F(ObjectTest, TheHighlightReachesHalfIn100MsAndFallsBackAsFast) {
    QV::SmartPtr<Object> crate = makeObject("name = 'crate'");
    struct Step {
        int32_t state;
        int32_t ms;
        float target, alpha;
    };
    const Step steps[] = {
        {Object::kMouseNone, 50, 0.0f, 0.0f},    {Object::kMouseOver, 50, 0.5f, 0.25f},
        {Object::kMouseOver, 50, 0.5f, 0.5f},    {Object::kMouseOver, 200, 0.5f, 0.5f},
        {Object::kMousePressed, 30, 0.5f, 0.5f}, {Object::kMouseNone, 50, 0.0f, 0.25f},
        {Object::kMouseNone, 50, 0.0f, 0.0f},    {Object::kMouseOver, 16, 0.5f, 0.08f},
        {Object::kMouseNone, 16, 0.0f, 0.0f},
    };
    int32_t elapsed = 0;
    for (const Step& s : steps) {
        elapsed += s.ms;
        SCOPED_TRACE("state " + std::to_string(s.state) + " at " + std::to_string(elapsed) + " ms");
        crate->setMouseState(s.state);
        tickFor(*crate, s.ms);
        EXPECT_FLOAT_EQ(crate->highlightTargetAlpha, s.target);
        EXPECT_NEAR(crate->highlightAlpha, s.alpha, 1e-5f);
    }
    // An object that follows its owner keeps what the owner gives it.
    crate->highlightFollowsOwner = true;
    crate->highlightAlpha = 0.3f;
    crate->setMouseState(Object::kMouseOver);
    tickFor(*crate, 100);
    EXPECT_FLOAT_EQ(crate->highlightAlpha, 0.3f);
    EXPECT_FLOAT_EQ(crate->highlightTargetAlpha, 0.0f);
}

TEST_F(ObjectTest, SelectedObjectsBlinkWithTheLevelButNothingGlowsDuringAStory) {
    const boost::shared_ptr<QV::ModifierBlink> blink = shop->createBlink();
    blink->update(150);
    const float blinkValue = blink->getCurrentAlpha();
    ASSERT_GT(blinkValue, 0.0f);
    QV::SmartPtr<Object> selected = makeObject("name = 'selected'");
    QV::SmartPtr<Object> product = makeObject("name = 'product', blinkLikeProduct = true");
    QV::SmartPtr<Object> pointed = makeObject("name = 'pointed'");
    selected->setSelected(true);
    pointed->setMouseState(Object::kMouseOver);
    pointed->setSelected(true);  // selection wins over the pointer
    for (Object* o : {selected.get(), product.get(), pointed.get()}) {
        SCOPED_TRACE(o->getName().str());
        o->tick(0);
        EXPECT_FLOAT_EQ(o->highlightTargetAlpha, blinkValue);
    }
    shop->startStory(false, false);
    for (Object* o : {selected.get(), product.get(), pointed.get()}) {
        SCOPED_TRACE(o->getName().str() + " in a story");
        o->tick(0);
        EXPECT_FLOAT_EQ(o->highlightTargetAlpha, 0.0f);
    }
    shop->endStory(false);
    pointed->tick(0);
    EXPECT_FLOAT_EQ(pointed->highlightTargetAlpha, blinkValue);
}

TEST_F(ObjectTest, AnObjectGlowsWhileTheHerosWorkThereIsPending) {
    const boost::shared_ptr<QV::ModifierBlink> blink = shop->createBlink();
    blink->update(150);
    const float blinkValue = blink->getCurrentAlpha();
    TaskSystem* tasks = shop->createTaskSystem();
    // Made after the task system, so that their tasks are queued there.
    QV::SmartPtr<Object> hero = makeObject("name = 'hero'");
    QV::SmartPtr<Object> helper = makeObject("name = 'helper'");
    QV::SmartPtr<Object> machine = makeObject("name = 'machine'");
    QV::SmartPtr<Object> shelf = makeObject("name = 'shelf'");
    shop->setHero(hero.get());

    struct Case {
        const char* what;
        Object* actor;
        bool work;  // a WorkTask at the machine, else a plain task
        float machine, shelf;
    };
    const Case cases[] = {
        {"the hero's work at the machine", hero.get(), true, blinkValue, 0.0f},
        {"a helper's work at the machine", helper.get(), true, 0.0f, 0.0f},
        {"the hero's plain task", hero.get(), false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tasks->pending.clear();
        boost::shared_ptr<Task> task =
            c.work ? boost::shared_ptr<Task>(boost::make_shared<WorkTask>(machine.get())) : boost::make_shared<Task>();
        c.actor->addTask(task);
        ASSERT_EQ(tasks->getPending().size(), 1);
        machine->tick(0);
        shelf->tick(0);
        EXPECT_FLOAT_EQ(machine->highlightTargetAlpha, c.machine);
        EXPECT_FLOAT_EQ(shelf->highlightTargetAlpha, c.shelf);
    }
    // Once the work runs it is no longer pending: no glow.
    tasks->running.push_back(tasks->pending[0]);
    tasks->pending.clear();
    machine->tick(0);
    EXPECT_FLOAT_EQ(machine->highlightTargetAlpha, 0.0f);
}

// Draws the object into the back buffer's context and answers each draw record it made: its
// blend mode's name and its first vertex's alpha (0..255), one record a line.
std::vector<std::string> drawRecords(QV::Renderer& renderer, QV::GameNode& node) {
    QV::Graphics& g = *renderer.getBackBufferGraphics();
    std::vector<std::string> lines;
    if (!g.begin()) return {"no frame"};
    node.draw(g);
    for (int32_t i = 0; i < g.getUsedRecords(); ++i) {
        const QV::DrawRecord& record = g.getRecords()[i];
        if (record.kind != QV::DrawRecord::kTriangles || !record.vertexBuffer) continue;
        const auto* bytes = static_cast<const uint8_t*>(record.vertexBuffer->getData());
        // Position (three floats), then the colour 0xAARRGGBB.
        uint32_t colour = 0;
        std::memcpy(&colour, bytes + size_t(record.firstVertex) * 24 + 12, sizeof colour);
        lines.push_back(std::string(QV::GraphicsSettings::blendModeName(record.blendMode)) + " " +
                        std::to_string(colour >> 24));
    }
    g.end();
    return lines;
}

TEST_F(ObjectTest, TheHighlightPassDrawsTheImageAgainAdded) {
    QV::SmartPtr<Object> crate = makeObject("name = 'crate', defaultSection = 'props', baseAnimation = 'crate'");
    ASSERT_NE(crate->getImage(), nullptr);
    struct Case {
        const char* what;
        float alpha;       // the object's highlight
        bool doHighlight;  // the object's
        float spriteAlpha;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"no highlight", 0.0f, true, 1.0f, {"blend 255"}},
        {"half", 0.5f, true, 1.0f, {"blend 255", "additive 128"}},
        {"half of a half-transparent object", 0.5f, true, 0.5f, {"blend 128", "additive 64"}},
        {"switched off", 0.5f, false, 1.0f, {"blend 255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crate->highlightAlpha = c.alpha;
        crate->doHighlight = c.doHighlight;
        crate->setAlpha(c.spriteAlpha);
        EXPECT_EQ(drawRecords(*renderer, *crate), c.records);
    }
    crate->setVisible(false);
    crate->highlightAlpha = 0.5f;
    crate->doHighlight = true;
    EXPECT_TRUE(drawRecords(*renderer, *crate).empty()) << "an invisible object draws nothing";

    // A part of an object glows with its owner: the owner's alpha, and on when either asks.
    crate->setVisible(true);
    crate->setAlpha(1.0f);
    crate->highlightAlpha = 0.0f;
    QV::SmartPtr<Object> lid(new Object());
    lid->defaultSection = "props";
    lid->setBaseAnimation("crate_b");
    crate->addChild(lid.get());
    lid->doHighlight = false;
    lid->highlightAlpha = 1.0f;
    EXPECT_EQ(drawRecords(*renderer, *lid), (std::vector<std::string>{"blend 255"}));
    crate->highlightAlpha = 0.5f;
    EXPECT_EQ(drawRecords(*renderer, *lid), (std::vector<std::string>{"blend 255", "additive 128"}));
    crate->doHighlight = false;
    EXPECT_EQ(drawRecords(*renderer, *lid), (std::vector<std::string>{"blend 255"}));
}

TEST_F(ObjectTest, TheHandShowsWhileAClickableObjectIsPointedAt) {
    QV::SmartPtr<Object> crate = makeObject("name = 'crate'");
    setGlobal("crate", crate.get());
    EXPECT_EQ(crate->cursorHandle.getCursorId(), Object::kDefaultCursor);
    struct Step {
        const char* lua;
        bool shown;
    };
    const Step steps[] = {
        {"crate.highlighted = true", false},  // not clickable yet
        {"crate.clickable = true", true},    {"crate.isDown = true", true},      {"crate.isDown = false", false},
        {"crate.highlighted = true", true},  {"crate.clickable = false", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lua);
        lua(s.lua);
        EXPECT_EQ(crate->cursorHandle.isActive(), s.shown);
    }
    lua("crate.clickable = true");
    ASSERT_TRUE(crate->cursorHandle.isActive());
    crate->cancelInteraction();
    EXPECT_FALSE(crate->cursorHandle.isActive()) << "an interaction cancelled takes the cursor away";

    // The names by id; anything else leaves the id.
    struct Name {
        const char* value;
        int32_t id;
    };
    const Name names[] = {{"'arrow'", 0}, {"'dont'", 7},  {"'none'", 8}, {"'finger'", 8},
                          {"3", 8},       {"'iBeam'", 3}, {"nil", 3},    {"'hand'", 1}};
    for (const Name& n : names) {
        SCOPED_TRACE(n.value);
        lua(std::string("crate.cursorType = ") + n.value);
        EXPECT_EQ(crate->cursorHandle.getCursorId(), n.id);
    }
}

}  // namespace
