#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/render/Rectangle.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/iShopShift.h"

class Area;
class BonusFloater;
class Character;
class ClockBlink;
class Conscience;
class Customer;
class CustomerGroup;
class DeliverFloaterSequence;
class DiscardedClothQueue;
class EventBar;
class FloaterManager;
class FloaterSequence;
class Focus9Slice;
class SpriteExt;
class StationaryCharacter;
class Tray;

namespace QV {
class Button;
class GameNode;
class Label;
class LuaState;
class LuaVar;
class ModifierAlpha;
class ModifierBlink;
class MouseMessageData;
class SoundNode;
class Sprite;
}  // namespace QV

// The states of a shift, from the level's making to the walk home. 1 and 2 are never entered.
enum class ShiftState : int32_t {
    ShiftNotStarted = 0,
    ShiftStarting = 3,
    ShiftRunning = 4,
    ShiftServingLast = 5,
    ShiftStaffFinishing = 6,
    ShiftFinishCheck = 7,
    ShiftSendingHome = 8,
    ShiftFinishing = 9,
    ShiftFinished = 10,
    ShiftLeaving = 11,
};

// The shop shift: the level class every shift and story scene of an episode is made of. Its
// set-up builds the ten layers (game, grid, interface menu, interface, system, shop, advisers,
// balloon, top, fade) with the walk grid, the level sprites of its description and its areas, the
// view, the bars, the event and the trigger system, the hero and the trays, asking the level
// script's hooks in a fixed order; its initialisation sets the star thresholds (from
// "storyStarScores" by the profile's difficulty on a gameplay level), links the objects' controllers,
// fills the initial stocks and makes the floater manager. It offers the shift's services: voice-
// overs with a cool-down, the tray that serves a character, the found mouse, the advisers, scene
// searches for customers and sprites. It runs the shift: the start with its hooks and
// introductions, a state machine per frame (open, closed and serving the last customers, the end
// delay, the staff's last tasks, the script's finish check, scoring, everyone sent home) up to the
// scene's "nextLevel", and scores the ended shift into the profile. It keeps the product
// catalogue (what its objects' ingredients can make, the custom design slots), shows the delivery
// bonuses and score floaters, and runs the head-up bars: the score bar with its stars and voice-
// overs, the clock with its warning blink, and the layout of the bars and the level in the window.
// A story fades the bars and the overhead icons out and offers the continue prompt and the skip
// button; the level's "animationDescs" give animations their sound, hold and story setting.
// The shop reaches it as its iShopShift. Registered as "KavLevel" (base "Level"). Owned like
// Level; its trays, cleaner and entertainer belong to the scene graph. Main thread only.
class KavLevel : public Level, public iShopShift {
public:
    static constexpr const char* kClassName = "KavLevel";
    // The shift's layers, named and given their roles by index.
    static constexpr int32_t kLayerCount = 10;
    // The layer that receives the advisers.
    static constexpr int32_t kAdviserLayer = 6;
    // The least time between two voice-overs, ms.
    static constexpr int32_t kVoiceCooldownMs = 1000;

    KavLevel();
    // The profile's hints cleared (unless the level was unloaded), the event no longer heard, then
    // every held reference released.
    ~KavLevel() override;

    // ---- LuaObject: init.
    void setup(const QV::LuaVar& desc) override;
    // The level script's own "layout", then, when the level has its second interface bar,
    // layoutForWindow for the application window (the design size without one: the level at
    // scale 1). In KavLevelBars.cpp.
    void layout() override;

