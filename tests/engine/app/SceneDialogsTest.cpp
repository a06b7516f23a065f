// A scene's dialogs (created from "dialogs", opened, closed, removed), the scene's own states and
// their callbacks, and "scaleToFillScreen" against a window reached through a recording renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/lua/DataManager.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/GameWindowWin32.h"
#include "tests/engine/app/SceneTestSupport.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace QV {
namespace {

using SceneDialogsTest = scenetest::SceneAppTest;

// Scenes and dialogs described through the support helper logging(), whose callbacks show up in
// logged() as "<entry> <callback>" joined by ", ". The entry notADialog is listed under dialogs
// but describes a Sprite, so every lookup by that name must fail the class check.
constexpr const char* kDescriptions = R"lua(
scenes.A = logging("Scene", "A")
scenes.S = logging("Scene", "S")
dialogs.D = logging("Dialog", "D")
dialogs.E = logging("Dialog", "E")
dialogs.notADialog = { class = "Sprite" }
)lua";

// Gets the C++ object behind a Lua value and casts it to Dialog; the ASSERT that follows each use
// guards the case where the value is not a dialog.
Dialog* dialogOf(const LuaVar& value) { return castLuaObject<Dialog>(value.getCppPointer()); }

TEST_F(SceneDialogsTest, DialogsAreCreatedOpenedAndRemovedByNameOrObject) {
    lua(kDescriptions);
    Scene* a = makeCurrent("A");
    ASSERT_NE(a, nullptr);
    // Read once to empty the log of what making A current wrote, so the checks below see only what
    // the dialogs log.
    logged();
    // D is created twice so the test can check that each call makes its own dialog and that
    // opening by name picks the first one listed.
    lua("s = QV.getScene('A') d1 = s:createDialog('D') d2 = s:createDialog('D') e = s:createDialog('E')");
    Dialog* d1 = dialogOf(lua("return d1"));
    Dialog* d2 = dialogOf(lua("return d2"));
    Dialog* e = dialogOf(lua("return e"));
    ASSERT_TRUE(d1 && d2 && e);
    // Always a new dialog, named after its entry, listed but neither attached nor shown.
    EXPECT_NE(d1, d2);
    EXPECT_EQ(d2->getName(), "D");
    EXPECT_EQ(a->getDialogs().size(), 3);
    EXPECT_EQ(d1->getParent(), nullptr);
    EXPECT_EQ(logged(), "");

    // The layer that opened dialogs are attached to; d1 stays under it while it is closed and
    // until the purge.
    Layer* layer = a->getDialogLayer().get();
    lua("s:openDialog('D') s:openDialog(e)");
    EXPECT_EQ(d1->getParent(), layer) << "a name opens the first dialog of that name";
    EXPECT_EQ(d2->getParent(), nullptr);
    // A null sibling means e is the last child of the layer, the one on top, because it was opened
    // last.
    EXPECT_EQ(e->getSibling(), nullptr);
    EXPECT_EQ(logged(), "D onShow, E onShow");
    // Opening an open dialog again brings it to the top and shows it again.
    lua("s:openDialog(d1)");
    EXPECT_EQ(d1->getSibling(), nullptr);
    // After the reopen the order is e then d1: d1 moved to the end instead of being added a second
    // time, which is why the dialog count stays 3.
    EXPECT_EQ(e->getSibling(), d1);
    EXPECT_EQ(logged(), "D onShow");
    EXPECT_EQ(a->getDialogs().size(), 3);

    lua("s:closeDialog('D')");
    EXPECT_EQ(d1->getDialogState(), Dialog::kClosed);
    EXPECT_EQ(d1->getParent(), layer);
    EXPECT_TRUE(a->hasDialog(d1));

    // Holds d1 so it can still be read after the scene drops its own reference.
    SmartPtr<Dialog> held(d1);
    lua("s:removeDialog(d1)");
    EXPECT_EQ(logged(), "D onHide");
    EXPECT_TRUE(d1->isObsolete());
    EXPECT_FALSE(a->hasDialog(d1));
    // With d1 gone, the name D now finds d2, the only D left in the list.
    EXPECT_EQ(a->findDialog("D").get(), d2);

    // A dialog removes itself through the scene manager's current scene.
    SmartPtr<Dialog> heldE(e);
    e->removeFromScene();
    EXPECT_EQ(logged(), "E onHide");
    EXPECT_FALSE(a->hasDialog(e));
    EXPECT_TRUE(e->isObsolete());
    EXPECT_EQ(a->getDialogs().size(), 1);

    // Names and values that resolve to no dialog do nothing; nor does the scene opened on itself.
    lua("s:openDialog('nope') s:closeDialog(42) s:removeDialog({}) s:openDialog(s)");
    EXPECT_EQ(logged(), "");
    EXPECT_EQ(a->getDialogs().size(), 1);
}

