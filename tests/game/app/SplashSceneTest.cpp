// The splash scene in-process on SDL's offscreen driver (the images need a renderer): which
// images a screen gets, which files count as images, how long the splash lasts counted in
// frames, and the step after it with and without a profile.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <SDL.h>

#include <cstdlib>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/saves/PlayerManager.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/SceneManager.h"
#include "game/app/SplashScene.h"
#include "game/progress/KavPlayer.h"
#include "tests/engine/resources/ImageFixtures.h"
#include "tests/game/app/KavAppTestSupport.h"

namespace {

// The width the injected query reports; SetUp resets it to 1024 for each test, and the first test
// changes it before each start() so the splash reads the new value.
int gScreenWidth = 1024;
// A plain function so it fits SplashScene::ScreenWidthQuery; it reads the global at each call
// instead of capturing a value.
int injectedScreenWidth() { return gScreenWidth; }

// Appended to the shared scenes script: the names "start" and "new_player" are the ones the tests
// later find with findScene and findDialog.
const char* kSplashScenes = R"(
scenes.splash = { class = "SplashScene" }
scenes.start = { class = "Scene" }
dialogs.new_player = { class = "Dialog" }
)";

// Its 320 by 240 unit size is what the tests expect as the splash's size and as the companion
// image's corner. The trailing comma lets the scene components follow directly.
const char* kWindow = "{ name = 'GameWindow', width = 320, height = 240, fullScreen = false }, { name = 'Renderer' }, ";

class SplashSceneTest : public kavtest::WorkFolderTest<> {
protected:
    void SetUp() override {
        // The renderer needs a display mode, which SDL's offscreen driver does not report.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        // SDL reads the driver variable only when video starts, so it is set only while video is
        // not initialised, and then overwritten.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) setenv("SDL_VIDEODRIVER", "x11", 1);
        kavtest::WorkFolderTest<>::SetUp();
        // The previous query is kept and put back in TearDown, after the base teardown.
        previousQuery = SplashScene::setScreenWidthQuery(&injectedScreenWidth);
        gScreenWidth = 1024;
        // Written before any start(), because the app reads the scenes script when it starts.
        write("script/scenes.lua", std::string(kavtest::kScenesScript) + kSplashScenes);
    }
    void TearDown() override {
        kavtest::WorkFolderTest<>::TearDown();
        SplashScene::setScreenWidthQuery(previousQuery);
    }
    // An image of `size` pixels square; jpg or png by the name's extension.
    void image(const std::string& name, int size) {
        // The check is case-sensitive and needs a stem: "x.PNG" and a bare ".png" both get a jpg.
        const bool png = name.size() > 4 && (name.substr(name.size() - 4) == ".png");
        // One opaque ARGB colour repeated size*size times.
        write(name, png ? QV::test::encodeArgbPng(size, size, std::vector<uint32_t>(size * size, 0xFF336699u))
                        : QV::test::encodeFlatJpeg(size, size, 0x336699));
    }
    // Started with a window and the scene components (and `more`), the splash current.
    // `before` runs ahead of the first frame.
    void start(const std::string& more = "", const std::string& script = "",
               const std::function<void()>& before = {}) {
        startWith(kWindow + std::string(kavtest::kSceneComponents) + more, script);
        ASSERT_TRUE(app->isRunning());
        // Skipping here ends only start(), so each test also checks IsSkipped() itself.
        if (!app->getRenderer()) GTEST_SKIP() << "no renderer on this display";
        if (before) before();
        // `before` runs ahead of these frames, so whatever it sets up exists before the splash is
        // current. Up to five 16 ms frames are allowed for the splash to become the current scene.
        for (int i = 0; i < 5 && !splash(); ++i) step(16);
        ASSERT_NE(splash(), nullptr);
    }
    // Null whenever the current scene is not a SplashScene. Tests use this both to wait for the
    // splash and to notice that it has been left.
    SplashScene* splash() { return dynamic_cast<SplashScene*>(app->getSceneManager()->getCurrentScene()); }
    QV::Scene* current() { return app->getSceneManager()->getCurrentScene(); }
    void step(int32_t ms) { app->getTaskManager()->updateTasks(ms); }
    // The image sprites on show: the last container's main sprite and its companion.
    QV::Sprite* shownImage(const char* which = nullptr) {
        QV::GameNode* container = nullptr;
        // The last container not marked obsolete wins, so a container that is being replaced is
        // passed over.
        for (QV::GameNode::SiblingIterator it(splash()->getComponents().get()); *it; it.next()) {
            if (!(*it)->isObsolete()) container = *it;
        }
        if (!container) return nullptr;
        if (which) return dynamic_cast<QV::Sprite*>(container->findChild(which, false));
        return dynamic_cast<QV::Sprite*>(container->getFirstChild());
    }

