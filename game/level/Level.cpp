#include "game/level/Level.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/Keys.h"
#include "engine/core/Platform.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/resources/ResourceSection.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "game/feedback/HintManager.h"
#include "game/level/Event.h"
#include "game/level/Grid.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/ObjectController.h"
#include "game/level/SpriteExt.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/progress/KavPlayer.h"

namespace {

// The level's animation root: a group that stays in its tree while it is empty, so that what the
// level adds later still runs; it leaves only when removed (when the level ends).
class LevelAnimationRoot final : public QV::ModifierGroup {
public:
    explicit LevelAnimationRoot(const QV::utf8string& name) : QV::ModifierGroup(name) {}
    bool isFinished() const override { return false; }
};

// The globals a level script and its level set; cleared before the next script runs.
constexpr const char* kLevelGlobals[] = {"levelDesc", "hints", "level", "animationsList", "taskSystem", "event",
                                         "eventBar", "hero", "cleaner", "entertainer", "tray"};

// The handlers a description may give as functions or as code text.
constexpr const char* kDescribedHandlers[] = {"onMouseDown", "onMouseUp", "onClick", "handleTrigger"};

// The tuning tables, object's first, then the level's.
constexpr const char* kObjectMultipliers[] = {"valueMultipliers", "timedValueMultipliers", "upgradeMultipliers"};
constexpr const char* kLevelMultipliers[] = {"valueMultipliers", "upgradeMultipliers"};
constexpr const char* kObjectAdders[] = {"valueAdders", "timedValueAdders", "upgradeAdders"};
constexpr const char* kLevelAdders[] = {"valueAdders", "upgradeAdders"};

// Below this many square units a sprite is small: it wins the pick over larger ones of equal
// priority, so that small things on top of large ones stay reachable.
constexpr float kSmallArea = 2500.0f;
constexpr float kSmallBonus = 100.0f;

// Where a key's click goes during a story: a point where no object is.
constexpr float kNowhere = -10000.0f;

QV::LuaState* openState() {
    QV::LuaState* state = QV::getApplicationLuaState();
    return state && state->isOpen() ? state : nullptr;
}

int32_t globalInt(QV::LuaState* state, const char* name) {
    QV::LuaVar value = state ? state->getGlobals().getField(name) : QV::LuaVar();
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : 0;
}

// table[key] by ordinary indexing; nil when the table is none.
QV::LuaVar entryOf(const QV::LuaVar& table, const QV::utf8string& key) {
    return table.isTable() ? QV::LuaVar(table[key]) : QV::LuaVar(table.getState());
}

}  // namespace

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
    static auto* slot = new QV::SmartPtr<Level>();
    return *slot;
}

void Level::unloadCurrent() {
    QV::SmartPtr<Level>& current = currentSlot();
    if (!current) return;
    QV::SmartPtr<Level> level = current;  // onUnload may run scripts that drop references
    level->onUnload();
    if (level->levelAnimationRoot) level->levelAnimationRoot->setRemoved(true);
    level->setObsolete(true);
    if (current == level) current = nullptr;
}

void Level::releaseCurrent(Level* level) {
    if (level && level == getCurrent()) unloadCurrent();
}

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
    if (Level* level = getCurrent()) return level->levelAnimationRoot;
    return QV::addCurrentSceneAnimation(name);
}

KavPlayer* Level::currentProfile() { return KavPlayer::current(); }

QV::GameNode* Level::currentGameLayer() {
    Level* level = getCurrent();
    return level ? level->gameLayer.get() : nullptr;
}

