// The window's cursor choice: the request stacks behind the cursor handles, the system cursor
// of each id, the custom cursors and their animation, and the arrow outside the game area.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/iMessageListener.h"
#include "engine/window/Cursors.h"

namespace {

using platform::window::SystemCursor;
using QV::CursorHandle;
using QV::WindowCursors;

// What the probe backend was last told to show.
struct ShownCursor {
    SystemCursor cursor = SystemCursor::arrow;
};

class ProbeBackend final : public platform::window::CursorBackend {
public:
    explicit ProbeBackend(ShownCursor& shown) : shown(shown) {}
    const char* name() const override { return "probe"; }
    void show(SystemCursor cursor) override { shown.cursor = cursor; }
    bool isVisible() const override { return shown.cursor != SystemCursor::hidden; }

private:
    ShownCursor& shown;
};

// Counts the cursor-changed messages.
class ChangeCounter : public QV::iMessageListener {
public:
    void onMessage(QV::Message* message) override {
        if (message->type == WindowCursors::kCursorChangedMessage) ++count;
    }
    int count = 0;
};

class CursorsTest : public testing::Test {
protected:
    void SetUp() override {
        sender.addListener(&counter);
        previous = QV::setCursorsAccessor([this] { return &cursors; });
    }
    void TearDown() override { QV::setCursorsAccessor(previous); }

    // Cursor-changed messages since the last call.
    int changes() { return std::exchange(counter.count, 0); }

    ShownCursor shown;
    ChangeCounter counter;
    QV::MessageSender sender;
    bool inside = true;
    WindowCursors cursors{std::make_unique<ProbeBackend>(shown), &sender, [this] { return inside; }};
    QV::CursorsAccessor previous;
};

struct TopCase {
    const char* name;
    std::vector<int32_t> requested;
    bool customEnabled;
    int32_t current;
};

TEST_F(CursorsTest, TheHighestRequestedIdWins) {
    const TopCase cases[] = {
        {"nothing requested gives the arrow", {}, true, 0},
        {"ids 1 and 3 give 3", {1, 3}, true, 3},
        {"a custom id wins while custom cursors are enabled", {3, 1001}, true, 1001},
        {"custom ids are ignored while disabled", {3, 1001}, false, 3},
        {"only a custom id, disabled, gives the arrow", {1001}, false, 0},
    };
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.name);
        cursors.setCustomCursorsEnabled(c.customEnabled);
        std::vector<std::unique_ptr<CursorHandle>> handles;
        for (int32_t id : c.requested) {
            handles.push_back(std::make_unique<CursorHandle>(id));
            handles.back()->setActive(true);
        }
        cursors.updateCursor();
        EXPECT_EQ(cursors.getCurrentCursorId(), c.current);
        EXPECT_LT(cursors.getTopCursorId(false), WindowCursors::kFirstCustomId);
    }
}

TEST_F(CursorsTest, ARequestLastsWhileItsHandleIsActive) {
    int spriteA = 0, spriteB = 0;
    CursorHandle low(1);
    CursorHandle first(3);
    CursorHandle second(3);
    first.setSprite(&spriteA);
    second.setSprite(&spriteB);
    for (CursorHandle* h : {&low, &first, &second}) h->setActive(true);
    EXPECT_EQ(cursors.getTopCursorId(true), 3);

    // Two handles of one id: the cursor stays until both are gone.
    first.setActive(false);
    EXPECT_EQ(cursors.getTopCursorId(true), 3);
    second.release();
    EXPECT_FALSE(second.isActive());
    EXPECT_EQ(cursors.getTopCursorId(true), 1);

    // An active handle takes its request along to a new id or sprite; an inactive one only
    // remembers the value.
    low.setCursorId(4);
    EXPECT_EQ(cursors.getTopCursorId(true), 4);
    low.setSprite(&spriteA);
    cursors.removeCursor(4, nullptr);  // the old request is gone already
    EXPECT_EQ(cursors.getTopCursorId(true), 4);
    first.setCursorId(7);
    EXPECT_EQ(cursors.getTopCursorId(true), 4);
    {
        CursorHandle scoped(6);
        scoped.setActive(true);
        EXPECT_EQ(cursors.getTopCursorId(true), 6);
    }  // a destroyed handle withdraws its request
    EXPECT_EQ(cursors.getTopCursorId(true), 4);
    low.setActive(false);
    EXPECT_EQ(cursors.getTopCursorId(true), 0);
}

