// The event object: its custom cursor made from the event's "customCursor" once the level is set
// up, the hovering rule (play, pending tasks, visibility, the hit test, an open hint dialog), the
// switch that keeps the custom cursor off, the event's "completed", drawing switched off, its Lua
// face and what goes with it.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/lua/LuaClass.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Dialog.h"
#include "game/level/EventObject.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// Sets up a level whose objects and cursor tests share its layers and task system.
class EventObjectTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        // Registering the factory lets the level's add build an "EventObject" from the class key.
        app->getObjectFactory()->registerFactory("EventObject", boost::make_shared<QV::NodeFactory<EventObject>>());
        // Two images: a one-frame 40 × 60 "mannequin" in "shop", and a four-frame 16 × 16 "bag" in
        // "cursors".
        shop = start<Level>({{"mannequin", "shop", 1, 40, 60}, {"bag", "cursors", 4, 16, 16}});
        ASSERT_NE(shop, nullptr);
        // A game layer, the interface layer overheads go to, and the top layer the cursor joins.
        shop->createLayers(3);
        shop->setGameLayer(shop->getLayers()[0].get());
        shop->setGuiLayer(shop->getLayers()[1].get());
        shop->setTopLayer(shop->getLayers()[2].get());
        // Before the objects: an actor links to the task system there is when it is made.
        tasks = shop->createTaskSystem();
    }
    void TearDown() override {
        // Releases the test's hold on the display before the base tear-down runs.
        display = nullptr;
        LooksTest::TearDown();
    }

    // The level's event from the Lua fields of its description (after its class).
    void makeEvent(const std::string& fields) {
        // Scripts reach the event as the global "event", as the completion test shows.
        shop->createEvent(lua("return { class = 'Event', " + fields + " }"), false);
    }
    // The display, 40 x 60 at (100, 200), clickable, added as the level adds its objects.
    QV::SmartPtr<EventObject> makeDisplay(const std::string& fields = "") {
        SpriteExt* made = shop->add(lua("return { class = 'EventObject', name = 'display', image = 'mannequin', "
                                        "section = 'shop', x = 100, y = 200, clickable = true, " +
                                        fields + " }"));
        // The add returns a SpriteExt, and the cast yields null if the description did not make an
        // EventObject.
        display = dynamic_cast<EventObject*>(made);
        return display;
    }
    // A display whose cursor is the four-frame bag with its hot spot at (4, 6).
    void makeDisplayWithCursor() {
        makeEvent("customCursor = { image = 'bag:cursors', x = 4, y = 6, mousePointer = 'wait' }");
        ASSERT_NE(makeDisplay(), nullptr);
        // The cursor sprite is only built here, so every test that needs it calls this first.
        display->onLevelInitialized();
        ASSERT_NE(display->getCursorSprite(), nullptr);
    }

    // Out of its parent at once, as the purge takes it.
    static void takeOut(QV::GameNode* node) {
        QV::GameNode* parent = node->getParent();
        if (!parent) return;
        node->setObsolete(true);
        QV::GameNode::purgeObsolete(parent);
    }

    Level* shop = nullptr;
    TaskSystem* tasks = nullptr;
    QV::SmartPtr<EventObject> display;
};

