#pragma once
#include <boost/function.hpp>

#include "engine/core/utf8string.h"
#include "engine/scene/GameNode.h"

namespace QV {
class Scene;
}  // namespace QV

class iGameFlow;
class KavPlayer;

// Small services the game's dialogs share: texts, parts of a description, the current profile
// and scene, scene switches and native click handlers. Main thread only.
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

// The profile store's current profile when it is a KavPlayer; null otherwise (borrowed: valid
// until the store changes its current profile).
KavPlayer* currentPlayer();
// The application's current scene; null without one.
QV::Scene* currentScene();
// The transition of that name (none when empty), then the scene from its "scenes" entry as the
// pending scene. False, with a log line, when no scene could be made.
bool goToScene(const QV::utf8string& sceneName, const QV::utf8string& transitionName);
// The installed game flow; null, with a log line naming the request, when none is installed.
iGameFlow* gameFlowFor(const char* request);

// Stores a native function as the node's "onClick"; nothing for a node without a Lua table or a
// click handler field. The function should hold what it calls weakly.
void setClickAction(QV::GameNode* node, const boost::function<void()>& action);

}  // namespace dialogs
