#pragma once
#include "game/app/KavScene.h"

namespace QV {
class LuaState;
class SceneManager;
}  // namespace QV

// The start screen ("start"): the dialog "start_dialog" on black, and the theme song at every
// showing. Sized to the game window's unit size. Registered as "StartScene" (base "KavScene").
// Owned like every scene. Main thread only.
class StartScene : public KavScene {
public:
    static constexpr const char* kStartDialog = "start_dialog";
    static constexpr const char* kMusic = "MUSIC_themesong:music";

    explicit StartScene(QV::SceneManager* manager = nullptr);

    // ---- QV::LuaObject: the scene takes the window's unit size instead of the dialog layout.
    void layout() override;
    // ---- QV::Dialog: the scene's showing, then the theme song.
    void onShown() override;
    // ---- QV::Scene: cover black, then the start dialog.
    void onFirstShow() override;

    // Opens "start_dialog" on the scene (the listed one, else a new one).
    void openStartDialog();

    // The Lua class "StartScene" over "KavScene", in StartSceneLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
