/*
 * Builds and runs one shop shift level on top of the engine's Level. init reads the level's Lua
 * description and creates the task system, ten layers, grid, objects, areas, view, interface bars,
 * event and triggers, calling the script's hooks between these steps; it then hands over to
 * initialize, which picks the star thresholds, runs the remaining hooks, fills stocks and calls
 * startGame. The level's Lua table, the trays list, shiftState and the current player profile are
 * the state that set-up, the accessors and scoreShift share. At the shift's end, scoreShift turns
 * the score into stars and coins, updates the profile's records and streaks, reports analytics and
 * saves.
 */
#include "game/shift/KavLevel.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/saves/PlayerManager.h"
#include "engine/sound/SoundNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/feedback/HintManager.h"
#include "game/hud/Conscience.h"
#include "game/hud/DeliverFloaterSequence.h"
#include "game/hud/EventBar.h"
#include "game/hud/FloaterManager.h"
#include "game/hud/Focus9Slice.h"
#include "game/level/Area.h"
#include "game/level/Event.h"
#include "game/level/Grid.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/ObjectController.h"
#include "game/level/SpriteExt.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/ClockBlink.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerGroupHandler.h"
#include "game/shop/DiscardedClothQueue.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"
#include "game/shop/TrayQueue.h"

namespace {

// A number truncated toward zero; 0 for anything else.
int32_t truncated(const QV::LuaVar& value) {
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : 0;
}

// Callers widen to 64 bits before adding and pass the sum here, so a result past the int32 range
// saturates instead of wrapping: INT32_MAX + 1 stays INT32_MAX.
int32_t clampedSum(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The screen area the view shows the world in.
constexpr float kViewportWidth = 2048.0f;
constexpr float kViewportHeight = 1536.0f;

// Exit indices are drawn in steps of 1/10000 of an exit.
constexpr int64_t kExitSteps = 10000;

// The layer at the index, or null past the end of the list.
LevelLayer* layerAt(const QV::QVVector<QV::SmartPtr<LevelLayer>>& layers, int32_t index) {
    return index < static_cast<int32_t>(layers.size()) ? layers[index].get() : nullptr;
}

// The level table's hook of that name called with the level, when it is a function.
void callHook(const QV::LuaVar& table, const char* name) {
    if (!table.isTable()) return;
    // A missing field, or one that is not a function, is skipped without a log; onLevelInitialized
    // below is called without this check.
    const QV::LuaVar hook = table.getField(name);
    if (hook.isFunction()) hook.call(table);
}

// The first node of that name below root (obsolete ones skipped), whatever its class.
QV::GameNode* findDescendant(const QV::GameNode* root, const QV::utf8string& name) {
    return Level::findChildOfType<QV::GameNode>(root, name, true);
}

// Every node strictly below root, depth first, a node before its children, obsolete nodes
// skipped with their subtrees; visit answers true to stop.
template <typename Visit>
void searchBelow(QV::GameNode* root, Visit visit) {
    if (!root) return;
    QV::GameNode::findFirst(root, [&](QV::GameNode* node) {
        // findFirst reports the root too; answering 0 for it keeps the walk going into its
        // children without passing the root to visit.
        if (node == root) return 0;
        // 2 skips the obsolete node and its subtree, 1 ends the walk and 0 goes on.
        if (node->isObsolete()) return 2;
        return visit(node) ? 1 : 0;
    });
}

// The first T below root (as searchBelow walks) that accept takes, or null.
template <typename T, typename Accept>
T* firstBelow(QV::GameNode* root, Accept accept) {
    T* found = nullptr;
    searchBelow(root, [&](QV::GameNode* node) {
        auto* typed = dynamic_cast<T*>(node);
        if (typed && accept(*typed)) found = typed;
        // A T that accept turns down does not end the walk; the walk ends only at the first
        // accepted one.
        return found != nullptr;
    });
    return found;
}

// Every T below root (as searchBelow walks) appended; the list's new size.
template <typename T>
int32_t collectBelow(QV::GameNode* root, QV::QVVector<T*>& list) {
    searchBelow(root, [&list](QV::GameNode* node) {
        if (auto* typed = dynamic_cast<T*>(node)) list.push_back(typed);
        return false;
    });
    // The returned size includes entries the list held before the call, not just those appended.
    return list.size();
}

}  // namespace

KavLevel::KavLevel() {
    setLuaClass(kClassName);
    scoreMarker = new QV::GameNode();
    storyFade = boost::make_shared<QV::ModifierAlpha>(1.0f, 1.0f, 0);
}

KavLevel::~KavLevel() {
    // An unloaded level cleared them then: those requested since are the running level's.
    if (!unloaded) clearHints();
    // The connection's callback captures this, so it must be cut before the level is gone.
    eventEndedConnection.disconnect();
}

void KavLevel::setup(const QV::LuaVar& desc) { init(desc); }

void KavLevel::onUnload() {
    // Marks that hints were already cleared, so the destructor does not revoke requests made by a
    // later level.
    unloaded = true;
    clearHints();
}

void KavLevel::clearHints() {
    KavPlayer* player = currentProfile();
    HintManager* hints = player ? player->hintManager.get() : nullptr;
    if (!hints) return;
    // A revoked request's callback may revoke others: each root is looked for again first.
    const std::vector<Hint*> roots = hints->getRoots();
    for (Hint* root : roots) {
        const std::vector<Hint*>& live = hints->getRoots();
        if (std::find(live.begin(), live.end(), root) != live.end()) hints->revokeRequest(root);
    }
}

// ---- Set-up

void KavLevel::init(const QV::LuaVar& desc) {
    // Holds a reference so that a script dropping the level cannot destroy it part way through
    // set-up.
    QV::SmartPtr<Level> self = this;  // the objects' set-up and the hooks run scripts
    Level::init(desc);
    if (desc.isTable()) desc.tryGetBool("playEndLevelSound", playEndLevelSound);
    // The task system and blink exist before any layer or object is made, so objects created below
    // can use them.
    createTaskSystem();
    createBlink();
    // Layer indices are fixed: 0 game, 1 grid, 2 interface menu, 3 interface, 4 system, 5 shop, 6
    // advisers, 7 balloons, 8 top, 9 fade.
    createLayers(kLayerCount);
    setGameLayer(layerAt(layers, 0));
    setGridLayer(layerAt(layers, 1));
    setGuiLayer(layerAt(layers, 3));
    setGuiMenuLayer(layerAt(layers, 2));
    setShopLayer(layerAt(layers, 5));
    setSystemLayer(layerAt(layers, 4));
    setBalloonLayer(layerAt(layers, 7));
    setTopLayer(layerAt(layers, 8));
    setFadeLayer(layerAt(layers, 9));
    // Layer 6 holds the advisers and has no name.
    const std::pair<int32_t, const char*> names[] = {{0, "Game layer"},   {1, "Grid layer"},   {3, "GUI layer"},
                                                     {2, "GUI Menu layer"}, {5, "Shop layer"},  {4, "System layer"},
                                                     {7, "Balloon layer"}, {8, "Top layer"}, {9, "Fade layer"}};
    for (const auto& [index, name] : names) {
        if (LevelLayer* layer = layerAt(layers, index)) layer->setName(name);
    }
    if (desc.isTable()) {
        const QV::LuaVar gridDesc = desc.getField("grid");
        // A nil or false field is skipped; the grid comes first so setUpView can take the level's
        // bounds from it.
        if (gridDesc.toBool()) createGrid(gridDesc);
        const QV::LuaVar objects = desc.getField("objects");
        if (objects.toBool()) addObjects(objects);
        const QV::LuaVar areasDesc = desc.getField("areas");
        if (areasDesc.toBool()) createAreas(areasDesc);
    }
    // Runs after the grid exists, since setUpView sets the level bounds from the grid's size.
    setUpView(desc);
    callHook(table, "preInitializeLevel");
    if (desc.isTable()) {
        const QV::LuaVar topLeft = desc.getField("kitchenAreaTopLeft");
        const QV::LuaVar bottomRight = desc.getField("kitchenAreaBottomRight");
        if (topLeft.toBool() && bottomRight.toBool()) {
            QV::Point_t<float> from;
            QV::Point_t<float> to;
            QV::setFromLua(from, topLeft);
            QV::setFromLua(to, bottomRight);
            // Stored as position and size from the two corners: top left (100, 200) and bottom
            // right (400, 500) give {100, 200, 300, 300}.
            kitchenArea = {from.x, from.y, to.x - from.x, to.y - from.y};
        }
    }
    // On unless the description sets the key; canPlayMusic reads it.
    musicMustWaitForShiftToStart = true;
    if (desc.isTable()) desc.tryGetBool("musicMustWaitForShiftToStart", musicMustWaitForShiftToStart);
    if (QV::DataManager* data = QV::getApplicationDataManager()) {
        const QV::LuaVar guiHud = data->findDescription("blueprints", "guiHud");
        const QV::LuaVar guiBar = data->findDescription("blueprints", "guiBar");
        // Either blueprint being a table is enough; createGuiBars gets both, table or not.
        if (guiHud.isTable() || guiBar.isTable()) createGuiBars(guiHud, guiBar);
        const QV::LuaVar shopBarDesc = data->findDescription("blueprints", "shopBar");
        if (shopBarDesc.isTable()) createShopBar(shopBarDesc);
    }
    // The level table holds the description's keys by now; a hook above may have changed them.
    const QV::LuaVar hideGui = table.isTable() ? table.getField("hideGUI") : QV::LuaVar();
    // Only a boolean true counts: a truthy non-boolean hideGUI leaves the interface visible.
    // Non-gameplay levels always hide it.
    if ((hideGui.isBoolean() && hideGui.toBool()) || !isGamePlayLevel) {
        // Initialisation shows the interface layer again: only the menu layer stays hidden.
        if (guiLayer) guiLayer->setVisible(false);
        if (guiMenuLayer) guiMenuLayer->setVisible(false);
    }
    if (table.isTable()) {
        const QV::LuaVar eventDesc = table.getField("eventDesc");
        if (eventDesc.isTable()) createEvent(eventDesc, false);
        const QV::LuaVar triggers = table.getField("triggers");
        if (triggers.isTable()) {
            // The trigger system is described by a fresh table holding the TriggerSystem class
            // name and the level's triggers list.
            QV::LuaVar systemDesc = table.newTable();
            systemDesc["class"] = QV::LuaVar::fromString(table.getState(), TriggerSystem::kClassName);
            systemDesc["triggers"] = triggers;
            createTriggerSystem(systemDesc);
        }
    }
    if (!hero) {
        QV::utf8string heroName = "hero";
        // heroId, when the table has it, replaces the default name "hero"; a node of that name
        // that is not a Character leaves the level without a hero.
        if (table.isTable()) table.tryGetStringField("heroId", heroName);
        if (auto* character = dynamic_cast<Character*>(findDescendant(this, heroName))) setHero(character);
    }
    if (QV::GameNode* named = findDescendant(this, "tray")) {
        if (QV::SmartPtr<Tray> tray(dynamic_cast<Tray*>(named)); tray) {
            // Only a node named "tray" that really is a Tray becomes the main tray; findTrayHolder
            // prefers it as the fallback.
            tray->maxSize = calcValueI("maxTraySize", 0, nullptr);
            tray->updateTrayImage();
            tray->mainTray = true;
            trays.push_back(tray);
        } else {
            QV::log("KavLevel: the node \"tray\" is no Tray; the level has no main tray\n");
        }
    }
    if (!isGamePlayLevel) {
        // Non-gameplay levels remove every tray, including the main one added above; showTray
        // false only hides them.
        for (const QV::SmartPtr<Tray>& tray : trays) tray->setObsolete(true);
        trays.clear();
    } else if (table.isTable()) {
        const QV::LuaVar showTray = table.getField("showTray");
        if (showTray.isBoolean() && !showTray.toBool()) {
            for (const QV::SmartPtr<Tray>& tray : trays) tray->setVisible(false);
        }
    }
    callHook(table, "defaultOnPreInitialized");
    if (QV::SmartPtr<Character> staff = entertainer.lock()) {
        const Area* first = areas.empty() ? nullptr : areas[0].get();
        // The entertainer stands at the first area's first entrance, or at the origin when the
        // level has no area.
        const QV::Point_t<float> entrance = first ? first->firstEntrance() : QV::Point_t<float>();
        staff->setPosition(entrance.x, entrance.y);
    }
    if (taskSystem) {
        QV::SmartPtr<TaskSystem> tasks = taskSystem;  // the script may replace it
        const QV::LuaVar none(table.getState());
        // The initial scene animation is created and skipped at once, without any arguments.
        if (TasksAnimation* scene = tasks->createAnimation("initScene", none, none)) tasks->skipAnimation(scene);
    }
    initialize();
}

void KavLevel::setUpView(const QV::LuaVar& desc) {
    // The view covers the whole screen area and shows the game, grid and balloon layers (0, 1 and
    // 7).
    View* made = createView();
    made->viewport = {0.0f, 0.0f, kViewportWidth, kViewportHeight};
    for (int32_t index : {0, 1, 7}) {
        if (LevelLayer* layer = layerAt(layers, index)) made->addLayer(layer);
    }
    // The view stops at the level's bounds: they must be the grid's before it is centred, or an
    // empty rectangle would push the layers a whole viewport away.
    if (grid) bounds = {0.0f, 0.0f, grid->getWidth(), grid->getHeight()};
    const QV::LuaVar viewPos = desc.isTable() ? desc.getField("viewPos") : QV::LuaVar();
    // Without a table viewPos the view keeps the centre createView gave it.
    if (!viewPos.isTable()) return;
    QV::Point_t<float> centre;
    QV::setFromLua(centre, viewPos);
    made->setCenter(centre.x, centre.y);
}

void KavLevel::initialize() {
    // Runs only while shiftState is ShiftNotStarted or has the value 1, so a call after the shift
    // has moved on does nothing.
    if (shiftState != ShiftState::ShiftNotStarted && static_cast<int32_t>(shiftState) != 1) return;
    QV::SmartPtr<Level> self = this;  // the hooks may unload the level
    // Non-gameplay levels keep all three thresholds at 0; gameplay levels start from 1, 2 and 3
    // and may take values from storyStarScores[episode][shift index] below.
    star1Score = star2Score = star3Score = 0;
    if (isGamePlayLevel) {
        star1Score = 1;
        star2Score = 2;
        star3Score = 3;
        QV::LuaState* state = QV::getApplicationLuaState();
        KavPlayer* player = currentProfile();
        if (player && state && state->isOpen()) {
            QV::LuaVar scores = state->getGlobals().getField("storyStarScores");
            QV::LuaVar perEpisode = scores.isTable() ? scores.getIndex(player->episode) : QV::LuaVar();
            QV::LuaVar entry = perEpisode.isTable() ? perEpisode.getIndex(player->levelShiftIndex()) : QV::LuaVar();
            if (entry.isTable()) {
                int32_t five[5];
                for (int i = 0; i < 5; ++i) {
                    const std::string key = "star" + std::to_string(i + 1) + "Score";
                    five[i] = truncated(entry.getField(key));
                }
                // A hand-edited profile may hold any difficulty: it picks three of five.
                const int d = std::clamp(player->difficulty, 0, 2);
                star1Score = five[d];
                star2Score = five[d + 1];
                star3Score = five[d + 2];
            }
        }
        // The score bar's top is raised to 110% of the third threshold when it is lower: 1000
        // gives 1100. Values at or above the limit saturate to INT32_MAX so the conversion stays
        // in range.
        const float top = static_cast<float>(star3Score) * 1.1f;
        if (top > static_cast<float>(maximumScore)) {
            maximumScore = top >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(top);
        }
        resetLevelDuration();
        updateScoreBar();
        updateClock();
    }
    callHook(table, "defaultOnInitialized");
    callHook(table, "initializeLevel");
    // Controllers are linked after the initializeLevel hook, so objects the hook creates can be
    // named in the groups.
    linkControllers();
    updateCustomDesignSlots(false);
    if (isGamePlayLevel) applyShopUpgrades();
    callHook(table, "initializeMultipliersAndAdders");
    buildProductCatalogue();
    // Called whether the script has one or not: a missing one is the engine's logged failure.
    if (table.isTable()) table.getField("onLevelInitialized").call(table);
    if (event) {
        boost::shared_ptr<Event> held = event;  // its hook may replace it
        held->initialize();
        // Dropped before reconnecting, so a repeated initialize does not report the event's end
        // twice.
        eventEndedConnection.disconnect();
        eventEndedConnection = held->connectEnded([this](bool allPassed) { onEventEnded(allPassed); });
    }
    // Stocks are set after the catalogue is built and onLevelInitialized has run, and before the
    // level and the event get onProductsInitialized.
    fillInitialStocks();
    updateStarIndicators();
    if (table.isTable()) table.getField("onProductsInitialized").call(table);
    if (event) {
        boost::shared_ptr<Event> held = event;
        const QV::LuaVar eventTable = held->getLuaTable();
        const QV::LuaVar hook = eventTable.isTable() ? eventTable.getField("onProductsInitialized") : QV::LuaVar();
        if (hook.isCallable()) hook.call(eventTable);
    }
    // Counters the hiding done in init; the shop layer starts hidden.
    if (guiLayer) guiLayer->setVisible(true);
    if (shopLayer) shopLayer->setVisible(false);
    layout();
    discardedClothQueue = dynamic_cast<DiscardedClothQueue*>(findDescendant(this, "DiscardedClothQueue"));
    // A new floater manager on each initialize replaces the previous one.
    floaterManager = boost::make_shared<FloaterManager>();
    // The game starts only after every hook, stock and layout step above.
    startGame();
}

void KavLevel::linkControllers() {
    const QV::LuaVar groups = table.isTable() ? table.getField("controllers") : QV::LuaVar();
    if (!groups.isTable()) return;
    // controllers is a list of groups, each a list of object names; entries that are not tables
    // are skipped.
    for (const auto& group : groups) {
        if (!group.value().isTable()) continue;
        QV::SmartPtr<Object> first;
        for (const auto& entry : group.value()) {
            QV::SmartPtr<Object> object(getObject(entry.value().toString()));
            if (!object) continue;
            // The first name that finds an object leads: for {"a", "missing", "b"}, b joins a's
            // controller and the missing name is skipped.
            if (!first) {
                first = object;
                continue;
            }
            object->joinController(first->getController());
        }
    }
}

void KavLevel::fillInitialStocks() {
    const QV::LuaVar stocks = table.isTable() ? table.getField("initialStocks") : QV::LuaVar();
    // A nil or false initialStocks means no stocks; any other non-table value is logged.
    if (!stocks.toBool()) return;
    if (!stocks.isTable()) {
        QV::log("KavLevel: \"initialStocks\" is no table; no stock is set\n");
        return;
    }
    for (const auto& entry : stocks) {
        QV::SmartPtr<Object> object(getObject(entry.key().toString()));
        // Keys are object names; a name with no object is skipped without a log.
        if (!object) continue;
        if (!entry.value().isNumber()) {
            QV::logf("KavLevel: the initial stock of \"%s\" is no number; its stock stays\n",
                     entry.key().toString().c_str());
            continue;
        }
        // Fractional stocks are converted with luaNumberToInteger.
        object->setStock(QV::luaNumberToInteger<int32_t>(entry.value().toNumber()));
    }
}

void KavLevel::onEventEnded(bool allPassed) {
    KavPlayer* player = currentProfile();
    if (!allPassed || !player) return;
    // Episode 2 with shift index 5 posts "feed_day_2_5_event".
    const std::string id = "feed_day_" + std::to_string(player->episode) + "_" +
                           std::to_string(player->levelShiftIndex()) + "_event";
    player->postOnFeed(id);
}

// ---- Level's overrides

void KavLevel::createAreas(const QV::LuaVar& descriptions) {
    QV::SmartPtr<Level> self(this);  // the areas' set-up runs scripts
    Level::createAreas(descriptions);
    // Areas are placed under the grid layer only when it exists; otherwise they stay wherever
    // Level::createAreas put them.
    if (!gridLayer) return;
    for (const QV::SmartPtr<Area>& area : areas) {
        if (area) gridLayer->addChild(area.get());
    }
}

Grid* KavLevel::createGrid(const QV::LuaVar& description) {
    // The old grid's locks hold nothing once it is replaced.
    gridFlagRects.clear();
    Grid* made = Level::createGrid(description);
    if (made && description.isTable()) {
        made->applyCellFlags(description.getField("flags"));
        // Fills gridFlagRects with the flagged cells' locks, after the flags from the description
        // are applied.
        made->lockFlaggedCells(gridFlagRects);
    }
    return made;
}

bool KavLevel::allowsIdleAnimations() const {
    const int32_t state = static_cast<int32_t>(shiftState);
    // True for shift state values 2 to 7 inclusive.
    return state >= 2 && state <= 7;
}

bool KavLevel::canPlayMusic() const {
    const bool outsideShift = shiftState == ShiftState::ShiftNotStarted || shiftState == ShiftState::ShiftFinished;
    // Only gameplay levels that wait for the shift are silenced, and only before it starts or
    // after it finishes.
    return !(musicMustWaitForShiftToStart && isGamePlayLevel && outsideShift);
}

bool KavLevel::hasShiftBegun() const {
    const int32_t state = static_cast<int32_t>(shiftState);
    return state != 0 && state != 2 && state != 3;
}

void KavLevel::updateMouseOver(float x, float y) {
    if (acceptsMouseOver()) {
        QV::SmartPtr<Level> self(this);  // a scripted hit test may change the tree
        // The trays are copied because a scripted hit test may add or remove trays mid-loop.
        const QV::QVVector<QV::SmartPtr<Tray>> held = trays;
        for (const QV::SmartPtr<Tray>& tray : held) {
            // A hidden or removed tray is no longer under anything.
            if (tray && tray->shown && tray->isVisible() && !tray->isObsolete() && tray->isInside(x, y)) {
                // The first tray in list order that contains the point wins, ahead of every object
                // Level::updateMouseOver would test.
                setMouseOverObject(tray.get());
                return;
            }
        }
    }
    Level::updateMouseOver(x, y);
}

void KavLevel::playVoice(const QV::utf8string& name) {
    // A request during the cooldown is dropped, not queued.
    if (voiceCooldown > 0) return;
    // The voice still playing is removed so that only one plays at a time.
    if (currentVoice) currentVoice->setObsolete(true);
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    currentVoice = new QV::SoundNode(resources ? resources->getSound(name) : nullptr);
    currentVoice->play(false);
    addChild(currentVoice.get());
    voiceCooldown = kVoiceCooldownMs;
}

// ---- Accessors

int32_t KavLevel::randomExitIndex() const {
    const int64_t exits = areas.empty() || !areas[0] ? 0 : areas[0]->exits.size();
    QV::Random* random = QV::Application::getRandom();
    if (exits == 0 || !random) return 0;
    // With 3 exits the range is 30000: a draw of 12345 gives 12345 / 10000 = exit 1, and a draw of
    // -1 gives (-1 + 30000) % 30000 = 29999, exit 2.
    const int64_t range = exits * kExitSteps;
    const int64_t drawn = random->next(32);
    // The remainder takes the sign of the divisor, so a negative draw is no negative index.
    return static_cast<int32_t>((drawn % range + range) % range / kExitSteps);
}

CustomerGroupHandler* KavLevel::discardedClothHandler() const {
    // Null also once the queue is obsolete, so callers never get a removed handler.
    return discardedClothQueue && !discardedClothQueue->isObsolete() ? discardedClothQueue.get() : nullptr;
}

void KavLevel::setIngredientName(Object* object, const QV::utf8string& name) {
    // Objects without a Lua table are skipped without a log.
    if (!object || !object->getLuaTable().isTable()) return;
    QV::LuaVar objectTable = object->getLuaTable();
    objectTable["ingredientName"] = QV::LuaVar::fromString(objectTable.getState(), name);
}

QV::SmartPtr<QV::Sprite> KavLevel::starIndicator(int32_t n) const {
    // Any other n, including 0 or 4, gives the first star's indicator.
    if (n == 2) return star2Indicator;
    if (n == 3) return star3Indicator;
    return star1Indicator;
}

Object* KavLevel::getCleaner() const {
    QV::SmartPtr<Character> staff = cleaner.lock();
    // Without a hired cleaner the hero cleans.
    if (!staff) return hero.get();
    const QV::LuaVar staffTable = staff->getLuaTable();
    if (!staffTable.isTable()) return hero.get();
    // blockWork set means nobody cleans: null, not the hero.
    if (staffTable.getField("blockWork").toBool()) return nullptr;
    const QV::LuaVar working = staffTable.getField("isWorkActive");
    // The call may run anything: the cleaner is held meanwhile.
    if (working.isCallable() && working.call(staffTable).toBool()) return staff.get();
    return hero.get();
}

void KavLevel::setCleaner(StationaryCharacter* character) {
    cleaner = character;
    if (QV::LuaState* state = QV::getApplicationLuaState()) {
        // Scripts read the cleaner through this global; releasing writes LuaVar(state) in place of
        // the table.
        state->getGlobals()["cleaner"] = character ? character->getLuaTable() : QV::LuaVar(state);
    }
}

Character* KavLevel::getEntertainer() const { return entertainer.lock().get(); }

void KavLevel::setEntertainer(StationaryCharacter* character) {
    entertainer = character;
    if (QV::LuaState* state = QV::getApplicationLuaState()) {
        state->getGlobals()["entertainer"] = character ? character->getLuaTable() : QV::LuaVar(state);
    }
}

void KavLevel::releaseStaffMember(const QV::utf8string& helperType) {
    // Any other helper type is ignored.
    if (helperType == "cleaner") setCleaner(nullptr);
    if (helperType == "entertainer") setEntertainer(nullptr);
}

QV::LuaVar KavLevel::getCustomerGroups() const {
    QV::LuaVar array = table.newTable();
    if (!gameLayer) return array;
    // Only direct children of the game layer are looked at, not deeper nodes.
    for (QV::GameNode::SiblingIterator it(gameLayer.get()); *it; it.next()) {
        if (it->isObsolete()) continue;
        auto* customer = dynamic_cast<Customer*>(*it);
        CustomerGroup* group = customer ? customer->getGroup() : nullptr;
        // Each group is appended once, through its main customer; customers outside a group are
        // left out.
        if (group && group->getMainCustomer() == customer) array.appendObject(group);
    }
    return array;
}

Area* KavLevel::getRoom(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(areas.size())) return nullptr;
    return areas[index].get();
}

