#pragma once
// The level object tests' application: the sprite looks tests' one (images of known sizes on a
// null renderer, sounds that record each play request) with a running level that has a walk grid,
// sound resources of the hover and stock sounds, an "Order" class of the tests' own, and objects
// made from Lua descriptions the way the level makes them.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/core/BaseObject.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Grid.h"
#include "game/level/Object.h"
#include "game/level/iOrder.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace objecttest {

// An order as the shop's order class makes them: scriptable and owned through a shared pointer.
// Its steps are item counts (a description's "items" array; one empty step without one) and it
// notes what the object asks of it, one word a call.
class FakeOrder : public QV::BaseObject, public QV::LuaObject, public iOrder {
public:
    FakeOrder() { createLuaTable(); }
    static void registerLuaClass(QV::LuaState* /*state*/) {}

    void setupFromDescription(const QV::LuaVar& description) override {
        steps.clear();
        const QV::LuaVar items = description.toBool() ? description.getField("items") : QV::LuaVar();
        for (int i = 1; items.isTable() && items.getIndex(i).isNumber(); ++i) {
            steps.push_back(static_cast<int32_t>(items.getIndex(i).toNumber()));
        }
        if (!description.toBool()) steps.push_back(0);
        calls += description.toBool() ? "described " : "empty ";
    }
    bool currentStepItemCount(int32_t& count) const override {
        if (current < 0 || current >= static_cast<int32_t>(steps.size())) return false;
        count = steps[size_t(current)];
        return true;
    }
    SpriteExt* showBalloon(int32_t maxHorizontalSlots, int32_t maxSlots, bool animate) override {
        calls += "show(" + std::to_string(maxHorizontalSlots) + "," + std::to_string(maxSlots) + "," +
                 (animate ? "animated" : "still") + ") ";
        if (!balloon) {
            balloon = new SpriteExt();
            balloon->setName("balloon");
        }
        return balloon.get();
    }
    void updateBalloon(int32_t itemCount) override { calls += "update(" + std::to_string(itemCount) + ") "; }
    void removeBalloon() override { calls += "remove "; }

    std::vector<int32_t> steps;
    int32_t current = 0;
    std::string calls;
    QV::SmartPtr<SpriteExt> balloon;
};

class ObjectAppTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Grid", boost::make_shared<QV::NodeFactory<Grid>>());
        // The stock sounds as the objects name them ("stock_sounds<n>:sound") and a hover sound.
        std::string list = "resourceList = {\n";
        for (int n = 1; n <= 9; ++n) {
            list += "  { id = 'stock_sounds" + std::to_string(n) +
                    "', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n";
        }
        write("script/objectsounds.lua", list + "}\n");
        app->getResourceManager()->addResourceList("script/objectsounds.lua");
        shop = start({{"crate", "props", 2, 40, 30, 0xFF806040u},
                      {"crate_b", "props", 1, 20, 20},
                      {"item_count", "gamescene", 4, 16, 16}},
                     {"hover"});
        ASSERT_NE(shop, nullptr);
    }
    void TearDown() override {
        shop = nullptr;
        LooksTest::TearDown();
    }

    // A grid of width × height cells of 10 × 10 units for the current level.
    Grid* makeGrid(int32_t width = 10, int32_t height = 10) {
        return shop->createGrid(lua("return { class = 'Grid', gridWidth = " + std::to_string(width) +
                                    ", gridHeight = " + std::to_string(height) +
                                    ", cellWidth = 10, cellHeight = 10 }"));
    }
    // An object made from the Lua description (its fields inside the braces, after the class),
    // added to the level as the level adds its objects; null when it is no Object.
    QV::SmartPtr<Object> makeObject(const std::string& fields, const std::string& className = "Object") {
        SpriteExt* made = shop->add(lua("return { class = '" + className + "', " + fields + " }"));
        return QV::SmartPtr<Object>(dynamic_cast<Object*>(made));
    }
    // The stock and hover sound requests since the last clear, in name order: "name×count ...".
    static std::string soundRequests() {
        std::string text;
        for (const auto& [name, count] : looks::RecordingSound::requests()) {
            text += (text.empty() ? "" : " ") + name + "x" + std::to_string(count);
        }
        return text;
    }
    // The "Order" class of the tests.
    void registerOrders() {
        app->getObjectFactory()->registerSharedFactory("Order", boost::make_shared<QV::ScriptableFactory<FakeOrder>>());
    }

    looks::AnsweringLevel* shop = nullptr;
};

}  // namespace objecttest