TEST_F(SceneDialogsTest, OnlyDialogDescriptionsMakeDialogs) {
    lua(kDescriptions);
    ASSERT_NE(makeCurrent("A"), nullptr);
    lua("s = QV.getScene('A')");
    // createDialog returns nil for an unknown name, an entry of another class, an inline table of
    // another class and a non-table, non-string value; none of these is added to the list.
    EXPECT_TRUE(lua("return s:createDialog('nope') == nil").toBool());
    EXPECT_TRUE(lua("return s:createDialog('notADialog') == nil").toBool());
    EXPECT_TRUE(lua("return s:createDialog({ class = 'Sprite' }) == nil").toBool());
    EXPECT_TRUE(lua("return s:createDialog(7) == nil").toBool());
    EXPECT_EQ(scene("A")->getDialogs().size(), 0);
    // The engine's own lookups give null for a description of another class.
    DataManager* data = manager->getDataManager();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->instantiateDialog<Dialog>("notADialog"), nullptr);
    // A Dialog description registered under scenes, to show that the scene lookup checks the class
    // as well.
    lua("scenes.dialogAsScene = { class = 'Dialog' }");
    EXPECT_EQ(data->instantiateScene<Scene>("dialogAsScene"), nullptr);
    EXPECT_NE(data->instantiateScene<Scene>("S"), nullptr);

    // An inline Dialog table is accepted; its name field becomes the dialog's name, which
    // findDialog then finds.
    EXPECT_TRUE(lua("return s:createDialog({ class = 'Dialog', name = 'inline' }).name == 'inline'").toBool());
    EXPECT_NE(scene("A")->findDialog("inline"), nullptr);
}

TEST_F(SceneDialogsTest, RemovingADialogThatWasNeverListedStillHidesIt) {
    lua(kDescriptions);
    // A dialog made straight from the factory, outside any scene's list.
    SmartPtr<GameNode> made = app->getObjectFactory()->createFromDescription(lua("return logging('Dialog', 'N')"));
    ASSERT_NE(dynamic_cast<Dialog*>(made.get()), nullptr);
    // Without a current scene there is nobody to remove it.
    dynamic_cast<Dialog*>(made.get())->removeFromScene();
    EXPECT_FALSE(made->isObsolete());
    EXPECT_EQ(logged(), "");

    ASSERT_NE(makeCurrent("A"), nullptr);
    logged();
    // Published as the Lua global n so that Lua can pass the dialog to removeDialog.
    app->getLuaState()->getGlobals()["n"] = made->getLuaTable();
    lua("QV.getScene('A'):removeDialog(n)");
    EXPECT_EQ(logged(), "N onHide");
    EXPECT_TRUE(made->isObsolete());
    EXPECT_EQ(dynamic_cast<Dialog*>(made.get())->getDialogState(), Dialog::kClosed);
}

TEST_F(SceneDialogsTest, ClosingAllDialogsLeavesThemToThePurge) {
    lua(kDescriptions);
    Scene* a = makeCurrent("A");
    ASSERT_NE(a, nullptr);
    lua("s = QV.getScene('A') s:createDialog('D') s:openDialog('D') s:createDialog('E')");
    SmartPtr<Dialog> open = a->findDialog("D");
    SmartPtr<Dialog> closed = a->findDialog("E");
    logged();
    // E was created but never opened, yet the expected log shows both dialogs hidden. The list is
    // emptied and both are marked obsolete at once, while the open one stays attached until the
    // next frame's purge.
    a->closeAllDialogs();
    EXPECT_EQ(logged(), "D onHide, E onHide");
    EXPECT_TRUE(a->getDialogs().empty());
    EXPECT_TRUE(open->isObsolete());
    EXPECT_TRUE(closed->isObsolete());
    EXPECT_EQ(open->getParent(), a->getDialogLayer().get());
    frame();
    EXPECT_EQ(open->getParent(), nullptr);
}

