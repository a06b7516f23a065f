/*
 * Runs one game level at a time: the constructor unloads whatever level is current and puts itself
 * into a static slot, and the static accessors reach that level's task system, grid, hero and
 * layers. loadScript runs a level script and its companion animation file into Lua globals, and
 * init copies the resulting description's settings and handlers onto the level. The create*
 * methods build the grid, trigger system, event, bars, areas and objects from Lua descriptions
 * through the node registry. Mouse and key input passes through running tasks, the event's hooks,
 * the level's Lua handlers and the object controllers, in that order. Score clamping, tuning
 * values computed through the level script's getDifficultyValue, shop upgrades and music selection
 * read and write the same Lua tables the scripts use.
 */
#include "game/level/Level.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/Keys.h"
#include "engine/core/Platform.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/NumberFormat.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/render/AnchorValue.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/resources/ResourceSection.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "game/feedback/HintManager.h"
#include "game/level/Area.h"
#include "game/level/Event.h"
#include "game/level/Grid.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/ObjectController.h"
#include "game/level/SpriteExt.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "game/progress/KavPlayer.h"

namespace {

// The level's animation root: a group that stays in its tree while it is empty, so that what the
// level adds later still runs; it leaves only when removed (when the level ends).
class LevelAnimationRoot final : public QV::ModifierGroup {
public:
    explicit LevelAnimationRoot(const QV::utf8string& name) : QV::ModifierGroup(name) {}
    // Always false, so the group's own finished test never ends it; only setRemoved takes it out
    // of the tree.
    bool isFinished() const override { return false; }
};

// The globals a level script and its level set; cleared before the next script runs.
constexpr const char* kLevelGlobals[] = {"levelDesc", "hints", "level", "animationsList", "taskSystem", "event",
                                         "eventBar", "hero", "cleaner", "entertainer", "tray"};

// The handlers a description may give as functions or as code text.
constexpr const char* kDescribedHandlers[] = {"onMouseDown", "onMouseUp", "onClick", "handleTrigger"};

// The tuning tables, object's first, then the level's.
constexpr const char* kObjectMultipliers[] = {"valueMultipliers", "timedValueMultipliers", "upgradeMultipliers"};
// A level has no timed table, so of the three object lists only "timedValueMultipliers" and
// "timedValueAdders" have no level counterpart.
constexpr const char* kLevelMultipliers[] = {"valueMultipliers", "upgradeMultipliers"};
constexpr const char* kObjectAdders[] = {"valueAdders", "timedValueAdders", "upgradeAdders"};
constexpr const char* kLevelAdders[] = {"valueAdders", "upgradeAdders"};

// Below this many square units a sprite is small: it wins the pick over larger ones of equal
// priority, so that small things on top of large ones stay reachable.
constexpr float kSmallArea = 2500.0f;
// Added to isInsidePriority by hitPriority; for example a 40 by 50 sprite (2000 square units) with
// priority 0 scores 100 and beats a 100 by 100 sprite (10000) with priority 0.
constexpr float kSmallBonus = 100.0f;

// Where a key's click goes during a story: a point where no object is.
constexpr float kNowhere = -10000.0f;

// Null when the application has no Lua state or it is closed; callers then skip every global they
// would set.
QV::LuaState* openState() {
    QV::LuaState* state = QV::getApplicationLuaState();
    return state && state->isOpen() ? state : nullptr;
}

// 0 when there is no state, the global is missing or it is not a number; the music fade timings
// rely on this default.
int32_t globalInt(QV::LuaState* state, const char* name) {
    QV::LuaVar value = state ? state->getGlobals().getField(name) : QV::LuaVar();
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : 0;
}

// table[key] by ordinary indexing; nil when the table is none.
QV::LuaVar entryOf(const QV::LuaVar& table, const QV::utf8string& key) {
    // The nil returned for a non-table still carries the table's state, so callers can pass it on
    // and compare it like any other value.
    return table.isTable() ? QV::LuaVar(table[key]) : QV::LuaVar(table.getState());
}

// ---- Level scripts

// Whether a mounted archive or folder holds the file (the disk, relative to the current folder,
// when no archive manager is installed).
bool heldByArchives(const QV::utf8string& path) {
    // With an archive manager only its view counts; the direct file open is used only when none is
    // installed.
    if (QV::ArchiveManager* archives = QV::getArchiveManager()) return archives->exists(path);
    return QV::openFile(path) != nullptr;
}

}  // namespace

// Returns null for an acceptable path, otherwise a fixed reason text. The checks run in this
// order: empty, NUL byte, backslash, absolute (a leading slash or a letter followed by a colon,
// such as "C:"), a ".." segment, and last whether any archive or folder holds the file, so a
// malformed path never reaches the archive lookup.
const char* Level::dataPathRefusal(const QV::utf8string& path) {
    const std::string& text = path.str();
    if (text.empty()) return "the path is empty";
    if (text.find('\0') != std::string::npos) return "the path has a NUL byte";
    if (text.find('\\') != std::string::npos) return "the path has a backslash";
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
    if (text[0] == '/' || drive) return "the path is absolute";
    size_t start = 0;
    // The bound is <= so that the segment after a trailing slash is also read; find's npos is
    // clamped to the size. Trace for "a/..": start 0 gives end 1 ("a"); start 2 gives npos, so end
    // 4, and compare(2, 2, "..") matches, so the path is refused. Only an exact ".." matches:
    // "...", "..x" and "x.." pass.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('/', start), text.size());
        if (text.compare(start, end - start, "..") == 0) return "the path has a \"..\" segment";
        start = end + 1;
    }
    if (!heldByArchives(path)) return "no mounted archive or folder holds it";
    return nullptr;
}

namespace {

// ---- Content

// The application's registry (as the nodes' "children" find it).
QV::ObjectFactory* registry() { return QV::getNodeFactory(); }

// A node made from a description by its "class"; null (logged when the description names no
// class; the registry reports an unknown one) otherwise.
QV::SmartPtr<QV::GameNode> makeNode(const QV::LuaVar& description, const char* role) {
    // Without a registry nothing is made and nothing is logged.
    QV::ObjectFactory* factory = registry();
    if (!factory) return nullptr;
    QV::utf8string name;
    if (!description.isTable() || !description.tryGetStringField("class", name)) {
        // A nil description means that no node is wanted, so only a non-nil description without a
        // class string is logged.
        if (!description.isNil()) QV::logf("Level: the %s description names no class; none is made\n", role);
        return nullptr;
    }
    // The registry may return null for a class it does not know; that case is not logged here.
    return factory->createFromDescription<QV::GameNode>(description);
}

// Logs a node made of the wrong class, which is then released.
void reportWrongClass(const QV::SmartPtr<QV::GameNode>& made, const QV::LuaVar& description, const char* role) {
    // Only a node that was made but has the wrong type is logged; a null result was already
    // handled by makeNode or the registry.
    if (!made) return;
    QV::logf("Level: \"%s\" makes no %s; it is dropped\n", description.getField("class").toString().c_str(), role);
}

// Sends the current scene's name as a command to every node of root's subtree: each node's Lua
// "handleCommand"(node, name) when its table has a function there, else its own handleCommand.
void sendSceneCommand(QV::GameNode* root) {
    // Does nothing when there is no root or no current scene; every node of the subtree, the root
    // included, gets the same command text.
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    QV::Scene* scene = scenes ? scenes->getCurrentScene() : nullptr;
    if (!root || !scene) return;
    const QV::utf8string command = scene->getName();
    QV::GameNode::walk(root, [&command](QV::GameNode* node) {
        const QV::LuaVar& own = node->getLuaTable();
        // A table without a function under "handleCommand" (nil, or some other value) falls back
        // to the native handler; the Lua handler replaces the native one, and the two are never
        // both called.
        const QV::LuaVar handler = own.isTable() ? own.getField("handleCommand") : QV::LuaVar();
        if (handler.isFunction()) {
            handler.call(own, command);
        } else {
            node->handleCommand(command, nullptr);
        }
        return 0;
    });
}

// A shop upgrade's combination of a table's old entry with the upgrade's value.
QV::LuaVar multiplyInto(const QV::LuaVar& old, const QV::LuaVar& value) {
    // A non-numeric upgrade value counts as factor 0. Examples: old 2 and value 1.5 give 3; no old
    // entry and value 1.5 give 1.5; value "x" gives 0 whatever the old entry is.
    const double factor = value.isNumber() ? value.toNumber() : 0.0;
    return QV::LuaVar::fromNumber(value.getState(), old.isNumber() ? factor * old.toNumber() : factor);
}
QV::LuaVar addInto(const QV::LuaVar& old, const QV::LuaVar& value) {
    // A non-numeric value replaces the old entry as it stands. Numbers add: old 3 and value 2 give
    // 5; a missing old entry and value 2 give 2.
    if (!value.isNumber()) return value;
    const double sum = old.isNumber() ? value.toNumber() + old.toNumber() : value.toNumber();
    return QV::LuaVar::fromNumber(value.getState(), sum);
}
using Combination = QV::LuaVar (*)(const QV::LuaVar&, const QV::LuaVar&);

// owner[tableName][id] = combine(owner[tableName][id], value); the table is made when missing.
void combineInto(const QV::LuaVar& owner, const char* tableName, const QV::LuaVar& id, const QV::LuaVar& value,
                 Combination combine) {
    // The owner itself must be a table; a nil or scalar owner gets nothing.
    if (!owner.isTable()) return;
    QV::LuaVar values = owner.getField(tableName);
    if (values.isNil()) {
        values = owner.newTable();
        // owner is a const reference, and writing a field needs a non-const copy of the handle.
        QV::LuaVar writable = owner;
        writable[tableName] = values;
    }
    if (!values.isTable()) {
        QV::logf("Level: \"%s\" of an upgrade's target is no table; the upgrade leaves it\n", tableName);
        return;
    }
    // The old entry is copied out before combine runs, and the result is written back under the
    // same id.
    values[id] = combine(QV::LuaVar(values[id]), value);
}

// The unlock announcement's default times, ms.
constexpr int32_t kUnlockDuration = 1550;
// The wait added after the badge chain: the caller's next step is chained onto it, so
// announcements follow each other this many milliseconds apart.
constexpr int32_t kUnlockDelay = 1150;
// The badge's own steps before and after the wait: it is fully there 600 ms before it goes.
constexpr int32_t kUnlockBadgeSteps = 600;

// The fallback covers both a missing level table and a field that is missing or not a number.
int32_t levelInt(const QV::LuaVar& levelTable, const char* key, int32_t fallback) {
    const QV::LuaVar value = levelTable.isTable() ? levelTable.getField(key) : QV::LuaVar();
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : fallback;
}

}  // namespace