    // ---- Level
    // The profile's hints cleared.
    void onUnload() override;
    // Level's areas, each a child of the grid layer in list order.
    void createAreas(const QV::LuaVar& areas) override;
    // Level's grid; the description's "flags" go into its cells, and the level keeps one
    // obstruction lock on every obstacle cell for its lifetime (gridFlagRects).
    Grid* createGrid(const QV::LuaVar& description) override;
    // Level's bars, then the pieces of the head-up bar found by name (depth first, the first
    // bar before the second); "episode_value" shows the shift, "score_value" goes right of
    // "score_text" showing "0", the past clock face gets its clip polygon, the event bar is the
    // level table's "eventBar", and the focus frame is made. In KavLevelBars.cpp.
    void createGuiBars(const QV::LuaVar& first, const QV::LuaVar& second) override;
    // Only in shift states 2 to 7.
    bool allowsIdleAnimations() const override;
    // False while the music must wait for the shift, on a gameplay level, before the shift (state
    // 0) or after it (state 10).
    bool canPlayMusic() const override;
    // While mouse-over is accepted, the first shown tray under the point, before anything else.
    void updateMouseOver(float x, float y) override;
    // Nothing within kVoiceCooldownMs of the last voice-over (dropped, not queued); otherwise the
    // voice-over playing is made obsolete and the sound of that resource name plays in a new
    // sound node, a child of the level. The cool-down restarts whether or not the sound exists.
    void playVoice(const QV::utf8string& name) override;

    // ---- Set-up, in this order: Level's set-up, "playEndLevelSound" (boolean); the task system
    // and the blink; the ten layers with their names and roles; the grid of "grid", the level
    // sprites of "objects", the areas of "areas" (each when it is true in Lua); the view
    // (viewport 2048 x 1536 moving the game, grid and balloon layers, the level's bounds the
    // grid's size) centred on "viewPos" when it is a table; the level script's
    // "preInitializeLevel"(level); kitchenArea from "kitchenAreaTopLeft" and
    // "kitchenAreaBottomRight" (both, or none); "musicMustWaitForShiftToStart" (boolean); the bars
    // of the blueprints "guiHud" and "guiBar" and the shop bar of "shopBar"; the interface layers
    // hidden with the level's "hideGUI" or on a story level (initialize shows the interface layer
    // again); the event of "eventDesc" and the trigger system of "triggers" (each when it is a
    // table); the hero named by "heroId" (else "hero") when it is a Character; the main tray
    // "tray" (a Tray, sized by the tuning value "maxTraySize"); the trays hidden with "showTray"
    // false, or removed on a story level; the level script's "defaultOnPreInitialized"(level);
    // the entertainer at the first area's first entrance; the scripted animation "initScene" run
    // to its end; then initialize(). A key of the wrong type skips its step.
    void init(const QV::LuaVar& desc);

    // ---- KavLevel
    // Only before the shift: the thresholds (0 on a story level; on a gameplay level 1, 2, 3, or
    // the profile's difficulty's three of the five in "storyStarScores"[episode][shift]),
    // maximumScore at least star3Score * 1.1, the level duration; the level script's
    // "defaultOnInitialized" and "initializeLevel" (with the level); the controllers of
    // "controllers"; the shop upgrades on a gameplay level; "initializeMultipliersAndAdders"
    // (with the level); the method "onLevelInitialized"; the event initialised and its end heard
    // (onEventEnded); the stocks of "initialStocks"; the methods "onProductsInitialized" of the
    // level and of the event; the interface layer shown and the shop layer hidden; the cloth drop
    // point "DiscardedClothQueue"; a new floater manager; then startGame.
    virtual void initialize();
    // False before the shift and while it starts (states 0, 2 and 3).
    virtual bool hasShiftBegun() const;

    // A passed event posts "feed_day_<episode>_<shift>_event" on the current profile's feed.
    void onEventEnded(bool allPassed);