QV::utf8string Level::fileStem(const QV::utf8string& path) {
    const std::string& text = path.str();
    const size_t slash = text.find_last_of("/\\");
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

bool Level::loadScript(const QV::utf8string& path) {
    QV::LuaState* state = openState();
    if (!state) {
        QV::logf("Level: no Lua state to run \"%s\" in\n", path.c_str());
        return false;
    }
    QV::LuaVar globals = state->getGlobals();
    for (const char* name : kLevelGlobals) globals[name] = QV::LuaVar(state);
    state->replayRuns();
    state->runFile(path, false, true);
    // Whatever the level script listed is dropped: the companion alone fills the list.
    globals["animationsList"] = state->newTable();

    std::string companion = path.str();
    const size_t slash = companion.find_last_of("/\\");
    const size_t dot = companion.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) companion.erase(dot);
    companion += "_animations.lua";
    QV::utf8string companionPath(companion);
    companionPath.replace("/levels/", "/animations/", true);
    if (QV::openFile(companionPath)) {
        globals["animationsDesc"] = QV::LuaVar(state);
        state->runFile(companionPath, false, true);
        QV::LuaVar desc = globals.getField("animationsDesc");
        if (desc.isTable()) {
            QV::LuaVar list = globals.getField("animationsList");
            for (const auto& entry : desc) list.appendValue(entry.value());
        }
    }

    QV::LuaVar levelDesc = globals.getField("levelDesc");
    if (!levelDesc.isTable()) {
        QV::logf("Level: \"%s\" set no table \"levelDesc\"\n", path.c_str());
        return false;
    }
    levelDesc["levelFileName"] = QV::LuaVar::fromString(state, fileStem(path));
    return true;
}

// ---- Set-up

void Level::setup(const QV::LuaVar& desc) { init(desc); }