// The order matters: the level is published as the Lua global "level" first, then the previous
// level is unloaded, and only then is this one stored in the slot. Storing it first would make
// unloadCurrent unload the new level itself. Score limits start at 0 to the int32 maximum with
// clamping on, so a negative starting score or display score becomes 0.
Level::Level() {
    setLuaClass(kClassName);
    if (QV::LuaState* state = openState()) state->getGlobals()["level"] = getLuaTable();
    unloadCurrent();
    currentSlot() = this;
    buildResourceIndex();
    minScore = 0;
    maxScore = std::numeric_limits<int32_t>::max();
    clampScore = true;
    score = clampToLimits(score);
    displayScore = clampToLimits(displayScore);
    // The root is attached under the current scene's animation root only when a scene with a root
    // exists; otherwise it is held but not run.
    levelAnimationRoot = boost::make_shared<LevelAnimationRoot>("Level Animation Root");
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    QV::Scene* scene = scenes ? scenes->getCurrentScene() : nullptr;
    if (scene && scene->getAnimationRoot()) scene->getAnimationRoot()->add(levelAnimationRoot);
}

Level::~Level() {
    // Still in the scene's tree when the level went without being unloaded (its scene went).
    if (levelAnimationRoot) levelAnimationRoot->setRemoved(true);
}

QV::SmartPtr<Level>& Level::currentSlot() {
    // The slot is allocated once and never freed, so it stays usable however late a level is
    // released.
    static auto* slot = new QV::SmartPtr<Level>();
    return *slot;
}

// Keeps a local strong reference so that the level survives its own onUnload. Its animation root
// is then marked removed and the level marked obsolete.
void Level::unloadCurrent() {
    QV::SmartPtr<Level>& current = currentSlot();
    if (!current) return;
    QV::SmartPtr<Level> level = current;  // onUnload may run scripts that drop references
    level->onUnload();
    if (level->levelAnimationRoot) level->levelAnimationRoot->setRemoved(true);
    level->setObsolete(true);
    // Cleared only when onUnload did not already put another level into the slot.
    if (current == level) current = nullptr;
}

void Level::releaseCurrent(Level* level) {
    // A level that is not the current one is left alone.
    if (level && level == getCurrent()) unloadCurrent();
}

// Each of these accessors returns null when there is no current level, and also when the level has
// no such part.
TaskSystem* Level::taskSystemOfCurrent() {
    Level* level = getCurrent();
    return level ? level->taskSystem.get() : nullptr;
}

Grid* Level::gridOfCurrent() {
    Level* level = getCurrent();
    return level ? level->grid.get() : nullptr;
}

Object* Level::heroOfCurrent() {
    Level* level = getCurrent();
    return level ? level->hero.get() : nullptr;
}

boost::shared_ptr<QV::ModifierGroup> Level::animationRoot(const QV::utf8string& name) {
    // With a current level the name is ignored and the level's shared root is returned; only
    // without a level does the scene get a new named animation.
    if (Level* level = getCurrent()) return level->levelAnimationRoot;
    return QV::addCurrentSceneAnimation(name);
}

KavPlayer* Level::currentProfile() { return KavPlayer::current(); }

QV::GameNode* Level::currentGameLayer() {
    Level* level = getCurrent();
    return level ? level->gameLayer.get() : nullptr;
}

// Strips the folder (after either kind of slash) and the last extension: "levels/day_1.lua" gives
// "day_1", and "a.b.c" gives "a.b". A name without a dot stays whole.
QV::utf8string Level::fileStem(const QV::utf8string& path) {
    const std::string& text = path.str();
    const size_t slash = text.find_last_of("/\\");
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// Returns false when there is no state, the path is refused or the script leaves no "levelDesc"
// table. The level globals are cleared before the path check, so even a refused script leaves none
// of the previous level's globals behind.
bool Level::loadScript(const QV::utf8string& path) {
    QV::LuaState* state = openState();
    if (!state) {
        QV::logf("Level: no Lua state to run \"%s\" in\n", path.c_str());
        return false;
    }
    QV::LuaVar globals = state->getGlobals();
    for (const char* name : kLevelGlobals) globals[name] = QV::LuaVar(state);
    if (const char* refusal = dataPathRefusal(path)) {
        QV::logf("Level: the level script \"%s\" is refused (%s); nothing runs\n", path.c_str(), refusal);
        return false;
    }
    state->replayRuns();
    state->runFile(path, false, true);
    // Whatever the level script listed is dropped: the companion alone fills the list.
    globals["animationsList"] = state->newTable();

    // Builds the companion path: "data/levels/day1.lua" becomes "data/levels/day1_animations.lua"
    // and then "data/animations/day1_animations.lua". The dot is cut only after the last slash, so
    // "data/v1.2/levels/day1" keeps its name and becomes "data/v1.2/levels/day1_animations.lua".
    std::string companion = path.str();
    const size_t slash = companion.find_last_of("/\\");
    const size_t dot = companion.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) companion.erase(dot);
    companion += "_animations.lua";
    QV::utf8string companionPath(companion);
    companionPath.replace("/levels/", "/animations/", true);
    // The companion derives from a path that already passed dataPathRefusal, so only whether it
    // exists is tested here.
    if (heldByArchives(companionPath)) {
        // Cleared first so that a table left by an earlier companion is not appended again when
        // this one sets none.
        globals["animationsDesc"] = QV::LuaVar(state);
        state->runFile(companionPath, false, true);
        QV::LuaVar desc = globals.getField("animationsDesc");
        if (desc.isTable()) {
            QV::LuaVar list = globals.getField("animationsList");
            // The companion may have replaced the list with something else: a table it stays.
            if (!list.isTable()) {
                list = state->newTable();
                globals["animationsList"] = list;
            }
            // Each value of the companion's table is appended in the table's iteration order; its
            // keys are not kept.
            for (const auto& entry : desc) list.appendValue(entry.value());
        }
    }

    QV::LuaVar levelDesc = globals.getField("levelDesc");
    if (!levelDesc.isTable()) {
        QV::logf("Level: \"%s\" set no table \"levelDesc\"\n", path.c_str());
        return false;
    }
    // Scripts read the level's file name without folder or extension, for example "day_1".
    levelDesc["levelFileName"] = QV::LuaVar::fromString(state, fileStem(path));
    return true;
}

// ---- Set-up

void Level::setup(const QV::LuaVar& desc) { init(desc); }

