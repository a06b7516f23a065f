// Level's Lua face: the class "Level" with its pause, story, music and trigger methods and its
// properties. A self that is not a Level does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Level.h"

namespace {

// Both flags are optional; obj:m(a, b) arrives as the array {a, b}.
void luaStartStory(Level* self, const QV::LuaVar& flags) {
    if (flags.isTable()) {
        self->startStory(flags.getIndex(1).toBool(), flags.getIndex(2).toBool());
    } else {
        self->startStory(flags.toBool(), false);
    }
}
// (name) or (name, value); obj:m(a, b) arrives as the array {a, b}. A name that is no string
// triggers nothing.
bool luaHandleTrigger(Level* self, const QV::LuaVar& args) {
    const QV::LuaVar name = args.isTable() ? args.getIndex(1) : args;
    const QV::LuaVar value = args.isTable() ? args.getIndex(2) : QV::LuaVar(args.getState());
    return name.isString() && self->handleTrigger(name.toString(), value);
}
bool luaHasResource(Level* /*self*/, const QV::utf8string& name, const QV::utf8string& section) {
    return Level::hasResource(name, section);
}

int32_t luaGetScore(Level* self) { return self->score; }
void luaSetScore(Level* self, int32_t value) { self->score = value < 0 ? 0 : value; }
float luaGetElapsedTime(Level* self) { return self->elapsedTime; }
void luaSetElapsedTime(Level* self, float value) { self->elapsedTime = value; }
int32_t luaGetLevelDuration(Level* self) { return self->levelDuration; }
void luaSetLevelDuration(Level* self, int32_t value) { self->levelDuration = value; }
// 1.0 while the duration is 0; not clamped.
float luaElapsedTimeFraction(Level* self) {
    return self->levelDuration == 0 ? 1.0f : self->elapsedTime / static_cast<float>(self->levelDuration);
}
bool luaGetTimerActive(Level* self) { return self->timerActive; }
void luaSetTimerActive(Level* self, bool value) { self->timerActive = value; }
bool luaGetIsGamePlayLevel(Level* self) { return self->isGamePlayLevel; }
void luaSetIsGamePlayLevel(Level* self, bool value) { self->isGamePlayLevel = value; }
QV::utf8string luaGetMusic(Level* self) { return self->music; }
void luaSetMusic(Level* self, const QV::utf8string& value) { self->music = value; }
QV::utf8string luaGetMusicMood(Level* self) { return self->musicMood; }
void luaSetMusicMood(Level* self, const QV::utf8string& value) { self->musicMood = value; }
bool luaGetQuickFade(Level* self) { return self->quickFade; }
void luaSetQuickFade(Level* self, bool value) { self->quickFade = value; }

}  // namespace

void Level::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) {
        QV::log("Level: the engine scripts did not create the Lua class \"Level\"\n");
        return;
    }
    QV::bindSetupKeys(cls, {"isGamePlayLevel", "timerActive", "quickFade", "music", "musicMood"});
    cls["incPaused"] = QV::boundMethod(state, &Level::incPaused);
    cls["decPaused"] = QV::boundMethod(state, &Level::decPaused);
    cls["isPaused"] = QV::boundMethod(state, &Level::isPaused);
    cls["isPlaying"] = QV::boundMethod(state, &Level::isPlaying);
    cls["needsToAddLevelTime"] = QV::boundMethod(state, &Level::needsToAddLevelTime);
    cls["inStoryMode"] = QV::boundMethod(state, &Level::inStoryMode);
    cls["startStory"] = QV::boundFunction(state, &luaStartStory);
    cls["endStory"] = QV::boundMethod(state, &Level::endStory);
    cls["playMusic"] = QV::boundMethod(state, &Level::playMusic);
    cls["resetLevelDuration"] = QV::boundMethod(state, &Level::resetLevelDuration);
    cls["handleTrigger"] = QV::boundFunction(state, &luaHandleTrigger);
    cls["hasResource"] = QV::boundFunction(state, &luaHasResource);

    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["score"] = QV::boundFunction(state, &luaGetScore);
    setters["score"] = QV::boundFunction(state, &luaSetScore);
    getters["elapsedTime"] = QV::boundFunction(state, &luaGetElapsedTime);
    setters["elapsedTime"] = QV::boundFunction(state, &luaSetElapsedTime);
    getters["levelDuration"] = QV::boundFunction(state, &luaGetLevelDuration);
    setters["levelDuration"] = QV::boundFunction(state, &luaSetLevelDuration);
    getters["elapsedTimeFraction"] = QV::boundFunction(state, &luaElapsedTimeFraction);
    getters["timerActive"] = QV::boundFunction(state, &luaGetTimerActive);
    setters["timerActive"] = QV::boundFunction(state, &luaSetTimerActive);
    getters["isGamePlayLevel"] = QV::boundFunction(state, &luaGetIsGamePlayLevel);
    setters["isGamePlayLevel"] = QV::boundFunction(state, &luaSetIsGamePlayLevel);
    getters["music"] = QV::boundFunction(state, &luaGetMusic);
    setters["music"] = QV::boundFunction(state, &luaSetMusic);
    getters["musicMood"] = QV::boundFunction(state, &luaGetMusicMood);
    setters["musicMood"] = QV::boundFunction(state, &luaSetMusicMood);
    getters["quickFade"] = QV::boundFunction(state, &luaGetQuickFade);
    setters["quickFade"] = QV::boundFunction(state, &luaSetQuickFade);
}