    SplashScene::ScreenWidthQuery previousQuery = nullptr;
};

TEST_F(SplashSceneTest, TheScreenWidthChoosesTheImagesAndTheirScale) {
    struct Case {
        int width;
        float scale;
        int size;
    };
    image("branding/branding1_1024.jpg", 8);
    image("branding/branding1.jpg", 16);
    image("branding/branding1_1024_sub.png", 4);
    // 1400 still counts as small: it takes the _1024 image (8 px) at scale 2. 1401 takes the plain
    // image (16 px) at scale 1.
    for (const Case c : {Case{1400, 2.0f, 8}, Case{1401, 1.0f, 16}}) {
        SCOPED_TRACE(c.width);
        gScreenWidth = c.width;
        start();
        // A fatal failure or skip inside start() only leaves start(), so the test returns here.
        if (HasFatalFailure() || IsSkipped()) return;
        EXPECT_FLOAT_EQ(splash()->getImageScale(), c.scale);
        // A black rectangle of the window's unit size under the images.
        EXPECT_EQ(splash()->drawStyle, QV::GraphicsSettings::kDrawColor);
        // Only the RGB bits are compared, so alpha is ignored.
        EXPECT_EQ(splash()->color.pack() & 0xFFFFFFu, 0u);
        EXPECT_FLOAT_EQ(splash()->getWidth(), 320.0f);
        EXPECT_FLOAT_EQ(splash()->getHeight(), 240.0f);
        QV::Sprite* shown = shownImage();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->getImage(), nullptr);
        EXPECT_EQ(int(shown->getSize().x), c.size);
        EXPECT_FLOAT_EQ(shown->getScale().x, c.scale);
        // Only the small image has a companion, at the window's bottom-right corner.
        QV::Sprite* sub = shownImage("sub");
        // Only the _1024 image has a _sub file, so a companion exists only in the 8 px case.
        EXPECT_EQ(sub != nullptr, c.size == 8);
        if (sub) {
            EXPECT_FLOAT_EQ(sub->getScale().x, c.scale);
            const QV::Point_t<float> corner = sub->getScreenLocation();
            EXPECT_FLOAT_EQ(corner.x, 320.0f);
            EXPECT_FLOAT_EQ(corner.y, 240.0f);
        }
        EXPECT_FALSE(splash()->isFinished());
        // A fresh app for the next case, so the splash reads the next width.
        app.reset();
    }
}

TEST_F(SplashSceneTest, OnlyPngAndJpgFilesThatExistAndLoadAreImages) {
    start();
    if (HasFatalFailure() || IsSkipped()) return;
    image("pics/upper.JPG", 4);
    image("pics/long.jpeg", 4);
    image("pics/shot.png", 4);
    write("pics/broken.jpg", "not a picture");
    write("pics/plain.gif", "GIF89a");
    struct Case {
        const char* path;
        bool loads;
    };
    // Upper case .JPG loads, but .jpeg does not. A .jpg that fails to decode, a .gif, a missing
    // file and a folder all give null.
    for (const Case c : {Case{"pics/upper.JPG", true}, Case{"pics/long.jpeg", false}, Case{"pics/shot.png", true},
                         Case{"pics/broken.jpg", false}, Case{"pics/plain.gif", false},
                         Case{"pics/missing.png", false}, Case{"pics", false}}) {
        EXPECT_EQ(SplashScene::loadBrandingImage(c.path) != nullptr, c.loads) << c.path;
    }
}