// The keyword is the profile's level script stem. A second init pushes it again; shouldShowVariant
// only asks whether it is contained, so a repeat changes nothing.
void Level::init(const QV::LuaVar& desc) {
    // Without a profile there is no level file to name: no keyword.
    if (KavPlayer* player = currentProfile()) {
        const QV::utf8string keyword = fileStem(player->levelScript);
        if (!keyword.empty()) showObjectKeywords.push_back(keyword);
    }
    QV::Sprite::setup(desc);
    if (desc.isTable()) {
        // Each tryGet leaves its field unchanged when the key is missing or has another type.
        desc.tryGetBool("isGamePlayLevel", isGamePlayLevel);
        desc.tryGetBool("timerActive", timerActive);
        desc.tryGetBool("quickFade", quickFade);
        QV::utf8string text;
        if (desc.tryGetStringField("music", text)) music = text;
        if (desc.tryGetStringField("musicMood", text)) musicMood = text;
        // Descriptions come from the data packages only: code text in them runs as Lua.
        QV::LuaState* state = table.getState();
        for (const char* key : kDescribedHandlers) {
            // A raw read takes only the description's own entry, not one reached through its
            // metatable.
            const QV::LuaVar given = desc.rawGetByKey(QV::LuaVar::fromString(state, key));
            if (given.isNil()) continue;
            QV::LuaVar handler = given;
            // A string is compiled as an expression, so the text "function(self, x) return true
            // end" becomes that function; text that yields no callable falls into the logged
            // branch.
            if (given.isString()) handler = state->runString("return " + given.toString(), false);
            if (handler.isCallable()) {
                table.setNamedField(key, handler);
            } else {
                // The copy of the description must not shadow the built-in handler.
                QV::logf("Level: the description's \"%s\" is no function; the built-in one answers\n", key);
                table.setNamedField(key, QV::LuaVar(state));
            }
        }
        if (desc.tryGetStringField("layoutId", text)) layoutId = text;
    }
    // The view, when one was made before init, is re-centred at the origin.
    if (view) view->setCenter(0.0f, 0.0f);
    // The level's scripts reach the profile's hints as a global; nil without a profile.
    if (QV::LuaState* state = openState()) {
        KavPlayer* player = currentProfile();
        // nil when there is no profile or the profile has no hint manager, so scripts never see a
        // stale "hints" table.
        QV::LuaVar hints = player && player->hintManager ? player->hintManager->getLuaTable() : QV::LuaVar(state);
        state->getGlobals()["hints"] = hints;
    }
}

// Rebuilds the name index of every resource section. A name of the form "alias=rest" is indexed
// under "alias", and resourceAliases maps "alias" to the full name; other names are indexed as
// they are.
void Level::buildResourceIndex() {
    resourceIndex.clear();
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    if (!resources) return;
    for (const QV::utf8string& sectionName : resources->sectionNames()) {
        boost::shared_ptr<QV::ResourceSection> section = resources->findSection(sectionName);
        if (!section) continue;
        // operator[] makes an empty set even for a section with no resources, so that section is
        // found by hasResource's lookup.
        std::unordered_set<QV::utf8string>& names = resourceIndex[sectionName];
        for (const auto& resource : section->getResources()) {
            if (!resource) continue;
            const std::string& name = resource->getName().str();
            const size_t equals = name.find('=');
            if (equals == std::string::npos) {
                names.insert(resource->getName());
            } else {
                QV::utf8string text(name.substr(0, equals));
                names.insert(text);
                resourceAliases[text] = resource->getName();
            }
        }
    }
}

// ---- Per frame

void Level::update(int32_t dt) {
    // The task system is skipped while suspended; the blink runs on every frame regardless of the
    // level-time check below.
    if (taskSystem && !taskSystem->isSuspended()) {
        QV::SmartPtr<TaskSystem> tasks = taskSystem;  // its scripts may replace it
        tasks->update(dt);
    }
    if (blink) {
        boost::shared_ptr<QV::ModifierBlink> held = blink;
        held->update(dt);
    }
    if (!needsToAddLevelTime()) return;
    // The timer counts only while timerActive is set and a profile exists; the event ticks
    // whenever level time is added.
    if (timerActive && currentProfile()) elapsedTime += static_cast<float>(dt);
    if (event) {
        boost::shared_ptr<Event> held = event;  // its hook may replace it
        held->tick(dt);
    }
}

// ---- Layers

void Level::removeLayers() {
    // The list is swapped out first, so the layers list is already empty while the old layers are
    // marked obsolete; the named layer pointers are then cleared as well.
    QV::QVVector<QV::SmartPtr<LevelLayer>> old;
    old.swap(layers);
    for (const QV::SmartPtr<LevelLayer>& layer : old) {
        if (layer) layer->setObsolete(true);
    }
    gameLayer = nullptr;
    gridLayer = nullptr;
    guiLayer = nullptr;
    shopLayer = nullptr;
    guiMenuLayer = nullptr;
    systemLayer = nullptr;
    balloonLayer = nullptr;
    topLayer = nullptr;
    fadeLayer = nullptr;
}

// Existing layers are always removed first, even when count is below 1. A null layer is still
// pushed, so index i in layers always matches tag i; count 3 gives tags 0, 1 and 2.
void Level::createLayers(int32_t count) {
    removeLayers();
    if (count < 1) return;
    for (int32_t i = 0; i < count; ++i) {
        QV::SmartPtr<LevelLayer> layer = createLayer(i);
        layers.push_back(layer);
        if (!layer) continue;
        layer->setTag(i);
        addChild(layer.get());
    }
}

// The index is not used; without an open state the layer is set up with a nil description.
QV::SmartPtr<LevelLayer> Level::createLayer(int32_t /*index*/) {
    QV::SmartPtr<LevelLayer> layer(new LevelLayer());
    QV::LuaState* state = openState();
    layer->setup(state ? state->newTable() : QV::LuaVar());
    return layer;
}

void Level::setGameLayer(LevelLayer* layer) { gameLayer = layer; }

// Together with createGrid this lets the grid and its layer come in either order: whichever
// arrives second attaches the grid.
void Level::setGridLayer(LevelLayer* layer) {
    gridLayer = layer;
    attachGrid();
}

void Level::setGuiLayer(LevelLayer* layer) { guiLayer = layer; }
void Level::setShopLayer(LevelLayer* layer) { shopLayer = layer; }
void Level::setGuiMenuLayer(LevelLayer* layer) { guiMenuLayer = layer; }

// Same pairing as the grid: the trigger system is attached by whichever of this setter and
// createTriggerSystem runs second.
void Level::setSystemLayer(LevelLayer* layer) {
    systemLayer = layer;
    attachTriggerSystem();
}

void Level::setBalloonLayer(LevelLayer* layer) { balloonLayer = layer; }
void Level::setTopLayer(LevelLayer* layer) { topLayer = layer; }
void Level::setFadeLayer(LevelLayer* layer) { fadeLayer = layer; }

void Level::attachGrid() {
    if (grid && gridLayer) gridLayer->addChild(grid.get());
}

void Level::attachTriggerSystem() {
    if (triggerSystem && systemLayer) systemLayer->addChild(triggerSystem.get());
}

// ---- Content

void Level::removeGrid() {
    // The old grid is marked obsolete before the reference is dropped.
    if (grid) grid->setObsolete(true);
    grid = nullptr;
}

// The old grid goes first even when the new description fails, so a failed call leaves the level
// with no grid.
Grid* Level::createGrid(const QV::LuaVar& description) {
    removeGrid();
    QV::SmartPtr<QV::GameNode> made = makeNode(description, "grid");
    grid = dynamic_cast<Grid*>(made.get());
    if (!grid) {
        reportWrongClass(made, description, "grid");
        return nullptr;
    }
    // The level link is set before the grid enters its layer.
    grid->setLevel(this);
    attachGrid();
    return grid.get();
}

View* Level::createView() {
    // Each call makes a new View and replaces the held one.
    view = new View();
    view->setLevel(this);
    return view.get();
}

boost::shared_ptr<QV::ModifierBlink> Level::createBlink() {
    // Only one blink exists: the previous one is cancelled before the new one replaces it, and
    // update() steps whichever is held.
    if (blink) QV::cancelModifier(blink);
    blink = boost::make_shared<QV::ModifierBlink>(0.0f, 0.7f, 0, 0, 300, 300, -1, true,
                                                   QV::FractionFunctionPair::linear());
    return blink;
}

