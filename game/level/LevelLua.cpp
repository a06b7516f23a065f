// Level's Lua face: the class "Level" with its input-listener names, its property reads and
// writes and its methods. A self that is not a Level does nothing and returns nothing (the
// bridge logs it); none raises a Lua error.
#include <boost/shared_ptr.hpp>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/core/SmartPtr.h"
#include "engine/input/InputListener.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/SoundManager.h"
#include "game/level/Event.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/ObjectController.h"
#include "game/level/PathFinder.h"
#include "game/level/SpriteExt.h"
#include "game/level/Target.h"
#include "game/level/TriggerSystem.h"

namespace {

constexpr int32_t kMusicPauseFadeMs = 1000;
constexpr int kMaskDraws = 1000;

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
    if (!value.isTable()) {
        QV::log("Level: calcValue takes a name or a table {name, default, sprite}; it answers 0\n");
        return 0.0f;
    }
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

// A string is the mood; a table gives the name ("music" or [1]), the mood ("mood" or [2]) and
// the quick fade ("quickFade", else a boolean [2] or [3]). Values of another type keep theirs;
// nothing is played.
void luaSetMusicAndMood(Level* self, const QV::LuaVar& value) {
    if (value.isString()) {
        self->musicMood = value.toString();
        return;
    }
    if (!value.isTable()) return;
    auto firstString = [](const QV::LuaVar& a, const QV::LuaVar& b, QV::utf8string& out) {
        if (a.isString()) {
            out = a.toString();
        } else if (b.isString()) {
            out = b.toString();
        }
    };
    firstString(value.getField("music"), value.getIndex(1), self->music);
    firstString(value.getField("mood"), value.getIndex(2), self->musicMood);
    for (const QV::LuaVar& flag : {value.getField("quickFade"), value.getIndex(2), value.getIndex(3)}) {
        if (!flag.isBoolean()) continue;
        self->quickFade = flag.toBool();
        break;
    }
}

// {volume, ms} or {volume = , duration = }; obj:m(v, ms) arrives as that array. The volume
// defaults to 0, the time to 1000 ms.
void luaFadeMusic(Level* /*self*/, const QV::LuaVar& value) {
    if (!value.isTable()) {
        QV::log("Level: fadeMusic takes a volume and a time in ms, or a table of them; nothing fades\n");
        return;
    }
    QV::SoundManager* sound = QV::SoundManager::instance();
    if (!sound) return;
    auto number = [&value](int index, const char* key, double fallback) {
        const QV::LuaVar byIndex = value.getIndex(index);
        if (byIndex.isNumber()) return byIndex.toNumber();
        const QV::LuaVar byKey = value.getField(key);
        return byKey.isNumber() ? byKey.toNumber() : fallback;
    };
    const float volume = QV::luaNumberToFloat(number(1, "volume", 0.0));
    const int32_t ms = QV::luaNumberToInteger<int32_t>(number(2, "duration", 1000.0));
    sound->setStreamVolumeTimed(volume, ms);
}

// The music counts as paused while the sound manager pauses or holds it.
void luaPauseMusic(Level* self, bool pause) {
    QV::SoundManager* sound = QV::SoundManager::instance();
    if (!sound || (sound->isPausing() || sound->isPaused()) == pause) return;
    if (pause) {
        sound->pauseMusic(kMusicPauseFadeMs);
    } else {
        self->playingMusic = QV::utf8string();  // so that playMusic starts it again
        self->playMusic();
    }
}

// The selection's controller deselected (and, cancelling, made clickable again), then the
// selection dropped.
void dropSelection(Level* self, bool cancel) {
    QV::SmartPtr<Object> selected(self->getSelectedObject());
    if (!selected) return;
    const boost::shared_ptr<ObjectController> group = selected->getController();
    group->setSelected(false);
    if (cancel) group->setClickable(true);
    self->setSelectedObject(nullptr);
}
void luaResetSelectedObject(Level* self) { dropSelection(self, false); }
void luaCancelSelectedObject(Level* self) { dropSelection(self, true); }

// The first object of the name (in search order) that answers to its kind.
Object* findObjectOfKind(Level* self, const QV::utf8string& name, bool (Object::*kind)() const) {
    QV::QVVector<Object*> objects;
    self->collectObjects(objects);
    for (Object* object : objects) {
        if (object->getName() == name && (object->*kind)()) return object;
    }
    return nullptr;
}
Object* luaGetStation(Level* self, const QV::utf8string& name) { return findObjectOfKind(self, name, &Object::isStation); }
Object* luaGetCharacter(Level* self, const QV::utf8string& name) {
    return findObjectOfKind(self, name, &Object::isCharacter);
}
Object* luaGetQueueStation(Level* self, const QV::utf8string& name) {
    return findObjectOfKind(self, name, &Object::isQueueStation);
}

// A random set pixel of the named mask as {x, y}: up to kMaskDraws tries, nil after them or
// without the mask. Bits past the end of a short mask count as unset.
QV::LuaVar luaGetPointInMask(Level* self, const QV::utf8string& name) {
    QV::LuaVar result(self->getLuaTable().getState());
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    QV::Random* random = QV::Application::getRandom();
    const boost::shared_ptr<QV::Mask> mask = resources ? resources->getMask(name) : nullptr;
    if (!mask || !random) return result;
    const int32_t width = mask->getWidth();
    const int32_t height = mask->getHeight();
    for (int draw = 0; draw < kMaskDraws; ++draw) {
        const int32_t x = QV::positiveModulo(random->next(32), width);
        const int32_t y = QV::positiveModulo(random->next(32), height);
        if (!mask->isSet(x, y)) continue;
        result = self->getLuaTable().newTable();
        QV::pointToLua({static_cast<float>(x), static_cast<float>(y)}, result);
        break;
    }
    return result;
}

// From the exact position of `from` to the rounded position of `to`, with the level's penalty;
// the path is only looked at.
bool luaCanWalkFromTo(Level* self, const Target& from, const Target& to) {
    PathFinderAStar finder(self->gridPathTuringPenalty);
    Path path;
    return finder.findPathBetweenTargets(self, Target::ofPoint(from.worldPosition()),
                                         Target::ofPoint(to.roundedWorldPosition()), &path,
                                         PathFinder::kBlockObstructed);
}
// From the level table's "validPosition"; true without one.
bool luaCanWalkTo(Level* self, const Target& to) {
    const QV::LuaVar valid = self->getLuaTable().getField("validPosition");
    if (!valid.toBool()) return true;
    return luaCanWalkFromTo(self, Target(valid), to);
}
// Called with a dot: its one value is the target.
QV::Point_t<float> luaTargetToWorldPos(const Target& target) { return target.worldPosition(); }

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

float luaGetElapsedTime(Level* self) { return self->elapsedTime; }
int32_t luaGetLevelDuration(Level* self) { return self->levelDuration; }
// 1.0 while the duration is 0; not clamped.
float luaElapsedTimeFraction(Level* self) {
    return self->levelDuration == 0 ? 1.0f : self->elapsedTime / static_cast<float>(self->levelDuration);
}
bool luaInStoryMode(Level* self) { return self->storyDepth > 0; }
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

// "timerActive", "allowSkipButton" and "gridPathTuringPenalty" are written only.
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
    getters["needsToAddLevelTime"] = QV::boundMethod(state, &Level::needsToAddLevelTime);
    getters["inStoryMode"] = QV::boundFunction(state, &luaInStoryMode);
    getters["isPlaying"] = QV::boundMethod(state, &Level::isPlaying);
    getters["defaultSection"] = QV::boundFunction(state, &luaDefaultSection);
    getters["iconSection"] = QV::boundFunction(state, &luaIconSection);
    getters["mouseOverObject"] = QV::boundFunction(state, &luaMouseOverObject);
    getters["triggerSystem"] = QV::boundFunction(state, &luaTriggerSystem);
    getters["isPaused"] = QV::boundMethod(state, &Level::isPaused);

