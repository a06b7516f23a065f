// The open shop's head-up bar as the level's layout fits it to the window, in-process with frames
// of a fixed 16 ms and input pushed through the window: along the bottom of a 4:3 window, up the
// left side of a 16:9 one with the "side_" pictures. On the screen: the score's fill drawn only as
// far as the score reaches, and the star indicators unlit until sales at the counter, clicked as a
// player clicks them, earn their stars.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/window/GameWindowWin32.h"
#include "game/shift/KavLevel.h"
#include "platform/window/Window.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/DemoImages.h"
#include "tools/images/HudImages.h"

namespace {

using namespace hud_demo;

// Where the layout puts the second bar and its pieces on a window of W x H units (the bar's
// pieces lie in the bar's space): along the bottom at the level's scale W / 2048, or, on a window
// wider than about 1.52 : 1, up the left side at the scale k = H / the side picture's height,
// 309 k wide of which 64 k overlap the level.
struct BarGeometry {
    bool atSide = false;
    float width = 0.0f;
    float height = 0.0f;

    float barScale() const { return atSide ? height / float(kSideBarHeight) : width / 2048.0f; }
    float levelX() const { return atSide ? (309.0f - 64.0f) * barScale() : 0.0f; }
    float levelScale() const { return (width - levelX()) / 2048.0f; }
    // A point of the bar's space in window units: the side bar starts 309 k left of the level.
    float x(float barX) const { return atSide ? (barX - 64.0f) * barScale() : barX * barScale(); }
    float y(float barY) const { return atSide ? barY * barScale() : height + barY * barScale(); }

    // The score's fill: its start, its length and the stars' places along it (bar space).
    float fillStart() const { return atSide ? 402.0f + kSideFillLength : 1085.0f; }
    float fillLength() const { return atSide ? float(kSideFillLength) : float(kFillLength); }
    float star(int n) const { return atSide ? 748.0f - 100.0f * float(n) : 1488.0f + 100.0f * float(n); }
    // Across the fill: the middle of its thickness, clear of the stars and labels.
    float across() const { return atSide ? 110.0f : -60.0f; }
    // The stars' centres (the bottom stars stand on their bottom edge).
    float starAcross() const { return atSide ? 155.0f : -14.0f - kStarSize / 2.0f; }
    // A free place on the bar.
    float freeX() const { return atSide ? 300.0f : 600.0f; }
    float freeY() const { return atSide ? 560.0f : -20.0f; }
};

class ShopBars : public gamedemo::OpenShopTest {
protected:
    // The window's client area resized as a user drags its edge (the demo's window is made
    // resizable for it), before the day is entered: the layout fits the level to the window it
    // finds. The window takes the size it keeps at every event it hears, so the new size must
    // have arrived at the window system before the events are handled.
    void resizeClient(int32_t width, int32_t height) {
        QV::GameWindowWin32* w = window();
        for (int i = 0; i < 1000 && QV::GameWindowWin32::pumpEvent(); ++i) {
        }
        platform::window::setWindowResizable(w->getWindowId(), true);
        // Under a server without a window manager the window may carry the desktop's full-screen
        // flag, which holds its size: a windowed window first.
        platform::window::setWindowFullscreen(w->getWindowId(), false);
        const QV::PixelRect at = w->getClientRect();
        platform::window::setClientRect(w->getWindowId(), {at.x, at.y, width, height});
        int32_t drawnWidth = 0, drawnHeight = 0;
        for (int tries = 0; tries < 200 && drawnWidth != width; ++tries) {
            SDL_Delay(10);
            platform::window::getDrawableSize(w->getWindowId(), drawnWidth, drawnHeight);
        }
        for (int i = 0; i < 1000 && QV::GameWindowWin32::pumpEvent(); ++i) {
        }
        app->getTaskManager()->updateTasks(16);
    }