TaskSystem* Level::createTaskSystem() {
    // Scripts reach the new task system as the global "taskSystem".
    taskSystem = new TaskSystem();
    if (QV::LuaState* state = openState()) state->getGlobals()["taskSystem"] = taskSystem->getLuaTable();
    return taskSystem.get();
}

Object* Level::getHero() const { return hero.get(); }

// The event is always replaced: a missing class, a missing registry or a wrong class leave the
// level with no event, and the Lua global "event" becomes nil.
void Level::createEvent(const QV::LuaVar& description, bool initialize) {
    QV::SmartPtr<Level> self(this);  // the event's set-up and initialisation run scripts
    QV::ObjectFactory* factory = registry();
    QV::utf8string className;
    boost::shared_ptr<QV::BaseObject> made;
    if (!description.isTable() || !description.tryGetStringField("class", className)) {
        QV::log("Level: the event description names no class; the level has no event\n");
    } else if (factory) {
        made = factory->createSharedFromDescription(description);
    }
    event = boost::dynamic_pointer_cast<Event>(made);
    if (made && !event) QV::logf("Level: \"%s\" makes no event; the level has none\n", className.c_str());
    if (QV::LuaState* state = openState()) {
        state->getGlobals()["event"] = event ? event->getLuaTable() : QV::LuaVar(state);
    }
    // initialize runs only on request, on a held reference, because its scripts may replace the
    // event.
    if (initialize && event) {
        boost::shared_ptr<Event> held = event;
        held->initialize();
    }
}

// The old trigger system is marked obsolete before the new one is made, so a failure leaves none.
// load runs before attaching, with the level already set.
TriggerSystem* Level::createTriggerSystem(const QV::LuaVar& description) {
    QV::SmartPtr<Level> self(this);  // loading asks the level script
    if (triggerSystem) triggerSystem->setObsolete(true);
    triggerSystem = nullptr;
    QV::SmartPtr<QV::GameNode> made = makeNode(description, "trigger system");
    QV::SmartPtr<TriggerSystem> system(dynamic_cast<TriggerSystem*>(made.get()));
    if (!system) {
        reportWrongClass(made, description, "trigger system");
        return nullptr;
    }
    triggerSystem = system;
    system->setLevel(this);
    system->load();
    attachTriggerSystem();
    return system.get();
}

void Level::createShopBar(const QV::LuaVar& description) {
    QV::SmartPtr<Level> self(this);  // the bar's command handlers run scripts
    if (shopBar) shopBar->setObsolete(true);
    // shopBar is kept even when there is no shop layer; the scene command is then sent to the
    // unattached bar.
    shopBar = makeNode(description, "shop bar");
    if (!shopBar) return;
    QV::SmartPtr<QV::GameNode> bar = shopBar;
    if (shopLayer) shopLayer->addChild(bar.get());
    sendSceneCommand(bar.get());
}

void Level::createGuiBars(const QV::LuaVar& first, const QV::LuaVar& second) {
    QV::SmartPtr<Level> self(this);  // the bars' command handlers run scripts
    if (firstGuiBar) firstGuiBar->setObsolete(true);
    if (secondGuiBar) secondGuiBar->setObsolete(true);
    firstGuiBar = nullptr;
    secondGuiBar = nullptr;
    // Each bar must be a Sprite; a wrong class leaves that slot null without affecting the other
    // bar.
    auto makeBar = [this](const QV::LuaVar& description, int32_t tag) {
        QV::SmartPtr<QV::GameNode> made = makeNode(description, "interface bar");
        QV::SmartPtr<QV::Sprite> bar(dynamic_cast<QV::Sprite*>(made.get()));
        if (!bar) {
            reportWrongClass(made, description, "interface bar");
            return bar;
        }
        // The first bar (tag 0) keeps whatever tag its description gave it; only the second gets
        // tag 1.
        if (tag != 0) bar->setTag(tag);
        if (guiLayer) guiLayer->addChild(bar.get());
        sendSceneCommand(bar.get());
        return bar;
    };
    firstGuiBar = makeBar(first, 0);
    secondGuiBar = makeBar(second, 1);
}

void Level::removeAreas() {
    QV::QVVector<QV::SmartPtr<Area>> old;
    old.swap(areas);
    for (const QV::SmartPtr<Area>& area : old) {
        // Only areas that still have a parent are marked obsolete; the list is emptied either way.
        if (area && area->getParent()) area->setObsolete(true);
    }
}

void Level::createAreas(const QV::LuaVar& descriptions) {
    if (!descriptions.isTable()) return;
    QV::SmartPtr<Level> self(this);  // the areas' set-up runs scripts
    for (const auto& entry : descriptions) createArea(entry.value());
}

// Areas are only kept in the list; this code adds none of them to a layer.
void Level::createArea(const QV::LuaVar& description) {
    QV::SmartPtr<QV::GameNode> made = makeNode(description, "area");
    QV::SmartPtr<Area> area(dynamic_cast<Area*>(made.get()));
    if (!area) {
        reportWrongClass(made, description, "area");
        return;
    }
    areas.push_back(area);
}

void Level::addObjects(const QV::LuaVar& descriptions) {
    if (!descriptions.isTable()) return;
    QV::SmartPtr<Level> self(this);  // the objects' set-up runs scripts
    for (const auto& entry : descriptions) add(entry.value());
}

// The variant rule: the first upgrade group met (outside the "choice_" groups) fetches the
// player's record, which then decides for every later variant; until then a group counts as
// default. A default variant of a default group is worth 4; with a record, the variant of the
// selected upgrade 2, a default variant 1 when the record's "ae" is set; anything else is no
// candidate. The first of the highest worth wins.
SpriteExt* Level::add(const QV::LuaVar& description) {
    QV::ObjectFactory* factory = registry();
    if (!factory || !description.isTable()) return nullptr;
    QV::SmartPtr<Level> self(this);  // the objects' set-up and the hooks run scripts
    QV::LuaState* state = description.getState();
    KavPlayer* player = currentProfile();
    // Scripts run below: the profile is held, and of its record only copies are kept.
    const boost::shared_ptr<QV::BaseObject> heldPlayer = player ? player->sharedFromThis() : nullptr;

    QV::utf8string name;
    const bool named = description.tryGetStringField("name", name);
    QV::LuaVar best(state);
    int32_t bestWorth = 0;
    QV::utf8string bestGroup;
    bool recordFound = false;
    QV::utf8string selection;  // the record's selected upgrade and flag
    bool ae = false;
    bool groupIsDefault = true;
    // Variants are read only when the description has a "name"; an unnamed description goes
    // straight to its own class.
    const QV::LuaVar variants = named ? description.getField("objects") : QV::LuaVar(state);
    if (variants.isTable()) {
        for (const auto& entry : variants) {
            const QV::LuaVar& variant = entry.value();
            QV::utf8string variantClass;
            if (!variant.isTable() || !variant.tryGetStringField("class", variantClass)) continue;
            if (!shouldShowVariant(variant)) continue;
            QV::utf8string group;
            variant.tryGetStringField("upgradeGroup", group);
            if (!recordFound && !group.empty()) {
                if (group.startsWith("choice_")) continue;
                if (player) {
                    const Player::UpgradeRecord& record = player->upgrade(group);
                    recordFound = true;
                    selection = record.selection;
                    ae = record.ae;
                    groupIsDefault = selection.empty() || selection == "default";
                }
            }
            QV::utf8string choice;
            variant.tryGetStringField("upgradeChoice", choice);
            const bool defaultChoice = choice.empty() || choice == "default";
            int32_t worth = 0;
            if (groupIsDefault && defaultChoice) {
                worth = 4;
            } else if (recordFound && selection == choice) {
                worth = 2;
            } else if (recordFound && defaultChoice && ae) {
                worth = 1;
            }
            if (worth > bestWorth) {
                best = variant;
                bestWorth = worth;
                bestGroup = group;
            }
        }
    }

    QV::SmartPtr<SpriteExt> sprite;
    if (bestWorth > 0) {
        const QV::LuaVar createItem = best.getField("createItem");
        // An explicit false there makes the whole call return null: not even the description's own
        // class is tried.
        if (createItem.isBoolean() && !createItem.toBool()) return nullptr;
        if (!bestGroup.empty() && player) {
            Player::UpgradeRecord& chosen = player->upgrade(bestGroup);
            best["showBoughtEffect"] = QV::LuaVar::fromNumber(state, chosen.status[chosen.selection]);
        }
        QV::SmartPtr<QV::GameNode> made = factory->createFromDescription<QV::GameNode>(best);
        sprite = dynamic_cast<SpriteExt*>(made.get());
        if (sprite) {
            // A sprite made from a variant takes the outer description's name, not the variant's.
            sprite->setName(name);
        } else {
            reportWrongClass(made, best, "level sprite");
        }
    }
    QV::utf8string ownClass;
    // Used when no variant won or the winner made no SpriteExt.
    if (!sprite && description.tryGetStringField("class", ownClass)) {
        QV::SmartPtr<QV::GameNode> made = factory->createFromDescription<QV::GameNode>(description);
        sprite = dynamic_cast<SpriteExt*>(made.get());
        if (!sprite) reportWrongClass(made, description, "level sprite");
    }
    if (!sprite) return nullptr;
    // Whenever a record was found, the sprite shows the record's selection under "choice", even
    // one made from the description's own class.
    if (recordFound) sprite->setAppearance("choice", selection, 0);

    // Objects go through addObject (onCreate, then the layer, then onLink); other sprites go
    // straight into the game layer.
    if (auto* object = dynamic_cast<Object*>(sprite.get())) {
        addObject(object);
    } else {
        addToGameLayer(sprite.get());
    }
    if (table.isTable()) {
        QV::LuaVar hook = table.getField("onObjectCreated");
        // A named description passes the winning variant, which stays nil when the sprite came
        // from the description's own class.
        if (hook.toBool()) hook.call(table, sprite.get(), named ? best : description);
    }
    // Nothing else holds a sprite that no layer took: it goes with this call.
    if (!sprite->getParent()) {
        QV::logf("Level: \"%s\" has no game layer to go into; it is dropped\n", sprite->getName().c_str());
        return nullptr;
    }
    return sprite.get();
}

