#include "game/level/Level.h"

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/feedback/HintManager.h"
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

QV::LuaState* openState() {
    QV::LuaState* state = QV::getApplicationLuaState();
    return state && state->isOpen() ? state : nullptr;
}

int32_t globalInt(QV::LuaState* state, const char* name) {
    QV::LuaVar value = state ? state->getGlobals().getField(name) : QV::LuaVar();
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : 0;
}

}  // namespace

Level::Level() {
    setLuaClass(kClassName);
    if (QV::LuaState* state = openState()) state->getGlobals()["level"] = getLuaTable();
    unloadCurrent();
    currentSlot() = this;
    animationRoot = boost::make_shared<LevelAnimationRoot>("Level Animation Root");
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    QV::Scene* scene = scenes ? scenes->getCurrentScene() : nullptr;
    if (scene && scene->getAnimationRoot()) scene->getAnimationRoot()->add(animationRoot);
}

Level::~Level() {
    // Still in the scene's tree when the level went without being unloaded (its scene went).
    if (animationRoot) animationRoot->setRemoved(true);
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
    if (level->animationRoot) level->animationRoot->setRemoved(true);
    level->setObsolete(true);
    if (current == level) current = nullptr;
}

void Level::releaseCurrent(Level* level) {
    if (level && level == getCurrent()) unloadCurrent();
}

KavPlayer* Level::currentProfile() { return KavPlayer::current(); }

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

void Level::setup(const QV::LuaVar& desc) {
    QV::Sprite::setup(desc);
    // The level's scripts reach the profile's hints as a global; nil without a profile.
    if (QV::LuaState* state = openState()) {
        KavPlayer* player = currentProfile();
        QV::LuaVar hints = player && player->hintManager ? player->hintManager->getLuaTable() : QV::LuaVar(state);
        state->getGlobals()["hints"] = hints;
    }
    if (!desc.isTable()) return;
    desc.tryGetBool("isGamePlayLevel", isGamePlayLevel);
    desc.tryGetBool("timerActive", timerActive);
    desc.tryGetBool("quickFade", quickFade);
    QV::utf8string text;
    if (desc.tryGetStringField("music", text)) music = text;
    if (desc.tryGetStringField("musicMood", text)) musicMood = text;
}

void Level::update(int32_t dt) {
    if (!needsToAddLevelTime()) return;
    if (timerActive && currentProfile()) elapsedTime += static_cast<float>(dt);
}

void Level::startStory(bool /*animated*/, bool /*showBars*/) { ++storyDepth; }

void Level::endStory(bool /*animated*/) {
    if (storyDepth > 0) --storyDepth;
}

bool Level::handleTrigger(const QV::utf8string& name, const QV::LuaVar& /*value*/) {
    if (name != "nextLevel" && name != "finalAnimEnd") return false;
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    QV::SmartPtr<QV::Scene> scene = scenes ? scenes->getCurrentScene() : nullptr;
    if (!scene) return false;
    QV::SmartPtr<Level> self = this;  // the scene may unload this level
    QV::LuaVar table = scene->getLuaTable();
    QV::LuaVar handler = table.isTable() ? table.getField("handleCommand") : QV::LuaVar();
    if (handler.isFunction()) {
        QV::LuaCallArgs call(handler);
        call.add(table);
        call.add(name);
        call.addObject(this);
        call.run();
    }
    scene->handleCommand(name, this);
    return false;
}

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
    if (animationRoot) animationRoot->setPaused(paused);
}

void Level::resetLevelDuration() {
    int32_t duration = 0;
    QV::LuaVar values = table.isTable() ? table.getField("values") : QV::LuaVar();
    QV::LuaVar closeDelay = values.isTable() ? values.getField("closeDelay") : QV::LuaVar();
    if (closeDelay.isNumber()) duration = QV::luaNumberToInteger<int32_t>(closeDelay.toNumber());
    levelDuration = duration < 1 ? 1 : duration;
}

bool Level::hasResource(const QV::utf8string& name, const QV::utf8string& section) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    QV::utf8string full = name;
    full += ":";
    full += section;
    return resources && resources->hasResource(full);
}

QV::utf8string Level::chooseMusic() const {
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