    // ---- The shift's run, in KavLevelShift.cpp. The hooks below are also the level table's
    // methods of the same name: the run calls the table's, so a level script replaces a default
    // by defining its own (and reaches the default as getClass("KavLevel").<name>(self)).
    // No story and the state 4, 5, 6 or 8, or the shop closed.
    bool isPlaying() const override;
    bool needsToAddLevelTime() const override { return isPlaying() && addLevelTime; }
    // States 2 to 7: from the shift's start until it is finishing.
    bool isShiftActive() const override;
    // States 6 to 11: the customers' mood stops dropping.
    bool hasShiftFinished() const override;
    bool isShiftFinishing() const { return shiftState == ShiftState::ShiftFinishing; }
    bool isShiftFinished() const { return shiftState == ShiftState::ShiftFinished; }
    // The level table's "tutorialActive" is true, or missing.
    bool isTutorialActive() const override;
    // Level's update, the floaters, the voice cool-down, the skipped stories, the hints, the
    // step of the shift's state machine (see the source), then the skip button's step.
    void update(int32_t dt) override;
    // False in a story, and unless (a hero and playing) or inputAlwaysEnabled; then the open
    // dialogs of the current scene: any but "DIALOG_HINT" and "shift_close" blocks, a hint
    // dialog lets input through; with neither, while the level is not paused.
    bool acceptsMouseOver() const override;
    // Level's, then the entertainer unselected unless it was clicked; an unhandled click on the
    // floor inside kitchenArea sends the hero to the level table's "heroPosition" (unless the
    // hero's tray queue holds an item or "beforeAddWorkTaskOnClick" answers true).
    bool processClick(const QV::MouseMessageData& message) override;
    // "createEvent" makes the event of "events"[the profile's choice for "optionId"];
    // "nextLevel" and "finalAnimEnd" go to the scene. Always false.
    bool handleTrigger(const QV::utf8string& name, const QV::LuaVar& value) override;

    // The carried-over result added, "preShift" made, a story started and ended; the shift
    // starts at once without "preShift" (while autoStartShift), else when "preShift" ends.
    void startGame();
    // State 3 and the method "onShiftStartBegin" (unless already starting), then the profile's
    // last played shift, the analytics "levelStart_...", the score reset, the hints activated,
    // the attention points kept.
    void shiftStart();
    // The default "onShiftStartBegin": the "episode" dialog (unless "dontShowEpisodeDialog"),
    // then beginShift.
    void onShiftStartBegin();
    // The event bar, the shift record's "cplvl", state 4, the method "onShiftStartEnd" and the
    // event's "onShiftStart".
    void beginShift();
    // The default "onShiftStartEnd": the introductions of what is new, the feed's "_start" entry,
    // the scripted animation "Shift".
    void onShiftStartEnd();
    // Time up: the shop closed, the method "onShiftClose", the event's "onShiftClose".
    void closeShift();
    // The default "onShiftClose": the dialog "shift_close" shown afresh (gameplay levels).
    void onShiftClose();
    // The default "finishShiftCheck": no game layer, or no customer in a group below it.
    bool defaultFinishShiftCheck() const;
    // The default "finishShift": scoreShift, state 9, the feed's "_end" entry when won, the hints
    // off, "Shift" run to its end, the method "createPostShiftAnimation" (when it is no function,
    // logged, and shiftPendingFinish at once). Once per level: a second finish is refused, logged,
    // so that a shift never pays twice.
    void finishShift();
    // The form the scripts' buttons use: score = the given number, else star3Score for a win and 0
    // for a loss, kept on the side of star1Score that `won` names; then finishShift.
    void finishShiftWith(bool won, const QV::LuaVar& score);
    // Gameplay: onShiftFinishEnd. Otherwise state 8 and every selection cleared.
    void shiftPendingFinish();
    // State 8 when exitAllCharactersRequested (cleared); else state 10, "menu" off, "nextLevel".
    void onShiftFinishEnd();
    // The game layer's characters that must leave: tasks cancelled, each walking to the exit
    // 500 ms after the one before; every selection cleared.
    void sendEveryoneHome();
    // The shift played: the profile's, -1 resolved (1 without a profile).
    int32_t shiftNumber() const;
    // The introductions' order by their positions: rows of 25 units by y, left to right within a
    // row.
    static bool introducedBefore(const QV::Point_t<float>& a, const QV::Point_t<float>& b);
    // "Easy", "Medium" or "Hard" by the difficulty clamped to 0..2.
    static const char* difficultyName(int32_t difficulty);

    // ---- Scoring, in KavLevel.cpp
    // Scores the finished shift into the current profile (see the source); nothing without a
    // profile.
    void scoreShift();
    // Adds "shoppingMoney1Star" .. "shoppingMoney3Star" (truncated; 0 when missing) for each
    // star set.
    static void addStarCoins(bool star1, bool star2, bool star3, int32_t& coins);