Tray* KavLevel::addTray(bool shown, int32_t size) {
    QV::SmartPtr<Tray> tray(new Tray());
    tray->shown = shown;
    tray->maxSize = size;
    tray->updateTrayImage();
    trays.push_back(tray);
    // Without an interface layer the tray is kept only in the trays list, which owns it; it is
    // never the main tray.
    if (guiLayer) guiLayer->addChild(tray.get());
    return tray.get();
}

int32_t KavLevel::maxGroupSizeForHandler(const QV::utf8string& name) const {
    const CustomerGroupHandler* found = nullptr;
    searchBelow(gameLayer.get(), [&](QV::GameNode* node) {
        // A node with the name that is not a handler does not end the search; the next one of that
        // name is tried.
        if (node->getName() != name) return false;
        found = dynamic_cast<const CustomerGroupHandler*>(node);
        return found != nullptr;
    });
    // 0 when no handler of that name exists or the game layer is missing.
    return found ? found->getFreePlaces() : 0;
}

void KavLevel::mouseTick(Object* object, int32_t dt) {
    if (!object) return;
    QV::SmartPtr<Object> keep(object);  // its tick and "doShow" run scripts
    // The object ticks whatever follows; the countdown below runs only for a clickable, hidden
    // object while the current level needs level time and, for a KavLevel, its shift is not
    // closed.
    object->tick(dt);
    Level* level = Level::getCurrent();
    const auto* shift = dynamic_cast<KavLevel*>(level);
    if (!level || !object->isClickable() || !level->needsToAddLevelTime() || (shift && shift->isShiftClosed) ||
        object->isVisible()) {
        return;
    }
    QV::LuaVar objectTable = object->getLuaTable();
    if (!objectTable.isTable()) return;
    // showDelay 100 with dt 16 leaves 84; a missing delay reads 0, so the object is asked to show
    // at once.
    const int32_t left = clampedSum(int64_t{truncated(objectTable.getField("showDelay"))} - dt);
    objectTable["showDelay"] = QV::LuaVar::fromNumber(objectTable.getState(), left);
    // The delay stays at or below 0, so doShow is called on each tick until the object becomes
    // visible.
    if (left <= 0) objectTable.getField("doShow").call(objectTable);
}

