// The demo data run in-process on SDL's dummy audio driver: its script loops the chime through
// "loopSound" and a sound node blips, so the kit's mix is not silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/GameTree.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundNode.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/sound/SoundSystem.h"
#include "platform/window/Video.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Only the window's state is used: an active window, whatever the test display's focus is.
class ActiveWindow : public QV::GameWindowWin32 {
public:
    ActiveWindow() : GameWindowWin32(nullptr) {}
};

class DemoApp : public QV::Application {
public:
    DemoApp() : Application("script/Application.lua") {}
    using Application::getSoundManager;
};

TEST(DemoSound, TheDemoLoopsItsChimeAndSoundsANode) {
    if (!platform::window::initVideo()) GTEST_SKIP() << "SDL video cannot start here";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the demo's renderer needs a display";
    testsupport::TempDir home{"qv-demo-sound"};
    ASSERT_TRUE(home.made());
    testsupport::ScopedEnvironment env;
    env.set("XDG_DATA_HOME", home.path() + "/data-home").set("XDG_RUNTIME_DIR", home.path());
    if (!std::getenv("SDL_AUDIODRIVER")) env.set("SDL_AUDIODRIVER", std::string("dummy"));
    const fs::path start = fs::current_path();
    fs::current_path(std::string(QV_SOURCE_DIR) + "/data");
    {
        DemoApp app;
        app.init();
        ASSERT_TRUE(app.isRunning());
        // The demo's first scene, which the game's application shows by itself.
        ASSERT_NE(app.getSceneManager()->addScene("welcome"), nullptr);
        app.getSceneManager()->gotoSceneByName("welcome");
        QV::SoundManager* manager = app.getSoundManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(QV::SoundManager::isSoundAvailable());
        platform::sound::SoundSystem& kit = manager->getKit();
        kit.setOutputPaused(true);

        // The shop, where the chime loops and the node sits, follows the welcome scene through
        // the fade once the welcome's "ENTER" has run.
        for (int i = 0; i < 10; ++i) app.getTaskManager()->updateTasks(16);
        app.getLuaState()->runString(QV::utf8string("scene:getChild('enter').onClick()"), false);
        auto shopActive = [&app] {
            return app.getLuaState()->runString(QV::utf8string("return shopActive == true"), false).toBool();
        };
        for (int i = 0; i < 600 && !shopActive(); ++i) app.getTaskManager()->updateTasks(16);
        ASSERT_TRUE(shopActive());

        // The component list must make the sound manager before the resource manager reads the
        // lists (it brings the kinds "Sound" and "Stream") and the demo script runs.
        ASSERT_EQ(manager->getLoops().count("chime"), 1u);
        const int32_t chime = *manager->getLoops().at("chime").begin();
        EXPECT_TRUE(kit.isPlaying(chime));
        auto* node = dynamic_cast<QV::SoundNode*>(app.getGameTree()->findChild("counterBlip", true));
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->getSound());
        EXPECT_EQ(node->getUsers(), 1);

        // A second of frames: the loop goes on past the chime's end, the node's blip ends.
        // The window of a test run may not have the focus: the frames are mixed as if it had.
        ActiveWindow window;
        manager->setWindowAccessor([&window]() -> QV::GameWindow* { return &window; });
        double loudest = 0;
        for (int i = 0; i < 20; ++i) {
            manager->update(50);
            app.getTickTask()->update(50);
            loudest = std::max(loudest, sound_test::renderLevels(kit, 2205).left);
        }
        EXPECT_TRUE(kit.isPlaying(chime));
        EXPECT_GT(loudest, 300.0);
        EXPECT_EQ(node->getUsers(), 0);
        manager->setWindowAccessor({});
    }
    fs::current_path(start);
}

}  // namespace