TEST_F(SceneDialogsTest, ActivationRunsTheCallbacksOfTheStatesItPasses) {
    lua(kDescriptions);
    struct Case {
        const char* what;
        const char* steps;  // s show, a activate, l leaveActive, d deactivate
        const char* log;
        int32_t state;
    };
    // Each case gives the steps, the callbacks they must log in order, and the final state. For
    // example "ala" logs onDeactivate on leaving but no onHide, then only onActivate on return.
    // "d" on a new scene logs nothing and stays kStateNew.
    const Case cases[] = {
        {"activate a new scene", "a", "S onShow, S onActivate", Scene::kStateActive},
        {"activate an active scene", "aa", "S onShow, S onActivate", Scene::kStateActive},
        {"show twice", "ss", "S onShow", Scene::kStateShown},
        {"deactivate a shown scene", "sd", "S onShow, S onHide", Scene::kStateInactive},
        {"deactivate an active scene", "ad", "S onShow, S onActivate, S onDeactivate, S onHide",
         Scene::kStateInactive},
        {"leave and come back", "ala", "S onShow, S onActivate, S onDeactivate, S onActivate", Scene::kStateActive},
        {"deactivate a new scene", "d", "", Scene::kStateNew},
        {"show again after deactivate", "adsa", "S onShow, S onActivate, S onDeactivate, S onHide, S onShow, S onActivate",
         Scene::kStateActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh S for each case, held by s, so that no state carries over between cases.
        SmartPtr<Scene> s(manager->addScene("S", c.what));
        ASSERT_NE(s, nullptr);
        logged();
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
                case 's': s->show(); break;
                case 'a': s->activate(); break;
                case 'l': s->leaveActive(); break;
                case 'd': s->deactivate(); break;
            }
        }
        EXPECT_EQ(logged(), c.log);
        EXPECT_EQ(s->getSceneState(), c.state);
        // Only the active state has input on, is not suspended and runs its animations; every
        // other final state must show the reverse.
        const bool active = c.state == Scene::kStateActive;
        EXPECT_EQ(s->isSelfInputActive(), active);
        EXPECT_EQ(s->isChildrenInputActive(), active);
        EXPECT_EQ(s->isSuspended(), !active);
        EXPECT_EQ(s->getAnimationRoot()->isPaused(), !active);
    }
}

// The window of 1024 × 768 units behind a recording renderer installed as the application's.
QV::Renderer*& rendererSlot() {
    // A function-local static, so that the plain function currentRenderer can hand the test's
    // renderer to the application without a capture.
    static QV::Renderer* slot = nullptr;
    return slot;
}
QV::Renderer* currentRenderer() { return rendererSlot(); }

TEST_F(SceneDialogsTest, ScaleToFillScreenIsAppliedAtEveryShow) {
    GameWindowWin32 window(nullptr);
    window.setClientSize(1024, 768);
    window.setUnitSize(1024, 768);
    test::RecordingRenderer renderer(&window);
    rendererSlot() = &renderer;
    // The previous accessor is kept so it can be put back at the end of the test.
    const RendererAccessor saved = setApplicationRendererAccessor(&currentRenderer);

    lua(kDescriptions);
    lua("scenes.Z = { class = 'Scene', width = 512, height = 256, scaleToFillScreen = true }");
    Scene* z = makeCurrent("Z");
    ASSERT_NE(z, nullptr);
    // The larger of the two ratios makes the scene cover the window, divided by the window's unit
    // scale. At 1024 × 768 the ratios are 2 and 3, so 3 is used; after the resize both are 4.
    const auto expected = [&] {
        return std::max(window.getClientWidth() / 512.0f, window.getClientHeight() / 256.0f) / window.getUnitScale();
    };
    EXPECT_FLOAT_EQ(z->scaleX, expected());
    EXPECT_FLOAT_EQ(z->scaleY, expected());
    // A resized window counts at the next show, also of a scene that is active already.
    window.setClientSize(2048, 1024);
    const float before = z->scaleX;
    z->activate();
    EXPECT_FLOAT_EQ(z->scaleX, expected());
    // Checks that the value really changed, so the match above is not the stale scale.
    EXPECT_NE(z->scaleX, before);

    setApplicationRendererAccessor(saved);
    rendererSlot() = nullptr;
}

}  // namespace
}  // namespace QV
