// The whole program in-process on a copy of the demo data, with a private HOME and frames of a
// fixed 16 ms: on the showcase's welcome scene a click on its "QUIT" button (SDL events through
// the window) asks the quit question, "YES" ends the run through the normal shutdown, the entry
// answers 0, and the profiles and settings it saved read back as data.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/TaskManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/saves/SavedDataLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/GameWindowWin32.h"
#include "game/app/KavApp.h"
#include "game/dialogs/YesNoDialog.h"
#include "platform/window/Events.h"
#include "platform/window/Video.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/engine/app/DemoAppFixture.h"
#include "tests/game/app/GameDemoFixture.h"

namespace {

namespace fs = std::filesystem;
using demoapp::countNearRgb;
using demoapp::mouse;
using Kind = platform::window::WindowEvent::Kind;

constexpr uint32_t kWelcomePanel = 0xFAF2E0;
constexpr uint32_t kQuestionPanel = 0xEDE3F7;

// The game's application whose main loop is the test's script, run on the frames it chooses.
class ScriptedKavApp : public gamedemo::GameProbe {
public:
    explicit ScriptedKavApp(std::function<void(ScriptedKavApp&)> script) : script(std::move(script)) {}

    void mainLoop() override {
        if (startFailed()) {
            GameProbe::mainLoop();
            return;
        }
        script(*this);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) getTaskManager()->updateTasks(16);
    }
    QV::GameWindowWin32* window() { return dynamic_cast<QV::GameWindowWin32*>(getGameWindow()); }
    // The client pixel of (dx, dy) units from a node's top left on the screen.
    std::pair<int32_t, int32_t> pixelOf(const std::string& name, float dx, float dy) {
        const std::string at = "local n = scene:getChild('" + name + "') return ";
        const float x = float(lua(at + "n.screenX").toNumber()) + dx;
        const float y = float(lua(at + "n.screenY").toNumber()) + dy;
        const float scale = window()->getUnitScale();
        const QV::PixelRect viewport = window()->getViewport();
        return {int32_t(x * scale) + viewport.x, int32_t(y * scale) + viewport.y};
    }
    void deliver(platform::window::WindowEvent e) {
        e.windowId = window()->getWindowId();
        platform::window::pushEvent(e);
        for (int i = 0; i < 200 && QV::GameWindowWin32::pumpEvent(); ++i) {
        }
        frames(2);
    }
    void click(std::pair<int32_t, int32_t> at) {
        deliver(mouse(Kind::mouseMotion, at, false));
        deliver(mouse(Kind::mouseDown, at, true));
        deliver(mouse(Kind::mouseUp, at, false));
    }
    // The back buffer, also written to test-frames/<name>.png in the build tree for a person.
    std::vector<uint32_t> grab(const std::string& name) {
        boost::shared_ptr<QV::ImageData> image = getRenderer()->grabBackBuffer();
        if (!image) return {};
        std::vector<uint32_t> pixels = QV::test::pixelsOf(*image);
        const fs::path file =
            fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-frames" / (name + ".png");
        testsupport::writePng(file, pixels, image->width, image->height);
        return pixels;
    }

private:
    std::function<void(ScriptedKavApp&)> script;
};

class DemoQuitTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) setenv("SDL_VIDEODRIVER", "x11", 1);
        if (!platform::window::initVideo()) GTEST_SKIP() << "SDL video cannot start here";
        const fs::path source = fs::path(QV_SOURCE_DIR) / "data";
        if (!fs::exists(source / "images" / "lamp.png")) GTEST_SKIP() << "the demo data is not built";
        ASSERT_TRUE(dir.made());
        fs::copy(source, dir.path() + "/data", fs::copy_options::recursive);
        fs::create_directories(dir.path() + "/home/data");
        env.set("HOME", dir.path() + "/home")
            .set("XDG_DATA_HOME", dir.path() + "/home/data")
            .set("XDG_RUNTIME_DIR", dir.path());
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        start = fs::current_path();
        fs::current_path(dir.path() + "/data");
    }
    void TearDown() override {
        if (!start.empty()) fs::current_path(start);
    }

    // The saved file of that name below HOME; empty when there is none.
    std::string savedFile(const std::string& name) const {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path() + "/home")) {
            if (entry.path().filename() == name) return entry.path().string();
        }
        return {};
    }

    testsupport::TempDir dir{"qv-demo-quit"};
    testsupport::ScopedEnvironment env;
    fs::path start;
};

