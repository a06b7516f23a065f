// A button in a dialog of a running application: its clicks reach the tracker's uploader as
// "ButtonClick" with "dialog:ok" while text typed into fields of the same dialog never leaves,
// and its click sound plays through the sound kit on SDL's dummy driver.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Lockable.h"
#include "engine/input/InputHandler.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/net/GoogleAnalyticsUploader.h"
#include "engine/scene/GameTree.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputLabel.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "platform/sound/SoundSystem.h"
#include "support/TestHttpServer.h"
#include "tests/engine/app/SceneTestSupport.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace QV {
namespace {

// A dialog with a button and two text fields, one of them a password field; the button counts
// its clicks in a global.
constexpr const char* kDialog = R"lua(
scenes.main = { class = "Scene" }
dialogs.dialog = {
    class = "Dialog", width = 400, height = 300,
    components = {
        { class = "InputLabel", name = "user", x = 20, y = 20, width = 200, height = 24,
          label = { class = "Label", text = "" } },
        { class = "InputLabel", name = "pin", x = 20, y = 60, width = 200, height = 24, password = true,
          label = { class = "Label", text = "" } },
        { class = "Button", name = "ok", x = 20, y = 200, width = 120, height = 40, flash = true,
          clickSound = "tap", onClick = function() clicks = (clicks or 0) + 1 end },
    },
}
)lua";

// Only the window's state is read: an active window, so the sound manager does not mute.
class ActiveWindow : public GameWindowWin32 {
public:
    ActiveWindow() : GameWindowWin32(nullptr) {}
};

class ButtonAppTest : public scenetest::SceneAppTest {
protected:
    // The scene tests' list without its tracker; each test adds what it needs.
    static constexpr const char* kBase =
        "{ name = 'GameTree' }, { name = 'Lua' }, { name = 'AnimTree' }, { name = 'TaskManager' }, "
        "{ name = 'InputHandler' }, { name = 'SceneManager' }";

    // Each test starts its own component list.
    void SetUp() override { WorkFolderTest::SetUp(); }

    // The main scene current with the dialog open; frames run until its opening has settled.
    void openDialog() {
        lua(kDialog);
        ASSERT_NE(makeCurrent("main"), nullptr);
        lua("d = QV.getScene('main'):createDialog('dialog') QV.getScene('main'):openDialog(d)");
        frames(30);
        button = dynamic_cast<Button*>(app->getGameTree()->findChild("ok", true));
        ASSERT_NE(button, nullptr);
    }

    // Messages through the application's input handler, then a frame in which it hands them on.
    void post(int32_t type, Interface* payload) {
        Message message(type, payload);
        app->getInputHandler()->onMessage(&message);
    }
    void step() {
        app->getInputHandler()->update(16);
        frame();
    }
    // A left click at the centre of the node, in the tree's coordinates.
    void clickOn(GameNode* node) {
        const auto* sprite = dynamic_cast<Sprite*>(node);
        ASSERT_NE(sprite, nullptr);
        const Point_t<float> at = sprite->getScreenCenter();
        post(kMessageMouseMove, new MouseMessageData(at, 0, false));
        step();
        post(kMessageLeftDown, new MouseMessageData(at, kMouseLeft, false));
        step();
        post(kMessageLeftUp, new MouseMessageData(at, 0, false));
        step();
    }
    // The character messages of typed text, as the window sends them for printable keys.
    void type(const std::string& text) {
        for (char c : text) {
            KeyStroke stroke;
            stroke.code = c;
            stroke.text = toLowerCodePoint(static_cast<uint32_t>(c));
            post(kMessageCharacter, new KeyboardMessageData(stroke));
        }
        step();
    }
    int clicks() { return static_cast<int>(lua("return clicks or 0").toNumber()); }

    Button* button = nullptr;
};

