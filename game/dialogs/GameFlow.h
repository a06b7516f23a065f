#pragma once
#include "engine/core/utf8string.h"

namespace QV {
class Scene;
}

// What the game's dialogs ask of the game layer above them: the in-level scene's ways out and the
// application's quit question and web pages. game/app installs its implementation at start-up,
// so the dialogs never include or link upwards. Main thread only.
class iGameFlow {
public:
    virtual ~iGameFlow() = default;
    // The in-level menu's retry, after its question: the shift of the current selection again.
    virtual void retryShift(QV::Scene* scene) = 0;
    // The in-level menu's way to the day browser, after its question.
    virtual void returnToMenu(QV::Scene* scene) = 0;
    // The end-of-shift dialog's retry: that shift again from its first level.
    virtual void restartLevel(QV::Scene* scene, int episode, int shift) = 0;
    // The application's quit question.
    virtual void showQuitMessage() = 0;
    // Opens the web address held by the Lua global of that name.
    virtual void openURLFromSetting(const QV::utf8string& globalName) = 0;
};

// The installed flow; borrowed, it must stay alive until it is uninstalled with null. Null when
// none is installed: the dialogs then log the request and do nothing.
void setGameFlow(iGameFlow* flow);
iGameFlow* getGameFlow();
