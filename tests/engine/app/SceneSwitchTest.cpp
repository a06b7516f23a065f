// Switching scenes: the order of the scenes' callbacks, when requests are carried out, the
// request for the current scene, requests made from inside a switch, and failing callbacks.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaVar.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/net/GoogleAnalyticsUploader.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "platform/system/Log.h"
#include "support/TestHttpServer.h"
#include "tests/engine/app/SceneTestSupport.h"
#include "tests/engine/net/NetTestSupport.h"

namespace QV {
namespace {

using SceneSwitchTest = scenetest::SceneAppTest;

// Scene descriptions for every test here: three plain scenes and a fade transition T of time 100
// that keeps resources. Each one is built by logging() from the shared script, so each callback
// notes "<tag> <callback>" in the Lua log.
constexpr const char* kScenes = R"lua(
scenes.A = logging("Scene", "A")
scenes.B = logging("Scene", "B")
scenes.C = logging("Scene", "C")
scenes.T = logging("FadeBlackTransition", "T", { time = 100, unload = false })
)lua";

// Runs the switch from A to B twice, once plain and once through T. Each time it compares the full
// log of callbacks between the request and B becoming active.
TEST_F(SceneSwitchTest, CallbacksRunInTheOrderOfTheSwitch) {
    struct Case {
        const char* what;
        bool fade;
        const char* order;
    };
    // In the plain case the new scene is shown before the old one is deactivated, and the old one
    // is hidden last, so some scene is always on screen.
    const Case cases[] = {
        {"plain", false, "B onShow, A onDeactivate, B onActivate, A onHide"},
        // A is hidden once the black is complete, B shown at the reveal and activated after the
        // fade back.
        {"through the fade", true,
         "T onShow, A onDeactivate, T onActivate, A onHide, B onShow, T onDeactivate, B onActivate, T onHide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // start() rebuilds the application, the transition factory and the log script, so the
        // second case sees neither the first case's scenes nor its log.
        start(kEntries);
        lua(kScenes);
        Scene* a = makeCurrent("A");
        ASSERT_NE(a, nullptr);
        // Empties the log, so the order compared below holds only the switch to B and not the
        // callbacks of making A current.
        logged();
        Scene* b = manager->addScene("B");
        if (c.fade) {
            // Selected before gotoScene, so the switch is carried out through T; a null result
            // means the entry made no transition.
            ASSERT_NE(manager->setTransition("T"), nullptr);
        }
        manager->gotoScene(SmartPtr<Scene>(b));
        // runUntilActive gives up after 500 frames of 16 ms, far more than T's fade out and back
        // in needs.
        ASSERT_TRUE(runUntilActive("B"));
        EXPECT_EQ(logged(), c.order);
        // On both paths A stays listed but is inactive, hidden and suspended, and the transition
        // selection is cleared once it has served the switch.
        EXPECT_EQ(a->getSceneState(), Scene::kStateInactive);
        EXPECT_FALSE(a->isVisible());
        EXPECT_TRUE(a->isSuspended());
        EXPECT_EQ(b->getSceneState(), Scene::kStateActive);
        EXPECT_TRUE(b->isVisible());
        EXPECT_FALSE(b->isSuspended());
        EXPECT_EQ(manager->getTransition(), nullptr);
    }
}

// The first request is carried out at the first update even though no scene is active yet. Later
// requests wait until the current scene is active.
TEST_F(SceneSwitchTest, RequestsAreCarriedOutAtTheNextUpdateOfAnActiveScene) {
    lua(kScenes);
    // No current scene yet: the first request switches at once, although nothing is active.
    lua("QV.createScene('A') QV.gotoScene('A')");
    // gotoScene only records the request; the current scene changes inside manager->update, which
    // frame() calls.
    EXPECT_EQ(currentName(), "none");
    frame();
    EXPECT_EQ(currentName(), "A");
    EXPECT_EQ(scene("A")->getSceneState(), Scene::kStateActive);
    logged();

    // Two requests in one frame: the second replaces the first, which is never shown.
    lua("QV.createScene('B') QV.createScene('C') QV.gotoScene('B') QV.gotoScene('C')");
    frame();
    EXPECT_EQ(currentName(), "C");
    // B stays new because the request for C replaced it before any update, so B got no callback at
    // all, as the log shows.
    EXPECT_EQ(scene("B")->getSceneState(), Scene::kStateNew);
    EXPECT_EQ(logged(), "C onShow, A onDeactivate, C onActivate, A onHide");

    // A request waits while the current scene is only shown.
    scene("C")->leaveActive();
    lua("QV.gotoScene('A')");
    frames(3);
    EXPECT_EQ(currentName(), "C");
    // Once C is active again, the very next frame carries out the waiting request.
    scene("C")->activate();
    frame();
    EXPECT_EQ(currentName(), "A");
}

// A request for the scene already current is dropped at the next update: no callbacks, no pending
// scene, and A keeps its state, visibility and input. Only the screen view is recorded.
TEST_F(SceneSwitchTest, ARequestForTheCurrentSceneLeavesItActive) {
    lua(kScenes);
    Scene* a = makeCurrent("A");
    ASSERT_NE(a, nullptr);
    logged();
    // The event count before the request; the request must add exactly one event.
    const int views = app->getAnalyticsTracker()->getEvents().size();

    lua("QV.gotoScene(QV.getScene('A'))");
    // The screen view goes out with the request, as for any other.
    ASSERT_EQ(app->getAnalyticsTracker()->getEvents().size(), views + 1);
    // Two frames, so a request carried out one frame late would still show in the log.
    frames(2);
    EXPECT_EQ(logged(), "");
    EXPECT_EQ(currentName(), "A");
    EXPECT_EQ(manager->getPendingScene(), nullptr);
    EXPECT_EQ(a->getSceneState(), Scene::kStateActive);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a->isSelfInputActive());

    // Later requests still go through.
    lua("QV.createScene('B') QV.gotoScene('B')");
    frame();
    EXPECT_EQ(currentName(), "B");
}

// A callback that runs during the switch to B asks for C. The switch to B still completes in that
// frame, and C follows at the next frame.
TEST_F(SceneSwitchTest, ARequestMadeDuringASwitchIsCarriedOutAtTheNextUpdate) {
    struct Case {
        const char* what;
        const char* scene;     // whose callback asks for C
        const char* callback;
    };
    const Case cases[] = {
        {"from the new scene's onShow", "B", "onShow"},
        {"from the new scene's onActivate", "B", "onActivate"},
        {"from the old scene's onDeactivate", "A", "onDeactivate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(kEntries);
        lua(kScenes);
        ASSERT_NE(makeCurrent("A"), nullptr);
        lua("QV.createScene('B') QV.createScene('C')");
        // The script replaces that callback on that scene. The global "asked" limits the request
        // for C to the callback's first call.
        lua(std::string("asked = false QV.getScene('") + c.scene + "')." + c.callback +
            " = function() if not asked then asked = true QV.gotoScene('C') end end");
        lua("QV.gotoScene('B')");
        frame();
        // After the first frame B is current and active, even though a request was made during its
        // switch.
        EXPECT_EQ(currentName(), "B");
        EXPECT_EQ(scene("B")->getSceneState(), Scene::kStateActive);
        // The second frame carries out the waiting request, leaving B inactive under C.
        frame();
        EXPECT_EQ(currentName(), "C");
        EXPECT_EQ(scene("B")->getSceneState(), Scene::kStateInactive);
    }
}

// Lua errors raised by the new scene's onShow and the old scene's onDeactivate are logged, and the
// switch to B still ends with B active and A inactive.
TEST_F(SceneSwitchTest, AFailingCallbackIsLoggedAndTheSwitchCompletes) {
    lua(kScenes);
    ASSERT_NE(makeCurrent("A"), nullptr);
    lua("QV.createScene('B') QV.getScene('B').onShow = function() error('broken onShow') end");
    lua("QV.getScene('A').onDeactivate = function() error('broken onDeactivate') end");
    // The capture starts only here, so the search below sees only the errors raised by this
    // switch.
    platform::sys::ScopedLogCapture log;
    lua("QV.gotoScene('B')");
    frame();
    EXPECT_EQ(currentName(), "B");
    EXPECT_EQ(scene("B")->getSceneState(), Scene::kStateActive);
    EXPECT_EQ(scene("A")->getSceneState(), Scene::kStateInactive);
    EXPECT_NE(log.text().find("broken onShow"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("broken onDeactivate"), std::string::npos) << log.text();
}

// Lookups and creations of names that have no description, or whose description makes no scene,
// return nil and add nothing. A goto to such a name withdraws the pending request.
TEST_F(SceneSwitchTest, UnknownNamesChangeNothing) {
    lua(kScenes);
    // A description whose class is not a scene: createScene must refuse it like an unknown name.
    lua("scenes.notAScene = { class = 'Sprite' }");
    ASSERT_NE(makeCurrent("A"), nullptr);
    lua("QV.createScene('B') QV.gotoScene('B')");
    // B is pending here, so the effect of an unknown name on a waiting request shows below.
    ASSERT_EQ(manager->getPendingScene(), scene("B"));
    const int views = app->getAnalyticsTracker()->getEvents().size();

    EXPECT_TRUE(lua("return QV.getScene('nope') == nil").toBool());
    EXPECT_TRUE(lua("return QV.createScene('nope') == nil").toBool());
    EXPECT_TRUE(lua("return QV.createScene('notAScene') == nil").toBool());
    EXPECT_TRUE(lua("return QV.createScene({ class = 'Sprite', name = 'sprite' }) == nil").toBool());
    // Only A and B are listed, so none of the four failed creations added a scene.
    EXPECT_EQ(manager->getScenes().size(), 2);
    // A name nobody registered withdraws the request and reports nothing.
    lua("QV.gotoScene('nope')");
    EXPECT_EQ(manager->getPendingScene(), nullptr);
    // Arguments that are neither a known name nor a scene; like 'nope', none of them adds a screen
    // view.
    lua("QV.gotoScene(42) QV.gotoScene({}) QV.gotoScene(nil)");
    EXPECT_EQ(app->getAnalyticsTracker()->getEvents().size(), views);
    frame();
    // With B's request withdrawn, the frame leaves A current.
    EXPECT_EQ(currentName(), "A");
}

// Screen views recorded by gotoScene reach a Google Analytics uploader as form posts to a local
// HTTP server, one per request and in order.
TEST_F(SceneSwitchTest, ScreenViewsReachTheTrackersUploaders) {
    testsupport::TestHttpServer server{20, 60000};
    ASSERT_TRUE(server.started());
    // A component list of its own, where the tracker's uploadInterval is 0 instead of the usual
    // 3600.
    start("{ name = 'GameTree' }, { name = 'Lua' }, { name = 'AnimTree' }, { name = 'SceneManager' }, "
          "{ name = 'Tracker', uploadInterval = 0 }");
    auto uploader = boost::make_shared<GoogleAnalyticsUploader>(utf8string(server.url("/collect")), "UA-T", "Title");
    app->getAnalyticsTracker()->addUploader(uploader);
    lua(kScenes);
    // By name and by object; the request itself reports, before any switch.
    lua("QV.createScene('A') QV.createScene({ class = 'Scene', name = 'Menu' })");
    lua("QV.gotoScene('A') QV.gotoScene(QV.getScene('Menu'))");
    // Drives the tracker once; wait returns false if the uploader has not finished within 10000,
    // which fails the test.
    app->getAnalyticsTracker()->update(1);
    ASSERT_TRUE(uploader->wait(10000));
    auto bodies = server.bodies();
    // Exactly two bodies, although no frame ran: each gotoScene reports on its own, before any
    // switch.
    ASSERT_EQ(bodies.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        auto hit = nettest::parseForm(bodies[i]);
        // Each body is parsed as a form: the hit type "t" is a screen view, and "cd" names A,
        // requested by name, then Menu, requested by object.
        EXPECT_EQ(hit["t"], "screenview");
        EXPECT_EQ(hit["cd"], i == 0 ? "A" : "Menu");
    }
}

}  // namespace
}  // namespace QV
