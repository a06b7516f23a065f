#pragma once
#include <boost/function.hpp>

#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/scene/GameNode.h"
#include "engine/ui/Dialog.h"

namespace QV {
class Scene;
class SceneManager;
}  // namespace QV

class iGameFlow;

// Small services the game's dialogs and scenes share: texts, parts of a description, the current
// scene, dialogs found or made, scene switches and native click handlers. Main thread only.
namespace dialogs {

// The localised text of an id; empty without texts or for an empty id.
QV::utf8string textOf(const QV::utf8string& id);
// The first "%d", "%i" or "%s" of a text replaced by the number; other text stays as it is. The
// text comes from data, so it is never handed to printf as a format.
QV::utf8string withNumber(const QV::utf8string& text, int number);

// The first descendant of that name when it is a T; null otherwise.
template <typename T>
T* findPart(const QV::GameNode& root, const char* name) {
    return dynamic_cast<T*>(root.findChild(name, true));
}

// The application's current scene; null without one.
QV::Scene* currentScene();
// The scene's dialog of that name, else one made from its description; null when none can be made.
QV::SmartPtr<QV::Dialog> findOrCreateDialog(QV::Scene& scene, const QV::utf8string& name);
// On scenes (the application's when null): the transition of that name (none when empty), then
// the scene from its "scenes" entry as the pending scene. False, with a log line, without a
// scene manager or when no scene could be made.
bool goToScene(const QV::utf8string& sceneName, const QV::utf8string& transitionName,
               QV::SceneManager* scenes = nullptr);
// The installed game flow; null, with a log line naming the request, when none is installed.
iGameFlow* gameFlowFor(const char* request);

// Stores a native function as the node's "onClick"; nothing for a node without a Lua table or a
// click handler field. The function should hold what it calls weakly.
void setClickAction(QV::GameNode* node, const boost::function<void()>& action);

}  // namespace dialogs
