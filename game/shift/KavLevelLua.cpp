// KavLevel's Lua face: the class "KavLevel" with its property reads, its property writes and its
// methods (the shift's hook defaults among them), each group in the class's own order. A
// self that is not a KavLevel does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/hud/Conscience.h"
#include "game/hud/FloaterSequence.h"
#include "game/hud/Focus9Slice.h"
#include "game/level/Area.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"

namespace {

// (won) or (won, score): the scripts' buttons; none: the finish hook's default. obj:m(a, b)
// arrives as the array {a, b}.
void luaFinishShift(KavLevel* self, const QV::LuaVar& args) {
    if (args.isTable()) {
        self->finishShiftWith(args.getIndex(1).toBool(), args.getIndex(2));
    } else if (!args.isNil()) {
        self->finishShiftWith(args.toBool(), QV::LuaVar(args.getState()));
    } else {
        self->finishShift();
    }
}

// ---- Property reads
bool luaAutoStartShift(KavLevel* self) { return self->autoStartShift; }
QV::LuaVar luaCustomerGroups(KavLevel* self) { return self->getCustomerGroups(); }
bool luaInputEnabled(KavLevel* self) { return self->acceptsMouseOver(); }
bool luaHasShiftFinished(KavLevel* self) { return self->hasShiftFinished(); }
int32_t luaScore(Level* self) { return self->score; }
bool luaAddLevelTime(KavLevel* self) { return self->addLevelTime; }
// New arrays of names: the catalogue's in its order, and the designs the custom slots show.
QV::LuaVar namesArray(KavLevel* self, const QV::QVVector<QV::utf8string>& names) {
    QV::LuaVar array = self->getLuaTable().newTable();
    for (const QV::utf8string& name : names) array.appendValue(QV::LuaVar::fromString(array.getState(), name));
    return array;
}
QV::LuaVar luaPossibleProducts(KavLevel* self) {
    QV::QVVector<QV::utf8string> names;
    for (const ProductEntry& entry : self->catalogue.getEntries()) names.push_back(entry.name);
    return namesArray(self, names);
}
QV::LuaVar luaCustomProducts(KavLevel* self) { return namesArray(self, self->customProducts()); }
Object* luaGetCleaner(KavLevel* self) { return self->getCleaner(); }
Character* luaGetEntertainer(KavLevel* self) { return self->getEntertainer(); }
bool luaIsShiftClosed(KavLevel* self) { return self->isShiftClosed; }
int32_t luaStar1Score(KavLevel* self) { return self->star1Score; }
int32_t luaStar2Score(KavLevel* self) { return self->star2Score; }
int32_t luaStar3Score(KavLevel* self) { return self->star3Score; }
int32_t luaEndLevelDelay(KavLevel* self) { return self->endLevelDelay; }
bool luaShiftFinished(KavLevel* self) { return self->isShiftFinished(); }
bool luaShiftFinishing(KavLevel* self) { return self->isShiftFinishing(); }
bool luaIsGuiAtSide(KavLevel* self) { return self->isGuiAtSide; }
Focus9Slice* luaGetFocusLayer(KavLevel* self) { return self->focusFrame.get(); }
int32_t luaLevelDuration(Level* self) { return self->levelDuration; }

// ---- Property writes
void luaSetAutoStartShift(KavLevel* self, bool value) { self->autoStartShift = value; }
void luaSetAddLevelTime(KavLevel* self, bool value) { self->addLevelTime = value; }
void luaSetInputAlwaysEnabled(KavLevel* self, bool value) { self->inputAlwaysEnabled = value; }
void luaSetEndLevelDelay(KavLevel* self, int32_t value) { self->endLevelDelay = value; }
void luaSetMaximumScore(KavLevel* self, int32_t value) { self->maximumScore = value; }
void luaSetPlayEndLevelSound(KavLevel* self, bool value) { self->playEndLevelSound = value; }
// A value that is no staff member clears it.
void luaSetCleaner(KavLevel* self, StationaryCharacter* character) { self->setCleaner(character); }
void luaSetEntertainer(KavLevel* self, StationaryCharacter* character) { self->setEntertainer(character); }
void luaSetShowGuiBarsAfterShiftFinish(KavLevel* self, bool value) { self->showGuiBarsAfterShiftFinish = value; }

// ---- Methods
int32_t luaMaxGroupSizeForHandler(KavLevel* self, const QV::utf8string& name) {
    return self->maxGroupSizeForHandler(name);
}
// The built-in answers to the level's initialisation and to a delivery: nothing.
void luaOnInitialized(const QV::LuaVar& /*anything*/) {}
void luaOnProductsDelivered(KavLevel* /*self*/, const QV::LuaVar& /*a*/, const QV::LuaVar& /*b*/,
                            const QV::LuaVar& /*c*/) {}
void luaAddPossibleProduct(KavLevel* self, const QV::utf8string& name) { self->addPossibleProduct(name); }
Area* luaGetRoom(KavLevel* self, int32_t index) { return self->getRoom(index); }
// No character (nil, or anything that is no object) asks for the tray of nobody.
Tray* luaGetTray(KavLevel* self, Object* character) { return self->findTrayHolder(character); }
// The object is not used: a tray of its own is made.
Tray* luaAddTray(KavLevel* self, Object* /*object*/, bool shown, int32_t size) { return self->addTray(shown, size); }
bool luaFinishShiftCheck(KavLevel* self) { return self->defaultFinishShiftCheck(); }
bool luaIsValidProduct(KavLevel* self, const QV::utf8string& name, bool trayOnly) {
    return self->isValidProduct(name, trayOnly);
}
bool luaIsValidProductStart(KavLevel* self, const QV::utf8string& name) { return self->isValidProductStart(name); }
bool luaIsValidProductOrStart(KavLevel* self, const QV::utf8string& name, bool forTray) {
    return self->isValidProductOrStart(name, forTray);
}
QV::utf8string luaGetProductIconId(KavLevel* self, const QV::utf8string& name) { return self->getProductIconId(name); }
void luaCutUpDress(KavLevel* self, int32_t index) { self->cutUpDress(index); }
Conscience* luaSpawnConscience(KavLevel* self, const QV::utf8string& name, const QV::utf8string& kind,
                               const QV::Point_t<float>& position) {
    return self->spawnConscience(name, kind, position);
}
Conscience* luaRemoveConscience(KavLevel* self, const QV::utf8string& name) { return self->removeConscience(name); }
void luaShowClickToContinue(KavLevel* self, int32_t delay) { self->showClickToContinue(delay); }
// The fade layer holds the sequence the table stands for.
FloaterSequence* luaCreateScoreFloater(KavLevel* self, const QV::LuaVar& description) {
    return self->createScoreFloater(description).get();
}

}  // namespace

