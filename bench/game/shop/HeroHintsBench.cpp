// The hero's order guidance as the tray changes.
//
// trayChange: 10 customers, each with an order of 6 compound products ("#cloth#colour"), their
// delivery hints shown, so that every missing product has its chain of two requests on the
// dispensers. One iteration is one product taken off the hero's tray (every customer's chains
// brought up to date: the missing names counted against the tray, a chain made where one is
// missing) and put back (the first chain waiting for it retired, its customer's chains brought up
// to date again), so that the tree is the same from one iteration to the next.
// No window and no application: the level, the hint manager and the shop's people live in a Lua
// state with the engine's class scripts; a presenter that shows nothing lets hints run.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/game/shop/ShopBenchClasses.h"
#include "bench/support/AppLuaState.h"
#include "engine/core/SmartPtr.h"
#include "engine/scene/Sprite.h"
#include "game/feedback/HintManager.h"
#include "game/feedback/iHintPresenter.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/Hero.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/Order.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"

namespace {

constexpr int kCustomers = 10;
constexpr int kProducts = 6;
const char* const kCloths[] = {"shirt", "skirt", "dress"};
const char* const kColours[] = {"red", "blue"};

// Hints run; nothing is drawn.
class SilentPresenter : public iHintPresenter {
public:
    bool areHintsEnabled() const override { return true; }
    void showHint(Hint&) override {}
    void hideHint(Hint&) override {}
};

// The running shift as the shop sees it: its catalogue and its one tray.
class BenchShift : public Level, public iShopShift {
public:
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    QV::utf8string iconSection() const override { return {}; }
    void requestExitAllCharacters() override {}
    Tray* findTrayHolder(Object*) const override { return tray; }

    ProductCatalogue catalogue;
    Tray* tray = nullptr;
};

struct Shop : benchsupport::AppLuaState {
    Shop() {
        if (!ready) return;
        shopbench::registerCharacterClasses(state);
        Hero::registerLuaClass(&state);
        Customer::registerLuaClass(&state);
        IngredientButton::registerLuaClass(&state);
        Tray::registerLuaClass(&state);
        Order::registerLuaClass(&state);
        HintManager::registerLuaClass(&state);
        state.runString("ArrowHints = { DeliverToCustomer = {}, MakeIngredient = {}, MakeCompoundIngredient = {} } "
                        "DialogHints = {}",
                        false);
        setHintPresenter(&presenter);
        shift = new BenchShift();
        shift->createLayers(1);
        shift->setGameLayer(shift->getLayers()[0].get());
        QV::GameNode* floor = shift->getGameLayer();
        hero = new Hero();
        hero->setName("hero");
        floor->addChild(hero.get());
        shift->setHero(hero.get());
        tray = new Tray();
        floor->addChild(tray.get());
        shift->tray = tray.get();
        for (const char* name : {"shirt", "skirt", "dress", "red", "blue"}) {
            QV::SmartPtr<IngredientButton> button(new IngredientButton());
            button->setName(name);
            floor->addChild(button.get());
            buttons.push_back(button);
        }
        std::vector<std::string> names;
        for (const char* cloth : kCloths) {
            for (const char* colour : kColours) names.push_back(std::string("#") + cloth + "#" + colour);
        }
        for (const std::string& name : names) shift->catalogue.add(name);
        hints.loadSettings();
        for (int k = 0; k < kCustomers; ++k) {
            QV::SmartPtr<Customer> customer(new Customer());
            floor->addChild(customer.get());
            std::string items;
            for (int p = 0; p < kProducts; ++p) items += "'" + names[(k + p) % names.size()] + "', ";
            auto order = boost::make_shared<Order>();
            order->setup(state.runString("return { items = { " + items + "} }", false));
            customer->order = order;
            Hero::requestDeliveryHints(*customer, hints);
            customers.push_back(customer);
        }
        // The display picks each delivery hint in turn: the chains are made.
        for (int k = 0; k < kCustomers; ++k) hints.takeNextHint();
        product = new QV::Sprite();
        product->setName(names[0]);
    }
    ~Shop() {
        hints.clearAll();
        setHintPresenter(nullptr);
        customers.clear();
        buttons.clear();
        product = nullptr;
        hero = nullptr;
        tray = nullptr;
        shift = nullptr;
        Level::unloadCurrent();
    }
    size_t requestCount() const { return hints.getRequests().size(); }

    SilentPresenter presenter;
    HintManager hints;
    QV::SmartPtr<BenchShift> shift;
    QV::SmartPtr<Hero> hero;
    QV::SmartPtr<Tray> tray;
    QV::SmartPtr<QV::Sprite> product;
    std::vector<QV::SmartPtr<IngredientButton>> buttons;
    std::vector<QV::SmartPtr<Customer>> customers;
};

void trayChange(benchmark::State& state) {
    Shop shop;
    // Each customer's delivery hint and two requests per product.
    const size_t expected = size_t(kCustomers) * (1 + 2 * kProducts);
    if (!shop.ready || shop.requestCount() != expected) {
        state.SkipWithError("no shop of customers with their chains: start the program from the build folder");
        return;
    }
    shop.tray->appendProduct(shop.product.get());
    const size_t steady = shop.requestCount();
    for (auto _ : state) {
        shop.tray->removeProduct(shop.product.get(), nullptr);
        shop.tray->appendProduct(shop.product.get());
    }
    if (shop.requestCount() != steady) {
        state.SkipWithError("the tree changed from one iteration to the next");
        return;
    }
    state.counters["requests"] = benchmark::Counter(double(steady), benchmark::Counter::kDefaults);
    state.SetItemsProcessed(state.iterations() * 2);
}

}  // namespace

BENCHMARK(trayChange);
