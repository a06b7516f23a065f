// The game scenes' common behaviour in-process, on small component lists without a window: the
// sounds released at each showing and the scene leaving the manager when hidden, the settings
// dialog above every scene, the message box made from Lua, the share request and the window's
// close request.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/core/Message.h"
#include "engine/input/CheatManager.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/scene/GameTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "game/app/KavScene.h"
#include "game/app/SplashScene.h"
#include "game/dialogs/YesNoDialog.h"
#include "platform/system/Log.h"
#include "tests/game/app/KavSceneTestSupport.h"

namespace {

// A resource kind that loads by setting its flag, and one that is a sound besides.
class ProbeResource : public QV::ResourceObject {
public:
    // Loading only sets the flag, so a release shows up as isLoaded() turning false without any
    // file being read.
    void load(QV::ResourceManager*) override { setLoaded(); }
    bool isLoaded() const override { return getLoadedFlag(); }
};
// Deriving also from iSoundResource makes the probe count as a sound wherever the scene sorts
// resources. Its product is empty, so nothing ever plays.
class ProbeSoundResource : public ProbeResource, public QV::iSoundResource {
public:
    boost::shared_ptr<QV::Sound> getSoundProduct() const override { return {}; }
};

// Sound picks both the Lua kind name that gets registered and the concrete type that create makes.
// create copies the description's fields (id, sections) into the new object.
template <bool Sound>
class ProbeFactory : public QV::SharedFactory {
public:
    void registerLuaClass(QV::LuaState* state) override {
        QV::ResourceObject::registerKindLuaClass(state, Sound ? "ProbeSound" : "ProbeOther");
    }
    boost::shared_ptr<QV::BaseObject> create(const QV::LuaVar& desc) override {
        auto made = boost::make_shared<std::conditional_t<Sound, ProbeSoundResource, ProbeResource>>();
        made->readDescription(desc);
        return made;
    }
};

// Two KavScene descriptions, so a visit can go from one game scene to another. The share fields
// feed the share URL test: languageId's English entry gives g=en, and the game name appears
// percent-encoded.
const char* kGameScenes = R"(
scenes.kav = { class = "KavScene" }
scenes.kav2 = { class = "KavScene" }
scenes.splash = { class = "SplashScene" }
dialogs.settings = { class = "Dialog" }
facebookLikeURL = "https://example.invalid/like"
languageId = { English = "en", German = "de" }
onlineGameName = "Shop Floor"
)";

class KavSceneTest : public kavtest::SceneVisitTest {
protected:
    // The base SetUp runs first, and this file's scenes are appended after the shared scenes
    // script.
    void SetUp() override {
        kavtest::SceneVisitTest::SetUp();
        write("script/scenes.lua", std::string(kavtest::kScenesScript) + kGameScenes);
    }
    // Started on the scene components; then the scene of that description is current.
    void startOn(const char* scene) {
        // The cheat test needs the CheatManager component. A failed ASSERT here only returns from
        // this helper, which is why every caller checks HasFatalFailure.
        startWith(std::string(kavtest::kSceneComponents) + ", { name = 'CheatManager' }");
        ASSERT_TRUE(app->isRunning());
        visit(scene);
    }
    void send(int32_t type, QV::Interface* payload = nullptr) {
        QV::Message message(type, payload);
        app->send(&message, 0);
    }
    // The live children of the game tree's root named "settings".
    int settingsDialogs() {
        // Obsolete children are skipped, so a dialog that was removed but is still in the tree is
        // not counted. The reopen test depends on this.
        int count = 0;
        for (QV::GameNode* child = app->getGameTree()->getFirstChild(); child; child = child->getSibling()) {
            count += !child->isObsolete() && child->getName() == "settings";
        }
        return count;
    }
};