// onCreate runs before the object is in the game layer and onLink after, so only onLink sees it
// attached.
void Level::addObject(Object* object) {
    if (!object) return;
    QV::SmartPtr<Object> held(object);  // its hooks run scripts
    QV::LuaVar own = held->getLuaTable();
    if (own.isTable()) own.getField("onCreate").call(own);
    addToGameLayer(held.get());
    if (own.isTable()) own.getField("onLink").call(own);
}

// Hidden only for an explicit boolean false in "defaultShow". The first exception found among the
// level's keywords flips the result once: for example defaultShow false, showExceptions {"day_3"}
// and keyword "day_3" give shown.
bool Level::shouldShowVariant(const QV::LuaVar& variant) const {
    if (!variant.isTable()) return false;
    const QV::LuaVar defaultShow = variant.getField("defaultShow");
    bool shown = !(defaultShow.isBoolean() && !defaultShow.toBool());
    const QV::LuaVar exceptions = variant.getField("showExceptions");
    if (!exceptions.isTable()) return shown;
    for (const auto& entry : exceptions) {
        const QV::utf8string keyword = entry.value().toString();
        if (showObjectKeywords.contains(keyword)) {
            shown = !shown;
            break;
        }
    }
    return shown;
}

// Applies the current room's entries of the global "shopDesc" to the targets' tuning tables.
// Records whose selected status is below 2 are skipped. Within an upgrade, "valueMultipliers" are
// applied before "valueAdders".
void Level::applyShopUpgrades() {
    KavPlayer* player = currentProfile();
    QV::LuaState* state = openState();
    if (!player || !state || !table.isTable()) return;
    QV::SmartPtr<Level> self(this);  // "resolveSprite" runs scripts
    const boost::shared_ptr<QV::BaseObject> heldPlayer = player->sharedFromThis();
    const QV::LuaVar shopDesc = state->getGlobals().getField("shopDesc");
    const QV::LuaVar upgrades = entryOf(shopDesc, player->currentRoomName());
    if (!upgrades.isTable()) return;

    for (const auto& pair : upgrades) {
        const QV::LuaVar& upgrade = pair.value();
        if (!upgrade.isTable()) continue;
        const QV::utf8string group = upgrade.getField("upgradeGroup").toString();
        Player::UpgradeRecord& record = player->upgrade(group);
        if (record.status[record.selection] < 2) continue;
        const bool objectDone = upgrade.getField("objectDone").isBoolean() && upgrade.getField("objectDone").toBool();

        // Applies one entry to a named target: the hero, the group's own sprites ("self") or the
        // sprite the level script resolves the name to; a missing target is skipped.
        auto applyToTarget = [&](const QV::utf8string& target, const char* tableName, const QV::LuaVar& id,
                                 const QV::LuaVar& value, Combination combine) {
            if (target == "hero") {
                if (QV::SmartPtr<Object> heroObject = hero) {
                    combineInto(heroObject->getLuaTable(), tableName, id, value, combine);
                }
                return;
            }
            if (target == "self") {
                QV::QVVector<QV::GameNode*> found;
                // The group's sprites are collected through the whole subtree and held as strong
                // references for the loop.
                collectUpgradeGroup(group, found, true);
                QV::QVVector<QV::SmartPtr<QV::GameNode>> held;
                for (QV::GameNode* node : found) held.push_back(node);
                for (const QV::SmartPtr<QV::GameNode>& node : held) {
                    combineInto(node->getLuaTable(), tableName, id, value, combine);
                }
                return;
            }
            // The level script's "resolveSprite" turns the name into a sprite; a result that is no
            // SpriteExt is skipped.
            const QV::LuaVar resolved = table.getField("resolveSprite").call(table, target);
            SpriteExt* sprite = nullptr;
            if (resolved.toObject(sprite) && sprite) combineInto(sprite->getLuaTable(), tableName, id, value, combine);
        };

        for (const auto& [tableName, combine] :
             {std::pair<const char*, Combination>{"valueMultipliers", &multiplyInto}, {"valueAdders", &addInto}}) {
            const QV::LuaVar entries = upgrade.getField(tableName);
            if (!entries.isTable()) continue;
            for (const auto& item : entries) {
                QV::LuaVar entry = item.value();
                if (!entry.isTable()) continue;
                const QV::LuaVar value = entry.getField("value");
                QV::LuaVar id = entry.getField("id");
                // Without an "id", the entry's key is used: valueMultipliers = {speed = {value =
                // 1.2}} combines into "speed".
                if (!id.toBool()) id = item.key();
                const QV::LuaVar targets = entry.getField("object");
                // An entry with a target list or a single target name goes to those targets and is
                // marked "objectDone"; an entry without targets, or any entry once the upgrade
                // itself has objectDone true, is combined into the level's own table.
                if (!objectDone && targets.isTable()) {
                    for (const auto& target : targets) {
                        applyToTarget(target.value().toString(), tableName, id, value, combine);
                    }
                    entry["objectDone"] = QV::LuaVar::fromBool(state, true);
                } else if (!objectDone && targets.isString()) {
                    applyToTarget(targets.toString(), tableName, id, value, combine);
                    entry["objectDone"] = QV::LuaVar::fromBool(state, true);
                } else {
                    combineInto(table, tableName, id, value, combine);
                }
            }
        }
    }
}