    // Walked pixels go to the profile's statistics.
    void addWalkedDistance(float pixels) override;

    // ---- Accessors
    // The exit a leaving customer takes: uniform below the first area's exit count, drawn from
    // the application's random generator; 0 without exits (or without a generator).
    int32_t randomExitIndex() const override;
    // The cloth drop point found at initialisation; null without one.
    CustomerGroupHandler* discardedClothHandler() const override;
    // The object's Lua "ingredientName".
    static void setIngredientName(Object* object, const QV::utf8string& name);
    // The indicator of star 2 or 3, that of star 1 for any other number; null when the bars have
    // none.
    QV::SmartPtr<QV::Sprite> starIndicator(int32_t n) const;
    // The one who cleans now: nil while the cleaner's Lua "blockWork" is true, the cleaner while
    // its Lua "isWorkActive"() answers true, the hero otherwise and once the cleaner is gone.
    // Borrowed.
    Object* getCleaner() const;
    // Held weakly; also the Lua global "cleaner" (nil for null).
    void setCleaner(StationaryCharacter* character);
    // The living entertainer, or null. Borrowed.
    Character* getEntertainer() const;
    // Held weakly; also the Lua global "entertainer" (nil for null).
    void setEntertainer(StationaryCharacter* character);
    // The slot of that helper type ("cleaner", "entertainer") and its Lua global cleared.
    void releaseStaffMember(const QV::utf8string& helperType) override;
    // A new Lua array of the customer groups of the game layer's (not obsolete) customers, each
    // once, through its main customer, in the order of the game layer's children.
    QV::LuaVar getCustomerGroups() const;
    // The area at that index of areas, or null outside the list. Borrowed.
    Area* getRoom(int32_t index) const;
    // A new tray, shown or not and of that size, with its image, appended to trays and to the
    // interface layer. Borrowed: the list holds it.
    Tray* addTray(bool shown, int32_t size);
    // The free places of the first customer-group handler (not obsolete) of that name below the
    // game layer; 0 without one.
    int32_t maxGroupSizeForHandler(const QV::utf8string& name) const;
    // The per-frame step of an object that shows itself after a delay: the object's own tick,
    // then, while it is clickable and hidden and the current level adds level time with the shop
    // open, its Lua "showDelay" lowered by dt (ms); at 0 or below its Lua "doShow"(object).
    static void mouseTick(Object* object, int32_t dt);

    // ---- Shift services
    // The tray that serves the character: one with a queue of the character, else the last main
    // tray, else the first tray with a queue of nobody or of the hero. Null when none qualifies.
    // Borrowed.
    Tray* findTrayHolder(Object* character) const override;
    // Unless the level's Lua "foundMouse" reads as true (true, a number other than 0, "true"):
    // "mouse_found" shown, with the particle effect "target_reached" of "effects:particles" in
    // its middle. Does not set "foundMouse".
    void foundMouse();
    // A new adviser (the devil for the kind "devil", else the angel) of that name at the
    // position, in the advisers' layer. Null, logged, when the level has no such layer. Borrowed.
    Conscience* spawnConscience(const QV::utf8string& name, const QV::utf8string& kind,
                                const QV::Point_t<float>& position);
    // The first adviser of that name below the level (obsolete ones skipped) told to disappear,
    // or null. Borrowed.
    Conscience* removeConscience(const QV::utf8string& name);
    // The searches below node (node excluded), depth first, a node before its children, each
    // obsolete node skipped with its subtree; nothing for null. Borrowed results.
    // The first customer in a customer group.
    static Customer* findGroupedCustomer(QV::GameNode* node);
    // The first busy customer: its group taken by a station, or without a group an order with
    // steps after the current one.
    static Customer* findBusyCustomer(QV::GameNode* node);
    // Appends every level sprite, or every customer; the list's new size.
    static int32_t collectSprites(QV::GameNode* node, QV::QVVector<SpriteExt*>& list);
    static int32_t collectCustomers(QV::GameNode* node, QV::QVVector<Customer*>& list);
    // function(first, second, true) and function(level, nil, object) with the objects' tables
    // (nil for null) under the protected call: the first result, nil on failure.
    static QV::LuaVar callWithObjects(const QV::LuaVar& function, QV::LuaObject* first, QV::LuaObject* second);
    static QV::LuaVar callWithLevelAndObject(const QV::LuaVar& function, QV::LuaObject* level, QV::LuaObject* object);
    // (value - low) / (high - low), 1 when high equals low; not clamped.
    static float fractionBetween(int32_t low, int32_t high, int32_t value);