// ---- Shift services

Tray* KavLevel::findTrayHolder(Object* character) const {
    Tray* fallback = nullptr;
    for (const QV::SmartPtr<Tray>& tray : trays) {
        if (!tray) continue;
        // A main tray overrides any fallback found before it, and a later non-main tray cannot
        // replace it.
        if (tray->mainTray) fallback = tray.get();
        for (const boost::shared_ptr<TrayQueue>& queue : tray->getQueues()) {
            if (!queue) continue;
            // A tray with a queue held by the character is returned at once, ahead of any
            // fallback.
            if (queue->isHeldBy(character)) return tray.get();
            // Without a main tray seen yet, the first tray with an unclaimed queue or one held by
            // the hero is the fallback; null when none matches.
            if (!fallback && (queue->isForNobody() || (hero && queue->isHeldBy(hero.get())))) fallback = tray.get();
        }
    }
    return fallback;
}

void KavLevel::foundMouse() {
    // Nothing happens when the level table's foundMouse already parses true; this method does not
    // set that field.
    if (table.isTable() && table.getField("foundMouse").parseBool()) return;
    if (!mouseFound) return;
    QV::SmartPtr<QV::Sprite> indicator = mouseFound;
    // scoreShift reads this visibility as whether the mouse was found.
    indicator->setVisible(true);
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    QV::SmartPtr<QV::ParticleEffect> burst(
        new QV::ParticleEffect(resources ? resources->getParticle("effects:particles") : nullptr, "target_reached"));
    burst->setScale(1.0f);
    burst->start();
    indicator->addChild(burst.get());
    // The burst is centred on the indicator after being added to it.
    burst->setPosition(indicator->getWidth() * 0.5f, indicator->getHeight() * 0.5f);
}