TEST_F(KavSceneTest, EachShowingReleasesTheLoadedSoundsAndHidingLeavesTheManager) {
    // This test starts its own component list with a ResourceManager instead of calling startOn.
    startWith(std::string(kavtest::kSceneComponents) + ", { name = 'ResourceManager' }");
    QV::ResourceManager* resources = app->getResourceManager();
    ASSERT_NE(resources, nullptr);
    app->getObjectFactory()->registerSharedFactory("ProbeSound", boost::make_shared<ProbeFactory<true>>());
    app->getObjectFactory()->registerSharedFactory("ProbeOther", boost::make_shared<ProbeFactory<false>>());
    // Two sounds in different sections ("a" and "b") and a picture in section "a". This shows that
    // a showing releases sounds of every section, and only sounds.
    write("list.lua", "resourceList = { { class = 'ProbeSound', id = 'beep', sections = 'a' },"
                      "{ class = 'ProbeSound', id = 'ring', sections = 'b' },"
                      "{ class = 'ProbeOther', id = 'picture', sections = 'a' } }");
    resources->addResourceList("list.lua");
    resources->loadResourceLists();
    // Each visit is preceded by a full reload, so every release check sees resources that were
    // freshly loaded.
    auto loadAll = [&] {
        for (const char* name : {"beep", "ring", "picture"}) ASSERT_NE(resources->getLoadedResource(name), nullptr);
    };
    auto loaded = [&](const char* name) { return resources->findResource(name)->isLoaded(); };

    loadAll();
    visit("kav");
    // The SmartPtr keeps the first scene alive after it leaves the manager, so its parent and
    // listener entry can still be checked.
    QV::SmartPtr<QV::Scene> first(currentScene());
    EXPECT_FALSE(loaded("beep"));
    EXPECT_FALSE(loaded("ring")) << "every section's sounds";
    EXPECT_TRUE(loaded("picture")) << "only sounds";
    // A shown KavScene is among the application's listeners. After the next visit, the same search
    // must fail.
    EXPECT_NE(std::find(app->listeners.begin(), app->listeners.end(), dynamic_cast<KavScene*>(first.get())),
              app->listeners.end());

    loadAll();
    visit("kav2");
    EXPECT_FALSE(loaded("beep")) << "released again at the next showing";
    EXPECT_FALSE(loaded("ring"));
    // The scene left is hidden: it left the manager and stopped listening.
    EXPECT_EQ(first->getParent(), nullptr) << "purged from the scenes node";
    EXPECT_EQ(app->getSceneManager()->findScene("kav"), nullptr);
    EXPECT_EQ(std::find(app->listeners.begin(), app->listeners.end(), dynamic_cast<KavScene*>(first.get())),
              app->listeners.end());
}

TEST_F(KavSceneTest, LeavingASceneDropsItsOwnCheats) {
    startOn("kav");
    if (HasFatalFailure()) return;
    QV::CheatManager* cheats = app->getCheatManager();
    ASSERT_NE(cheats, nullptr);
    // The callback does nothing; only the owner matters. The scene's cheat leaves with the scene,
    // while the cheat owned by nullptr stays.
    auto none = [](QV::GameNode*, int32_t, const QV::utf8string&) { return true; };
    cheats->addCheat(currentScene(), "scene's", "abc", 0, 0, false, none);
    cheats->addCheat(nullptr, "global", "xyz", 0, 0, false, none);
    ASSERT_EQ(cheats->getCheats().size(), 2u);
    visit("kav2");
    ASSERT_EQ(cheats->getCheats().size(), 1u);
    EXPECT_EQ(cheats->getCheats()[0]->name, "global");
}

TEST_F(KavSceneTest, TheSettingsDialogOpensOnceAboveTheScenes) {
    startOn("kav");
    if (HasFatalFailure()) return;
    // Two requests in a row still yield a single settings dialog.
    send(QV::kMessageOpenSettings);
    send(QV::kMessageOpenSettings);
    ASSERT_EQ(settingsDialogs(), 1);
    auto* settings = dynamic_cast<QV::Dialog*>(app->getGameTree()->findChild("settings", false));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getDialogState(), QV::Dialog::kShown);
    // The dialog is a child of the game tree's root, not of the scene, so closeAllDialogs on the
    // scene leaves it shown.
    EXPECT_TRUE(currentScene()->getDialogs().empty()) << "not one of the scene's dialogs";
    currentScene()->closeAllDialogs();
    EXPECT_EQ(settings->getDialogState(), QV::Dialog::kShown);

    // Removal only marks the dialog obsolete. The count skips it, and the next request builds a
    // new dialog.
    settings->removeFromScene();
    EXPECT_TRUE(settings->isObsolete());
    send(QV::kMessageOpenSettings);
    EXPECT_EQ(settingsDialogs(), 1);
    EXPECT_NE(app->getGameTree()->findChild("settings", false), settings) << "a new one";
}

