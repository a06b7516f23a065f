#include "platform/window/Cursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/window/Video.h"

namespace platform::window {
namespace {

// Hiding and showing through SDL. The offscreen driver makes no system cursors, so this also
// runs the path where SDL refuses one: the cursor in force stays and nothing breaks.
TEST(SdlCursorBackend, HidesAndShowsTheSystemCursor) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!initVideo()) GTEST_SKIP() << "SDL video cannot start here";
    std::unique_ptr<CursorBackend> backend = createSdlCursorBackend();
    EXPECT_STREQ(backend->name(), "sdl");
    const std::pair<SystemCursor, bool> steps[] = {
        {SystemCursor::iBeam, true},  {SystemCursor::hidden, false}, {SystemCursor::hidden, false},
        {SystemCursor::arrow, true},  {SystemCursor::hand, true},    {SystemCursor::hidden, false},
        {SystemCursor::forbidden, true},
    };
    for (const auto& [cursor, visible] : steps) {
        SCOPED_TRACE(static_cast<int>(cursor));
        backend->show(cursor);
        EXPECT_EQ(backend->isVisible(), visible);
    }
}

TEST(NullCursorBackend, RemembersWhetherACursorIsShown) {
    std::unique_ptr<CursorBackend> backend = createNullCursorBackend();
    EXPECT_TRUE(backend->isVisible());
    backend->show(SystemCursor::hidden);
    EXPECT_FALSE(backend->isVisible());
    backend->show(SystemCursor::wait);
    EXPECT_TRUE(backend->isVisible());
}

}  // namespace
}  // namespace platform::window