Conscience* KavLevel::spawnConscience(const QV::utf8string& name, const QV::utf8string& kind,
                                      const QV::Point_t<float>& position) {
    LevelLayer* layer = layerAt(layers, kAdviserLayer);
    // Advisers live only on layer kAdviserLayer; without it none is made and the failure is
    // logged.
    if (!layer) {
        QV::logf("KavLevel: no layer %d for the adviser \"%s\"; none is made\n", kAdviserLayer, name.c_str());
        return nullptr;
    }
    QV::SmartPtr<Conscience> adviser(new Conscience(name, kind, position));
    layer->addChild(adviser.get());
    return adviser.get();
}

Conscience* KavLevel::removeConscience(const QV::utf8string& name) {
    QV::SmartPtr<Conscience> adviser(findChildOfType<Conscience>(this, name, true));
    if (!adviser) return nullptr;
    // The adviser is only told to disappear here; the pointer is returned for the caller's use.
    adviser->disappear();
    return adviser.get();
}

Customer* KavLevel::findGroupedCustomer(QV::GameNode* node) {
    return firstBelow<Customer>(node, [](const Customer& customer) { return customer.getGroup() != nullptr; });
}

Customer* KavLevel::findBusyCustomer(QV::GameNode* node) {
    return firstBelow<Customer>(node, [](const Customer& customer) {
        // A customer in a group counts when its group is held; a customer outside a group counts
        // when it has steps after its current one.
        return customer.isGroupHeld() || (!customer.isGrouped() && customer.hasStepsAfterCurrent());
    });
}