// Shows a badge with the text and a dust effect at position, chained onto group, and returns a
// delay step for the caller to chain onto. Without the text, nothing is made and group is returned
// as given, null included.
boost::shared_ptr<QV::Modifier> Level::unlockAnimation(const QV::Point_t<float>& position, const QV::utf8string& textId,
                                                       int32_t number, boost::shared_ptr<QV::Modifier> group) {
    QV::DataManager* texts = QV::getApplicationDataManager();
    if (textId.empty() || !texts || !texts->hasText(textId)) return group;
    // Without a group the level's root is used; still without one, nothing is made.
    if (!group) group = levelAnimationRoot;
    if (!group) return group;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();

    QV::SmartPtr<QV::Sprite> badge(
        new QV::Sprite(position.x, position.y, resources ? resources->getImage("unlock_animaton:gamescene") : nullptr));
    badge->setAnchorKind(QV::AnchorValue::kCenter);
    badge->setAlpha(0.0f);
    badge->setScale(0.0f);
    if (guiLayer) guiLayer->addChild(badge.get());

    QV::SmartPtr<QV::Label> label(new QV::Label());
    if (resources) label->setFont(resources->getFont("sartelle_content_small:default"));
    label->setAnchorKind(QV::AnchorValue::kCenter);
    label->setAlign(QV::Label::kAlignCenter);
    label->setTextSize(40.0f);
    label->setRotation(-0.1f);
    label->setSkewX(-0.3f);
    label->setLayerColor(QV::Color::fromARGB(0xFFFFFFFFu), 0);
    label->setLayerColor(QV::Color::fromARGB(0xFFAD140Fu), 1);
    QV::utf8string text = texts->getText(textId);
    // Each "%s" becomes the number with the locale's digit grouping: 12000 becomes "12,000" when
    // the grouping symbol is ",".
    text.replace("%s", QV::formatGroupedInt(number, QV::getNumberSymbol("DIGIT_GROUPING_SYMBOL")), true);
    label->setText(text);
    badge->addChild(label.get());

    QV::SmartPtr<QV::ParticleEffect> dust(
        new QV::ParticleEffect(resources ? resources->getParticle("effects:particles") : nullptr, "fairy_dust"));
    dust->setPosition(position.x, position.y);
    dust->setAlpha(0.0f);
    // The chain below removes it: gone early with its last particle, it would take the steps
    // that hang on its fade with it, and the badge would stay.
    dust->setRemoveWhenFinished(false);
    if (topLayer) topLayer->addChild(dust.get());

    // Example: with the defaults the hold is 1550 − 600 = 950 ms, where 600 = 300 (grow) + 150
    // (dust in) + 150 (fade out); a duration of 400 gives max(−200, 0) = 0.
    const int32_t shown = levelInt(table, "unlockAnimationDuration", kUnlockDuration);
    const int32_t next = levelInt(table, "unlockAnimationDelay", kUnlockDelay);
    const QV::FractionFunctionPair linear = QV::FractionFunctionPair::linear();

    // The start step holds the dust only weakly and starts it only if it still exists.
    const QV::WeakPtr<QV::ParticleEffect> weakDust(dust.get());
    auto start = QV::makeModifierFunction(dust.get(), [weakDust] {
        if (QV::SmartPtr<QV::ParticleEffect> effect = weakDust.lock()) effect->start();
    });
    group->add(start);
    auto frames = QV::ModifierFrame::create(badge.get(), 75, -1, 0, 0);
    start->add(frames);
    auto fadeIn = QV::ModifierAlpha::create(badge.get(), 1.0f, 200, false, linear);
    frames->also(fadeIn);
    auto grow = QV::ModifierScale::create(badge.get(), 1.0f, 300, linear);
    fadeIn->also(grow);
    // A duration shorter than the badge's own steps shows it for no extra time.
    auto hold = QV::ModifierDelay::create(std::max(shown - kUnlockBadgeSteps, 0));
    grow->add(hold);
    auto dustIn = QV::ModifierAlpha::create(dust.get(), 1.0f, 150, false, linear);
    hold->add(dustIn);
    auto fadeOut = QV::ModifierAlpha::create(badge.get(), 0.0f, 150, false, linear);
    dustIn->add(fadeOut);
    auto shrink = QV::ModifierScale::create(badge.get(), 0.0f, 150, linear);
    fadeOut->also(shrink);
    auto badgeGone = QV::ModifierObsolete::create(badge.get());
    shrink->add(badgeGone);
    auto dustOut = QV::ModifierAlpha::create(dust.get(), 0.0f, 800, false, linear);
    badgeGone->add(dustOut);
    // After its 800 ms fade the dust is marked obsolete, which ends the chain.
    dustOut->add(QV::ModifierObsolete::create(dust.get()));

    // The returned wait of "next" ms (1150 by default) is added to the same group.
    auto wait = QV::ModifierDelay::create(next);
    group->add(wait);
    return wait;
}

// Without a game layer the sprite is returned unattached; add() then drops it.
SpriteExt* Level::addToGameLayer(SpriteExt* sprite) {
    if (!sprite || !gameLayer) return sprite;
    gameLayer->addChild(sprite);
    sprite->updateWorldPosition();
    return sprite;
}

// Publishes the hero, or nil, as the global "hero". walkSpeed is computed from the level-wide
// tuning value "heroWalkSpeed", with default 0 and no object tables.
void Level::setHero(Object* object) {
    hero = object;
    QV::LuaState* state = openState();
    if (!state) return;
    state->getGlobals()["hero"] = hero ? hero->getLuaTable() : QV::LuaVar(state);
    if (!hero) return;
    QV::LuaVar heroTable = hero->getLuaTable();
    if (heroTable.isTable()) {
        heroTable["walkSpeed"] = QV::LuaVar::fromNumber(state, calcDifficultyValue("heroWalkSpeed", 0.0f, nullptr));
    }
}

// ---- Story

void Level::startStory(bool /*animated*/, bool /*showBars*/) {
    // Nested stories are counted; the hover is recomputed at the cursor as the story starts.
    ++storyDepth;
    const QV::Point_t<float> at = QV::getCursorPosition();
    updateMouseOver(at.x, at.y);
}

void Level::endStory(bool /*animated*/) {
    // The depth never goes below 0, so an extra endStory is ignored.
    if (storyDepth > 0) --storyDepth;
}

void Level::skipStory() {
    if (taskSystem) taskSystem->skipAnimations();
    QV::Application* app = QV::Application::instance();
    if (QV::AnalyticsTracker* tracker = app ? app->getAnalyticsTracker() : nullptr) tracker->trackEvent("SkipStory", "");
}

bool Level::handleTrigger(const QV::utf8string& name, const QV::LuaVar& /*value*/) {
    // Only "nextLevel" and "finalAnimEnd" are forwarded; every other name is left to other
    // handlers.
    if (name != "nextLevel" && name != "finalAnimEnd") return false;
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    QV::SmartPtr<QV::Scene> scene = scenes ? scenes->getCurrentScene() : nullptr;
    if (!scene) return false;
    QV::SmartPtr<Level> self = this;  // the scene may unload this level
    QV::LuaVar sceneTable = scene->getLuaTable();
    QV::LuaVar handler = sceneTable.isTable() ? sceneTable.getField("handleCommand") : QV::LuaVar();
    // The scene's Lua handleCommand gets (scene table, name, level) and runs before the native
    // handler; both run. The method returns false in every case.
    if (handler.isFunction()) {
        QV::LuaCallArgs call(handler);
        call.add(sceneTable);
        call.add(name);
        call.addObject(this);
        call.run();
    }
    scene->handleCommand(name, this);
    return false;
}

// ---- Input

bool Level::gameLayerVisible() const { return gameLayer && gameLayer->isVisible(); }

Object* Level::firstOfController(Object* object) {
    if (!object) return nullptr;
    // The controller's first object stands for the whole group; the object itself stands when the
    // controller has no first.
    Object* first = object->getController()->getFirst();
    return first ? first : object;
}

// True only when the level table has the handler and it returns a truthy value.
bool Level::callLevelHandler(const char* name, Object* object) {
    if (!table.isTable()) return false;
    const QV::LuaVar handler = table.getField(name);
    return handler.call(table, object).toBool();
}

// The event's table is reached through a held reference, since its hook may replace the event.
bool Level::callEventHook(const char* name, float x, float y) {
    if (!event) return false;
    boost::shared_ptr<Event> held = event;
    const QV::LuaVar eventTable = held->getLuaTable();
    return eventTable.isTable() && eventTable.getField(name).call(eventTable, x, y).toBool();
}

bool Level::callEventHook(const char* name, Object* object) {
    if (!event) return false;
    boost::shared_ptr<Event> held = event;
    const QV::LuaVar eventTable = held->getLuaTable();
    return eventTable.isTable() && eventTable.getField(name).call(eventTable, object).toBool();
}

float Level::hitPriority(const SpriteExt& sprite) {
    const float area = sprite.getWidth() * sprite.getHeight();
    // Example: isInsidePriority 5 and a size of 30 by 30 (900) give 105; at 60 by 60 (3600) the
    // result is 5.
    return sprite.isInsidePriority + (area < kSmallArea ? kSmallBonus : 0.0f);
}

// Returns the clickable, visible (alpha above 0) object under the point with the highest
// hitPriority, or null.
Object* Level::pickObject(float x, float y) {
    if (!gameLayer) return nullptr;
    QV::SmartPtr<Object> best;
    float bestPriority = 0.0f;
    QV::SmartPtr<LevelLayer> layer = gameLayer;
    // Through the tree's walk: a scripted hit test may change the tree.
    QV::GameNode::walk(layer.get(), [&](QV::GameNode* node) {
        if (node == layer.get()) return 0;
        // Obsolete or hidden nodes return 2 rather than 0 and are not tested.
        if (node->isObsolete() || !node->isVisible()) return 2;
        // Only objects can be clickable.
        auto* object = dynamic_cast<Object*>(node);
        if (!object || !object->isClickable() || object->color.a <= 0.0f || !object->isInside(x, y)) return 0;
        const float priority = hitPriority(*object);
        // The later node of the walk is drawn on top: it wins a tie.
        if (!best || priority >= bestPriority) {
            best = object;
            bestPriority = priority;
        }
        return 0;
    });
    return best.get();
}

