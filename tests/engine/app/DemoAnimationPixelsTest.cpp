// The demo data run on a display with a frame clock the test sets. The splash scene shows its
// welcome dialog centred over a cover that darkens the backdrop; the fade to black then covers
// the screen; the shop follows, where the spotlight (a delay of 500 ms, then alpha 1 to 0.25
// over 2,000 ms, both from description tables added to the animation tree once the shop is
// active) is found by its colour, at full strength before the delay ends and blended with the
// floor half-way through the fade.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransitionFadeBlack.h"
#include "platform/window/Video.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/engine/app/ApplicationTestSupport.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

constexpr uint32_t kFloor = 0xF5E6D1;      // the floor's colour
constexpr uint32_t kSpotlight = 0x292E42;  // { r = 0.16, g = 0.18, b = 0.26 }
constexpr uint32_t kPanel = 0xFAF2E0;      // the welcome dialog's panel
constexpr uint32_t kBackdrop = 0x333D5C;   // the splash scene's backdrop
constexpr uint32_t kBlack = 0x000000;

// c × a + floor × (1 − a), per channel.
uint32_t over(uint32_t c, uint32_t under, float a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float top = float((c >> shift) & 0xFF), bottom = float((under >> shift) & 0xFF);
        out |= uint32_t(top * a + bottom * (1.0f - a) + 0.5f) << shift;
    }
    return out;
}

int countNear(const std::vector<uint32_t>& pixels, uint32_t rgb, int tolerance) {
    return int(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > tolerance) return false;
        }
        return true;
    }));
}

class DemoAnimationPixelsTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) setenv("SDL_VIDEODRIVER", "x11", 1);
        if (!platform::window::initVideo()) GTEST_SKIP() << "SDL video cannot start here";
        const std::filesystem::path data = std::filesystem::path(QV_SOURCE_DIR) / "data";
        if (!std::filesystem::exists(data / "images" / "lamp.png")) GTEST_SKIP() << "the demo data is not built";
        ASSERT_TRUE(dir.made());
        std::filesystem::create_directories(dir.path() + "/data-home");
        env.set("XDG_DATA_HOME", dir.path() + "/data-home").set("XDG_RUNTIME_DIR", dir.path());
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        start = std::filesystem::current_path();
        std::filesystem::current_path(data);
    }
    void TearDown() override {
        app.reset();
        if (!start.empty()) std::filesystem::current_path(start);
    }

    // Runs `frames` frames of `dt` ms and grabs the back buffer; written to test-frames/ when
    // named.
    std::vector<uint32_t> framesThenGrab(int frames, int32_t dt, const std::string& name) {
        for (int i = 0; i < frames; ++i) app->getTaskManager()->updateTasks(dt);
        return grab(name);
    }

    std::vector<uint32_t> grab(const std::string& name) {
        boost::shared_ptr<QV::ImageData> grab = app->getRenderer()->grabBackBuffer();
        EXPECT_TRUE(grab);
        if (!grab) return {};
        std::vector<uint32_t> pixels = QV::test::pixelsOf(*grab);
        if (name.empty()) return pixels;
        const std::filesystem::path file =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-frames" / (name + ".png");
        testsupport::writePng(file, pixels, grab->width, grab->height);
        return pixels;
    }

    testsupport::TempDir dir{"qv-demo-anim"};
    testsupport::ScopedEnvironment env;
    std::filesystem::path start;
    std::unique_ptr<apptest::ProbeApp> app;
};

TEST_F(DemoAnimationPixelsTest, TheSplashDialogTheFadeToBlackAndTheShopsSpotlight) {
    app = std::make_unique<apptest::ProbeApp>();
    app->init();
    ASSERT_TRUE(app->isRunning()) << app->callText();
    ASSERT_NE(app->getRenderer(), nullptr);
    ASSERT_NE(app->getTaskManager(), nullptr);
    // The engine alone does not know the game's name for the fade; the demo's game registers it
    // as the test does here.
    ASSERT_NE(app->getSceneManager(), nullptr);
    app->getObjectFactory()->registerFactory(
        "FadeBlackTransition",
        boost::make_shared<QV::NodeFactory<QV::SceneTransitionFadeBlack, QV::SceneManager>>(app->getSceneManager()));
    app->getTaskManager()->updateTasks(16);
    // Half a second in: the dialog's panel, and the backdrop darkened by the cover (alpha 0.6).
    std::vector<uint32_t> splash = framesThenGrab(30, 16, "demo-splash");
    EXPECT_GT(countNear(splash, kPanel, 4), 20000) << "the welcome dialog";
    EXPECT_GT(countNear(splash, over(kBlack, kBackdrop, 0.6f), 4), 20000) << "the backdrop under the cover";
    EXPECT_LT(countNear(splash, kBackdrop, 2), 50) << "the cover covers the whole backdrop";

    // The fade: at some frame nearly the whole screen is black; then the shop becomes active.
    bool sawBlack = false;
    int frames = 0;
    for (; frames < 600 && !app->lua("return shopActive == true").toBool(); ++frames) {
        app->getTaskManager()->updateTasks(16);
        if (!sawBlack) {
            std::vector<uint32_t> pixels = grab("");
            sawBlack = countNear(pixels, kBlack, 2) > int(pixels.size() * 9 / 10);
            if (sawBlack) grab("demo-fade-black");
        }
    }
    EXPECT_TRUE(sawBlack) << "the fade to black";
    ASSERT_TRUE(app->lua("return shopActive == true").toBool()) << "the shop after " << frames << " frames";

    // 25 frames of 16 ms after the shop became active: 400 ms, still waiting.
    std::vector<uint32_t> waiting = framesThenGrab(25, 16, "demo-spotlight-400ms");
    const uint32_t halfWay = over(kSpotlight, kFloor, 1.0f - 0.75f * 0.5f);
    EXPECT_GT(countNear(waiting, kSpotlight, 4), 2000) << "the spotlight at full strength";
    EXPECT_LT(countNear(waiting, halfWay, 4), 50);

    // To 1,500 ms: 1,000 ms into the fade, alpha 0.625 over the floor.
    std::vector<uint32_t> fading = framesThenGrab(69, 16, "demo-spotlight-1500ms");
    EXPECT_GT(countNear(fading, halfWay, 6), 2000) << "the spotlight half-way through its fade";
    EXPECT_LT(countNear(fading, kSpotlight, 4), 50);
}

}  // namespace