    // ---- Delivery floaters, in KavLevelFloaters.cpp. While a delivery is handed over, the
    // customers' bonuses go into pendingDeliveries (full order, chain) and pendingDeliveries2
    // (inspiration); flushing shows a sequence as one rising floater sequence and drops it.
    // A new empty sequence in place of the pending one.
    void beginDeliverSequence() override;
    void beginSecondDeliverSequence() override;
    // The open sequences; null while none is.
    DeliverFloaterSequence* openDeliverSequence() const override { return pendingDeliveries.get(); }
    DeliverFloaterSequence* openSecondDeliverSequence() const override { return pendingDeliveries2.get(); }
    // showDeliverFloaters with the level's animation root and the matching sound step, then the
    // sequence dropped; nothing when it was never begun.
    void flushDeliverSequence() override;
    void flushSecondDeliverSequence() override;
    // A FloaterSequence of the Lua global "deliverSequence" in the level's fade layer, removed
    // through animationRoot; per record (row from 1) at its node's place: a line per full-order
    // entry ("fullOrder"), then one combo line of the chain and inspiration values sorted
    // ("deliverCombo" or "inspirationCombo" as the last such entry, the largest chain length).
    // The records are then dropped. Nothing (logged) without the global as a table or a level.
    void showDeliverFloaters(DeliverFloaterSequence& sequence, const boost::shared_ptr<QV::ModifierGroup>& animationRoot,
                             int32_t& soundStep);
    // Where a record's lines start, in the fade layer's space: over the head of the node (of a
    // group's main customer), else the node's centre, else the level's origin once it is gone.
    QV::Point_t<float> deliveryPosition(QV::GameNode* node) const;
    // The checkout floaters (amount, combo bonus, combo count) at the node's floater position in
    // level units (its screen place relative to the level's, plus its floater offset, over the
    // level's scale). Nothing for null.
    void floaterPositionFor(SpriteExt* node, int32_t amount, int32_t comboBonus, int32_t comboCount) override;
    // Lua "createScoreFloater": on a deep copy of the description, the global named by its "id"
    // and the entry named by its floater's "id" merged in (missing keys filled); a sequence of
    // the copy in the fade layer with one line of its "floater". Null (logged) for a description
    // that is not a table or without a fade layer.
    QV::SmartPtr<FloaterSequence> createScoreFloater(const QV::LuaVar& description);

    // ---- Steps filled by the shift's bars, catalogue and run; nothing yet.
    // The score bar's fill, its clip and marker, the score's text, and the stars reached (each
    // with its floater and voice-over) while no "shift_close" dialog is open (KavLevelBars.cpp).
    void updateScoreBar();
    // The clock's hand, its past face and the warning blink from 85 % of the shift.
    void updateClock();