int32_t KavLevel::collectSprites(QV::GameNode* node, QV::QVVector<SpriteExt*>& list) {
    return collectBelow(node, list);
}

int32_t KavLevel::collectCustomers(QV::GameNode* node, QV::QVVector<Customer*>& list) {
    return collectBelow(node, list);
}

QV::LuaVar KavLevel::callWithObjects(const QV::LuaVar& function, QV::LuaObject* first, QV::LuaObject* second) {
    QV::LuaCallArgs call(function);
    call.addObject(first);
    call.addObject(second);
    // The function gets the two objects followed by true.
    call.addBool(true);
    return call.run(true);
}

QV::LuaVar KavLevel::callWithLevelAndObject(const QV::LuaVar& function, QV::LuaObject* level, QV::LuaObject* object) {
    QV::LuaCallArgs call(function);
    call.addObject(level);
    // A nil sits between the level and the object, so the object is the third argument.
    call.addNil();
    call.addObject(object);
    return call.run(true);
}

float KavLevel::fractionBetween(int32_t low, int32_t high, int32_t value) {
    // Widened before subtracting so extreme bounds cannot overflow: low 100, high 200, value 150
    // give 0.5, and value 250 gives 1.5, as nothing clamps it.
    const auto span = static_cast<float>(int64_t{high} - low);
    // Equal bounds count as fully reached rather than dividing by zero.
    if (span == 0.0f) return 1.0f;
    return static_cast<float>(int64_t{value} - low) / span;
}