TEST_F(CursorsTest, WithoutAWindowHandlesLeaveTheStacksAlone) {
    QV::setCursorsAccessor({});
    CursorHandle handle(3);
    handle.setActive(true);
    handle.setCursorId(4);
    EXPECT_TRUE(handle.isActive());
    QV::setCursorsAccessor([this] { return &cursors; });
    EXPECT_EQ(cursors.getTopCursorId(true), 0);
    handle.setActive(false);  // nothing to withdraw
    EXPECT_EQ(cursors.getTopCursorId(true), 0);
}

TEST_F(CursorsTest, EachIdShowsItsSystemCursor) {
    const std::pair<int32_t, SystemCursor> cases[] = {
        {0, SystemCursor::arrow},     {1, SystemCursor::hand},      {2, SystemCursor::hand},
        {3, SystemCursor::iBeam},     {4, SystemCursor::wait},      {5, SystemCursor::arrowWait},
        {6, SystemCursor::arrow},     {7, SystemCursor::forbidden}, {8, SystemCursor::hidden},
        {9, SystemCursor::arrow},     {500, SystemCursor::arrow},   {999, SystemCursor::arrow},
    };
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        CursorHandle handle(id);
        handle.setActive(true);
        changes();
        cursors.updateCursor();
        EXPECT_EQ(shown.cursor, expected);
        EXPECT_EQ(cursors.getStoredSystemCursor(), expected);
        EXPECT_EQ(cursors.getBackend().isVisible(), id != 8);
        EXPECT_EQ(changes(), id == 0 ? 0 : 1);  // 0 is current already
        handle.setActive(false);
        cursors.updateCursor();
    }
}

TEST_F(CursorsTest, OutsideTheGameAreaTheArrowShows) {
    CursorHandle handle(3);
    handle.setActive(true);
    cursors.updateCursor();
    changes();

    inside = false;
    cursors.updateCursor();
    EXPECT_EQ(shown.cursor, SystemCursor::arrow);
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(cursors.getCurrentCursorId(), 3);  // the choice itself waits for the mouse
    cursors.updateCursor();
    EXPECT_EQ(changes(), 0);  // the arrow is stored already

    // Requests made outside take effect when the mouse comes back.
    CursorHandle higher(4);
    higher.setActive(true);
    cursors.updateCursor();
    EXPECT_EQ(cursors.getCurrentCursorId(), 3);
    inside = true;
    cursors.updateCursor();
    EXPECT_EQ(cursors.getCurrentCursorId(), 4);
    EXPECT_EQ(shown.cursor, SystemCursor::wait);
    EXPECT_EQ(changes(), 1);

    // Leaving while the arrow is stored sends nothing.
    higher.setActive(false);
    handle.setActive(false);
    cursors.updateCursor();
    changes();
    inside = false;
    cursors.updateCursor();
    EXPECT_EQ(changes(), 0);
}

struct AnimationCase {
    const char* name;
    int32_t frameTime;
    int32_t frameCount;
    std::vector<int32_t> steps;
    int32_t frame;
    int32_t elapsed;
    int changes;
};