    // ---- The product catalogue, in KavLevelProducts.cpp: kept in `catalogue` (see
    // ProductCatalogue), built from the level's icons, the player's designs and the ingredients
    // its objects offer; the custom design slots "custom" + n and "template" + n.
    // Rebuilt with the level table's "productSettings"; the Lua global "PRINT_POSSIBLE_PRODUCTS"
    // true logs the listing of objects and candidates.
    void buildProductCatalogue();
    // The "product..." names of the icon section, then the player's designs.
    QV::QVVector<QV::utf8string> collectProductCandidates() const;
    // The level table's "resourceSection" + "_icons"; empty without a resource section.
    QV::utf8string iconSection() const override;
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    // Sets exitAllCharactersRequested, which onShiftFinishEnd reads.
    void requestExitAllCharacters() override { exitAllCharactersRequested = true; }
    // firstOrderPlaced, customerChain and inspirationChain.
    bool isFirstOrderPlaced() const override { return firstOrderPlaced; }
    void markFirstOrderPlaced() override { firstOrderPlaced = true; }
    int32_t getCustomerChain() const override { return customerChain; }
    void raiseCustomerChain() override { ++customerChain; }
    int32_t getInspirationChain() const override { return inspirationChain; }
    void raiseInspirationChain() override { ++inspirationChain; }
    static QV::utf8string stripBrackets(const QV::utf8string& name);
    bool isValidProduct(const QV::utf8string& name, bool trayOnly) const;
    bool isValidProductStart(const QV::utf8string& name) const;
    bool isValidProductOrStart(const QV::utf8string& name, bool forTray) const;
    bool isCompoundProductStart(const QV::utf8string& name) const;
    bool hasProductWithPart(const QV::utf8string& prefix, const QV::utf8string& part) const;
    QV::utf8string getProductIconId(const QV::utf8string& name) const;
    boost::shared_ptr<QV::Image> productIconWithDesign(const QV::utf8string& name);
    // Valid for the tray until the next build.
    void addPossibleProduct(const QV::utf8string& name);
    // The IngredientButtons "custom1", "custom2", ... below the level before the first gap.
    int32_t countCustomDesignSlots() const;
    // For each slot "custom" + i (up to the first missing one): with fillMissing and fewer than
    // i designs, the Lua global "FallBackDesign" appended to the player's designs and the
    // catalogue rebuilt; then the slot shown with design i (its "ingredientName" and base image
    // "button" + design) or hidden. Then each "template" + i shown with design i and index i - 1,
    // or hidden. Nothing without a profile but the hiding.
    void updateCustomDesignSlots(bool fillMissing);
    // The design at that index gets "_cut" appended once: the catalogue and the slots follow.
    // Nothing for an index outside the designs.
    void cutUpDress(int32_t index);
    // The designs the custom slots show (Lua "customProducts").
    QV::QVVector<QV::utf8string> customProducts() const;
    // Whether a coin-bought unlock (the Lua global "CoinUnlocks") gives the product that mood.
    static bool applyCoinUnlocks(const QV::utf8string& productName, int32_t moodIndex);
    ProductCatalogue catalogue;

    // The star indicators shown only with all three thresholds and maximumScore not 0 (when the
    // score bar and all three indicators exist).
    void updateStarIndicators();

    // ---- The head-up bars, in KavLevelBars.cpp. The level is drawn for a view of
    // kDesignWidth x kDesignHeight and scaled to the window.
    static constexpr float kDesignWidth = 2048.0f;
    static constexpr float kDesignHeight = 1536.0f;
    // Wider windows than this (width / height) put the bar at the side.
    static constexpr float kSideAspect = 1.5228426f;
    // The past clock face's polygon: the hub, the top of the dial and the arc to the hand.
    static constexpr int32_t kClockClipPoints = 26;
    // The numbers one layout works out (see layoutForWindow).
    struct BarLayout {
        bool atSide = false;
        bool storyLevel = false;
        float scale = 1.0f;       // s
        float x = 0.0f;           // x0
        float y = 0.0f;           // y0
        float overflow = 0.0f;    // c: what does not fit the height
        float barScale = 1.0f;    // k: the window's height over the second bar's image height
        float viewTop = 0.0f;     // in level units
        float viewHeight = kDesignHeight;
    };
    // The layout of the pieces, the level and its backdrop for a window of that size (in game
    // units); layout() passes the application window's.
    void layoutForWindow(float width, float height);
    // The number with the localised digit grouping.
    static QV::utf8string groupedNumber(int32_t value);

