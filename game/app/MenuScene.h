#pragma once
#include <cstdint>

#include "game/app/KavScene.h"

namespace QV {
class LuaState;
class SceneManager;
}  // namespace QV

// The menu ("menu"): the episode and day browser "dialog_day_browser" on a light-blue cover, and
// the menu music at every showing. Sized to the game window's unit size. Registered as
// "MenuScene" (base "KavScene"). Owned like every scene. Main thread only.
class MenuScene : public KavScene {
public:
    static constexpr const char* kDayBrowser = "dialog_day_browser";
    static constexpr const char* kMusic = "MUSIC_menu:music";
    static constexpr uint32_t kCoverColor = 0xFF98EBFD;

    explicit MenuScene(QV::SceneManager* manager = nullptr);

    // ---- QV::LuaObject: the scene takes the window's unit size instead of the dialog layout.
    void layout() override;
    // ---- QV::Dialog: the scene's showing, then the menu music.
    void onShown() override;
    // ---- QV::Scene: the cover colour, then the day browser.
    void onFirstShow() override;

    // The Lua class "MenuScene" over "KavScene", in MenuSceneLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