// ---- Scoring and the shift's stand-in steps

void KavLevel::addStarCoins(bool star1, bool star2, bool star3, int32_t& coins) {
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    QV::LuaVar globals = state->getGlobals();
    const bool reached[3] = {star1, star2, star3};
    const char* names[3] = {"shoppingMoney1Star", "shoppingMoney2Star", "shoppingMoney3Star"};
    int64_t sum = coins;
    for (int i = 0; i < 3; ++i) {
        // Amounts add up over all stars reached: a three-star shift gets all three globals'
        // amounts, each missing one reading 0.
        if (reached[i]) sum += truncated(globals.getField(names[i]));
    }
    // coins is in and out: the amounts are added to whatever the caller passed.
    coins = clampedSum(sum);
}

namespace {

// (e < unlocked episode) or (e = unlocked episode and its last shift is behind it).
bool completedEpisode(const KavPlayer& player, int32_t episode) {
    // unlockedShift above 4 means the episode's fourth shift is behind the player.
    return episode < player.unlockedEpisode || (episode == player.unlockedEpisode && player.unlockedShift > 4);
}

bool completedGame(const KavPlayer& player) {
    // True when the unlocked episode is above 1, or is 1 with its fourth shift behind it.
    return player.unlockedEpisode > 1 || (player.unlockedEpisode == 1 && player.unlockedShift > 4);
}

QV::AnalyticsTracker* tracker() {
    QV::Application* app = QV::Application::instance();
    return app ? app->getAnalyticsTracker() : nullptr;
}

}  // namespace