    QV::LuaVar setters = cls.getSettersTable();
    setters["timerActive"] = QV::boundFunction(state, &luaSetTimerActive);
    setters["allowSkipButton"] = QV::boundFunction(state, &luaSetAllowSkipButton);
    setters["isGamePlayLevel"] = QV::boundFunction(state, &luaSetIsGamePlayLevel);
    setters["selectedObject"] = QV::boundFunction(state, &luaSetSelectedObject);
    setters["music"] = QV::boundFunction(state, &luaSetMusic);
    setters["musicMood"] = QV::boundFunction(state, &luaSetMusicMood);
    setters["quickFade"] = QV::boundFunction(state, &luaSetQuickFade);
    setters["gridPathTuringPenalty"] = QV::boundFunction(state, &luaSetGridPathTuringPenalty);

    cls["setMusicAndMood"] = QV::boundFunction(state, &luaSetMusicAndMood);
    cls["fadeMusic"] = QV::boundFunction(state, &luaFadeMusic);
    cls["pauseMusic"] = QV::boundFunction(state, &luaPauseMusic);
    cls["incPaused"] = QV::boundMethod(state, &Level::incPaused);
    cls["decPaused"] = QV::boundMethod(state, &Level::decPaused);
    cls["onMouseDown"] = QV::boundMethod(state, &Level::onMouseDown);
    cls["onMouseUp"] = QV::boundMethod(state, &Level::onMouseUp);
    cls["onClick"] = QV::boundMethod(state, &Level::onClick);
    cls["onMessageClick"] = QV::boundMethod(state, &Level::onMessageClick);
    cls["handleTrigger"] = QV::boundFunction(state, &luaHandleTrigger);
    cls["resetSelectedObject"] = QV::boundFunction(state, &luaResetSelectedObject);
    cls["cancelSelectedObject"] = QV::boundFunction(state, &luaCancelSelectedObject);
    cls["addShowObjectKeyword"] = QV::boundFunction(state, &luaAddShowObjectKeyword);
    cls["getObject"] = QV::boundMethod(state, &Level::getObject);
    cls["getStation"] = QV::boundFunction(state, &luaGetStation);
    cls["getSpriteExt"] = QV::boundFunction(state, &luaGetSpriteExt);
    cls["getCharacter"] = QV::boundFunction(state, &luaGetCharacter);
    cls["getQueueStation"] = QV::boundFunction(state, &luaGetQueueStation);
    cls["add"] = QV::boundFunction(state, &luaAdd);
    cls["startStory"] = QV::boundFunction(state, &luaStartStory);
    cls["endStory"] = QV::boundMethod(state, &Level::endStory);
    cls["getPointInMask"] = QV::boundFunction(state, &luaGetPointInMask);
    cls["getCharacters"] = QV::boundFunction(state, &luaGetCharacters);
    cls["getObjects"] = QV::boundFunction(state, &luaGetObjects);
    cls["canWalkFromTo"] = QV::boundFunction(state, &luaCanWalkFromTo);
    cls["canWalkTo"] = QV::boundFunction(state, &luaCanWalkTo);
    cls["calcValue"] = QV::boundFunction(state, &luaCalcValue);
    cls["calcValueI"] = QV::boundFunction(state, &luaCalcValueI);
    cls["targetToWorldPos"] = QV::boundFunction(state, &luaTargetToWorldPos);
    cls["hasResource"] = QV::boundFunction(state, &luaHasResource);
}
