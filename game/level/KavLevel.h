#pragma once
#include <boost/signals2/connection.hpp>

#include <cstdint>

#include "game/level/Level.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// The shop shift: the level class every shift and story scene of an episode is made of. What it
// has so far: the ten layers (game, grid, interface menu, interface, system, shop, advisers,
// balloon, top, fade) with the walk grid, the level sprites of its description in the game layer
// and its areas, the view centred on "viewPos", the event (whose passed end goes on the profile's
// feed) and the trigger system, the star thresholds (from "storyStarScores" by the profile's
// difficulty on a gameplay level), the end-of-shift scoring into the profile, the shift start and
// game start hooks, and the "playEndLevelSound" flag the game scene reads. The shift's state
// machine, bars, trays and floaters are not there yet; a script ends a shift with its Lua
// "finishShift".
// Registered as "KavLevel" (base "Level"). Owned like Level. Main thread only.
class KavLevel : public Level {
public:
    static constexpr const char* kClassName = "KavLevel";

    KavLevel();
    // Stops hearing the event first.
    ~KavLevel() override;

    // The shift's layers, named and given their roles by index.
    static constexpr int32_t kLayerCount = 10;

    // ---- LuaObject: init.
    void setup(const QV::LuaVar& desc) override;

    // In this order: Level's set-up, "playEndLevelSound" (boolean), the ten layers with their
    // names and roles; the grid of "grid", the level sprites of "objects" and the areas of
    // "areas" (each when it is true in Lua); the view (viewport 2048 x 1536 moving the game,
    // grid and balloon layers, the level's bounds the grid's size) centred on "viewPos" when it
    // is a table; the level script's "preInitializeLevel"(level); the event of "eventDesc" (not
    // initialised yet) and the trigger system of "triggers" (each when it is a table); then
    // initialize().
    void init(const QV::LuaVar& desc);

    // ---- KavLevel
    // The thresholds: 0 on a story level; on a gameplay level 1, 2, 3, or the profile's
    // difficulty's three of the five in "storyStarScores"[episode][shift]; maximumScore at least
    // star3Score * 1.1; then the level duration. Then the level script's "defaultOnInitialized"
    // and "initializeLevel" (with the level) and "onLevelInitialized" (as a method), each when
    // it is a function; then the event initialises and its end is heard (onEventEnded).
    virtual void initialize();
    // A passed event posts "feed_day_<episode>_<shift>_event" on the current profile's feed.
    void onEventEnded(bool allPassed);
    // Scores the finished shift into the current profile (see the source); nothing without a
    // profile.
    void scoreShift();
    // Adds "shoppingMoney1Star" .. "shoppingMoney3Star" (truncated; 0 when missing) for each
    // star set.
    static void addStarCoins(bool star1, bool star2, bool star3, int32_t& coins);
    // The end of a shift as scripts call it: score = the given number, else star3Score for a win
    // and 0 for a loss, kept on the side of star1Score that `won` names; scoreShift; then the
    // trigger "nextLevel". Once per level: a second end (a double click) is refused, logged, so
    // that a shift never pays twice.
    void finishShift(bool won, const QV::LuaVar& score);
    bool isShiftFinished() const { return shiftFinished; }
    // The profile's lastPlayedLevel becomes the selected shift's index.
    void shiftStart();
    // A record of the selected shift still at "never started" becomes "started" (-1).
    void beginShift();
    // The profile lets go of its last result.
    void startGame();
    // Walked pixels go to the profile's statistics.
    void addWalkedDistance(float pixels);

    // The Lua class "KavLevel" (base "Level"), in KavLevelLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    int32_t star1Score = 1;
    int32_t star2Score = 2;
    int32_t star3Score = 3;
    int32_t maximumScore = 4;
    int32_t attentionPointsAtShiftStart = 0;
    // Only while set does the level end with its result sound and the scene's end-of-level sound.
    bool playEndLevelSound = true;

private:
    // The view of the set-up: its viewport and layers, the bounds, then the centre.
    void setUpView(const QV::LuaVar& desc);

    bool shiftFinished = false;
    boost::signals2::connection eventEndedConnection;
};
