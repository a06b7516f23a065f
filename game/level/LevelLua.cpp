// Level's Lua face: the class "Level" with its input-listener names, its property reads and
// writes and its methods. A self that is not a Level does nothing and returns nil; none raises a
// Lua error.
#include "engine/core/Platform.h"
#include "engine/input/InputListener.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Event.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/level/TriggerSystem.h"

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

// A tuning value asked for by its name alone, or by {name, default, sprite}; obj:m(a, b, c)
// arrives as that array. Anything else asks for nothing and answers 0.
float luaCalcValue(Level* self, const QV::LuaVar& value) {
    if (value.isString()) return self->calcDifficultyValue(value.toString(), 0.0f, nullptr);
    if (!value.isTable()) return 0.0f;
    const QV::LuaVar name = value.getIndex(1);
    const QV::LuaVar defaultValue = value.getIndex(2);
    SpriteExt* sprite = nullptr;
    if (!value.getIndex(3).toObject(sprite)) sprite = nullptr;
    return self->calcDifficultyValue(name.isString() ? name.toString() : QV::utf8string(),
                                     defaultValue.isNumber() ? static_cast<float>(defaultValue.toNumber()) : 0.0f,
                                     sprite);
}
int32_t luaCalcValueI(Level* self, const QV::LuaVar& value) {
    return QV::luaNumberToInteger<int32_t>(luaCalcValue(self, value));
}

// New arrays in the level's Lua state, in search order.
QV::LuaVar objectsArray(Level* self, bool charactersOnly) {
    QV::LuaVar array = self->getLuaTable().newTable();
    QV::QVVector<Object*> objects;
    self->collectObjects(objects);
    for (Object* object : objects) {
        if (!charactersOnly || object->isCharacter()) array.appendObject(object);
    }
    return array;
}
QV::LuaVar luaGetCharacters(Level* self) { return objectsArray(self, true); }
QV::LuaVar luaGetObjects(Level* self) { return objectsArray(self, false); }

// The first node of the name, whatever its class.
QV::GameNode* luaGetSpriteExt(Level* self, const QV::utf8string& name) { return self->findNamed(name); }
bool luaHasResource(Level* self, const QV::utf8string& name, const QV::utf8string& section) {
    return self->hasResource(name, section);
}
void luaAddShowObjectKeyword(Level* self, const QV::utf8string& keyword) { self->showObjectKeywords.push_back(keyword); }

LevelLayer* luaGameLayer(Level* self) { return self->gameLayer.get(); }
Event* luaEvent(Level* self) { return self->event.get(); }
TriggerSystem* luaTriggerSystem(Level* self) { return self->getTriggerSystem(); }
// Virtual: a shop shift answers with its own.
SpriteExt* luaAdd(Level* self, const QV::LuaVar& description) { return self->add(description); }
LevelLayer* luaGuiLayer(Level* self) { return self->guiLayer.get(); }
LevelLayer* luaSystemLayer(Level* self) { return self->systemLayer.get(); }
LevelLayer* luaTopLayer(Level* self) { return self->topLayer.get(); }
LevelLayer* luaFadeLayer(Level* self) { return self->fadeLayer.get(); }
Object* luaGetSelectedObject(Level* self) { return self->getSelectedObject(); }
// A value that is not an object clears the selection.
void luaSetSelectedObject(Level* self, Object* object) { self->setSelectedObject(object); }
Object* luaMouseOverObject(Level* self) { return self->getMouseOverObject(); }
// The level table's "resourceSection" as text, read without creating it.
QV::utf8string luaDefaultSection(Level* self) {
    const QV::LuaVar& table = self->getLuaTable();
    return table.isTable() ? table.getField("resourceSection").toDisplayString() : QV::utf8string();
}
QV::utf8string luaIconSection(Level* self) {
    const QV::utf8string section = luaDefaultSection(self);
    return section.empty() ? section : section + "_icons";
}
void luaSetAllowSkipButton(Level* self, bool value) { self->allowSkipButton = value; }
void luaSetGridPathTuringPenalty(Level* self, int32_t value) { self->gridPathTuringPenalty = value; }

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
    bindMembers(state, cls);
}