    // The pixel at a point of the bar's space.
    uint32_t barPixel(const std::vector<uint32_t>& frame, const BarGeometry& bar, float x, float y) {
        return pixelAt(frame, bar.x(x), bar.y(y));
    }
    // The point along the fill at distance d from its start, across it at `across`.
    std::pair<float, float> alongFill(const BarGeometry& bar, float d, float across) const {
        if (bar.atSide) return {across, bar.fillStart() - d};
        return {bar.fillStart() + d, across};
    }

    // The fill's length for score v: up to each star in its share of the thresholds t, up to the
    // bar's end at the top score m.
    static float filled(const BarGeometry& bar, const int32_t (&t)[3], int32_t m, int32_t v) {
        float f[3];
        for (int n = 0; n < 3; ++n) f[n] = std::abs(bar.star(n + 1) - bar.fillStart()) / bar.fillLength();
        const auto share = [](int32_t lo, int32_t hi, int32_t x) { return float(x - lo) / float(hi - lo); };
        float at = 0.0f;
        if (v < t[0]) {
            at = f[0] * share(0, t[0], v);
        } else if (v < t[1]) {
            at = f[0] + (f[1] - f[0]) * share(t[0], t[1], v);
        } else if (v < t[2]) {
            at = f[1] + (f[2] - f[1]) * share(t[1], t[2], v);
        } else {
            at = f[2] + (1.0f - f[2]) * share(t[2], m, std::min(v, m));
        }
        return at * bar.fillLength();
    }

    // Along the fill, points between the stars: the fill's colour up to its end, the bar's after
    // it (points within a few units of the end are not judged).
    void expectFillClippedAt(const std::vector<uint32_t>& frame, const BarGeometry& bar, uint32_t fill) {
        const KavLevel* shop = level();
        const int32_t thresholds[3] = {shop->star1Score, shop->star2Score, shop->star3Score};
        const float end = filled(bar, thresholds, shop->maximumScore, shop->displayScore);
        const float pieces[] = {12.0f, 0.15f, 0.3f, 0.45f, 0.56f, 0.73f, 0.86f, 0.97f};
        int judged = 0;
        for (float piece : pieces) {
            const float d = piece > 1.0f ? piece : piece * bar.fillLength();
            if (std::abs(d - end) < 6.0f) continue;
            const auto [x, y] = alongFill(bar, d, bar.across());
            // Between the stars only: at the bottom they stand over the fill (at the side, beside it).
            bool underStar = false;
            for (int n = 1; n <= 3 && !bar.atSide; ++n) underStar |= std::abs(x - bar.star(n)) < kStarSize / 2.0f + 4.0f;
            if (underStar) continue;
            ++judged;
            const uint32_t seen = barPixel(frame, bar, x, y);
            if (d < end) {
                EXPECT_TRUE(testsupport::nearRgb(seen, fill, 4))
                    << "filled at " << d << " of " << end << ": " << testsupport::hex(seen);
            } else {
                EXPECT_FALSE(testsupport::nearRgb(seen, fill, 4))
                    << "clipped at " << d << " past " << end << ": " << testsupport::hex(seen);
            }
        }
        EXPECT_GE(judged, 4);
    }

