#pragma once
// The hero's and the staff's tests: the sprite looks tests' application with a running shift as
// the shop sees it (a level that answers the shift's questions the test sets: its tray, whether
// the shift runs or ends, and which staff slots it released), a current profile and the factories
// of the shop's people, trays and dispensers.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/shop/Customer.h"
#include "game/shop/Hero.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/Order.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace herotest {

class TestShift : public looks::AnsweringLevel, public iShopShift {
public:
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    QV::utf8string iconSection() const override { return "icons"; }
    void requestExitAllCharacters() override {}
    Tray* findTrayHolder(Object* /*character*/) const override { return tray; }
    bool isShiftActive() const override { return active; }
    bool hasShiftFinished() const override { return finished; }
    void releaseStaffMember(const QV::utf8string& helperType) override { released += helperType.str() + " "; }

    ProductCatalogue catalogue;
    Tray* tray = nullptr;
    bool active = true;
    bool finished = false;
    std::string released;
};

class HeroShiftTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Tray", boost::make_shared<QV::NodeFactory<Tray>>());
        registry->registerFactory("Hero", boost::make_shared<QV::NodeFactory<Hero>>());
        registry->registerFactory("StationaryCharacter", boost::make_shared<QV::NodeFactory<StationaryCharacter>>());
        registry->registerFactory("Customer", boost::make_shared<QV::NodeFactory<Customer>>());
        registry->registerFactory("IngredientButton", boost::make_shared<QV::NodeFactory<IngredientButton>>());
        registry->registerSharedFactory("Order", boost::make_shared<QV::ScriptableFactory<Order>>());
        Order::registerLuaClass(app->getLuaState());
        addProfile();
        shift = start<TestShift>({});
        ASSERT_NE(shift, nullptr);
        setGlobal("level", shift);
    }
    void TearDown() override {
        shift = nullptr;
        LooksTest::TearDown();
    }

    // A level sprite made from the description's fields and added to the shift; null when it is
    // not a T.
    template <typename T>
    QV::SmartPtr<T> add(const std::string& className, const std::string& fields = "") {
        SpriteExt* made = shift->add(lua("return { class = '" + className + "', " + fields + " }"));
        return QV::SmartPtr<T>(dynamic_cast<T*>(made));
    }
    // A tray the shift answers with.
    QV::SmartPtr<Tray> addTray() {
        QV::SmartPtr<Tray> tray = add<Tray>("Tray", "name = 'tray'");
        shift->tray = tray.get();
        return tray;
    }

    TestShift* shift = nullptr;
};

}  // namespace herotest
