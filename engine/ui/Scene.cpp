#include "engine/ui/Scene.h"

#include "engine/lua/DataManager.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/Renderer.h"
#include "engine/ui/SceneManager.h"

namespace QV {

Scene::Scene(SceneManager* manager)
    : Dialog(manager),
      manager(manager),
      animationRoot(new ModifierRoot(utf8string())),
      dialogLayer(new Layer()) {
    if (manager && manager->getAnimationRoot()) manager->getAnimationRoot()->add(animationRoot);
    // Its animations run only while the scene is active.
    animationRoot->setPaused(true);
    setLuaClass("Scene");
    setModal(false);
    setSelfInputActive(false);
    setChildrenInputActive(false);
    setAutoCenter(false);
    setSuspended(true);
    setVisible(false);
}

Scene::~Scene() {
    animationRoot->setRemoved(true);
    dialogLayer = nullptr;
    animationRoot.reset();
    dialogs = QVVector<SmartPtr<Dialog>>();
}

// ---- States

void Scene::show() {
    if (sceneState == kStateNew) {
        attachLayers();
        // A dialog opened before the first show (a question asked while a transition was still
        // on its way here) stays above the dialogs the scene opens for itself: otherwise a modal
        // one of those would take its input for good.
        const QVVector<SmartPtr<Dialog>> openedEarlier = dialogs;
        onFirstShow();
        for (const SmartPtr<Dialog>& dialog : openedEarlier) {
            if (dialog->getParent() == dialogLayer.get() && !dialog->isObsolete() &&
                dialog->getDialogState() == Dialog::kShown) {
                GameNode::appendChild(dialogLayer.get(), dialog.get());
            }
        }
        sceneState = kStateInactive;
    }
    if (sceneState == kStateInactive) {
        // The layers also come back here after a transition released this scene's children, so
        // that dialogs opened on a scene shown again are not left outside the tree.
        attachLayers();
        setSelfInputActive(false);
        setChildrenInputActive(false);
        Dialog::show();
        // The dialog's show lets its components take input; a scene's wait for activate.
        setChildrenInputActive(false);
        sceneState = kStateShown;
    }
    if (getLuaTable().getField("scaleToFillScreen").toBool()) scaleToScreen();
}

void Scene::hide() { deactivate(); }

void Scene::activate() {
    show();
    if (sceneState != kStateShown) return;
    setVisible(true);
    setSuspended(false);
    animationRoot->setPaused(false);
    setSelfInputActive(true);
    setChildrenInputActive(true);
    callSceneCallback("onActivate");
    onActivated();
    sceneState = kStateActive;
}

void Scene::leaveActive() {
    if (sceneState != kStateActive) return;
    setSelfInputActive(false);
    setChildrenInputActive(false);
    callSceneCallback("onDeactivate");
    onDeactivated();
    sceneState = kStateShown;
}

void Scene::deactivate() {
    leaveActive();
    if (sceneState != kStateShown) return;
    if (Renderer* renderer = getApplicationRenderer()) renderer->evictManagedResources();
    setVisible(false);
    setSuspended(true);
    animationRoot->setPaused(true);
    setSelfInputActive(false);
    setChildrenInputActive(false);
    Dialog::hide();
    sceneState = kStateInactive;
}

// ---- Setup

void Scene::setup(const LuaVar& desc) {
    Dialog::setup(desc);
    if (!dialogLayer->getParent()) GameNode::appendChild(this, dialogLayer.get());
    if (!desc.isTable() || !table.isTable()) return;
    for (const char* key : {"onActivate", "onDeactivate"}) {
        LuaVar value = desc.getField(key);
        if (value.isCallable()) table.setNamedField(key, value);
    }
}

void Scene::attachLayers() {
    const SmartPtr<Layer>& components = getComponents();
    if (components && !components->getParent()) GameNode::appendChild(this, components.get());
    if (!dialogLayer->getParent()) GameNode::appendChild(this, dialogLayer.get());
}

// ---- Dialogs

void Scene::openDialog(const SmartPtr<Dialog>& dialog) {
    if (!dialog) return;
    GameNode::appendChild(dialogLayer.get(), dialog.get());
    // This scene or one above it cannot go below its own layer (the link logged why); listing it
    // would make the scene hold itself.
    if (dialog->getParent() != dialogLayer.get()) return;
    if (!hasDialog(dialog.get())) dialogs.push_back(dialog);
    dialog->show();
}

void Scene::closeDialog(Dialog* dialog) {
    if (dialog) dialog->close();
}

void Scene::removeDialog(Dialog* dialog) {
    if (!dialog) return;
    // Unlisting may drop the last reference; the dialog (and the caller that is one of its own
    // methods) must outlive this call.
    SmartPtr<Dialog> held(dialog);
    dialog->hide();
    dialog->setObsolete(true);
    for (int i = 0; i < dialogs.size(); ++i) {
        if (dialogs[i].get() == dialog) {
            dialogs.erase(dialogs.begin() + i);
            break;
        }
    }
}

Dialog* Scene::createDialogByName(const utf8string& name) {
    DataManager* data = findDataManager();
    if (!data) return nullptr;
    SmartPtr<Dialog> dialog = data->instantiateDialog<Dialog>(name);
    if (!dialog) return nullptr;
    if (dialog->getName().empty()) dialog->setName(name);
    dialogs.push_back(dialog);
    return dialog.get();
}

SmartPtr<Dialog> Scene::findDialog(const utf8string& name) const {
    for (const SmartPtr<Dialog>& dialog : dialogs) {
        if (dialog->getName() == name) return dialog;
    }
    return nullptr;
}

bool Scene::hasDialog(const Dialog* dialog) const {
    if (!dialog) return false;
    for (const SmartPtr<Dialog>& listed : dialogs) {
        if (listed.get() == dialog) return true;
    }
    return false;
}

void Scene::closeAllDialogs() {
    // On a copy: a dialog's "onHide" may open or remove dialogs of this scene.
    const QVVector<SmartPtr<Dialog>> closing = dialogs;
    for (const SmartPtr<Dialog>& dialog : closing) {
        dialog->hide();
        dialog->setObsolete(true);
    }
    dialogs = QVVector<SmartPtr<Dialog>>();
}

void Scene::addDialog(const SmartPtr<Dialog>& dialog) {
    if (dialog) dialogs.push_back(dialog);
}

// ---- Helpers

void Scene::callSceneCallback(const char* name) {
    if (!table.isTable()) return;
    LuaVar callback = table.getField(name);
    if (callback.isFunction() || callback.isTable()) callback.call(table);
}

DataManager* Scene::findDataManager() const {
    if (manager) return manager->getDataManager();
    return getApplicationDataManager();
}

// ---- Scene animations

boost::shared_ptr<ModifierGroup> addSceneAnimation(Scene* scene, const utf8string& name) {
    if (!scene || !scene->getAnimationRoot()) return {};
    return scene->getAnimationRoot()->addGroup(name);
}

boost::shared_ptr<ModifierGroup> addCurrentSceneAnimation(const utf8string& name) {
    SceneManager* manager = getApplicationSceneManager();
    return manager ? addSceneAnimation(manager->getCurrentScene(), name) : boost::shared_ptr<ModifierGroup>();
}

}  // namespace QV