TEST_F(ButtonAppTest, TheClickReachesTheUploaderAndTypedTextNeverDoes) {
    testsupport::TestHttpServer server{20, 60000};
    ASSERT_TRUE(server.started());
    start(std::string(kBase) + ", { name = 'Tracker', uploadInterval = 0 }");
    ASSERT_NE(app->getAnalyticsTracker(), nullptr);
    auto uploader = boost::make_shared<GoogleAnalyticsUploader>(utf8string(server.url("/collect")), "UA-T", "Title");
    app->getAnalyticsTracker()->addUploader(uploader);
    openDialog();
    if (HasFatalFailure()) return;

    // Typed into both fields through their focus, as a user would.
    struct Field {
        const char* name;
        const char* typed;
    };
    const Field fields[] = {{"user", "secret123"}, {"pin", "hunter77"}};
    for (const Field& f : fields) {
        auto* field = dynamic_cast<InputLabel*>(app->getGameTree()->findChild(f.name, true));
        ASSERT_NE(field, nullptr) << f.name;
        clickOn(field);
        ASSERT_TRUE(field->isFocused()) << f.name;
        type(f.typed);
        EXPECT_EQ(field->getText().str(), f.typed) << f.name;
    }

    clickOn(button);
    for (int i = 0; i < 40 && clicks() == 0; ++i) step();  // the flash, then "onClick"
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(app->getInputHandler()->getInputLock()->isLocked());

    const size_t before = server.requests().size();
    app->getAnalyticsTracker()->update(1);
    ASSERT_TRUE(uploader->wait(10000));
    const std::vector<testsupport::TestHttpServer::Request> requests = server.requests();
    ASSERT_GT(requests.size(), before);
    int buttonClicks = 0;
    for (const auto& request : requests) {
        const auto hit = nettest::parseForm(request.body);
        if (hit.count("ec") && hit.at("ec") == "ButtonClick") {
            ++buttonClicks;
            EXPECT_EQ(hit.at("ea"), "dialog:ok") << request.body;
        }
        // Neither raw nor decoded: the typed text is plain letters and digits either way.
        for (const Field& f : fields) {
            EXPECT_EQ(request.target.find(f.typed), std::string::npos) << request.target;
            EXPECT_EQ(request.body.find(f.typed), std::string::npos) << request.body;
            for (const auto& [key, value] : hit) EXPECT_EQ(value.find(f.typed), std::string::npos) << key;
        }
    }
    EXPECT_EQ(buttonClicks, 1);
}

TEST_F(ButtonAppTest, TheClickSoundPlaysThroughTheSoundKit) {
    if (!std::getenv("SDL_AUDIODRIVER")) env.set("SDL_AUDIODRIVER", std::string("dummy"));
    // 441 Hz for half a second: 44 rising zero crossings in each 100 ms of the mix.
    const std::vector<uint8_t> tone = ogg_fixture::tone(1, 44100, 22050, 441.0);
    write("sounds/tap.ogg", std::string(tone.begin(), tone.end()));
    write("script/res.lua",
          "resourceList = { { class = 'Sound', id = 'tap', file = 'sounds/tap.ogg', sections = 'ui' } }");
    // The sound manager first: it brings the kind "Sound" the list needs.
    start(std::string(kBase) + ", { name = 'SoundManager' }, { name = 'ResourceManager', file = 'script/res.lua' }");
    SoundManager* sounds = app->getSoundManager();
    ASSERT_NE(sounds, nullptr);
    if (!SoundManager::isSoundAvailable()) GTEST_SKIP() << "no sound device opened, even SDL's dummy one";
    platform::sound::SoundSystem& kit = sounds->getKit();
    kit.setOutputPaused(true);  // the test pulls the mix
    ActiveWindow window;
    sounds->setWindowAccessor([&window]() -> GameWindow* { return &window; });
    sounds->update(0);
    openDialog();
    if (HasFatalFailure()) {
        sounds->setWindowAccessor({});
        return;
    }

    EXPECT_EQ(sound_test::renderLevels(kit, 4410).left, 0.0) << "silent before the click";
    clickOn(button);
    const sound_test::Levels levels = sound_test::renderLevels(kit, 4410);
    EXPECT_GT(levels.left, sound_test::sineLevel(0.5) * 0.5);
    EXPECT_NEAR(levels.leftCrossings, 44, 2) << "the tap's tone";
    for (int i = 0; i < 40 && clicks() == 0; ++i) step();
    EXPECT_EQ(clicks(), 1);
    sounds->setWindowAccessor({});
}

}  // namespace
}  // namespace QV