void KavLevel::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Level::kClassName)) Level::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Level::kClassName);
    if (!cls.isTable()) {
        QV::log("KavLevel: the engine scripts did not create the Lua class \"KavLevel\"\n");
        return;
    }
    // Level's names once more in this class's own tables, then the shift's after them.
    Level::bindMembers(state, cls);
    QV::bindSetupKeys(cls, {"playEndLevelSound"});

    QV::LuaVar getters = cls.getGettersTable();
    getters["autoStartShift"] = QV::boundFunction(state, &luaAutoStartShift);
    getters["customerGroups"] = QV::boundFunction(state, &luaCustomerGroups);
    getters["inputEnabled"] = QV::boundFunction(state, &luaInputEnabled);
    getters["hasShiftFinished"] = QV::boundFunction(state, &luaHasShiftFinished);
    getters["score"] = QV::boundFunction(state, &luaScore);
    getters["addLevelTime"] = QV::boundFunction(state, &luaAddLevelTime);
    getters["possibleProducts"] = QV::boundFunction(state, &luaPossibleProducts);
    getters["customProducts"] = QV::boundFunction(state, &luaCustomProducts);
    getters["cleaner"] = QV::boundFunction(state, &luaGetCleaner);
    getters["entertainer"] = QV::boundFunction(state, &luaGetEntertainer);
    getters["isShiftClosed"] = QV::boundFunction(state, &luaIsShiftClosed);
    getters["star1Score"] = QV::boundFunction(state, &luaStar1Score);
    getters["star2Score"] = QV::boundFunction(state, &luaStar2Score);
    getters["star3Score"] = QV::boundFunction(state, &luaStar3Score);
    getters["endLevelDelay"] = QV::boundFunction(state, &luaEndLevelDelay);
    getters["shiftstateShiftFinished"] = QV::boundFunction(state, &luaShiftFinished);
    getters["shiftstateShiftFinishing"] = QV::boundFunction(state, &luaShiftFinishing);
    getters["isGuiAtSide"] = QV::boundFunction(state, &luaIsGuiAtSide);
    getters["getFocusLayer"] = QV::boundFunction(state, &luaGetFocusLayer);
    getters["levelDuration"] = QV::boundFunction(state, &luaLevelDuration);

    QV::LuaVar setters = cls.getSettersTable();
    setters["autoStartShift"] = QV::boundFunction(state, &luaSetAutoStartShift);
    setters["addLevelTime"] = QV::boundFunction(state, &luaSetAddLevelTime);
    setters["inputAlwaysEnabled"] = QV::boundFunction(state, &luaSetInputAlwaysEnabled);
    setters["endLevelDelay"] = QV::boundFunction(state, &luaSetEndLevelDelay);
    setters["maximumScore"] = QV::boundFunction(state, &luaSetMaximumScore);
    setters["playEndLevelSound"] = QV::boundFunction(state, &luaSetPlayEndLevelSound);
    setters["cleaner"] = QV::boundFunction(state, &luaSetCleaner);
    setters["entertainer"] = QV::boundFunction(state, &luaSetEntertainer);
    setters["showGuiBarsAfterShiftFinish"] = QV::boundFunction(state, &luaSetShowGuiBarsAfterShiftFinish);

    // The hooks' defaults: a level script's function of the same name replaces one.
    cls["maxGroupSizeForHandler"] = QV::boundFunction(state, &luaMaxGroupSizeForHandler);
    cls["onProductsDelivered"] = QV::boundFunction(state, &luaOnProductsDelivered);
    cls["addPossibleProduct"] = QV::boundFunction(state, &luaAddPossibleProduct);
    cls["onInitialized"] = QV::boundFunction(state, &luaOnInitialized);
    cls["getRoom"] = QV::boundFunction(state, &luaGetRoom);
    cls["getTray"] = QV::boundFunction(state, &luaGetTray);
    cls["addTray"] = QV::boundFunction(state, &luaAddTray);
    // Its self is the object that ticks, not the level.
    cls["mouseTick"] = QV::boundFunction(state, &KavLevel::mouseTick);
    cls["shiftStart"] = QV::boundMethod(state, &KavLevel::shiftStart);
    cls["shiftPendingFinish"] = QV::boundMethod(state, &KavLevel::shiftPendingFinish);
    cls["finishShift"] = QV::boundFunction(state, &luaFinishShift);
    cls["finishShiftCheck"] = QV::boundFunction(state, &luaFinishShiftCheck);
    cls["onShiftStartBegin"] = QV::boundMethod(state, &KavLevel::onShiftStartBegin);
    cls["onShiftStartEnd"] = QV::boundMethod(state, &KavLevel::onShiftStartEnd);
    cls["onShiftClose"] = QV::boundMethod(state, &KavLevel::onShiftClose);
    cls["onShiftFinishEnd"] = QV::boundMethod(state, &KavLevel::onShiftFinishEnd);
    cls["showClickToContinue"] = QV::boundFunction(state, &luaShowClickToContinue);
    cls["hideClickToContinue"] = QV::boundMethod(state, &KavLevel::hideClickToContinue);
    cls["showSkip"] = QV::boundMethod(state, &KavLevel::showSkip);
    cls["hideSkip"] = QV::boundMethod(state, &KavLevel::hideSkip);
    cls["startGame"] = QV::boundMethod(state, &KavLevel::startGame);
    cls["isValidProduct"] = QV::boundFunction(state, &luaIsValidProduct);
    cls["isValidProductStart"] = QV::boundFunction(state, &luaIsValidProductStart);
    cls["isValidProductOrStart"] = QV::boundFunction(state, &luaIsValidProductOrStart);
    cls["getProductIconId"] = QV::boundFunction(state, &luaGetProductIconId);
    cls["foundMouse"] = QV::boundMethod(state, &KavLevel::foundMouse);
    cls["cutUpDress"] = QV::boundFunction(state, &luaCutUpDress);
    cls["OnShiftStartEnd"] = QV::boundMethod(state, &KavLevel::onShiftStartEnd);
    cls["createScoreFloater"] = QV::boundFunction(state, &luaCreateScoreFloater);
    cls["spawnConscience"] = QV::boundFunction(state, &luaSpawnConscience);
    cls["removeConscience"] = QV::boundFunction(state, &luaRemoveConscience);
    // Walking tasks report here until Level's own row takes it.
    cls["addWalkedDistance"] = QV::boundMethod(state, &KavLevel::addWalkedDistance);
    // The skip button's click: the dialogs closed, then the skip (the scene's command that would
    // carry it does not exist).
    cls["skipStory"] = QV::boundMethod(state, &KavLevel::skipStory);
}
