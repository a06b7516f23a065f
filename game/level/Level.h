#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"

class KavPlayer;

namespace QV {
class LuaState;
class LuaVar;
class ModifierGroup;
}  // namespace QV

// The running level: one sprite per loaded level, made by the game scene from the Lua table
// "levelDesc" after Level::loadScript ran the level script. What it has so far: the current-level
// pointer, the pause counter (which suspends the node, pauses the named sound loops and the
// level's animation root), story depth, elapsed time and duration, score, the level music, and
// the triggers "nextLevel" and "finalAnimEnd" passed to the current scene. Layers, objects,
// tasks, events and input are not there yet. Registered as "Level" (base "Sprite"). Owned through
// its reference count: by its parent and by the current-level slot while it runs. Main thread
// only.
class Level : public QV::Sprite {
public:
    static constexpr const char* kClassName = "Level";

    // Becomes the current level (ending the one that ran) and the Lua global "level"; its
    // animation root goes into the current scene's, when there is one.
    Level();
    ~Level() override;

    // ---- The current level
    // The running level, or null.
    static Level* getCurrent() { return currentSlot().get(); }
    // Ends the running level: onUnload, its animation root removed, marked obsolete, no longer
    // current. Nothing without one.
    static void unloadCurrent();
    // unloadCurrent when `level` is the current level; otherwise nothing.
    static void releaseCurrent(Level* level);

    // Runs a level script: the level globals cleared, the remembered scripts run again, the
    // script, then its "_animations.lua" companion (in "/animations/" in place of "/levels/")
    // when a mounted archive has it; "levelDesc"."levelFileName" becomes the script's file name
    // without folders and extension. False (logged) when "levelDesc" is then no table.
    static bool loadScript(const QV::utf8string& path);
    // The path's file name without folders and extension.
    static QV::utf8string fileStem(const QV::utf8string& path);
    // The profile store's current profile when it is a KavPlayer, else null. Borrowed.
    static KavPlayer* currentProfile();

    // ---- GameNode
    // Level::update; not ticked at all while paused (the node is suspended).
    void tick(int32_t elapsedMs) override { update(elapsedMs); }

    // ---- LuaObject: the sprite's keys, then "isGamePlayLevel", "timerActive", "quickFade"
    // (booleans) and "music", "musicMood" (strings); other types are ignored.
    void setup(const QV::LuaVar& desc) override;

    // ---- Level, in the order derived levels override them
    // Called by unloadCurrent before the level is made obsolete.
    virtual void onUnload() {}
    // Elapsed time grows by dt while needsToAddLevelTime, timerActive and a current profile.
    virtual void update(int32_t dt);
    // Not in story mode.
    virtual bool isPlaying() const { return storyDepth < 1; }
    virtual bool needsToAddLevelTime() const { return isPlaying(); }
    // Story depth + 1 (both flags are for derived levels); endStory - 1, not below 0.
    virtual void startStory(bool animated, bool showBars);
    virtual void endStory(bool animated);
    virtual bool canPlayMusic() const { return true; }
    // "nextLevel" and "finalAnimEnd" go to the current scene as commands with this level as the
    // sender; false for every name.
    virtual bool handleTrigger(const QV::utf8string& name, const QV::LuaVar& value);

    // ---- Pause: the node is suspended, the named loops and the animation root paused while
    // the count is above 0. incPaused always pauses; decPaused is not clamped at 0.
    void incPaused();
    void decPaused();
    bool isPaused() const { return isSuspended(); }
    int32_t getPauseCount() const { return pauseCount; }

    // levelDuration = the level table's "values"."closeDelay" (0 when not a number), at least 1.
    void resetLevelDuration();
    // Starts chooseMusic() from section "music" when music or mood changed since the last start.
    void playMusic();
    // The first of these that section "music" has, with M the music, D the mood and R the current
    // profile's room (parts with an empty mood or room left out): MUSIC_M_D_R, MUSIC_M_D,
    // EVENT_D, MUSIC_D, MUSIC_M_R, MUSIC_M. Empty when none is there.
    QV::utf8string chooseMusic() const;
    // Whether the resource manager knows name:section.
    static bool hasResource(const QV::utf8string& name, const QV::utf8string& section);

    bool inStoryMode() const { return storyDepth > 0; }
    const boost::shared_ptr<QV::ModifierGroup>& getAnimationRoot() const { return animationRoot; }

    // The Lua class "Level" (base "Sprite"), in LevelLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Read and changed directly by the game scene and the shift.
    int32_t score = 0;
    float elapsedTime = 0.0f;   // ms
    int32_t levelDuration = 0;  // ms
    bool timerActive = true;
    int32_t storyDepth = 0;
    bool isGamePlayLevel = true;
    QV::utf8string music = "menu";
    QV::utf8string musicMood;
    bool quickFade = false;
    QV::utf8string playingMusic;  // what playMusic last started
    QV::utf8string playingMood;

protected:
    // Suspends or resumes the node, the named loops and the animation root.
    void applyPause(bool paused);

private:
    // The current-level reference. Never destroyed: a level still current when the program ends
    // must not be released after the Lua state and the scene graph are gone.
    static QV::SmartPtr<Level>& currentSlot();

    boost::shared_ptr<QV::ModifierGroup> animationRoot;
    int32_t pauseCount = 0;
};