    // Each star's frame: lit (frame 1) for the first `lit` of them.
    void expectStars(const std::vector<uint32_t>& frame, const BarGeometry& bar, int lit, const uint32_t* colours) {
        for (int n = 1; n <= 3; ++n) {
            const float along = bar.star(n);
            const uint32_t seen = bar.atSide ? barPixel(frame, bar, bar.starAcross(), along)
                                             : barPixel(frame, bar, along, bar.starAcross());
            EXPECT_TRUE(testsupport::nearRgb(seen, colours[n <= lit ? 1 : 0], 4))
                << "star " << n << (n <= lit ? " lit: " : " unlit: ") << testsupport::hex(seen);
        }
    }
};

TEST_F(ShopBars, Layouts) {
    struct Case {
        const char* name;
        int32_t clientWidth;  // 0: the window as the program opens it
        int32_t clientHeight;
        bool atSide;
        float unitHeight;  // units keep the width of 1024
        uint32_t barColour;
        uint32_t otherBarColour;  // the other form's
        uint32_t fillColour;
        const uint32_t* starColours;
    };
    const Case cases[] = {
        {"1024 x 768: along the bottom", 0, 0, false, 768.0f, kBarColour, kSideBarColour, kFillColour, kStarColours},
        {"1920 x 1080: up the side", 1920, 1080, true, 576.0f, kSideBarColour, kBarColour, kSideFillColour,
         kSideStarColours},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each window a program of its own, with a new player.
        if (app) {
            SDL_SetEventFilter(nullptr, nullptr);
            app.reset();
        }
        const std::string home = dir.path() + "/data-home-" + std::to_string(++run);
        std::filesystem::create_directories(home);
        env.set("XDG_DATA_HOME", home);
        startDemo();
        if (HasFatalFailure()) return;
        if (c.clientWidth) resizeClient(c.clientWidth, c.clientHeight);
        ASSERT_FLOAT_EQ(window()->getUnitWidth(), 1024.0f);
        ASSERT_FLOAT_EQ(window()->getUnitHeight(), c.unitHeight);
        reachOpenShop("Ida");
        if (HasFatalFailure()) return;
        KavLevel* shop = level();
        ASSERT_NE(shop->secondGuiBar, nullptr);
        ASSERT_NE(shop->scoreBar, nullptr);
        const BarGeometry bar{c.atSide, 1024.0f, c.unitHeight};
        EXPECT_EQ(shop->isGuiAtSide, c.atSide);
        EXPECT_NEAR(shop->getScale().x, bar.levelScale(), 1e-4f);
        EXPECT_NEAR(shop->getX(), bar.levelX(), 1e-3f);
        // A new player plays the middle difficulty: the stars at 200, 300 and 400.
        ASSERT_EQ(shop->star1Score, 200);
        ASSERT_EQ(shop->star2Score, 300);

        // The first piece to pop in earns its 20 points: a tenth of the way to the first star.
        ASSERT_TRUE(framesUntil([shop] { return shop->displayScore >= 20; }, 300));
        std::vector<uint32_t> early =
            framesThenGrab(1, 16, std::string("shop-bars-early-") + (c.atSide ? "side" : "bottom"));
        ASSERT_LT(shop->displayScore, 100);
        EXPECT_TRUE(shows(early, bar.x(bar.freeX()), bar.y(bar.freeY()), c.barColour)) << "the bar";
        const BarGeometry other{!c.atSide, 1024.0f, c.unitHeight};
        EXPECT_FALSE(shows(early, other.x(other.freeX()), other.y(other.freeY()), c.otherBarColour))
            << "no bar where the other form lies";
        expectFillClippedAt(early, bar, c.fillColour);
        expectStars(early, bar, 0, c.starColours);

        // Five sales at the counter (40 points each), clicked as a player clicks, earn the first
        // star: its indicator lights, the fill passes it. The counter's middle is at (240, 1300)
        // of the level, wherever the layout put the level.
        const float counterX = shop->getX() + 240.0f * shop->getScale().x;
        const float counterY = shop->getY() + 1300.0f * shop->getScale().y;
        for (int sale = 0; sale < 5; ++sale) click(clientPixel(counterX, counterY));
        ASSERT_TRUE(framesUntil([shop] { return shop->displayScore == shop->score && shop->score >= 200; }, 400))
            << shop->displayScore << " of " << shop->score;
        std::vector<uint32_t> later =
            framesThenGrab(2, 16, std::string("shop-bars-star-") + (c.atSide ? "side" : "bottom"));
        ASSERT_LT(shop->displayScore, 300);
        EXPECT_EQ(shop->star1Indicator->getTag(), 1);
        EXPECT_EQ(shop->star2Indicator->getTag(), 0);
        expectFillClippedAt(later, bar, c.fillColour);
        expectStars(later, bar, 1, c.starColours);

    }
}

}  // namespace