TEST_F(EventObjectTest, TheCustomCursorIsMadeFromTheEventsTableOnceTheLevelIsSetUp) {
    struct Case {
        const char* name;
        const char* event;  // the event's fields; null: the level has no event
        bool sprite;
        int frames;          // of the sprite's image, 0 for none
        bool visible;
        float anchorX, anchorY;
        int cursorId;
    };
    // The cursor id stays the default without a customCursor. Any customCursor value moves it to
    // 1, even a string that makes no sprite. The 'wait' shape gives 4 and 'none' gives 8, while
    // 'arrow' and unknown names keep 1. The sprite starts hidden only when it has an image to show
    // later.
    const Case cases[] = {
        {"no event", nullptr, false, 0, false, 0, 0, Object::kDefaultCursor},
        {"an event without a custom cursor", "", false, 0, false, 0, 0, Object::kDefaultCursor},
        {"a custom cursor that is no table", "customCursor = 'bag:cursors'", false, 0, false, 0, 0, 1},
        {"an image alone keeps the default hot spot", "customCursor = { image = 'bag:cursors' }", true, 4, false, 0,
         0, 1},
        {"an image with its hot spot and shape",
         "customCursor = { image = 'bag:cursors', x = 4, y = 6, mousePointer = 'wait' }", true, 4, false, 4, 6, 4},
        {"one coordinate keeps the other", "customCursor = { image = 'bag:cursors', x = 5 }", true, 4, false, 5, 0, 1},
        {"no image: nothing to hide", "customCursor = { y = 3, mousePointer = 'none' }", true, 0, true, 0, 3, 8},
        {"the arrow is never taken", "customCursor = { mousePointer = 'arrow' }", true, 0, true, 0, 0, 1},
        {"nor is an unknown shape", "customCursor = { mousePointer = 'lasso' }", true, 0, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the level's event makes the first case a level without one.
        shop->event.reset();
        if (c.event) makeEvent(c.event);
        ASSERT_NE(makeDisplay(), nullptr);
        display->onLevelInitialized();
        QV::Sprite* cursor = display->getCursorSprite();
        EXPECT_EQ(display->cursorHandle.getCursorId(), c.cursorId);
        ASSERT_EQ(cursor != nullptr, c.sprite);
        if (!cursor) continue;
        // The cursor sprite joins the level's top layer.
        EXPECT_EQ(cursor->getParent(), shop->topLayer.get());
        EXPECT_EQ(cursor->getImage() ? cursor->getImage()->getFrameCount() : 0, c.frames);
        EXPECT_EQ(cursor->isVisible(), c.visible);
        EXPECT_FLOAT_EQ(cursor->anchor.getPoint().x, c.anchorX);
        EXPECT_FLOAT_EQ(cursor->anchor.getPoint().y, c.anchorY);
        takeOut(display.get());
    }
}

TEST_F(EventObjectTest, TheCursorsFramesStepEvery150MsAndASecondSetUpDoesNotHurryThem) {
    makeDisplayWithCursor();
    if (HasFatalFailure()) return;
    display->onLevelInitialized();
    QV::Sprite* cursor = display->getCursorSprite();
    EXPECT_EQ(cursor->getFrame(), 0);
    frame(150);
    // One 150 ms step moves exactly one frame; a doubled animation from the second set-up would
    // have moved two.
    EXPECT_EQ(cursor->getFrame(), 1) << "one animation, not two";
    frame(150);
    frame(150);
    frame(150);
    // Four steps of 150 ms cycle the four frames back to 0.
    EXPECT_EQ(cursor->getFrame(), 0) << "round again after the last frame";
}

TEST_F(EventObjectTest, HoveringDecidesTheMouseStateTheCursorShapeAndTheCustomCursor) {
    makeDisplayWithCursor();
    if (HasFatalFailure()) return;
    // Both dialogs carry the hint's name. Only the one whose Lua class descends from HintDialog
    // counts as a hint, so the name alone does not block.
    QV::SmartPtr<QV::Dialog> plain(new QV::Dialog());
    plain->setName("DIALOG_HINT");
    QV::SmartPtr<QV::Dialog> hint(new QV::Dialog());
    hint->setName("DIALOG_HINT");
    lua("class('HintDialog', 'Dialog'); class('ShopHint', 'HintDialog')");
    hint->setLuaClass("ShopHint");

    struct Case {
        const char* name;
        float x, y;
        std::function<void()> before;
        int mouseState;
        bool cursorActive;
        bool spriteShown;
        bool spriteFollows;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"over it", 110, 220, nothing, 1, true, true, true},
        {"beside it", 90, 220, nothing, 0, false, false, false},
        {"without the custom cursor", 110, 220, [this] { display->useCustomCursor = false; }, 1, false, false, true},
        {"under a plain dialog of the hint's name", 110, 220, [&] { scene->addChild(plain.get()); }, 1, true, true,
         true},
        {"under a hint", 110, 220, [&] { scene->addChild(hint.get()); }, 0, false, false, true},
        {"hidden", 110, 220, [this] { display->setVisible(false); }, 0, false, false, false},
        {"in a story", 110, 220, [this] { shop->storyDepth = 1; }, 0, false, false, false},
        {"with a task waiting", 110, 220, [this] { display->addTask(boost::make_shared<Task>()); }, 0, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From a known state: hovered at another point of the object.
        display->updatePointer(130, 250);
        ASSERT_EQ(display->getMouseState(), Object::kMouseOver);
        c.before();
        display->updatePointer(c.x, c.y);
        // The cases fix the order of the checks. Visibility, story depth, pending tasks and the
        // hit test stop the sprite from following at all. An open hint dialog and the
        // custom-cursor switch come after the following: the sprite moves but stays hidden.
        EXPECT_EQ(display->getMouseState(), c.mouseState);
        EXPECT_EQ(display->cursorHandle.isActive(), c.cursorActive);
        // The shape id stays 4 in every case; only whether it is active changes.
        EXPECT_EQ(display->cursorHandle.getCursorId(), 4);
        QV::Sprite* cursor = display->getCursorSprite();
        EXPECT_EQ(cursor->isVisible(), c.spriteShown);
        const QV::Point_t<float> followed =
            c.spriteFollows ? QV::Point_t<float>{c.x, c.y} : QV::Point_t<float>{130, 250};
        EXPECT_FLOAT_EQ(cursor->getX(), followed.x);
        EXPECT_FLOAT_EQ(cursor->getY(), followed.y);
        // Undone.
        display->useCustomCursor = true;
        display->setVisible(true);
        shop->storyDepth = 0;
        tasks->pending.clear();
        takeOut(plain.get());
        takeOut(hint.get());
    }
}

TEST_F(EventObjectTest, WithoutACustomCursorHoveringStillTakesTheShape) {
    makeEvent("");
    ASSERT_NE(makeDisplay(), nullptr);
    display->onLevelInitialized();
    display->updatePointer(110, 220);
    EXPECT_EQ(display->getMouseState(), Object::kMouseOver);
    // Without an event cursor, hovering still activates the shape and leaving deactivates it.
    EXPECT_TRUE(display->cursorHandle.isActive());
    display->updatePointer(10, 10);
    EXPECT_EQ(display->getMouseState(), Object::kMouseNone);
    EXPECT_FALSE(display->cursorHandle.isActive());
}

TEST_F(EventObjectTest, OnceTheEventIsCompletedTheCursorStaysHiddenAndTheRestAsItWas) {
    makeDisplayWithCursor();
    if (HasFatalFailure()) return;
    display->updatePointer(110, 220);
    ASSERT_TRUE(display->getCursorSprite()->isVisible());
    // Once "completed" is true, updates leave the last mouse state, the active shape and the
    // sprite's position alone, and the sprite is hidden.
    lua("event.completed = true");
    for (const QV::Point_t<float> at : {QV::Point_t<float>{120, 230}, QV::Point_t<float>{10, 10}}) {
        display->updatePointer(at.x, at.y);
        EXPECT_FALSE(display->getCursorSprite()->isVisible());
        EXPECT_FLOAT_EQ(display->getCursorSprite()->getX(), 110) << "it does not follow any more";
        EXPECT_EQ(display->getMouseState(), Object::kMouseOver) << "the last state stays";
        EXPECT_TRUE(display->cursorHandle.isActive());
    }
    lua("event.completed = false");
    // The check tests the Lua truth of "completed", so false lets hovering resume.
    display->updatePointer(10, 10);
    EXPECT_EQ(display->getMouseState(), Object::kMouseNone) << "a false value is no completion";
}

TEST_F(EventObjectTest, PointerMovesUpdateItWithoutTakingTheMoveAndDrawingIsItsSwitch) {
    makeDisplayWithCursor();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(display->isInputListener());
    // onMouseMove returns false, so the move is not consumed, but the mouse state is still
    // updated.
    EXPECT_FALSE(display->onMouseMove(QV::MouseMessageData({110, 220}, 0, false)));
    EXPECT_EQ(display->getMouseState(), Object::kMouseOver);

    QV::Graphics& g = *renderer->getBackBufferGraphics();
    // Counts the graphics records one draw uses, or returns -1 when the frame cannot begin.
    auto drawRecords = [&] {
        if (!g.begin()) return -1;
        display->draw(g);
        const int32_t used = g.getUsedRecords();
        g.end();
        return used;
    };
    EXPECT_GT(drawRecords(), 0);
    display->doRender = false;
    // With doRender off, draw adds no records.
    EXPECT_EQ(drawRecords(), 0) << "not drawn";
    EXPECT_FALSE(display->onMouseMove(QV::MouseMessageData({10, 10}, 0, false)));
    EXPECT_EQ(display->getMouseState(), Object::kMouseNone) << "a move still updates it";
}

TEST_F(EventObjectTest, ScriptsReadAndWriteItsSwitchesCountersAndInputFlags) {
    makeEvent("customCursor = { image = 'bag:cursors' }");
    // Description keys set the step count, the cursor switch and the input flags, with children
    // input left on.
    ASSERT_NE(makeDisplay("numSteps = 3, useCustomCursor = false, selfInputActive = false, modal = true"), nullptr);
    EXPECT_EQ(display->numSteps, 3);
    EXPECT_FALSE(display->useCustomCursor);
    EXPECT_FALSE(display->isSelfInputActive());
    EXPECT_TRUE(display->isChildrenInputActive());
    EXPECT_TRUE(display->isModal());
    setGlobal("d", display.get());
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return tostring(d.doRender) .. tostring(d.useCustomCursor)", "truefalse"},
        {"d.doRender = false; d.useCustomCursor = true; return tostring(d.doRender) .. tostring(d.useCustomCursor)",
         "falsetrue"},
        {"d.stepsDone = d.stepsDone + 2; d.numSteps = 5.9; return d.stepsDone .. '/' .. d.numSteps", "2/5"},
        {"d.selfInputActive = true; return tostring(d.selfInputActive)", "true"},
        {"d.childrenInputActive = false; return tostring(d.childrenInputActive)", "false"},
        {"return type(d.resetInputState)", "function"},
        // The level's script makes the cursor through the object's built-in.
        {"d:cpp_onLevelInitialized(); return tostring(d.stepsDone)", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(lua(c.code).toString(), c.result);
    }
    EXPECT_FALSE(display->doRender);
    EXPECT_TRUE(display->useCustomCursor);
    EXPECT_NE(display->getCursorSprite(), nullptr);
    // The object's Lua table carries the EventObject class.
    EXPECT_EQ(lua("return getmetatable(d).className").toString(), "EventObject");
}

TEST_F(EventObjectTest, TheCursorGoesWithTheObject) {
    makeDisplayWithCursor();
    if (HasFatalFailure()) return;
    QV::SmartPtr<QV::Sprite> cursor = display->getCursorSprite();
    display->updatePointer(110, 220);
    takeOut(display.get());
    display = nullptr;
    // Purging the object also marks its cursor obsolete in the top layer.
    EXPECT_TRUE(cursor->isObsolete()) << "the purge takes it out of the top layer";
    const int32_t frameBefore = cursor->getFrame();
    frame(300);
    // The cursor's frame no longer advances, so its frame animation was removed along with it.
    EXPECT_EQ(cursor->getFrame(), frameBefore) << "its animation went with it";
}

}  // namespace
