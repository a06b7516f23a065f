// The start and menu scenes in-process without a window: their covers, size and dialogs, and
// their music under SDL's dummy audio driver: a new theme fades in, the music that already plays
// is not started again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundStream.h"
#include "engine/ui/SceneManager.h"
#include "game/app/MenuScene.h"
#include "game/app/StartScene.h"
#include "tests/game/app/KavSceneTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Two menu scenes share one class, so moving from menu to menu2 keeps the same music. The dialog
// sizes differ from the scene's 1024 by 768, which the first test tells apart.
const char* kFrontScenes = R"(
scenes.start = { class = "StartScene" }
scenes.menu = { class = "MenuScene" }
scenes.menu2 = { class = "MenuScene" }
dialogs.start_dialog = { class = "Dialog", width = 200, height = 100 }
dialogs.dialog_day_browser = { class = "Dialog", width = 300, height = 200 }
)";

// Streams are looked up as id:section, for example "MUSIC_menu:music".
const char* kMusicList = R"(resourceList = {
    { class = "Stream", id = "MUSIC_themesong", file = "music/theme.ogg", sections = "music" },
    { class = "Stream", id = "MUSIC_menu", file = "music/menu.ogg", sections = "music" },
})";

class StartMenuSceneTest : public kavtest::SceneVisitTest {
protected:
    void SetUp() override {
        kavtest::SceneVisitTest::SetUp();
        // The last argument 0 keeps a driver already chosen in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        write("script/scenes.lua", std::string(kavtest::kScenesScript) + kFrontScenes);
    }
    // With music: the demo's generated loops as the two streams (skipped when not built).
    bool withMusic() {
        const fs::path sounds = fs::path(QV_SOURCE_DIR) / "data" / "sounds";
        // Returns false before copying anything, and the caller then skips the test.
        if (!fs::exists(sounds / "music-loop.ogg") || !fs::exists(sounds / "chime.ogg")) return false;
        fs::create_directories(dir.path() + "/music");
        fs::copy_file(sounds / "music-loop.ogg", dir.path() + "/music/theme.ogg");
        fs::copy_file(sounds / "chime.ogg", dir.path() + "/music/menu.ogg");
        write("list.lua", kMusicList);
        return true;
    }
    boost::shared_ptr<QV::SoundStream> stream(const char* name) { return app->getResourceManager()->getStream(name); }
};

TEST_F(StartMenuSceneTest, EachSceneFillsTheWindowUnderItsCoverWithItsDialog) {
    startWith(kavtest::kSceneComponents);
    struct Case {
        const char* scene;
        uint32_t cover;
        const char* dialog;
    };
    // Start is covered in opaque black and the menu in its light blue. Each scene shows exactly
    // one dialog.
    for (const Case c : {Case{"start", 0xFF000000u, "start_dialog"}, Case{"menu", 0xFF98EBFDu, "dialog_day_browser"}}) {
        SCOPED_TRACE(c.scene);
        visit(c.scene);
        if (HasFatalFailure()) return;
        EXPECT_EQ(currentScene()->getCoverColor().pack(), c.cover);
        EXPECT_FLOAT_EQ(currentScene()->getWidth(), 1024.0f) << "the unit size, not the dialog layout";
        EXPECT_FLOAT_EQ(currentScene()->getHeight(), 768.0f);
        ASSERT_NE(currentScene()->findDialog(c.dialog), nullptr);
        EXPECT_EQ(currentScene()->findDialog(c.dialog)->getDialogState(), QV::Dialog::kShown);
        EXPECT_EQ(currentScene()->getDialogs().size(), 1u);
    }
}

TEST_F(StartMenuSceneTest, TheMenuMusicFadesInAndIsNotRestartedWhenItPlays) {
    if (!withMusic()) GTEST_SKIP() << "the demo's sounds are not built";
    startWith(std::string("{ name = 'SettingsManager' }, { name = 'SoundManager' }, "
                          "{ name = 'ResourceManager', file = 'list.lua' }, ") +
              kavtest::kSceneComponents);
    QV::SoundManager* sounds = app->getSoundManager();
    ASSERT_NE(sounds, nullptr);
    // Checked only after startWith, since the sound manager exists only once the app runs.
    if (!QV::SoundManager::isSoundAvailable()) GTEST_SKIP() << "no sound device";
    ASSERT_TRUE(stream("MUSIC_themesong:music"));

    visit("start");
    if (HasFatalFailure()) return;
    // With nothing playing, the theme becomes current at once and no fade is pending.
    EXPECT_EQ(sounds->getCurrentStream(), stream("MUSIC_themesong:music")) << "nothing played: it starts at once";

    visit("menu");
    if (HasFatalFailure()) return;
    // Music is already playing, so the menu stream waits as the next stream while the change fades
    // in.
    EXPECT_TRUE(sounds->isSwitchPending());
    EXPECT_EQ(sounds->getNextStream(), stream("MUSIC_menu:music"));
    // 100 updates of 20 ms: 2000 ms of tasks for the change to complete.
    for (int i = 0; i < 100; ++i) app->getTaskManager()->updateTasks(20);
    ASSERT_EQ(sounds->getCurrentStream(), stream("MUSIC_menu:music"));
    EXPECT_FALSE(sounds->isSwitchPending());
    const auto playing = sounds->getCurrentStream();
    // The stream's handle is kept to prove below that the stream is not opened a second time.
    const void* handle = playing->getHandle();
    ASSERT_NE(handle, nullptr);

    visit("menu2");
    if (HasFatalFailure()) return;
    // menu2 asks for the stream that is already current, so no switch is queued.
    EXPECT_FALSE(sounds->isSwitchPending()) << "no switch to the music that plays";
    EXPECT_EQ(sounds->getCurrentStream(), playing);
    EXPECT_EQ(playing->getHandle(), handle) << "not opened again";
}

}  // namespace
