#pragma once
#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/app/KavScene.h"

namespace QV {
class GameNode;
class KeyboardMessageData;
class LuaState;
class Message;
class SceneManager;
class Sprite;
}  // namespace QV
class KavLevel;

// The scene a shift is played in ("game"). On entry it runs the script of the level the current
// profile selects and places the level made from "levelDesc" at the bottom of its content, with
// an empty backdrop sprite right above it. It pauses the level for the quit question and the
// in-level menu (Escape, Ctrl+P, the level's "menu", a lost focus or a display change during
// play), at most once each, and resumes with a recomputed duration. The level's commands drive
// the flow: "nextLevel" shows the end-of-shift dialog, loads the next level in place, opens the
// final credits or leaves for the menu; "finalAnimEnd" leaves for the menu. Leaving pauses the
// level for good: it goes with the scene. Without a level (a script that failed or described
// something else) the ticks, commands and pauses do nothing. Sets the Lua global "scene".
// Registered as "GameScene" (base "KavScene"). Owned like every scene. Main thread only.
class GameScene : public KavScene {
public:
    static constexpr const char* kMenuDialog = "main_menu";
    static constexpr const char* kLevelDoneDialog = "levelDone";
    static constexpr const char* kCreditsDialog = "credits";
    static constexpr const char* kMenuButton = "menu";
    // Ticks from a lost window focus to the in-level menu.
    static constexpr int32_t kInactiveTicks = 6;

    explicit GameScene(QV::SceneManager* manager = nullptr);
    // The level ended and dropped (its dialogs go with the scene), then the scene's own clean-up.
    ~GameScene() override;

    // ---- GameNode
    // "menu", "nextLevel" and "finalAnimEnd"; every other command is ignored.
    void handleCommand(const QV::utf8string& command, QV::GameNode* sender) override;
    // The pause and menu state machine; the frame time is not used.
    void tick(int32_t elapsedMs) override;

    // ---- Dialog
    // Animations dropped, the scene's showing, "scene" set, the last result cleared, the level
    // loaded, ticked once with 0 and its music started, the animation root advanced by 0.
    void onShown() override;
    // The level unloaded, the cheats dropped, the scene leaves the scene manager.
    void onHidden() override;

    // ---- Scene
    // The level paused once for the question, then the quit question; true.
    bool onCloseRequest() override;
    // The screen view "Level.<episode>.<effective shift>.<level>".
    void onActivated() override;
    // The scene's deactivation, then its animations dropped.
    void onDeactivated() override;

    // ---- GameScene
    // The current profile's level script; empty without a profile.
    virtual QV::utf8string getLevelFileName() const;

    // ---- Input: Escape (key 16) is taken and asks for the menu once; other keys are not taken.
    bool onKeyUp(const QV::KeyboardMessageData& message) override;

    // ---- Messages: the scene's, then 514 (countdown 1), 518 false (countdown 6) and 1537 with
    // an enabled "menu" button (countdown 1).
    void onMessage(QV::Message* message) override;

    // The shift (episode, shift) again from its level 1 in a new "game" scene through
    // "ingameTransition": selected and saved, dialogs closed, this scene and its level suspended.
    void restartLevel(int32_t episode, int32_t shift);
    // restartLevel with the current profile's episode and effective shift.
    void retryShift();
    // The "menu" scene through "defaultTransition"; the level stays paused.
    void returnToMenu();
    // After a shift: the end-of-shift dialog (lost), the next level in place, the final credits
    // or the menu; then the profiles saved with the final-save flag.
    void advanceLevel();
    // The current scene's "levelDone" dialog with the profile's last result; the level in story
    // mode without input.
    void showLevelDone();
    // The level script run and the level made from "levelDesc"; a scene without level when
    // that fails (logged).
    void loadLevel();
    // The level ended and dropped; the scene's dialogs closed and removed.
    void unloadLevel();
    // Holds or lets go of the menu's pause (one at most); nothing without a level.
    void setPausedForMenu(bool paused);

    KavLevel* getLevel() const { return level.get(); }
    QV::Sprite* getLevelBackdrop() const { return levelBackdrop.get(); }
    bool isMenuRequested() const { return menuRequested; }
    int32_t getInactiveCountdown() const { return inactiveCountdown; }
    bool isPausedForMenu() const { return pausedForMenu; }
    bool isPausedForQuit() const { return pausedForQuit; }

    // A new scene of that description made pending through that transition; a description that
    // makes no scene is logged and changes nothing. Null scenes do nothing.
    static void switchScene(QV::SceneManager* scenes, const char* sceneName, const char* transition);

    // The Lua class "GameScene" over "KavScene", in GameSceneLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // dialogs::goToScene on this scene's manager (the application's without one).
    void enterScene(const char* sceneName, const char* transition);
    // The menu dialog of this scene, made with the level's entries when missing, opened.
    void openLevelMenu();
    // Input on for the scene and its children, then the level's music.
    void inputOnAndMusic();
    // The level ended, made obsolete and let go of (step one of unloadLevel).
    void dropLevel();
    // Resumes one pause of the level with its duration recomputed first.
    void resumeLevel();
    // Whether the game window has the focus; true without a window.
    static bool windowActive();
    // The profiles written with the final-save flag, when there is a store.
    static void saveProfiles();

    QV::SmartPtr<KavLevel> level;
    QV::SmartPtr<QV::Sprite> levelBackdrop;
    bool menuRequested = false;
    int32_t inactiveCountdown = 0;
    bool pausedForMenu = false;
    bool pausedForQuit = false;
};