TEST_F(CursorsTest, ACustomCursorAnimatesFromWhenItBecomesCurrent) {
    const AnimationCase cases[] = {
        {"100 ms x 4 frames: frame 2 after 250 ms, 50 left", 100, 4, {250}, 2, 50, 1},
        {"the same in frame-sized steps", 100, 4, {100, 100, 50}, 2, 50, 2},
        {"wraps after the last frame", 100, 4, {350, 100}, 0, 50, 2},
        {"a whole cycle in one step changes nothing", 100, 4, {400}, 0, 0, 0},
        {"frame time 0 shows the first frame for ever", 0, 4, {1000, 1000}, 0, 0, 0},
        {"a negative frame time does the same", -5, 4, {1000}, 0, 0, 0},
        {"one frame never changes", 100, 1, {250}, 0, 50, 0},
    };
    for (const AnimationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(cursors.setCustomCursor(1000, c.frameCount, {3, 4}, c.frameTime));
        // Time before the cursor is current does not count.
        cursors.stepCustomCursor(70);
        CursorHandle handle(1000);
        handle.setActive(true);
        cursors.updateCursor();
        ASSERT_TRUE(cursors.isCustomCursorShown());
        EXPECT_EQ(shown.cursor, SystemCursor::hidden);  // the renderer draws the custom one
        changes();
        for (int32_t dt : c.steps) cursors.stepCustomCursor(dt);
        boost::shared_ptr<QV::CustomCursor> cursor = cursors.getCurrentCustomCursor();
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->frameIndex, c.frame);
        EXPECT_EQ(cursor->elapsed, c.elapsed);
        EXPECT_EQ(changes(), c.changes);
        EXPECT_EQ(cursor->hotSpot, (QV::Point_t<uint32_t>{3, 4}));
        handle.setActive(false);
        cursors.updateCursor();
    }
}

TEST_F(CursorsTest, ACustomCursorRestartsEachTimeItBecomesCurrentAndRestsOutside) {
    ASSERT_TRUE(cursors.setCustomCursor(1200, 4, {}, 100));
    CursorHandle handle(1200);
    handle.setActive(true);
    cursors.updateCursor();
    cursors.stepCustomCursor(150);
    boost::shared_ptr<QV::CustomCursor> cursor = cursors.getCurrentCustomCursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->frameIndex, 1);

    // Outside the game area it is not shown, so it does not advance.
    inside = false;
    cursors.updateCursor();
    EXPECT_FALSE(cursors.isCustomCursorShown());
    EXPECT_EQ(shown.cursor, SystemCursor::arrow);
    cursors.stepCustomCursor(500);
    EXPECT_EQ(cursor->frameIndex, 1);
    inside = true;

    // A system cursor takes over; coming back starts from the first frame.
    CursorHandle help(1);
    handle.setActive(false);
    help.setActive(true);
    cursors.updateCursor();
    EXPECT_FALSE(cursors.getCurrentCustomCursor());
    help.setActive(false);
    handle.setActive(true);
    cursors.updateCursor();
    EXPECT_EQ(cursor->frameIndex, 0);
    EXPECT_EQ(cursor->elapsed, 0);
}

TEST_F(CursorsTest, RegisteringReplacingAndReleasingCustomCursors) {
    changes();
    EXPECT_TRUE(cursors.setCustomCursor(1000, 2, {}, 100));
    EXPECT_EQ(changes(), 1);
    // System ids cannot be custom.
    EXPECT_FALSE(cursors.setCustomCursor(999, 2, {}, 100));
    EXPECT_EQ(changes(), 0);

    CursorHandle handle(1000);
    handle.setActive(true);
    cursors.updateCursor();
    cursors.stepCustomCursor(100);
    ASSERT_EQ(cursors.getCurrentCustomCursor()->frameIndex, 1);
    // A replacement is a new cursor from its first frame.
    EXPECT_TRUE(cursors.setCustomCursor(1000, 3, {}, 50));
    EXPECT_EQ(cursors.getCurrentCustomCursor()->frameIndex, 0);
    EXPECT_EQ(cursors.getCurrentCustomCursor()->frameCount, 3);

    // Released at shutdown: nothing custom to draw, so the arrow stays visible.
    cursors.releaseCustomCursors();
    EXPECT_FALSE(cursors.getCurrentCustomCursor());
    EXPECT_FALSE(cursors.isCustomCursorShown());
    cursors.updateCursor();
    EXPECT_EQ(shown.cursor, SystemCursor::arrow);
    cursors.stepCustomCursor(100);  // nothing to step
}

}  // namespace