const char* KavLevel::difficultyName(int32_t difficulty) {
    static const char* const names[] = {"Easy", "Medium", "Hard"};
    // Out-of-range difficulties pick the ends: 5 gives "Hard", -1 gives "Easy".
    return names[std::clamp(difficulty, 0, 2)];
}

void KavLevel::scoreShift() {
    KavPlayer* player = currentProfile();
    if (!player) {
        QV::log("KavLevel: a shift ended without a current profile; nothing is recorded\n");
        return;
    }
    const int32_t s = player->levelShiftIndex();
    const int32_t e = player->episode;
    // The shift's place among the four, with C's truncated remainder.
    const int32_t position = (s - 1) % 4 + 1;
    const bool reached1 = score >= star1Score;
    const bool reached2 = score >= star2Score;
    const bool reached3 = score >= star3Score;
    // The highest threshold reached counts: with 100, 200 and 300, a score of 250 gives 2 stars.
    const int32_t stars = reached3 ? 3 : reached2 ? 2 : reached1 ? 1 : 0;
    const bool won = reached1;
    const bool eventCompleted = event && event->allStepsDone && event->allStepsPassed;
    const bool mouseWasFound = mouseFound && mouseFound->isVisible();
    // Built before the coins are awarded below, so it carries the balance from before this shift.
    auto info = boost::make_shared<EndLevelInfo>(e, s, player->level, won, score, star1Score, star2Score, star3Score,
                                                 maximumScore, event != nullptr, eventCompleted, stars, player->coins,
                                                 attentionPointsAtShiftStart, mouseWasFound);
    if (isGamePlayLevel) {
        if (QV::AnalyticsTracker* analytics = tracker()) {
            analytics->trackEvent("levelComplete_" + std::string(difficultyName(player->difficulty)) + "_" +
                                      std::to_string(e) + "_" + std::to_string(position) + (won ? "_won" : "_lost"),
                                  std::to_string(score), "");
            // Reported only when the level table's foundMouse is a boolean true.
            if (table.isTable() && table.getField("foundMouse").isBoolean() && table.getField("foundMouse").toBool()) {
                analytics->trackEvent("FoundMouse", std::to_string(e) + "_" + std::to_string(position), "");
            }
        }
        if (won) {
            // Taken before the unlock below, so the analytics can spot a completion made by this
            // very win.
            const bool completedBefore = completedEpisode(*player, e);
            const bool gameWonBefore = completedGame(*player);
            if (ShiftStatistics* record = player->shiftStats()) {
                // A star is new when the previous best score was below its threshold; the best is
                // raised only afterwards.
                info->star1New = record->hhs < star1Score;
                info->star2New = record->hhs < star2Score;
                info->star3New = record->hhs < star3Score;
                int32_t coins = 0;
                addStarCoins(reached1, reached2, reached3, coins);
                player->setCoins(clampedSum(int64_t{player->coins} + coins));
                record->hhs = std::max(record->hhs, score);
                record->cplvl = std::max(record->cplvl, stars);
                // The record's counter is raised on each win, saturating at INT32_MAX.
                record->ntsf = clampedSum(int64_t{record->ntsf} + 1);
                if (eventCompleted) record->hcc = true;
            }
            // No shift is unlocked when the first threshold is 0 or lower.
            if (star1Score > 0) info->unlockedNew = player->unlockNextShift(s);
            player->winningStreak = clampedSum(int64_t{player->winningStreak} + 1);
            player->losingStreak = 0;
            // A level without the key reads 0: every win then raises the difficulty.
            if (player->winningStreak >= truncated(table.getField("levelsWonForHigherDifficulty"))) {
                // metaDifficulty stays within 0 to 2, and both streaks restart after each change.
                player->metaDifficulty = std::min(player->metaDifficulty + 1, 2);
                player->winningStreak = player->losingStreak = 0;
            }
            if (QV::AnalyticsTracker* analytics = tracker()) {
                if (!completedBefore && completedEpisode(*player, e)) {
                    analytics->trackEvent("restaurant_completed", std::to_string(e), "");
                }
                if (!gameWonBefore && completedGame(*player)) analytics->trackEvent("gamewon", "", "");
            }
        } else {
            player->losingStreak = clampedSum(int64_t{player->losingStreak} + 1);
            player->winningStreak = 0;
            // As for wins, a missing key reads 0, so every loss then lowers the difficulty.
            if (player->losingStreak >= truncated(table.getField("levelsLostForLowerDifficulty"))) {
                player->metaDifficulty = std::max(player->metaDifficulty - 1, 0);
                player->winningStreak = player->losingStreak = 0;
            }
        }
    }
    // Stored and saved for non-gameplay levels too, though only gameplay levels update records and
    // streaks.
    player->lastEndLevelInfo = info;
    if (QV::PlayerManager* store = KavPlayer::store()) store->save(true);
}

void KavLevel::addWalkedDistance(float pixels) {
    // Distance is dropped when there is no current profile.
    if (KavPlayer* player = currentProfile()) player->gameStats.pixelsTraveled += pixels;
}