void Level::bindMembers(QV::LuaState* state, QV::LuaVar& cls) {
    QV::bindSetupKeys(cls, {"isGamePlayLevel", "timerActive", "quickFade", "music", "musicMood"});
    QV::iInputListener::registerLua(state, cls);

    QV::LuaVar getters = cls.getGettersTable();
    getters["gameLayer"] = QV::boundFunction(state, &luaGameLayer);
    getters["event"] = QV::boundFunction(state, &luaEvent);
    getters["isGamePlayLevel"] = QV::boundFunction(state, &luaGetIsGamePlayLevel);
    getters["selectedObject"] = QV::boundFunction(state, &luaGetSelectedObject);
    getters["elapsedTime"] = QV::boundFunction(state, &luaGetElapsedTime);
    getters["levelDuration"] = QV::boundFunction(state, &luaGetLevelDuration);
    getters["elapsedTimeFraction"] = QV::boundFunction(state, &luaElapsedTimeFraction);
    getters["music"] = QV::boundFunction(state, &luaGetMusic);
    getters["musicMood"] = QV::boundFunction(state, &luaGetMusicMood);
    getters["quickFade"] = QV::boundFunction(state, &luaGetQuickFade);
    getters["guiLayer"] = QV::boundFunction(state, &luaGuiLayer);
    getters["systemLayer"] = QV::boundFunction(state, &luaSystemLayer);
    getters["topLayer"] = QV::boundFunction(state, &luaTopLayer);
    getters["fadeLayer"] = QV::boundFunction(state, &luaFadeLayer);
    getters["defaultSection"] = QV::boundFunction(state, &luaDefaultSection);
    getters["iconSection"] = QV::boundFunction(state, &luaIconSection);
    getters["mouseOverObject"] = QV::boundFunction(state, &luaMouseOverObject);
    getters["triggerSystem"] = QV::boundFunction(state, &luaTriggerSystem);
    getters["score"] = QV::boundFunction(state, &luaGetScore);
    getters["timerActive"] = QV::boundFunction(state, &luaGetTimerActive);

    QV::LuaVar setters = cls.getSettersTable();
    setters["timerActive"] = QV::boundFunction(state, &luaSetTimerActive);
    setters["allowSkipButton"] = QV::boundFunction(state, &luaSetAllowSkipButton);
    setters["isGamePlayLevel"] = QV::boundFunction(state, &luaSetIsGamePlayLevel);
    setters["selectedObject"] = QV::boundFunction(state, &luaSetSelectedObject);
    setters["music"] = QV::boundFunction(state, &luaSetMusic);
    setters["musicMood"] = QV::boundFunction(state, &luaSetMusicMood);
    setters["quickFade"] = QV::boundFunction(state, &luaSetQuickFade);
    setters["gridPathTuringPenalty"] = QV::boundFunction(state, &luaSetGridPathTuringPenalty);
    setters["score"] = QV::boundFunction(state, &luaSetScore);
    setters["elapsedTime"] = QV::boundFunction(state, &luaSetElapsedTime);
    setters["levelDuration"] = QV::boundFunction(state, &luaSetLevelDuration);

    cls["incPaused"] = QV::boundMethod(state, &Level::incPaused);
    cls["decPaused"] = QV::boundMethod(state, &Level::decPaused);
    cls["onMouseDown"] = QV::boundMethod(state, &Level::onMouseDown);
    cls["onMouseUp"] = QV::boundMethod(state, &Level::onMouseUp);
    cls["onClick"] = QV::boundMethod(state, &Level::onClick);
    cls["onMessageClick"] = QV::boundMethod(state, &Level::onMessageClick);
    cls["handleTrigger"] = QV::boundFunction(state, &luaHandleTrigger);
    cls["addShowObjectKeyword"] = QV::boundFunction(state, &luaAddShowObjectKeyword);
    cls["getObject"] = QV::boundMethod(state, &Level::getObject);
    cls["getSpriteExt"] = QV::boundFunction(state, &luaGetSpriteExt);
    cls["add"] = QV::boundFunction(state, &luaAdd);
    cls["startStory"] = QV::boundFunction(state, &luaStartStory);
    cls["endStory"] = QV::boundMethod(state, &Level::endStory);
    cls["getCharacters"] = QV::boundFunction(state, &luaGetCharacters);
    cls["getObjects"] = QV::boundFunction(state, &luaGetObjects);
    cls["calcValue"] = QV::boundFunction(state, &luaCalcValue);
    cls["calcValueI"] = QV::boundFunction(state, &luaCalcValueI);
    cls["hasResource"] = QV::boundFunction(state, &luaHasResource);
    cls["isPaused"] = QV::boundMethod(state, &Level::isPaused);
    cls["isPlaying"] = QV::boundMethod(state, &Level::isPlaying);
    cls["needsToAddLevelTime"] = QV::boundMethod(state, &Level::needsToAddLevelTime);
    cls["inStoryMode"] = QV::boundMethod(state, &Level::inStoryMode);
    cls["playMusic"] = QV::boundMethod(state, &Level::playMusic);
    cls["resetLevelDuration"] = QV::boundMethod(state, &Level::resetLevelDuration);
}