// A running task's hover object, the first non-null one in order, wins over the picked object.
// Without acceptance the hover is cleared.
void Level::updateMouseOver(float x, float y) {
    QV::SmartPtr<Level> self(this);
    QV::SmartPtr<Object> candidate;
    if (acceptsMouseOver()) {
        if (taskSystem) {
            QV::SmartPtr<TaskSystem> tasks = taskSystem;
            const QV::QVVector<boost::shared_ptr<Task>> running = tasks->getRunning();
            for (const boost::shared_ptr<Task>& task : running) {
                if (!task) continue;
                candidate = task->getMouseOverObject();
                if (candidate) break;
            }
        }
        if (!candidate && gameLayer && gameLayer->isVisible() && gameLayer->getFirstChild()) {
            candidate = pickObject(x, y);
        }
    }
    setMouseOverObject(candidate.get());
}

void Level::setMouseOverObject(Object* object) {
    QV::SmartPtr<Object> next(object);
    QV::SmartPtr<Object> previous = mouseOverObject;
    if (next == previous) return;
    // Moving between members of one controller's group changes nothing, so the group stays
    // highlighted.
    if (next && previous && next->getController() == previous->getController()) return;
    QV::SmartPtr<Level> self(this);  // the objects' appearance may run scripts
    if (previous) {
        boost::shared_ptr<ObjectController> controller = previous->getController();
        controller->setMouseState(Object::kMouseNone);
    }
    mouseOverObject = next;
    if (next) {
        boost::shared_ptr<ObjectController> controller = next->getController();
        controller->setMouseState(Object::kMouseOver);
    }
}

void Level::setSelectedObject(Object* object) { selectedObject = object; }

// The moved hook and the event run only while the game layer is visible; the result is the event's
// answer, with the left button's state passed along.
bool Level::onMouseMove(const QV::MouseMessageData& message) {
    if (!gameLayerVisible()) return false;
    QV::SmartPtr<Level> self(this);
    const float x = message.position.x;
    const float y = message.position.y;
    updateMouseOver(x, y);
    if (table.isTable()) {
        const QV::LuaVar moved = table.getField("onMouseMoved");
        if (moved.toBool()) moved.call(table, x, y);
    }
    if (!event) return false;
    boost::shared_ptr<Event> held = event;
    return held->onMouseMoved(x, y, (message.buttons & QV::kMouseLeft) != 0);
}

bool Level::onLeftDown(const QV::MouseMessageData& message) {
    if (!gameLayerVisible()) return false;
    QV::SmartPtr<Level> self(this);
    const float x = message.position.x;
    const float y = message.position.y;
    // The event's onMouseDown at the point runs first; when it takes the press, the hover is not
    // refreshed and the old pressedObject is not cleared.
    bool handled = callEventHook("onMouseDown", x, y);
    if (!handled) {
        updateMouseOver(x, y);
        pressedObject = nullptr;
    }
    // Even after the event took the press, the hovered group's first object becomes pressedObject;
    // only the level handler and the controller are skipped.
    if (QV::SmartPtr<Object> over = mouseOverObject) {
        QV::SmartPtr<Object> first(firstOfController(over.get()));
        pressedObject = first;
        if (!handled) handled = callLevelHandler("onMouseDown", first.get());
        if (!handled) {
            boost::shared_ptr<ObjectController> controller = first->getController();
            handled = controller->onMouseDown();
            controller->setMouseState(Object::kMousePressed);
        }
    } else if (!handled) {
        handled = callLevelHandler("onMouseDown", nullptr);
    }
    return handled;
}

bool Level::onLeftUp(const QV::MouseMessageData& message) {
    if (!gameLayerVisible()) return false;
    return processClick(message);
}

// The click goes to every running task, then, if none took it, to the pressed object's click chain
// (event, level, controller) and the mouse-up chain (level, controller, event at the point).
// Afterwards the hover is refreshed and the pressed object is released.
bool Level::processClick(const QV::MouseMessageData& message) {
    QV::SmartPtr<Level> self(this);
    const float x = message.position.x;
    const float y = message.position.y;
    bool handled = false;
    if (taskSystem) {
        // Every running task hears the click, also after one took it.
        QV::SmartPtr<TaskSystem> tasks = taskSystem;
        const QV::QVVector<boost::shared_ptr<Task>> running = tasks->getRunning();
        for (const boost::shared_ptr<Task>& task : running) {
            if (task && task->click(x, y)) handled = true;
        }
    }
    if (!handled) {
        // A release with no recorded press clicks the hovered group's first object.
        if (!pressedObject && mouseOverObject) pressedObject = firstOfController(mouseOverObject.get());
        // Only a clickable pressed object gets the click chain; the mouse-up chain still runs.
        if (QV::SmartPtr<Object> pressed = pressedObject; pressed && pressed->isClickable()) {
            handled = callEventHook("onClick", pressed.get());
            if (!handled) handled = callLevelHandler("onClick", pressed.get());
            if (!handled) {
                boost::shared_ptr<ObjectController> controller = pressed->getController();
                handled = controller->onClick();
            }
        }
        if (QV::SmartPtr<Object> over = mouseOverObject) {
            // The level handler gets the group's first object, but the controller is taken from
            // the hovered object itself.
            if (!handled) handled = callLevelHandler("onMouseUp", firstOfController(over.get()));
            if (!handled) {
                boost::shared_ptr<ObjectController> controller = over->getController();
                handled = controller->onMouseUp();
            }
        } else if (!handled) {
            handled = callLevelHandler("onMouseUp", nullptr);
        }
        if (!handled && event) handled = callEventHook("onMouseUp", x, y);
    }
    updateMouseOver(x, y);
    QV::SmartPtr<Object> pressed = pressedObject;
    pressedObject = nullptr;
    if (pressed) {
        // Still over the group it pressed (through any of its members): highlighted again.
        boost::shared_ptr<ObjectController> controller = pressed->getController();
        const bool stillOver = mouseOverObject && mouseOverObject->getController() == controller;
        controller->setMouseState(stillOver ? Object::kMouseOver : Object::kMouseNone);
    }
    return handled;
}

bool Level::onRightDown(const QV::MouseMessageData& message) {
    if (!gameLayerVisible()) return false;
    updateMouseOver(message.position.x, message.position.y);
    return false;
}

bool Level::onKeyDown(const QV::KeyboardMessageData& message) {
    // During a story, Enter or Space becomes a click at a point where no object is. The key is
    // always reported as not handled.
    if (storyDepth > 0 && (message.key == QV::kKeyEnter || message.key == QV::kKeySpace)) {
        const QV::MouseMessageData nowhere({kNowhere, kNowhere}, 0, false);
        processClick(nowhere);
    }
    return false;
}

// ---- Score

int32_t Level::clampToLimits(int64_t value) const {
    // First to [minScore, maxScore] when clampScore is set, then to the int32 range. With maxScore
    // 1000, 1005 gives 1000; unclamped, 2^31 gives the int32 maximum.
    if (clampScore) value = std::clamp<int64_t>(value, minScore, maxScore);
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Nothing happens for count 0 or below. Each unit is clamped alone and queues a pending 1 even
// when clamping swallowed it: count 3 from 0 gives score 3 and pending [1, 1, 1].
void Level::addScoreUnits(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        score = clampToLimits(int64_t{score} + 1);
        pendingScoreChanges.push_back(1);
    }
}

void Level::applyScoreChange(int32_t amount) {
    // The display moves by amount. Only the first equal pending entry is removed: pending [1, 1,
    // 1] with amount 1 leaves [1, 1]. An amount with no match removes nothing.
    displayScore = clampToLimits(int64_t{displayScore} + amount);
    for (auto it = pendingScoreChanges.begin(); it != pendingScoreChanges.end(); ++it) {
        if (*it == amount) {
            pendingScoreChanges.erase(it);
            break;
        }
    }
}

// ---- Pause

void Level::incPaused() {
    // Pauses nest: each incPaused needs a decPaused.
    ++pauseCount;
    applyPause(true);
}

void Level::decPaused() {
    --pauseCount;
    // Any count of zero or below resumes.
    applyPause(pauseCount > 0);
}

void Level::applyPause(bool paused) {
    // One switch covers the level's suspension, every sound and the level's animations.
    setSuspended(paused);
    if (QV::SoundManager* sound = QV::SoundManager::instance()) sound->pauseAll(paused);
    if (levelAnimationRoot) levelAnimationRoot->setPaused(paused);
}

// ---- Tuning values

