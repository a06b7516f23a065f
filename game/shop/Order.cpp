#include "game/shop/Order.h"

#include <boost/make_shared.hpp>

#include <algorithm>

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Step.h"

Order::Order() { setLuaClass(kClassName); }

Order::~Order() = default;

void Order::setup(const QV::LuaVar& desc) {
    const QV::LuaVar step = desc.isTable() ? desc.getField("step") : QV::LuaVar();
    if (step.isNumber()) currentStepIndex = QV::luaNumberToInteger<int32_t>(step.toNumber());
    const QV::LuaVar many = desc.isTable() ? desc.getField("steps") : QV::LuaVar();
    if (many.isTable()) {
        for (const auto& pair : many) addStep(pair.value());
        return;
    }
    const QV::LuaVar items = desc.isTable() ? desc.getField("items") : QV::LuaVar();
    addStep(items.isTable() ? items : desc);
}

void Order::setupFromDescription(const QV::LuaVar& description) {
    if (description.toBool()) {
        setup(description);
    } else {
        addEmptyStep();
    }
}

bool Order::currentStepItemCount(int32_t& count) const {
    const Step* step = currentStep();
    if (!step) return false;
    count = step->numProductsLeft();
    return true;
}

SpriteExt* Order::showBalloon(int32_t /*maxHorizontalSlots*/, int32_t /*maxSlots*/, bool /*animate*/) { return nullptr; }

void Order::updateBalloon(int32_t /*itemCount*/) {}

void Order::removeBalloon() {}

void Order::addStep(const QV::LuaVar& value) {
    if (value.isTable()) {
        auto step = boost::make_shared<Step>();
        for (const auto& pair : value) {
            if (pair.key().isNumber() && pair.value().isString()) step->addProduct(pair.value().toString());
        }
        if (!step->originalProductNames.empty()) steps.push_back(step);
    } else if (value.isString()) {
        auto step = boost::make_shared<Step>();
        step->addProduct(value.toString());
        steps.push_back(step);
    }
}

void Order::addEmptyStep() { steps.push_back(boost::make_shared<Step>()); }

Step* Order::currentStep() const {
    if (currentStepIndex < 0 || currentStepIndex >= steps.size()) return nullptr;
    return steps[currentStepIndex].get();
}

int32_t Order::stepsAfterCurrent() const {
    return std::max<int32_t>(0, steps.size() - 1 - std::max<int32_t>(currentStepIndex, -1));
}
