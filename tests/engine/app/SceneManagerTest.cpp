// The scene manager in the application: its components ("SceneManager", "activateScene"), its
// place among the tasks and listeners and at release, the scene list, the window's close request,
// cheats aimed at scenes and dialogs, and the animations that belong to a scene.
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include <string>

#include "engine/app/TaskManager.h"
#include "engine/core/Message.h"
#include "engine/input/CheatManager.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameTree.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "platform/system/Log.h"
#include "tests/engine/app/SceneTestSupport.h"

namespace QV {
namespace {

using SceneManagerTest = scenetest::SceneAppTest;

// Three logging scenes A, B and C, a logging fade-to-black transition T (time 100, unload false)
// and a logging dialog D.
constexpr const char* kScenes = R"lua(
scenes.A = logging("Scene", "A")
scenes.B = logging("Scene", "B")
scenes.C = logging("Scene", "C")
scenes.T = logging("FadeBlackTransition", "T", { time = 100, unload = false })
dialogs.D = logging("Dialog", "D")
)lua";

// A scene of the game's kind: answers the window's close request and notes that it was hidden.
class GameScene : public Scene {
public:
    explicit GameScene(SceneManager* manager) : Scene(manager) {}
    // Counts the calls. The value returned is what cancels the close: true keeps the window open,
    // as the close-request cases expect.
    bool onCloseRequest() override {
        ++closeRequests;
        return keepOpen;
    }
    // Writes through hidden only when a test has set it.
    void onHidden() override {
        if (hidden) *hidden = true;
    }

