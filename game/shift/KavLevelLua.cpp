// KavLevel's Lua face: the class "KavLevel" with its property reads, its property writes and its
// methods (the shift's hook defaults among them), each group in the class's own order; Level's
// names come through the base. A self that is not of the bound class does nothing and returns
// nothing (the bridge logs it); none raises a Lua error.
#include <boost/function.hpp>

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

// A plain field as a property: read through a reference to it, written by assignment and nothing
// else. The self is the class that declares the field, so "score" takes any Level.
template <typename Member>
struct FieldOf;
template <typename Class, typename T>
struct FieldOf<T Class::*> {
    using Owner = Class;
    using Type = T;
};
template <auto Field>
const typename FieldOf<decltype(Field)>::Type& readField(typename FieldOf<decltype(Field)>::Owner* self) {
    return self->*Field;
}
template <auto Field>
void writeField(typename FieldOf<decltype(Field)>::Owner* self, typename FieldOf<decltype(Field)>::Type value) {
    self->*Field = value;
}

// ---- Property reads
QV::LuaVar luaCustomerGroups(KavLevel* self) { return self->getCustomerGroups(); }
bool luaInputEnabled(KavLevel* self) { return self->acceptsMouseOver(); }
bool luaHasShiftFinished(KavLevel* self) { return self->hasShiftFinished(); }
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
bool luaShiftFinished(KavLevel* self) { return self->isShiftFinished(); }
bool luaShiftFinishing(KavLevel* self) { return self->isShiftFinishing(); }
Focus9Slice* luaGetFocusLayer(KavLevel* self) { return self->focusFrame.get(); }

// ---- Property writes
// A value that is no staff member clears it.
void luaSetCleaner(KavLevel* self, StationaryCharacter* character) { self->setCleaner(character); }
void luaSetEntertainer(KavLevel* self, StationaryCharacter* character) { self->setEntertainer(character); }

// ---- Methods
int32_t luaMaxGroupSizeForHandler(KavLevel* self, const QV::utf8string& name) {
    return self->maxGroupSizeForHandler(name);
}
// The built-in answer to a delivery: nothing.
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
    // "Level" is bound anew each time (a later run replaces its entries); its names reach this
    // class through the base, and those bound to virtuals answer with the shift's overrides.
    Level::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Level::kClassName);
    if (!cls.isTable()) {
        QV::log("KavLevel: the engine scripts did not create the Lua class \"KavLevel\"\n");
        return;
    }
    bindMembers(state, cls);
}

void KavLevel::bindMembers(QV::LuaState* state, QV::LuaVar& cls) {
    QV::bindSetupKeys(cls, {"playEndLevelSound"});

    QV::LuaVar getters = cls.getGettersTable();
    getters["autoStartShift"] = QV::boundFunction(state, &readField<&KavLevel::autoStartShift>);
    getters["customerGroups"] = QV::boundFunction(state, &luaCustomerGroups);
    getters["inputEnabled"] = QV::boundFunction(state, &luaInputEnabled);
    getters["hasShiftFinished"] = QV::boundFunction(state, &luaHasShiftFinished);
    getters["score"] = QV::boundFunction(state, &readField<&Level::score>);
    getters["addLevelTime"] = QV::boundFunction(state, &readField<&KavLevel::addLevelTime>);
    getters["possibleProducts"] = QV::boundFunction(state, &luaPossibleProducts);
    getters["customProducts"] = QV::boundFunction(state, &luaCustomProducts);
    getters["cleaner"] = QV::boundFunction(state, &luaGetCleaner);
    getters["entertainer"] = QV::boundFunction(state, &luaGetEntertainer);
    getters["isShiftClosed"] = QV::boundFunction(state, &readField<&KavLevel::isShiftClosed>);
    getters["star1Score"] = QV::boundFunction(state, &readField<&KavLevel::star1Score>);
    getters["star2Score"] = QV::boundFunction(state, &readField<&KavLevel::star2Score>);
    getters["star3Score"] = QV::boundFunction(state, &readField<&KavLevel::star3Score>);
    getters["endLevelDelay"] = QV::boundFunction(state, &readField<&KavLevel::endLevelDelay>);
    getters["shiftstateShiftFinished"] = QV::boundFunction(state, &luaShiftFinished);
    getters["shiftstateShiftFinishing"] = QV::boundFunction(state, &luaShiftFinishing);
    getters["isGuiAtSide"] = QV::boundFunction(state, &readField<&KavLevel::isGuiAtSide>);
    getters["getFocusLayer"] = QV::boundFunction(state, &luaGetFocusLayer);
    getters["levelDuration"] = QV::boundFunction(state, &readField<&Level::levelDuration>);

    QV::LuaVar setters = cls.getSettersTable();
    setters["autoStartShift"] = QV::boundFunction(state, &writeField<&KavLevel::autoStartShift>);
    setters["addLevelTime"] = QV::boundFunction(state, &writeField<&KavLevel::addLevelTime>);
    setters["inputAlwaysEnabled"] = QV::boundFunction(state, &writeField<&KavLevel::inputAlwaysEnabled>);
    setters["endLevelDelay"] = QV::boundFunction(state, &writeField<&KavLevel::endLevelDelay>);
    setters["maximumScore"] = QV::boundFunction(state, &writeField<&KavLevel::maximumScore>);
    setters["playEndLevelSound"] = QV::boundFunction(state, &writeField<&KavLevel::playEndLevelSound>);
    setters["cleaner"] = QV::boundFunction(state, &luaSetCleaner);
    setters["entertainer"] = QV::boundFunction(state, &luaSetEntertainer);
    setters["showGuiBarsAfterShiftFinish"] =
        QV::boundFunction(state, &writeField<&KavLevel::showGuiBarsAfterShiftFinish>);

    // The hooks' defaults: a level script's function of the same name replaces one.
    cls["maxGroupSizeForHandler"] = QV::boundFunction(state, &luaMaxGroupSizeForHandler);
    cls["onProductsDelivered"] = QV::boundFunction(state, &luaOnProductsDelivered);
    cls["addPossibleProduct"] = QV::boundFunction(state, &luaAddPossibleProduct);
    // Takes no values, so any call does nothing, whatever it passes and on whatever it is made.
    QV::bindFunction(state, cls, "onInitialized", boost::function<void()>([] {}));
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
    // Stored under its capitalised spelling too: both names are one function value.
    const QV::LuaVar onShiftStartEnd = QV::boundMethod(state, &KavLevel::onShiftStartEnd);
    cls["onShiftStartEnd"] = onShiftStartEnd;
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
    cls["OnShiftStartEnd"] = onShiftStartEnd;
    cls["createScoreFloater"] = QV::boundFunction(state, &luaCreateScoreFloater);
    cls["spawnConscience"] = QV::boundFunction(state, &luaSpawnConscience);
    cls["removeConscience"] = QV::boundFunction(state, &luaRemoveConscience);
    // The skip button's click: the dialogs closed, then the skip (the scene's command that would
    // carry it does not exist).
    cls["skipStory"] = QV::boundMethod(state, &KavLevel::skipStory);
}
