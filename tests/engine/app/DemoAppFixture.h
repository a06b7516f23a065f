#pragma once
// The program's start on the demo data under a display, in a private saved-data folder, with
// frames driven by the test and the back buffer read back: what the demo's display tests share.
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
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransitionFadeBlack.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/window/Events.h"
#include "platform/window/Video.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/engine/app/ApplicationTestSupport.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace demoapp {

// c × a + floor × (1 − a), per channel.
inline uint32_t over(uint32_t c, uint32_t under, float a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float top = float((c >> shift) & 0xFF), bottom = float((under >> shift) & 0xFF);
        out |= uint32_t(top * a + bottom * (1.0f - a) + 0.5f) << shift;
    }
    return out;
}

using testsupport::countNearRgb;

// A mouse event at a client pixel, the left button held or not.
inline platform::window::WindowEvent mouse(platform::window::WindowEvent::Kind kind, std::pair<int32_t, int32_t> at,
                                           bool held) {
    using Event = platform::window::WindowEvent;
    Event e;
    e.kind = kind;
    e.x = at.first;
    e.y = at.second;
    e.button = kind == Event::Kind::mouseMotion ? Event::Button::none : Event::Button::left;
    e.clicks = kind == Event::Kind::mouseMotion ? 0 : 1;
    e.leftHeld = held;
    return e;
}

// While a test drives the program, only the events it pushes itself reach it: the display is
// shared with other tests, whose windows take the focus and whose pointer moves over ours; those
// real events would reorder or drop the test's own sequence. Window events other than focus,
// enter and leave still pass.
inline bool gPushingEvent = false;
inline int SDLCALL onlyPushedInput(void*, SDL_Event* e) {
    if (gPushingEvent) return 1;
    switch (e->type) {
        case SDL_WINDOWEVENT:
            switch (e->window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_TAKE_FOCUS:
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_LEAVE: return 0;
                default: return 1;
            }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING: return 0;
        default: return 1;
    }
}

// App: the application class the test starts, with `lua(code)` running code in its Lua state.
template <class App>
class DemoAppBase : public testing::Test {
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
        SDL_SetEventFilter(nullptr, nullptr);
        app.reset();
        if (!start.empty()) std::filesystem::current_path(start);
    }

    // The program's start on the demo data. The engine's own application is given the fade under
    // the game's name for it, and it starts on the showcase scene "welcome" (the game's own first
    // scene needs the game's classes).
    void startDemo() {
        app = std::make_unique<App>();
        app->init();
        SDL_SetEventFilter(onlyPushedInput, nullptr);
        ASSERT_TRUE(app->isRunning());
        ASSERT_NE(app->getRenderer(), nullptr);
        ASSERT_NE(app->getTaskManager(), nullptr);
        ASSERT_NE(app->getSceneManager(), nullptr);
        if constexpr (std::is_same_v<App, apptest::ProbeApp>) {
            app->getObjectFactory()->registerFactory(
                "FadeBlackTransition",
                boost::make_shared<QV::NodeFactory<QV::SceneTransitionFadeBlack, QV::SceneManager>>(
                    app->getSceneManager()));
            QV::SceneManager* scenes = app->getSceneManager();
            ASSERT_NE(scenes->addScene("welcome"), nullptr);
            scenes->gotoSceneByName("welcome");
        }
    }

    QV::GameWindowWin32* window() { return dynamic_cast<QV::GameWindowWin32*>(app->getGameWindow()); }

    // The client pixel of a point in game units: scaled by the unit size and moved into the
    // letterboxed viewport.
    std::pair<int32_t, int32_t> clientPixel(float x, float y) {
        QV::GameWindowWin32* w = window();
        const float scale = w->getUnitScale();
        const QV::PixelRect viewport = w->getViewport();
        return {int32_t(x * scale) + viewport.x, int32_t(y * scale) + viewport.y};
    }

    // The client pixel of (dx, dy) units from a named node's top left on the screen.
    std::pair<int32_t, int32_t> pixelOf(const std::string& name, float dx, float dy) {
        const std::string at = "local n = scene:getChild('" + name + "') return ";
        return clientPixel(float(app->lua(at + "n.screenX").toNumber()) + dx,
                           float(app->lua(at + "n.screenY").toNumber()) + dy);
    }

    // The window translates the event; the frame's end hands its messages to the input handler,
    // and the next frame offers them to the widgets.
    void deliver(platform::window::WindowEvent e) {
        e.windowId = window()->getWindowId();
        gPushingEvent = true;
        const bool pushed = platform::window::pushEvent(e);
        gPushingEvent = false;
        ASSERT_TRUE(pushed);
        for (int i = 0; i < 200 && QV::GameWindowWin32::pumpEvent(); ++i) {
        }
        app->getTaskManager()->updateTasks(16);
        app->getTaskManager()->updateTasks(16);
    }

    // A left click at a client pixel: the pointer moves there, presses and releases.
    void click(std::pair<int32_t, int32_t> at) {
        deliver(mouse(platform::window::WindowEvent::Kind::mouseMotion, at, false));
        deliver(mouse(platform::window::WindowEvent::Kind::mouseDown, at, true));
        deliver(mouse(platform::window::WindowEvent::Kind::mouseUp, at, false));
    }
    // A click (dx, dy) units from a named node's top left; the default lands inside a button's
    // frame rather than on its edge.
    void click(const std::string& name, float dx = 20, float dy = 20) { click(pixelOf(name, dx, dy)); }

    // The window has the focus, as a user's would: moves over a window in the background are not
    // offered to the widgets.
    void focusWindow() {
        platform::window::WindowEvent focus;
        focus.kind = platform::window::WindowEvent::Kind::focusGained;
        deliver(focus);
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
    std::unique_ptr<App> app;
};

using DemoAppTest = DemoAppBase<apptest::ProbeApp>;

}  // namespace demoapp