    bool keepOpen = false;
    int closeRequests = 0;
    bool* hidden = nullptr;
};

// ---- Components

TEST_F(SceneManagerTest, ActivateSceneStartsTheNamedSceneAtTheFirstUpdate) {
    // The scene's onActivate sets the Lua global activated, read after the first frame.
    write("script/scenes.lua", "scenes.splash = { class = 'Scene', onActivate = function() activated = true end }");
    start("{ name = 'GameTree' }, { name = 'Lua', files = { { file = 'script/scenes.lua' } } }, { name = 'AnimTree' }, "
          "{ name = 'TaskManager' }, { name = 'SceneManager' }, { name = 'activateScene', scene = 'splash' }");
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(scene("splash"), nullptr);
    // activateScene only makes splash pending; it becomes current at the first frame.
    EXPECT_EQ(manager->getPendingScene(), scene("splash"));
    frame();
    EXPECT_EQ(currentName(), "splash");
    EXPECT_TRUE(lua("return activated").toBool());
    // Under the game tree, drawn and ticked.
    EXPECT_EQ(manager->getScenesNode()->getParent(), static_cast<GameNode*>(app->getGameTree()));
    // Lua globals scenesNode and scene are set, and scene is the splash scene.
    EXPECT_TRUE(lua("return scenesNode ~= nil and scene == QV.getScene('splash')").toBool());
}

TEST_F(SceneManagerTest, ActivateSceneNeedsTheSceneManager) {
    platform::sys::ScopedLogCapture log;
    // There is no SceneManager component, so activateScene must log that it came before
    // SceneManager, and the fixture's manager stays null.
    start("{ name = 'GameTree' }, { name = 'Lua' }, { name = 'activateScene', scene = 'splash' }");
    EXPECT_EQ(manager, nullptr);
    EXPECT_NE(log.text().find("\"activateScene\" before \"SceneManager\""), std::string::npos) << log.text();
}

TEST_F(SceneManagerTest, TheSceneManagerComesFirstAmongTasksAndListeners) {
    std::string tasks;
    // Task names are joined with trailing spaces; a match at position 0 means SceneManager,
    // InputHandler and UpdateTask are the first three tasks, in that order.
    for (const auto& task : app->getTaskManager()->getTasks()) tasks += task->getName().str() + " ";
    EXPECT_EQ(tasks.find("SceneManager InputHandler UpdateTask"), 0u) << tasks;
    ASSERT_FALSE(app->listeners.empty());
    EXPECT_EQ(app->listeners[0], static_cast<iMessageListener*>(manager));
    // The cheat manager asks it for targets.
    EXPECT_EQ(app->getCheatManager()->getScenes(), static_cast<iCheatScenes*>(manager));
}

TEST_F(SceneManagerTest, ASecondSceneManagerReplacesTheFirstEverywhere) {
    // The fixture's manager is the second SceneManager. The cheat manager, addScene and
    // QV.getScene all have to use that one.
    start("{ name = 'GameTree' }, { name = 'Lua' }, { name = 'AnimTree' }, { name = 'SceneManager' }, "
          "{ name = 'CheatManager' }, { name = 'SceneManager' }");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(app->getCheatManager()->getScenes(), static_cast<iCheatScenes*>(manager));
    lua(kScenes);
    Scene* a = manager->addScene("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getSceneManager(), manager);
    EXPECT_TRUE(lua("return QV.getScene('A') ~= nil").toBool());
}

TEST_F(SceneManagerTest, ReleaseHidesTheScenesFirst) {
    lua(kScenes);
    bool hidden = false;
    SmartPtr<GameScene> game(new GameScene(manager));
    game->hidden = &hidden;
    manager->registerScene("game", game);
    manager->gotoScene(game);
    frame();
    ASSERT_EQ(game->getSceneState(), Scene::kStateActive);
    // Dropping the test's hold leaves the scene held only by the manager when the components are
    // released.
    game = nullptr;
    app->releaseComponents();
    EXPECT_TRUE(hidden);
}

// ---- The scene list and the close request

TEST_F(SceneManagerTest, ObsoleteScenesLeaveTheListOnceInactive) {
    lua(kScenes);
    ASSERT_NE(makeCurrent("A"), nullptr);
    // B is made obsolete through the method and A through the Lua field. After a frame only B,
    // which is inactive, has left the list.
    lua("QV.createScene('B') QV.getScene('B'):setObsolete(true) QV.getScene('A').obsolete = true");
    frame();
    EXPECT_TRUE(lua("return QV.getScene('B') == nil").toBool());
    EXPECT_NE(scene("A"), nullptr) << "the active scene stays";
    EXPECT_EQ(manager->getScenes().size(), 1);

    // removeScene unlists at once, whatever the state.
    lua("QV.createScene('C')");
    manager->removeScene(scene("C"));
    EXPECT_EQ(scene("C"), nullptr);
}

TEST_F(SceneManagerTest, TheCurrentSceneMayKeepTheWindowOpen) {
    struct Case {
        const char* what;
        bool current;
        bool keepOpen;
        bool cancelled;
    };
    // With no current scene the request goes uncancelled even though keepOpen is true, and
    // onCloseRequest is never called.
    const Case cases[] = {
        {"the scene keeps it open", true, true, true},
        {"the scene lets it close", true, false, false},
        {"no current scene", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh application for each case, so that no scene or registration carries over.
        start(kEntries);
        SmartPtr<GameScene> game(new GameScene(manager));
        game->keepOpen = c.keepOpen;
        manager->registerScene("game", game);
        if (c.current) {
            manager->gotoScene(game);
            frame();
        }
        // The payload is a CancelMessage; after the send, its isCancelled tells whether the
        // current scene kept the window open.
        Message message(kMessageCloseRequested, new CancelMessage());
        app->send(&message, 0);
        EXPECT_EQ(message.getPayloadAs<CancelMessage>()->isCancelled(), c.cancelled);
        EXPECT_EQ(game->closeRequests, c.current ? 1 : 0);
    }
}

// ---- Cheats

TEST_F(SceneManagerTest, CheatsRunForTheCurrentSceneOrAnActiveDialogOfIt) {
    lua(kScenes);
    Scene* a = makeCurrent("A");
    ASSERT_NE(a, nullptr);
    Scene* b = manager->addScene("B");
    // open is an opened D of A; quiet is opened too but has its own input turned off; other
    // belongs to B, which is not current.
    lua("s = QV.getScene('A') open = s:createDialog('D') s:openDialog(open) quiet = s:createDialog('D') "
        "s:openDialog(quiet) quiet.selfInputActive = false other = QV.getScene('B'):createDialog('D')");
    auto dialog = [&](const char* name) { return castLuaObject<Dialog>(lua(std::string("return ") + name).getCppPointer()); };
    ASSERT_TRUE(dialog("open") && dialog("quiet") && dialog("other"));
    ASSERT_FALSE(dialog("quiet")->isSelfInputActive());

    struct Case {
        const char* what;
        GameNode* owner;
        GameNode* target;  // null: refused
    };
    // A cheat with no owner runs for the current scene, as the last case shows.
    const Case cases[] = {
        {"the current scene's", a, a},
        {"an open dialog's with input", dialog("open"), dialog("open")},
        {"a dialog's without input", dialog("quiet"), nullptr},
        {"a dialog's of another scene", dialog("other"), nullptr},
        {"another scene's", b, nullptr},
        {"nobody's", nullptr, a},
    };
    CheatManager* cheats = app->getCheatManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameNode* ranWith = nullptr;
        bool ran = false;
        // Registers a cheat owned by c.owner whose handler records the node it was run for.
        auto cheat = cheats->addCheat(c.owner, "Test", "test", 1, 0, false,
                                      [&](GameNode* target, int32_t, const utf8string&) {
                                          ran = true;
                                          ranWith = target;
                                          return true;
                                      });
        cheats->activate(cheat);
        EXPECT_EQ(ran, c.target != nullptr) << cheats->getStatusText().str();
        EXPECT_EQ(ranWith, c.target);
        // Removes the case's cheat so the next case activates only its own.
        cheats->removeCheatsOf(c.owner);
    }
}

TEST_F(SceneManagerTest, DuringATransitionCheatsAimAtItsTarget) {
    lua(kScenes);
    ASSERT_NE(makeCurrent("A"), nullptr);
    Scene* b = manager->addScene("B");
    lua("QV.setTransition('T') QV.gotoScene('B')");
    frame();
    // After one frame the fade is still running, so B is not yet the running scene.
    ASSERT_NE(manager->getRunningScene(), b);
    GameNode* ranWith = nullptr;
    auto cheat = app->getCheatManager()->addCheat(b, "Test", "test", 1, 0, false,
                                                  [&](GameNode* target, int32_t, const utf8string&) {
                                                      ranWith = target;
                                                      return true;
                                                  });
    app->getCheatManager()->activate(cheat);
    // The cheat owned by B still runs with B, since B is the transition's target.
    EXPECT_EQ(ranWith, b);
}

// ---- Scene animations

TEST_F(SceneManagerTest, BeginAnimationRunsInTheCurrentSceneWhileItIsActive) {
    lua(kScenes);
    // Without a current scene, beginAnimation gives nil.
    EXPECT_TRUE(lua("return gameTree:beginAnimation() == nil").toBool()) << "no scene yet";
    Scene* a = makeCurrent("A");
    ASSERT_NE(a, nullptr);
    lua("mover = QV.getScene('A'):newChild{ class = 'Sprite', name = 'mover' } "
        "g = mover:beginAnimation() mover:addSequentialAnimation(1, { x = 100, duration = 1000 })");
    auto* group = castLuaObject<Modifier>(lua("return g").getCppPointer());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getParent().get(), a->getAnimationRoot().get());
    // A weak hold, to tell later whether the group outlives its scene.
    boost::weak_ptr<Modifier> weakGroup = group->sharedFromThisAs<Modifier>();
    GameNode* mover = a->findChild("mover", false);
    ASSERT_NE(mover, nullptr);

    // 3 frames of 100 ms are 300 of the animation's 1000 ms, so x must be strictly between 0 and
    // 100.
    frames(3, 100);
    const float moved = mover->getX();
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(moved, 100.0f);
    // Paused with the scene once it is left.
    lua("QV.createScene('B') QV.gotoScene('B')");
    frames(3, 100);
    EXPECT_EQ(a->getSceneState(), Scene::kStateInactive);
    const float paused = mover->getX();
    frames(3, 100);
    EXPECT_EQ(mover->getX(), paused);
    // And gone with it.
    SmartPtr<Scene> last(a);
    manager->removeScene(a);
    last = nullptr;
    frames(2, 100);
    EXPECT_TRUE(weakGroup.expired());
}

TEST_F(SceneManagerTest, AnimAnimationMakesGroupsInTheSceneAsked) {
    lua(kScenes);
    // Without a current scene, the Lua call and addCurrentSceneAnimation both give nothing.
    EXPECT_TRUE(lua("return QV.anim.animation() == nil and QV.anim.animation('x') == nil").toBool());
    EXPECT_EQ(addCurrentSceneAnimation("x"), nullptr);
    Scene* a = makeCurrent("A");
    Scene* b = manager->addScene("B");
    ASSERT_TRUE(a && b);
    struct Case {
        const char* what;
        const char* call;
        Scene* scene;
        const char* name;
    };
    // The forms the argument may take. A table whose first item is not a scene falls back to the
    // current scene A but keeps its name.
    const Case cases[] = {
        {"nothing", "QV.anim.animation()", a, ""},
        {"false", "QV.anim.animation(false)", a, ""},
        {"a name", "QV.anim.animation('fade')", a, "fade"},
        {"a scene", "QV.anim.animation(QV.getScene('B'))", b, ""},
        {"a scene and a name", "QV.anim.animation({ QV.getScene('B'), 'pulse' })", b, "pulse"},
        {"a table without scene", "QV.anim.animation({ 5, 'wave' })", a, "wave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* group = castLuaObject<ModifierGroup>(lua(std::string("return ") + c.call).getCppPointer());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getParent().get(), c.scene->getAnimationRoot().get());
        EXPECT_EQ(group->getName(), c.name);
    }
    // The native helper adds its group to the current scene, A.
    boost::shared_ptr<ModifierGroup> made = addCurrentSceneAnimation("native");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getParent().get(), a->getAnimationRoot().get());
}

}  // namespace
}  // namespace QV