// Each image stays for its two fades and the display time; the next follows at once.
TEST_F(SplashSceneTest, TheSplashLastsItsImagesCountedInFrames) {
    struct Case {
        const char* name;
        std::vector<int> images;
        const char* script;
        int32_t total;
    };
    // The totals are (fade + display + fade) per image. Without a numeric SPLASH_DISPLAY_TIME the
    // display time is 1700: for example, two images give 2 * 4700 = 9400.
    const Case cases[] = {
        {"four, display time 500", {1, 2, 3, 4}, "SPLASH_DISPLAY_TIME = 500", 4 * (1500 + 500 + 1500)},
        {"2 and 3 missing", {1, 4}, "", 2 * (1500 + 1700 + 1500)},
        {"display time not a number", {1}, "SPLASH_DISPLAY_TIME = '500'", 1500 + 1700 + 1500},
    };
    constexpr int32_t kFrame = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Size 4 + i makes each image recognisable by its width. For example, images 1 and 4 are 5
        // and 8 pixels.
        for (int i : c.images) image("branding/branding" + std::to_string(i) + "_1024.jpg", 4 + i);
        start("", c.script);
        if (HasFatalFailure() || IsSkipped()) return;
        std::vector<int> sizes;
        int32_t elapsed = 0;
        // The 60 s cap stops the loop if the splash never finishes.
        while (!splash()->isFinished() && elapsed < 60000) {
            QV::Sprite* shown = shownImage();
            const int size = shown && shown->getImage() ? int(shown->getSize().x) : 0;
            // A size is recorded only when it changes, so `sizes` lists the images in the order
            // they were shown.
            if (size && (sizes.empty() || sizes.back() != size)) sizes.push_back(size);
            step(kFrame);
            elapsed += kFrame;
        }
        std::vector<int> expected;
        for (int i : c.images) expected.push_back(4 + i);
        EXPECT_EQ(sizes, expected) << "the images in order";
        // A step attached during a frame runs from the next one: a frame per image at most.
        EXPECT_GE(elapsed, c.total);
        // For example, four images: 14000 ≤ elapsed ≤ 14000 + 50 * 5 = 14250.
        EXPECT_LE(elapsed, c.total + kFrame * int32_t(c.images.size() + 1));
        app.reset();
        // Without this, the earlier case's images would still be there for the next case.
        std::filesystem::remove_all(dir.path() + "/branding");
    }
}

TEST_F(SplashSceneTest, WithoutAProfileTheNameEntryComesFirstAndStartOnlyAfterIt) {
    start(", { name = 'PlayerManager' }");
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(app->getPlayerManager(), nullptr);
    ASSERT_TRUE(app->getPlayerManager()->players.empty());
    for (int i = 0; i < 20; ++i) step(16);
    // The splash can be finished and still be current while the name dialog is open.
    EXPECT_TRUE(splash()->isFinished()) << "no image: done at once";
    ASSERT_NE(splash(), nullptr) << "waits for the name";
    EXPECT_EQ(splash()->getDialogs().size(), 1u) << "the name entry opens once";
    ASSERT_NE(splash()->findDialog("new_player"), nullptr);
    EXPECT_EQ(splash()->findDialog("new_player")->getDialogState(), QV::Dialog::kShown);
    EXPECT_EQ(app->getSceneManager()->findScene("start"), nullptr);

    // An unrelated command leaves the splash in place; only "new_player" moves on.
    splash()->handleCommand("other", nullptr);
    for (int i = 0; i < 5; ++i) step(16);
    EXPECT_NE(splash(), nullptr);
    splash()->handleCommand("new_player", nullptr);
    // Sent twice, yet the loop below checks that only one "start" scene exists.
    splash()->handleCommand("new_player", nullptr);
    for (int i = 0; i < 5; ++i) step(16);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->getName(), "start");
    int starts = 0;
    for (const auto& scene : app->getSceneManager()->getScenes()) starts += scene->getName() == "start";
    EXPECT_EQ(starts, 1);
}

TEST_F(SplashSceneTest, WithAProfileOrWithoutAStoreTheStartFollows) {
    for (const bool store : {true, false}) {
        SCOPED_TRACE(store);
        // Without a store, the PlayerManager component is left out. With one, a player is added in
        // `before`, ahead of the first frame, so the splash already sees a profile.
        start(store ? ", { name = 'PlayerManager' }" : "", "", [&] {
            if (store) app->getPlayerManager()->addPlayer(boost::make_shared<KavPlayer>("Ann"), true);
        });
        if (HasFatalFailure() || IsSkipped()) return;
        for (int i = 0; i < 10; ++i) step(16);
        ASSERT_NE(current(), nullptr);
        EXPECT_EQ(current()->getName(), "start");
        app.reset();
    }
}

}  // namespace