TEST_F(KavSceneTest, MessageBoxesTakeNamedFieldsOfTheRightTypeElsePositions) {
    struct Case {
        const char* table;
        const char* message;
        const char* header;
    };
    // Position [1] is the message and [2] the header, and a named field wins only if it is a
    // string. In case 1, 'x' sits at [1] and is overridden by message, while the header comes from
    // [2]. In case 2, header = 5 falls back to [2]. In case 4, message = 3 falls back to [1].
    const Case cases[] = {
        {"{ message = 'GOTO_MAP', 'x', 'QUIT_HEADER' }", "Back to the map?", "Closing"},
        {"{ message = 'GOTO_MAP', header = 5, [2] = 'QUIT_HEADER' }", "Back to the map?", "Closing"},
        {"{ 'GOTO_MAP' }", "Back to the map?", "The map"},
        {"{ message = 3, 'QUESTION_QUIT', header = 'QUIT_HEADER' }", "Leave the shop?", "Closing"},
    };
    startOn("kav");
    if (HasFatalFailure()) return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // The Lua global "scene" is the current scene. The chunk reports whether a box came back.
        ASSERT_TRUE(lua(std::string("made = scene:createMessageDialog(") + c.table + ") return made ~= nil").toBool());
        auto* box = dynamic_cast<YesNoDialog*>(currentScene()->findDialog("yes_no").get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getMessageLabel()->getText(), c.message);
        EXPECT_EQ(box->getHeaderLabel()->getText(), c.header);
        // With no "no" function given, the No button stays hidden.
        EXPECT_FALSE(box->getNoButton()->isVisible());
        EXPECT_EQ(box->getDialogState(), QV::Dialog::kShown);
        // Each call replaces the earlier box, so the scene holds exactly one dialog.
        EXPECT_EQ(currentScene()->getDialogs().size(), 1u) << "a second box replaces the first";
    }
    // A number under "yes" is passed over for the function at [4]; "no" is bound as well.
    lua("clicked = nil scene:createMessageDialog{ 'GOTO_MAP', yes = 7, [4] = function() clicked = 'yes' end,"
        " no = function() clicked = 'no' end }");
    auto* box = dynamic_cast<YesNoDialog*>(currentScene()->findDialog("yes_no").get());
    ASSERT_NE(box, nullptr);
    // Firing onClick runs the bound Lua function, which sets the global that the next line reads
    // back.
    box->getYesButton()->fireEvent("onClick");
    EXPECT_EQ(lua("return clicked").toString(), "yes");
    box->getNoButton()->fireEvent("onClick");
    EXPECT_EQ(lua("return clicked").toString(), "no");
    // Nothing usable: no box, no error.
    EXPECT_TRUE(lua("return scene:createMessageDialog{ setup = 'plain' } == nil").toBool());
    // Called with a dot, the first table stands in the scene's place. The call still returns nil
    // instead of raising an error.
    EXPECT_TRUE(lua("return scene.createMessageDialog({}, {}) == nil").toBool());
}

TEST_F(KavSceneTest, ShareRequestsAreFilledAndOnlyWithTheirRecord) {
    startOn("kav");
    if (HasFatalFailure()) return;
    auto* record = new QV::ShareRequestMessageData("keep?", "old");
    QV::Message message(QV::kMessageShareRequest, record);
    app->send(&message, 0);
    // The handler fills the record in place: the text becomes a single space, and the URL is
    // facebookLikeURL with a query built from the scenes data.
    EXPECT_EQ(record->text, " ");
    EXPECT_EQ(record->url,
              "https://example.invalid/like?ac=like&g=en&game=Shop%20Floor&game_pf=WIN&mobredir=0&partner=Orlumen");

    // A null payload and a payload of the wrong type are both ignored with the same log line.
    for (QV::Interface* payload : {static_cast<QV::Interface*>(nullptr),
                                   static_cast<QV::Interface*>(new QV::StringPairMessage("a", "b"))}) {
        // The capture is made anew each iteration, so each payload's log is checked on its own.
        platform::sys::ScopedLogCapture log;
        send(QV::kMessageShareRequest, payload);
        EXPECT_NE(log.text().find("a share request without its share record is ignored"), std::string::npos)
            << log.text();
    }
}

TEST_F(KavSceneTest, AWindowCloseAsksOnAGameSceneAndQuitsOnTheSplash) {
    startOn("kav");
    if (HasFatalFailure()) return;
    // The result is whether a handler cancelled the close, which means the window stays.
    auto close = [&] {
        auto* request = new QV::CancelMessage();
        QV::Message message(QV::kMessageCloseRequested, request);
        app->send(&message, 0);
        return request->isCancelled();
    };
    // On a game scene, the close is cancelled, the quit question opens and the application keeps
    // running.
    EXPECT_TRUE(close()) << "the window stays while the question is open";
    EXPECT_NE(currentScene()->findDialog(KavApp::kQuitQuestion), nullptr);
    EXPECT_TRUE(app->isRunning());

    visit("splash");
    if (HasFatalFailure()) return;
    ASSERT_NE(dynamic_cast<SplashScene*>(currentScene()), nullptr);
    EXPECT_TRUE(lua("return type(scene.createMessageDialog) == 'function'").toBool()) << "inherited from KavScene";
    // On the splash scene, the same close stops the application and opens no question.
    close();
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(currentScene()->findDialog(KavApp::kQuitQuestion), nullptr);
}

}  // namespace
