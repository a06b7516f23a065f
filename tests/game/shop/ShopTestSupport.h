#pragma once
// The shop floor tests' application: the sprite looks tests' one (images on a null renderer) with
// the tray images "tray3" and "tray5" in section "gamescene", a running level with a game layer
// and an interface layer, and the factories of the shop's people, stations and trays.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/DiscardedClothQueue.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace shoptest {

class ShopAppTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Character", boost::make_shared<QV::NodeFactory<Character>>());
        registry->registerFactory("KavCharacter", boost::make_shared<QV::NodeFactory<KavCharacter>>());
        registry->registerFactory("StationaryCharacter", boost::make_shared<QV::NodeFactory<StationaryCharacter>>());
        registry->registerFactory("Customer", boost::make_shared<QV::NodeFactory<Customer>>());
        registry->registerFactory("CustomerGroup", boost::make_shared<QV::NodeFactory<CustomerGroup>>());
        registry->registerFactory("DiscardedClothQueue", boost::make_shared<QV::NodeFactory<DiscardedClothQueue>>());
        registry->registerFactory("Tray", boost::make_shared<QV::NodeFactory<Tray>>());
        shop = start({{"tray3", "gamescene", 1, 200, 80}, {"tray5", "gamescene", 1, 300, 80}});
        ASSERT_NE(shop, nullptr);
    }
    void TearDown() override {
        shop = nullptr;
        LooksTest::TearDown();
    }

    // A level sprite made from the description's fields (inside the braces, after the class), added
    // to the level as the level adds its objects; null when it is not a T.
    template <typename T>
    QV::SmartPtr<T> add(const std::string& className, const std::string& fields = "") {
        SpriteExt* made = shop->add(lua("return { class = '" + className + "', " + fields + " }"));
        return QV::SmartPtr<T>(dynamic_cast<T*>(made));
    }
    // A node made from the description, not added anywhere; null when it is not a T.
    template <typename T>
    QV::SmartPtr<T> make(const std::string& className, const std::string& fields = "") {
        QV::SmartPtr<QV::GameNode> node = app->getObjectFactory()->createFromDescription<QV::GameNode>(
            lua("return { class = '" + className + "', " + fields + " }"));
        return QV::SmartPtr<T>(dynamic_cast<T*>(node.get()));
    }

    looks::AnsweringLevel* shop = nullptr;
};

}  // namespace shoptest