float Level::calcDifficultyValue(const QV::utf8string& name, float defaultValue, const QV::LuaObject* object) const {
    const QV::LuaVar& levelTable = table;
    if (!levelTable.isTable()) return defaultValue;
    QV::LuaState* state = levelTable.getState();
    const QV::LuaVar objectTable = object ? object->getLuaTable() : QV::LuaVar(state);
    const bool withObject = objectTable.isTable();
    // Looked up once per evaluation; a level without one makes every entry count 0 (each call
    // fails and is logged).
    const QV::LuaVar rule = levelTable.getField("getDifficultyValue");
    auto difficulty = [&](const QV::LuaVar& entry) {
        const QV::LuaVar result = rule.call(levelTable, entry);
        return result.isNumber() ? static_cast<float>(result.toNumber()) : 0.0f;
    };

    float value = defaultValue;
    QV::LuaVar base;
    if (withObject) {
        base = entryOf(objectTable.getField("values"), name);
        // The raw read ignores the object's metatable, so only the object's own field counts.
        if (!base.toBool()) base = objectTable.rawGetByKey(QV::LuaVar::fromString(state, name));
    }
    if (!base.toBool()) base = entryOf(levelTable.getField("values"), name);
    if (base.toBool()) value = difficulty(base);

    auto apply = [&](const QV::LuaVar& owner, const char* tableName, bool multiply) {
        const QV::LuaVar entry = entryOf(owner.getField(tableName), name);
        if (!entry.toBool()) return;
        if (multiply) {
            value *= difficulty(entry);
        } else {
            value += difficulty(entry);
        }
    };
    if (withObject) {
        for (const char* tableName : kObjectMultipliers) apply(objectTable, tableName, true);
    }
    for (const char* tableName : kLevelMultipliers) apply(levelTable, tableName, true);
    if (withObject) {
        for (const char* tableName : kObjectAdders) apply(objectTable, tableName, false);
    }
    for (const char* tableName : kLevelAdders) apply(levelTable, tableName, false);
    return value;
}

int32_t Level::calcValueI(const QV::utf8string& name, int32_t defaultValue, const QV::LuaObject* object) const {
    // The default goes through float and back, so it takes the same integer conversion as a
    // computed value.
    return QV::luaNumberToInteger<int32_t>(calcDifficultyValue(name, static_cast<float>(defaultValue), object));
}

int32_t Level::calcValue(const QV::utf8string& name, const QV::LuaObject* object) const {
    return QV::luaNumberToInteger<int32_t>(calcDifficultyValue(name, 0.0f, object));
}

// "closeDelay" plus the trigger system's last trigger time, at least 1: 2000 and 60000 give 62000;
// with neither it is 1. The 64-bit sum is clamped into the int32 range.
void Level::resetLevelDuration() {
    int64_t duration = calcValueI("closeDelay", 0, nullptr);
    if (triggerSystem) duration += triggerSystem->lastTriggerTime();
    levelDuration = static_cast<int32_t>(std::clamp<int64_t>(duration, 1, std::numeric_limits<int32_t>::max()));
}

// An empty section never matches. A name found in the index is recorded in usedResources, and
// later calls answer from that record first.
bool Level::hasResource(const QV::utf8string& name, const QV::utf8string& section) {
    if (section.empty()) return false;
    auto used = usedResources.find(section);
    if (used != usedResources.end() && used->second.count(name)) return true;
    auto indexed = resourceIndex.find(section);
    if (indexed == resourceIndex.end() || !indexed->second.count(name)) return false;
    usedResources[section].insert(name);
    return true;
}

QV::utf8string Level::resolveResourceAlias(const QV::utf8string& text) const {
    auto found = resourceAliases.find(text);
    // Empty when the text is no alias.
    return found == resourceAliases.end() ? QV::utf8string() : found->second;
}

// ---- Music

QV::utf8string Level::chooseMusic() {
    // Example with music "day", mood "rain" and room "kitchen": MUSIC_day_rain_kitchen,
    // MUSIC_day_rain, EVENT_rain, MUSIC_rain, MUSIC_day_kitchen, then MUSIC_day. The first name
    // held in the "music" section wins. Without a mood only the last two are tried.
    const QV::utf8string base = QV::utf8string("MUSIC_") + music;
    KavPlayer* player = currentProfile();
    const QV::utf8string room = player ? player->currentRoomName() : QV::utf8string();
    QV::QVVector<QV::utf8string> candidates;
    if (!musicMood.empty()) {
        if (!room.empty()) candidates.push_back(base + "_" + musicMood + "_" + room);
        candidates.push_back(base + "_" + musicMood);
        candidates.push_back(QV::utf8string("EVENT_") + musicMood);
        candidates.push_back(QV::utf8string("MUSIC_") + musicMood);
    }
    if (!room.empty()) candidates.push_back(base + "_" + room);
    candidates.push_back(base);
    for (const QV::utf8string& name : candidates) {
        if (hasResource(name, "music")) return name;
    }
    return {};
}

void Level::playMusic() {
    // Returns when music cannot play, or when the same music and mood are already playing.
    if (!canPlayMusic() || (music == playingMusic && musicMood == playingMood)) return;
    const QV::utf8string chosen = chooseMusic();
    // Nothing remembered: the next call tries again.
    if (chosen.empty()) return;

    QV::LuaState* state = openState();
    const char* speed = quickFade ? "quick" : "slow";
    // For example "musicFadeDelay_quick" when quickFade is set; a missing global gives 0.
    const int32_t delay = globalInt(state, (std::string("musicFadeDelay_") + speed).c_str());
    const int32_t fadeIn = globalInt(state, (std::string("musicFadeIn_") + speed).c_str());
    const int32_t fadeOut = globalInt(state, (std::string("musicFadeOut_") + speed).c_str());
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    QV::SoundManager* sound = QV::SoundManager::instance();
    boost::shared_ptr<QV::SoundStream> stream = resources ? resources->getStream(chosen + ":music") : nullptr;
    if (stream && sound) {
        sound->playStream(fadeOut, 1.0f, fadeIn, stream, delay);
    } else if (!stream) {
        QV::logf("Level: the music \"%s:music\" did not load\n", chosen.c_str());
    }
    // Remembered even when the stream did not load, so it is not retried until the music or mood
    // changes.
    playingMusic = music;
    playingMood = musicMood;
}

// ---- Name searches

QV::GameNode* Level::findNamed(const QV::utf8string& name) const {
    // A search by name below the game layer.
    return findChildOfType<QV::GameNode>(gameLayer.get(), name, true);
}

SpriteExt* Level::getSpriteExt(const QV::utf8string& name) const { return dynamic_cast<SpriteExt*>(findNamed(name)); }

// Null when the object is no Object.
QV::SmartPtr<Object> Level::objectCast(QV::BaseObject* object) {
    return QV::SmartPtr<Object>(dynamic_cast<Object*>(object));
}

Object* Level::getObject(const QV::utf8string& name) const {
    return findChildOfType<Object>(gameLayer.get(), name, true);
}

template <typename Visit>
void Level::forEachInGameLayer(Visit visit) const {
    // Visits every node below the game layer, except the layer itself and any node marked
    // obsolete.
    if (!gameLayer) return;
    QV::GameNode* layer = gameLayer.get();
    QV::GameNode::findFirst(layer, [&](QV::GameNode* node) {
        if (node == layer) return 0;
        if (node->isObsolete()) return 2;
        visit(node);
        return 0;
    });
}

// out is cleared first; returns the count of sprites whose Lua "upgradeGroup" equals name. A
// non-recursive call returns 2 for each visited node, the same code given for obsolete nodes.
int32_t Level::collectUpgradeGroup(const QV::utf8string& name, QV::QVVector<QV::GameNode*>& out,
                                   bool recursive) const {
    out.clear();
    if (!gameLayer) return 0;
    QV::GameNode* layer = gameLayer.get();
    QV::GameNode::findFirst(layer, [&](QV::GameNode* node) {
        if (node == layer) return 0;
        if (node->isObsolete()) return 2;
        if (auto* sprite = dynamic_cast<SpriteExt*>(node)) {
            const QV::LuaVar& spriteTable = sprite->getLuaTable();
            if (spriteTable.isTable() && spriteTable.getField("upgradeGroup").equalsString(name)) out.push_back(node);
        }
        return recursive ? 0 : 2;
    });
    return out.size();
}

// Appends without clearing out, unlike collectUpgradeGroup.
void Level::collectObjects(QV::QVVector<Object*>& out) const {
    forEachInGameLayer([&out](QV::GameNode* node) {
        if (auto* object = dynamic_cast<Object*>(node)) out.push_back(object);
    });
}