    // ---- Stories and the animation settings, in KavLevelStory.cpp. A story fades the bars and
    // the overhead icons out (storyFade is the icons' value) and offers the continue prompt and
    // the skip button; the presentation starts with the first of nested stories and ends with the
    // last. The durations are the Lua globals "storyFadeDuration" (a full fade of the icons) and
    // "storyBarsDuration", ms.
    // On a gameplay level before the shift the dialog "storystart" shown (unless open). At the
    // first story: with animate the sound "sound_start_story:sound"; storyFade from its value to
    // 0 over the share of its full time that is left; withBars: the bars' animations dropped, the
    // second bar's tag 0 and both faded out (the second in at the side) over "storyBarsDuration"
    // (0 ms without animate). Then Level's: depth + 1, the pointer looked at again.
    void startStory(bool animate, bool withBars) override;
    // Depth - 1, not below 0; the last end finishes the presentation.
    void endStory(bool animate) override;
    // storyFade back towards 1 over the share left; the bars' modifiers removed. Unless the shift
    // has finished without showGuiBarsAfterShiftFinish: the second bar's tag 1, both bars faded
    // in and storyFade started together. Always: skip and prompt hidden, "menu" enabled.
    void finishStoryPresentation(bool animate);
    // Every dialog of the current scene closed, then Level's skip.
    void skipStory() override;
    // The skip button (when there is one) enabled and faded in, or disabled and faded out after a
    // moment.
    void showSkip();
    void hideSkip();
    // The prompt's animations ("ClickToContinueLabel") replaced: after delay ms (past 300 ms it
    // first fades out), a fade in, a wait, then a blink without end; or a fade out after a moment.
    void showClickToContinue(int32_t delay);
    void hideClickToContinue();
    // storyFade's value: start + (end - start) x progress while it runs, its end once it has run,
    // its start before it starts.
    float storyFadeValue() const override;
    // The story fade value once the shift has begun; 0 before, so icons wait for the shift.
    float overheadAlpha() const override;
    // From the level table's "animationDescs"[name]: its "sound" when a string, else empty; its
    // "holdCycleDuration" as a number rounded half to even, or {min, max} as min + (max - min) x u
    // truncated (u from the application's generator), else 0; its "shouldPlayInStoryMode" unless
    // it is false.
    QV::utf8string getAnimationSound(const QV::utf8string& name) const override;
    int32_t getHoldCycleDuration(const QV::utf8string& name) const override;
    bool shouldPlayInStoryMode(const QV::utf8string& name) const override;