TEST_F(DemoQuitTest, QuitAsksAndYesEndsTheRunWithItsSaves) {
    struct Seen {
        bool welcome = false;
        int welcomePixels = 0;
        bool asked = false;
        int questionPixels = 0;
        float grow = -1;
        bool backgroundFits = false;
        bool quitAfterYes = false;
    } seen;
    auto script = [&seen](ScriptedKavApp& app) {
        // The showcase's first scene in place of the game's splash, which would quit at once.
        app.lua("QV.gotoScene(QV.createScene('welcome'))");
        app.frames(10);
        QV::SceneManager* scenes = app.getSceneManager();
        QV::Scene* current = scenes->getCurrentScene();
        seen.welcome = current && current == scenes->findScene("welcome") &&
                      app.lua("return scene:getChild('quit') ~= nil").toBool();
        if (!seen.welcome) return;
        seen.welcomePixels = countNearRgb(app.grab("demo-quit-splash"), kWelcomePanel, 4);
        platform::window::WindowEvent focus;
        focus.kind = Kind::focusGained;
        app.deliver(focus);

        app.click(app.pixelOf("quit", 60, 20));
        app.frames(2);
        auto* question = dynamic_cast<YesNoDialog*>(current->findDialog(KavApp::kQuitQuestion).get());
        seen.asked = question && question->getDialogState() == QV::Dialog::kShown && app.isRunning();
        if (!seen.asked) return;
        seen.questionPixels = countNearRgb(app.grab("demo-quit-question"), kQuestionPanel, 4);
        // The message's height moved the buttons down and grew the box and its background.
        seen.grow = question->getYesButton()->getY() - 90.0f;
        seen.backgroundFits = question->getHeight() == 150.0f + seen.grow &&
                              app.lua("return scene:getChild('background').height").toNumber() == question->getHeight();

        app.click(app.pixelOf("BUTTON_YES", 60, 20));
        seen.quitAfterYes = !app.isRunning();
    };
    const int result = runApplication([&script] { return std::make_unique<ScriptedKavApp>(script); });

    EXPECT_TRUE(seen.welcome) << "the welcome scene with its quit button";
    EXPECT_GT(seen.welcomePixels, 20000) << "the welcome dialog on the screen";
    EXPECT_TRUE(seen.asked) << "QUIT opened the question";
    EXPECT_GT(seen.questionPixels, 20000) << "the question on the screen";
    EXPECT_GT(seen.grow, 0.0f);
    EXPECT_TRUE(seen.backgroundFits);
    EXPECT_TRUE(seen.quitAfterYes) << "YES ended the run";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(QV::Application::instance(), nullptr);

    // What the shutdown saved reads back as data.
    QV::LuaState state;
    QV::SavedDataLoader loader(&state);
    const std::string players = savedFile("players.dtt");
    ASSERT_FALSE(players.empty()) << "the profiles were saved";
    const QV::SavedDataResult profiles = loader.loadFile(players, "playerManager");
    EXPECT_TRUE(profiles.ok()) << profiles.reason.str();
    EXPECT_TRUE(profiles.value.isTable());
    const std::string registry = savedFile("registry.lua");
    ASSERT_FALSE(registry.empty()) << "the settings were saved";
    const QV::SavedDataResult settings = loader.loadFile(registry, "QV.registry");
    ASSERT_TRUE(settings.ok()) << settings.reason.str();
    EXPECT_TRUE(settings.value.getField("shutdowncorrect").toBool());
    EXPECT_FLOAT_EQ(float(settings.value.getField("musicvolume").toNumber()), 0.7f);
}

}  // namespace