void Level::init(const QV::LuaVar& desc) {
    // Without a profile there is no level file to name: no keyword.
    if (KavPlayer* player = currentProfile()) {
        const QV::utf8string keyword = fileStem(player->levelScript);
        if (!keyword.empty()) showObjectKeywords.push_back(keyword);
    }
    QV::Sprite::setup(desc);
    if (desc.isTable()) {
        desc.tryGetBool("isGamePlayLevel", isGamePlayLevel);
        desc.tryGetBool("timerActive", timerActive);
        desc.tryGetBool("quickFade", quickFade);
        QV::utf8string text;
        if (desc.tryGetStringField("music", text)) music = text;
        if (desc.tryGetStringField("musicMood", text)) musicMood = text;
        // Descriptions come from the data packages only: code text in them runs as Lua.
        QV::LuaState* state = table.getState();
        for (const char* key : kDescribedHandlers) {
            const QV::LuaVar given = desc.rawGetByKey(QV::LuaVar::fromString(state, key));
            if (given.isNil()) continue;
            QV::LuaVar handler = given;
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
    // The level's scripts reach the profile's hints as a global; nil without a profile.
    if (QV::LuaState* state = openState()) {
        KavPlayer* player = currentProfile();
        QV::LuaVar hints = player && player->hintManager ? player->hintManager->getLuaTable() : QV::LuaVar(state);
        state->getGlobals()["hints"] = hints;
    }
}

void Level::buildResourceIndex() {
    resourceIndex.clear();
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    if (!resources) return;
    for (const QV::utf8string& sectionName : resources->sectionNames()) {
        boost::shared_ptr<QV::ResourceSection> section = resources->findSection(sectionName);
        if (!section) continue;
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
    if (taskSystem && !taskSystem->isSuspended()) {
        QV::SmartPtr<TaskSystem> tasks = taskSystem;  // its scripts may replace it
        tasks->update(dt);
    }
    if (blink) {
        boost::shared_ptr<QV::ModifierBlink> held = blink;
        held->update(dt);
    }
    if (!needsToAddLevelTime()) return;
    if (timerActive && currentProfile()) elapsedTime += static_cast<float>(dt);
    if (event) {
        boost::shared_ptr<Event> held = event;  // its hook may replace it
        held->tick(dt);
    }
}

// ---- Layers

void Level::removeLayers() {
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

QV::SmartPtr<LevelLayer> Level::createLayer(int32_t /*index*/) {
    QV::SmartPtr<LevelLayer> layer(new LevelLayer());
    QV::LuaState* state = openState();
    layer->setup(state ? state->newTable() : QV::LuaVar());
    return layer;
}

void Level::setGameLayer(LevelLayer* layer) { gameLayer = layer; }

void Level::setGridLayer(LevelLayer* layer) {
    gridLayer = layer;
    attachGrid();
}

void Level::setGuiLayer(LevelLayer* layer) { guiLayer = layer; }
void Level::setShopLayer(LevelLayer* layer) { shopLayer = layer; }
void Level::setGuiMenuLayer(LevelLayer* layer) { guiMenuLayer = layer; }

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

// ---- Content

void Level::removeGrid() {
    if (grid) grid->setObsolete(true);
    grid = nullptr;
}

Grid* Level::createGrid(const QV::LuaVar& description) {
    removeGrid();
    QV::Application* app = QV::Application::instance();
    QV::ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    if (!factory) return nullptr;
    QV::SmartPtr<QV::GameNode> made = factory->createFromDescription<QV::GameNode>(description);
    grid = dynamic_cast<Grid*>(made.get());
    attachGrid();
    return grid.get();
}

boost::shared_ptr<QV::ModifierBlink> Level::createBlink() {
    if (blink) QV::cancelModifier(blink);
    blink = boost::make_shared<QV::ModifierBlink>(0.0f, 0.7f, 0, 0, 300, 300, -1, true,
                                                   QV::FractionFunctionPair::linear());
    return blink;
}

TaskSystem* Level::createTaskSystem() {
    taskSystem = new TaskSystem();
    if (QV::LuaState* state = openState()) state->getGlobals()["taskSystem"] = taskSystem->getLuaTable();
    return taskSystem.get();
}

Object* Level::getHero() const { return hero.get(); }

void Level::createEvent(const QV::LuaVar& description, bool /*initialize*/) {
    QV::Application* app = QV::Application::instance();
    QV::ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    boost::shared_ptr<QV::BaseObject> made = factory ? factory->createSharedFromDescription(description) : nullptr;
    event = boost::dynamic_pointer_cast<Event>(made);
    if (QV::LuaState* state = openState()) {
        state->getGlobals()["event"] = event ? event->getLuaTable() : QV::LuaVar(state);
    }
}

void Level::addObjects(const QV::LuaVar& descriptions) {
    if (!descriptions.isTable()) return;
    QV::SmartPtr<Level> self(this);  // the objects' set-up runs scripts
    for (const auto& entry : descriptions) add(entry.value());
}

SpriteExt* Level::add(const QV::LuaVar& description) {
    QV::Application* app = QV::Application::instance();
    QV::ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    if (!factory || !description.isTable()) return nullptr;
    // An unknown class is reported by the registry; the sprite is then simply not there.
    QV::SmartPtr<QV::GameNode> made = factory->createFromDescription<QV::GameNode>(description);
    QV::SmartPtr<SpriteExt> sprite(dynamic_cast<SpriteExt*>(made.get()));
    if (!sprite) {
        if (made) {
            QV::logf("Level: \"%s\" makes no level sprite; it is not added\n",
                     description.getField("class").toString().c_str());
        }
        return nullptr;
    }
    return addToGameLayer(sprite.get());
}

SpriteExt* Level::addToGameLayer(SpriteExt* sprite) {
    if (!sprite || !gameLayer) return sprite;
    gameLayer->addChild(sprite);
    sprite->updateWorldPosition();
    return sprite;
}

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
    ++storyDepth;
    const QV::Point_t<float> at = QV::getCursorPosition();
    updateMouseOver(at.x, at.y);
}

void Level::endStory(bool /*animated*/) {
    if (storyDepth > 0) --storyDepth;
}

void Level::skipStory() {
    if (taskSystem) taskSystem->skipAnimations();
    QV::Application* app = QV::Application::instance();
    if (QV::AnalyticsTracker* tracker = app ? app->getAnalyticsTracker() : nullptr) tracker->trackEvent("SkipStory", "");
}

bool Level::handleTrigger(const QV::utf8string& name, const QV::LuaVar& /*value*/) {
    if (name != "nextLevel" && name != "finalAnimEnd") return false;
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    QV::SmartPtr<QV::Scene> scene = scenes ? scenes->getCurrentScene() : nullptr;
    if (!scene) return false;
    QV::SmartPtr<Level> self = this;  // the scene may unload this level
    QV::LuaVar sceneTable = scene->getLuaTable();
    QV::LuaVar handler = sceneTable.isTable() ? sceneTable.getField("handleCommand") : QV::LuaVar();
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
    Object* first = object->getController()->getFirst();
    return first ? first : object;
}

bool Level::callLevelHandler(const char* name, Object* object) {
    if (!table.isTable()) return false;
    const QV::LuaVar handler = table.getField(name);
    return handler.call(table, object).toBool();
}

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
    return sprite.isInsidePriority + (area < kSmallArea ? kSmallBonus : 0.0f);
}

Object* Level::pickObject(float x, float y) {
    if (!gameLayer) return nullptr;
    QV::SmartPtr<Object> best;
    float bestPriority = 0.0f;
    QV::SmartPtr<LevelLayer> layer = gameLayer;
    // Through the tree's walk: a scripted hit test may change the tree.
    QV::GameNode::walk(layer.get(), [&](QV::GameNode* node) {
        if (node == layer.get()) return 0;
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
    bool handled = callEventHook("onMouseDown", x, y);
    if (!handled) {
        updateMouseOver(x, y);
        pressedObject = nullptr;
    }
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
        if (!pressedObject && mouseOverObject) pressedObject = firstOfController(mouseOverObject.get());
        if (QV::SmartPtr<Object> pressed = pressedObject; pressed && pressed->isClickable()) {
            handled = callEventHook("onClick", pressed.get());
            if (!handled) handled = callLevelHandler("onClick", pressed.get());
            if (!handled) {
                boost::shared_ptr<ObjectController> controller = pressed->getController();
                handled = controller->onClick();
            }
        }
        if (QV::SmartPtr<Object> over = mouseOverObject) {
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
    if (storyDepth > 0 && (message.key == QV::kKeyEnter || message.key == QV::kKeySpace)) {
        const QV::MouseMessageData nowhere({kNowhere, kNowhere}, 0, false);
        processClick(nowhere);
    }
    return false;
}

// ---- Score

int32_t Level::clampToLimits(int64_t value) const {
    if (clampScore) value = std::clamp<int64_t>(value, minScore, maxScore);
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void Level::addScoreUnits(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        score = clampToLimits(int64_t{score} + 1);
        pendingScoreChanges.push_back(1);
    }
}

void Level::applyScoreChange(int32_t amount) {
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
    ++pauseCount;
    applyPause(true);
}

void Level::decPaused() {
    --pauseCount;
    applyPause(pauseCount > 0);
}

void Level::applyPause(bool paused) {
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
    return QV::luaNumberToInteger<int32_t>(calcDifficultyValue(name, static_cast<float>(defaultValue), object));
}

int32_t Level::calcValue(const QV::utf8string& name, const QV::LuaObject* object) const {
    return QV::luaNumberToInteger<int32_t>(calcDifficultyValue(name, 0.0f, object));
}

void Level::resetLevelDuration() {
    const int32_t duration = calcValueI("closeDelay", 0, nullptr);
    levelDuration = duration < 1 ? 1 : duration;
}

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
    return found == resourceAliases.end() ? QV::utf8string() : found->second;
}

// ---- Music

QV::utf8string Level::chooseMusic() {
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
    if (!canPlayMusic() || (music == playingMusic && musicMood == playingMood)) return;
    const QV::utf8string chosen = chooseMusic();
    // Nothing remembered: the next call tries again.
    if (chosen.empty()) return;

    QV::LuaState* state = openState();
    const char* speed = quickFade ? "quick" : "slow";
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
    playingMusic = music;
    playingMood = musicMood;
}

// ---- Name searches

QV::GameNode* Level::findNamed(const QV::utf8string& name) const {
    return findChildOfType<QV::GameNode>(gameLayer.get(), name, true);
}

SpriteExt* Level::getSpriteExt(const QV::utf8string& name) const { return dynamic_cast<SpriteExt*>(findNamed(name)); }

Object* Level::getObject(const QV::utf8string& name) const {
    return findChildOfType<Object>(gameLayer.get(), name, true);
}

template <typename Visit>
void Level::forEachInGameLayer(Visit visit) const {
    if (!gameLayer) return;
    QV::GameNode* layer = gameLayer.get();
    QV::GameNode::findFirst(layer, [&](QV::GameNode* node) {
        if (node == layer) return 0;
        if (node->isObsolete()) return 2;
        visit(node);
        return 0;
    });
}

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

void Level::collectObjects(QV::QVVector<Object*>& out) const {
    forEachInGameLayer([&out](QV::GameNode* node) {
        if (auto* object = dynamic_cast<Object*>(node)) out.push_back(object);
    });
}