    // The Lua class "KavLevel" (base "Level"), in KavLevelLua.cpp. Registering binds "Level"
    // anew first; bindMembers stores only the shift's own names, Level's are inherited.
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaState* state, QV::LuaVar& cls);

    // Fields in their order; read and changed directly by the game scene, the shift and tests.
    QV::QVVector<QV::SmartPtr<Tray>> trays;
    bool isGuiAtSide = true;
    int32_t star1Score = 1;
    int32_t star2Score = 2;
    int32_t star3Score = 3;
    int32_t maximumScore = 4;
    int32_t customerChain = 0;
    int32_t inspirationChain = 0;
    int32_t voiceCooldown = 0;  // ms
    ShiftState shiftState = ShiftState::ShiftNotStarted;
    int32_t endLevelDelay = 1000;  // ms
    bool autoStartShift = true;
    bool isShiftClosed = false;
    bool addLevelTime = true;
    bool inputAlwaysEnabled = false;
    bool showGuiBarsAfterShiftFinish = false;
    QV::WeakPtr<Character> cleaner;
    QV::WeakPtr<Character> entertainer;
    // The head-up bar's pieces (createGuiBars; each null when the bars have none) and the score
    // marker node.
    QV::SmartPtr<QV::GameNode> scoreMarker;
    QV::SmartPtr<QV::Sprite> mouseFound;
    QV::SmartPtr<QV::Sprite> star1Indicator;
    QV::SmartPtr<QV::Sprite> star2Indicator;
    QV::SmartPtr<QV::Sprite> star3Indicator;
    QV::SmartPtr<QV::Button> menuButton;
    QV::SmartPtr<QV::Label> episodeValue;
    QV::SmartPtr<QV::Label> scoreText;
    QV::SmartPtr<QV::Label> scoreValue;
    QV::SmartPtr<QV::Sprite> scoreBar;
    QV::SmartPtr<QV::Sprite> clockFrame;
    QV::SmartPtr<QV::Sprite> clockPointer;
    QV::SmartPtr<QV::Sprite> clockFramePast;
    QV::SmartPtr<EventBar> eventBar;
    QV::SmartPtr<QV::GameNode> skipContinueContainer;
    QV::SmartPtr<QV::GameNode> clickToContinue;
    QV::SmartPtr<QV::GameNode> skipStoryButton;
    // The tutorial's spotlight, made with the bars in the top layer; Lua "getFocusLayer".
    QV::SmartPtr<Focus9Slice> focusFrame;
    // The past clock face's clip polygon, shared with "clock_frame_past".
    boost::shared_ptr<QV::ClipShape> clockClip;
    // Runs on "clock_frame" near the shift's end; none otherwise.
    boost::shared_ptr<ClockBlink> clockBlink;
    // The score "score_value" shows; -1 before the first update, so that one formats.
    int32_t shownScore = -1;
    // What the last layout worked out.
    BarLayout barLayout;
    // A tween used only as a value from 0 to 1 for the overheads during stories; no target.
    boost::shared_ptr<QV::ModifierAlpha> storyFade;
    QV::QVVector<GridNodeLock> gridFlagRects;  // the obstacle cells' locks, held while the level lives
    QV::Rectangle_t<float> kitchenArea;  // a click on the floor inside it sends the hero back
    bool exitAllCharactersRequested = false;
    // Only while set does the level end with its result sound and the scene's end-of-level sound.
    bool playEndLevelSound = true;
    bool firstOrderPlaced = false;
    bool musicMustWaitForShiftToStart = true;
    boost::shared_ptr<DeliverFloaterSequence> pendingDeliveries;
    boost::shared_ptr<DeliverFloaterSequence> pendingDeliveries2;
    int32_t deliverySoundStep = 1;
    int32_t deliverySoundStep2 = 1;
    // Builds the delivery's lines (description, level, values, sound step, chain length, -1);
    // BonusFloater::build when empty. Tests put a recording one in.
    std::function<QV::SmartPtr<BonusFloater>(const QV::LuaVar&, Level*, const QV::QVVector<int32_t>&, int32_t*,
                                             int32_t, int32_t)>
        bonusFloaterBuilder;
    int32_t attentionPointsAtShiftStart = 0;
    QV::SmartPtr<DiscardedClothQueue> discardedClothQueue;
    boost::shared_ptr<FloaterManager> floaterManager;

private:
    // ---- The shift's run (KavLevelShift.cpp)
    // Where an introduction shows: the sprite's Lua "introductionPos" when truthy, else its
    // centre relative to the top layer's.
    QV::Point_t<float> introductionPosition(const SpriteExt& sprite) const;
    // Some customer below the game layer is in a group a station holds, or has order steps left.
    bool anyBusyCustomer() const;
    // The event bar below the head-up bars, when there is one, given the event.
    void setUpEventBar(int32_t episode, int32_t shift);
    // Every selected object of the game layer unselected.
    void clearSelections();
    // The frame's skip-button step: offered (showSkip) while a story runs, skipping is allowed and
    // the task system holds a skippable scripted animation; otherwise withdrawn (hideSkip). Only
    // a change is acted on. In KavLevelStory.cpp.
    void updateSkipButton();

    // The view of the set-up: its viewport and layers, the bounds, then the centre.
    void setUpView(const QV::LuaVar& desc);
    // The steps of initialize that read the level table's "controllers" and "initialStocks".
    void linkControllers();
    void fillInitialStocks();
    // Every live hint request of the current profile revoked.
    static void clearHints();

    boost::signals2::connection eventEndedConnection;
    QV::SmartPtr<QV::SoundNode> currentVoice;
    bool scored = false;  // finishShift ran: a second one is refused
    bool unloaded = false;
};
