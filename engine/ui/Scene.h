#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Layer.h"

namespace QV {
class DataManager;
class LuaState;
class LuaVar;
class ModifierGroup;
class ModifierRoot;
class SceneManager;

// One screen of the program (start screen, menu, level, transition): a dialog that covers the
// whole screen, keeps the dialogs opened on it in a layer of its own, owns an animation root for
// its animations (running only while the scene is active) and goes through the states new,
// inactive, shown and active under the scene manager's control. Constructed suspended, invisible
// and without input. Registered as "Scene" (base "Dialog"). Owned through the node's reference
// count (the scene manager's list and its scenes node hold it); the scene manager is borrowed and
// must outlive it. Main thread only.
class Scene : public Dialog {
public:
    // Scene states.
    static constexpr int32_t kStateNew = 0;
    static constexpr int32_t kStateInactive = 1;
    static constexpr int32_t kStateShown = 2;
    static constexpr int32_t kStateActive = 3;

    // manager: the scene manager whose animation root receives this scene's root; may be null.
    explicit Scene(SceneManager* manager = nullptr);
    // Removes the animation root (and every animation below it), then lets go of the dialogs.
    ~Scene() override;

    // ---- Dialog
    // New: the components layer attached, onFirstShow, then inactive. Inactive: the dialog's show
    // with input kept off, then shown. Always: "scaleToFillScreen" applied again.
    void show() override;
    // The scene's deactivation (deactivate).
    void hide() override;

    // ---- LuaObject
    // The dialog's setup, the dialog layer attached after the components, then the callable
    // "onActivate" and "onDeactivate" stored in the table.
    void setup(const LuaVar& desc) override;

    // ---- Scene, in the order derived classes override them
    // Lists the dialog (once), moves it to the top of the dialog layer and shows it; null does
    // nothing. Showing an open dialog again runs its show steps again.
    virtual void openDialog(const SmartPtr<Dialog>& dialog);
    // The dialog's close; it stays listed and attached.
    virtual void closeDialog(Dialog* dialog);
    // Hides the dialog, marks it obsolete (the purge detaches it) and drops it from the list.
    // A dialog that was never listed is hidden and marked all the same.
    virtual void removeDialog(Dialog* dialog);
    // Asked when the window is about to close; true keeps it open.
    virtual bool onCloseRequest() { return false; }
    // Hooks: at the first show, at the end of activate, at the end of leaveActive.
    virtual void onFirstShow() {}
    virtual void onActivated() {}
    virtual void onDeactivated() {}

    // Shows the scene and, from the shown state, makes it visible, running and taking input,
    // calls "onActivate" and onActivated: any state ends active. Called by the scene manager.
    void activate();
    // Active only: input off, "onDeactivate", onDeactivated; the scene stays visible and its
    // animations keep running.
    void leaveActive();
    // leaveActive, then, from the shown state: managed GPU data evicted, invisible, suspended,
    // animations paused, the dialog's hide ("onHide"). New and inactive scenes are left alone.
    void deactivate();

    // A new dialog from the "dialogs" entry of that name, listed but neither attached nor shown;
    // named after the entry when it has no name. Null when the entry is missing or no dialog.
    Dialog* createDialogByName(const utf8string& name);
    // The first listed dialog of that name (byte for byte); null when none.
    SmartPtr<Dialog> findDialog(const utf8string& name) const;
    bool hasDialog(const Dialog* dialog) const;
    // Every listed dialog hidden and marked obsolete, then the list emptied. The dialogs stay
    // children of the dialog layer until the purge.
    void closeAllDialogs();
    // Lists a dialog made elsewhere (the Lua "createDialog" of a description).
    void addDialog(const SmartPtr<Dialog>& dialog);

    int32_t getSceneState() const { return sceneState; }
    const QVVector<SmartPtr<Dialog>>& getDialogs() const { return dialogs; }
    const boost::shared_ptr<ModifierRoot>& getAnimationRoot() const { return animationRoot; }
    const SmartPtr<Layer>& getDialogLayer() const { return dialogLayer; }
    SceneManager* getSceneManager() const { return manager; }

    // The Lua class "Scene" (base "Dialog", registered first when missing) and the function
    // QV.anim.animation, in SceneLua.cpp.
    static void registerLuaClass(LuaState* state);

protected:
    // Calls the table's field of that name with (self) when it is a function or a table.
    void callSceneCallback(const char* name);
    // The data manager dialogs are made from: the scene manager's, else the application's.
    DataManager* findDataManager() const;

private:
    // Attaches the components layer, then the dialog layer, where either has no parent.
    void attachLayers();

    SceneManager* manager;                             // borrowed; may be null
    int32_t sceneState = kStateNew;
    QVVector<SmartPtr<Dialog>> dialogs;                // creation or opening order
    boost::shared_ptr<ModifierRoot> animationRoot;     // under the manager's root; paused unless active
    SmartPtr<Layer> dialogLayer;                       // parent of the opened dialogs
};

// A new group of that name in the scene's animation root; empty for a null scene.
boost::shared_ptr<ModifierGroup> addSceneAnimation(Scene* scene, const utf8string& name);
// The same in the current scene of the application's scene manager; empty (nothing made) when
// there is no scene manager or no current scene.
boost::shared_ptr<ModifierGroup> addCurrentSceneAnimation(const utf8string& name);

}  // namespace QV
