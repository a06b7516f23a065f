// The customer group: members made or adopted from the description and dressed alike, who holds
// a member the group made, handing the group to the station named by "place", the group's mood,
// timer reset and animation over live members only, and the group going once its members did;
// nothing dangles when the station or the whole level goes first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaVar.h"
#include "engine/resources/ResourceManager.h"
#include "game/level/Animation.h"
#include "game/level/Object.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerGroupHandler.h"
#include "game/shop/DiscardedClothQueue.h"
#include "tests/game/shop/ShopTestSupport.h"

namespace {

// A customer that notes the mood changes and the animations asked of it.
class ProbeCustomer : public Customer {
public:
    void changeMood(int32_t delta) override {
        deltas.push_back(delta);
        Customer::changeMood(delta);
    }
    void playAnimationRecord(const Animation& record) override {
        played.push_back(record.animation.str() + "@" + std::to_string(record.frameTime));
        Customer::playAnimationRecord(record);
    }
    std::vector<int32_t> deltas;
    std::vector<std::string> played;
};

// A station that takes a group's customers as its children and records them.
class Bench : public Object, public CustomerGroupHandler {
public:
    QV::utf8string getHandlerName() const override { return getName(); }
    void handleCustomer(Customer* customer) override {
        taken += (taken.empty() ? "" : " ") + customer->getName().str();
        if (CustomerGroup* group = customer->getGroup()) group->handler = this;
        addChild(customer);
    }
    std::string taken;
};

class CustomerGroupTest : public shoptest::ShopAppTest {
protected:
    void SetUp() override {
        ShopAppTest::SetUp();
        if (HasFatalFailure()) return;
        write("script/groupsounds.lua",
              "resourceList = {\n"
              "  { id = 'sound_customer_annoyed', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "  { id = 'sound_customer_angry', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "}\n");
        app->getResourceManager()->addResourceList("script/groupsounds.lua");
        app->getResourceManager()->loadResourceLists();
        lua("function level:getDifficultyValue(v) return v end");
        // The group's animation record is a scriptable object of its own.
        Animation::registerLuaClass(app->getLuaState());
    }

    // A group made from the fields (inside the braces, after the class), not yet in the level.
    QV::SmartPtr<CustomerGroup> group(const std::string& fields) { return make<CustomerGroup>("CustomerGroup", fields); }

    // A probe customer set up from the fields and added to the game layer.
    QV::SmartPtr<ProbeCustomer> probe(const std::string& name, const std::string& fields = "") {
        QV::SmartPtr<ProbeCustomer> customer(new ProbeCustomer());
        customer->setup(lua("return { name = '" + name + "', " + fields + " }"));
        shop->getGameLayer()->addChild(customer.get());
        return customer;
    }

    static std::string names(const CustomerGroup& g) {
        std::string text;
        for (const QV::SmartPtr<Customer>& member : g.liveMembers()) {
            text += (text.empty() ? "" : " ") + member->getName().str();
        }
        return text;
    }

    static std::string joined(const QV::QVVector<QV::utf8string>& list) {
        std::string text;
        for (const QV::utf8string& entry : list) text += (text.empty() ? "" : " ") + entry.str();
        return text;
    }
};

TEST_F(CustomerGroupTest, TheDescriptionMakesOrAdoptsEveryMemberAndDressesThemAlike) {
    QV::SmartPtr<Customer> known = add<Customer>("Customer", "name = 'known'");
    ASSERT_NE(known, nullptr);
    setGlobal("known", known.get());
    QV::SmartPtr<CustomerGroup> g = group(
        "place = 'bench', customers = { { class = 'Customer', name = 'ann' }, known, "
        "{ class = 'Customer', name = 'bob' } }");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(names(*g), "ann known bob");
    EXPECT_EQ(g->place, "bench");
    EXPECT_FALSE(g->isObsolete());
    for (const QV::SmartPtr<Customer>& member : g->liveMembers()) {
        SCOPED_TRACE(member->getName().str());
        EXPECT_EQ(member->getGroup(), g.get());
        EXPECT_EQ(joined(member->traits), "skin=light hair=light hair-shadow=light eyebrow=light");
        EXPECT_EQ(joined(member->clothing), "shoes=brown pants=corduroy belt=canvas tshirt=green wrist=blue");
    }
    setGlobal("g", g.get());
    EXPECT_EQ(lua("return g.size").toNumber(), 3.0);
    EXPECT_TRUE(lua("return #g.customers == 3 and g.customers[1].name == 'ann' and g.customers[2] == known "
                    "and g.main == g.customers[1] and g.place == 'bench'")
                    .toBool());

    // Added later: joins and counts, but is not dressed.
    QV::SmartPtr<Customer> late = add<Customer>("Customer", "name = 'late'");
    ASSERT_NE(late, nullptr);
    setGlobal("late", late.get());
    lua("g:addCustomer(late) g:addCustomer(level) g:addCustomer(7) g:addCustomer()");
    EXPECT_EQ(names(*g), "ann known bob late");
    EXPECT_TRUE(late->traits.empty());
    EXPECT_TRUE(lua("return g.size == 4 and #g.customers == 4 and g.customers[4] == late").toBool());
}

TEST_F(CustomerGroupTest, EntriesThatGiveNoCustomerAreSkippedAndAGroupWithoutMembersIsObsolete) {
    QV::SmartPtr<Object> tray = add<Object>("Tray", "name = 'tray'");
    ASSERT_NE(tray, nullptr);
    setGlobal("tray", tray.get());
    struct Case {
        const char* customers;
        const char* members;
    };
    const Case cases[] = {
        {"{}", ""},
        {"nil", ""},
        {"'ann'", ""},
        // a sprite, no class, a number, another object's table, then one customer
        {"{ { class = 'SpriteExt' }, { name = 'x' }, 7, tray, { class = 'Customer', name = 'cid' } }", "cid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customers);
        QV::SmartPtr<CustomerGroup> g = group(std::string("customers = ") + c.customers);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(names(*g), c.members);
        EXPECT_EQ(g->isObsolete(), std::string(c.members).empty());
        setGlobal("g", g.get());
        EXPECT_EQ(lua("return type(g.customers) == 'table' and #g.customers or 'none'").toString(),
                  std::string(c.members).empty() ? "none" : "1");
    }
}

TEST_F(CustomerGroupTest, TheGroupHoldsTheCustomersItMadeUntilANodeTakesThem) {
    QV::SmartPtr<CustomerGroup> g =
        group("place = 'bench', customers = { { class = 'Customer', name = 'ann' }, { class = 'Customer', name = 'bob' } }");
    ASSERT_NE(g, nullptr);
    QV::WeakPtr<Customer> ann = g->liveMembers()[0];
    QV::WeakPtr<Customer> bob = g->liveMembers()[1];
    shop->getGameLayer()->addChild(g.get());
    QV::WeakPtr<CustomerGroup> watch = g;
    g = nullptr;
    // Nothing but the group holds them while the scripts make ready.
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_FALSE(ann.expired());
    ASSERT_FALSE(bob.expired());
    EXPECT_EQ(ann.lock()->getParent(), nullptr);

    // A station takes them: from then on they live as long as the level keeps them.
    QV::SmartPtr<Bench> bench(new Bench());
    bench->setName("bench");
    shop->getGameLayer()->addChild(bench.get());
    watch.lock()->onInitialized();
    EXPECT_EQ(bench->taken, "ann bob");
    EXPECT_TRUE(watch.lock()->isHeld());
    frame();
    ann.lock()->setObsolete(true);
    frame();
    frame();
    EXPECT_TRUE(ann.expired()) << "the group let go once the station took her";
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(names(*watch.lock()), "bob");

    // A made customer made obsolete before any node took it goes too.
    QV::SmartPtr<CustomerGroup> alone = group("customers = { { class = 'Customer', name = 'cid' } }");
    ASSERT_NE(alone, nullptr);
    QV::WeakPtr<Customer> cid = alone->liveMembers()[0];
    shop->getGameLayer()->addChild(alone.get());
    QV::WeakPtr<CustomerGroup> aloneWatch = alone;
    alone = nullptr;
    cid.lock()->setObsolete(true);
    frame();
    EXPECT_TRUE(cid.expired());
    frame();
    EXPECT_TRUE(aloneWatch.expired()) << "obsolete on the tick after its last member went, then purged";
}

TEST_F(CustomerGroupTest, OnlyADirectChildOfTheGameLayerNamedPlaceThatHandlesGroupsTakesThem) {
    QV::SmartPtr<ProbeCustomer> ann = probe("ann");
    QV::SmartPtr<ProbeCustomer> bob = probe("bob");
    setGlobal("ann", ann.get());
    setGlobal("bob", bob.get());
    QV::SmartPtr<CustomerGroup> g = group("place = 'bench', customers = { ann, bob }");
    ASSERT_NE(g, nullptr);
    setGlobal("g", g.get());
    LevelLayer* floor = shop->getGameLayer();

    // Deeper than the direct children, obsolete, or no handler: none of them.
    QV::SmartPtr<Object> room = add<Object>("Object", "name = 'room'");
    QV::SmartPtr<Bench> deep(new Bench());
    deep->setName("bench");
    room->addChild(deep.get());
    QV::SmartPtr<Object> sign = add<Object>("Object", "name = 'bench'");
    QV::SmartPtr<Bench> closed(new Bench());
    closed->setName("bench");
    floor->addChild(closed.get());
    closed->setObsolete(true);
    lua("g:onInitialized()");
    EXPECT_EQ(deep->taken, "");
    EXPECT_EQ(closed->taken, "");
    EXPECT_FALSE(g->isHeld());
    EXPECT_EQ(ann->getParent(), floor);

    QV::SmartPtr<Bench> open(new Bench());
    open->setName("bench");
    floor->addChild(open.get());
    QV::SmartPtr<Bench> second(new Bench());
    second->setName("bench");
    floor->addChild(second.get());
    lua("g:onInitialized()");
    EXPECT_EQ(open->taken, "ann bob");
    EXPECT_EQ(second->taken, "");
    EXPECT_EQ(g->getHandler(), open.get());

    // Another place, or no game layer: nothing.
    lua("g.place = 'till' g:onInitialized()");
    EXPECT_EQ(open->taken, "ann bob");
}

TEST_F(CustomerGroupTest, MoodTimerAndAnimationReachEveryLiveMember) {
    QV::SmartPtr<ProbeCustomer> ann = probe("ann", "values = { walkFrame = 80.9, moodDropTime = 500 }");
    QV::SmartPtr<ProbeCustomer> bob = probe("bob", "values = { moodDropTime = 700 }");
    setGlobal("ann", ann.get());
    setGlobal("bob", bob.get());
    QV::SmartPtr<CustomerGroup> g = group("customers = { ann, bob }");
    ASSERT_NE(g, nullptr);
    setGlobal("g", g.get());
    ann->mood = 1;
    bob->mood = 3;
    EXPECT_EQ(lua("return g.mood").toNumber(), 1.0) << "the main customer's";

    // Every member by the difference, so each clamps, sounds and leaves as it does alone.
    lua("g.mood = 4");
    EXPECT_EQ(ann->deltas, std::vector<int32_t>{3});
    EXPECT_EQ(bob->deltas, std::vector<int32_t>{1});
    EXPECT_EQ(ann->mood, 4);
    EXPECT_EQ(bob->mood, 4);
    EXPECT_EQ(lua("return g.mood").toNumber(), 4.0);

    // A member already there still gets a change of 0, which plays its sound at 1 again.
    ann->mood = 1;
    bob->mood = 2;
    looks::RecordingSound::requests().clear();
    lua("g.mood = 1");
    EXPECT_EQ(ann->deltas.back(), 0);
    EXPECT_EQ(bob->deltas.back(), -1);
    EXPECT_EQ(looks::RecordingSound::requests()["sound_customer_annoyed"], 2);

    // Each member's own timer length.
    ann->moodTimer.update(123);
    lua("g:resetMoodDropTimer()");
    EXPECT_EQ(ann->moodTimer.getDuration(), 500);
    EXPECT_EQ(ann->moodTimer.getTime(), 0);
    EXPECT_EQ(bob->moodTimer.getDuration(), 700);

    // One animation; a "frameTime" name gives each member its own value, -1 where it has none.
    lua("g:playAnimation({ 'wave', 2, frameTime = 'walkFrame' })");
    EXPECT_EQ(ann->played.back(), "wave@80");
    EXPECT_EQ(bob->played.back(), "wave@-1");
    lua("g:playAnimation({ animation = 'bow', frameTime = 120 }) g:playAnimation('nod')");
    EXPECT_EQ(ann->played[ann->played.size() - 2], "bow@120");
    EXPECT_EQ(bob->played.back(), "nod@-1");

    // Unused by the program, but whole: any member whose mood may drop; a change on all.
    EXPECT_FALSE(g->canMoodDrop());
    g->changeMood(-1);
    EXPECT_EQ(ann->deltas.back(), -1);
    EXPECT_EQ(bob->deltas.back(), -1);
}

TEST_F(CustomerGroupTest, GoneMembersAreSkippedAndAGoneMainCustomerReadsAsNone) {
    QV::SmartPtr<ProbeCustomer> ann = probe("ann", "traits = 'regular'");
    QV::SmartPtr<ProbeCustomer> bob = probe("bob");
    setGlobal("ann", ann.get());
    setGlobal("bob", bob.get());
    QV::SmartPtr<CustomerGroup> g = group("customers = { ann, bob }");
    ASSERT_NE(g, nullptr);
    setGlobal("g", g.get());
    EXPECT_EQ(g->getTraits(), "regular");

    // Gone before the group's next tick: its entry is still there but reads as none.
    ann->setObsolete(true);
    QV::GameNode::purgeObsolete(shop->getGameLayer());
    ann = nullptr;
    ASSERT_EQ(g->customers.size(), 2);
    EXPECT_EQ(g->getMainCustomer(), nullptr);
    EXPECT_EQ(g->getTraits(), "");
    EXPECT_TRUE(lua("return g.mood == nil and g.main == nil").toBool());
    bob->mood = 2;
    lua("g.mood = 3 g:resetMoodDropTimer() g:playAnimation({ 'wave', frameTime = 'walkFrame' })");
    EXPECT_EQ(bob->deltas, std::vector<int32_t>{1});
    EXPECT_EQ(bob->played.back(), "wave@-1");

    // The group's tick drops the entry; bob is the main customer now.
    shop->getGameLayer()->addChild(g.get());
    frame();
    EXPECT_EQ(g->customers.size(), 1);
    EXPECT_EQ(g->getMainCustomer(), bob.get());
    EXPECT_FALSE(g->isObsolete());
    bob->setObsolete(true);
    QV::WeakPtr<ProbeCustomer> bobWatch = bob;
    bob = nullptr;
    frame();
    EXPECT_TRUE(bobWatch.expired());
    EXPECT_NE(g->getParent(), nullptr) << "bob went in this frame's purge, after the group's tick";
    frame();
    EXPECT_EQ(g->getParent(), nullptr) << "obsolete on the tick after the last member went, and purged";
    EXPECT_TRUE(g->customers.empty());
}

TEST_F(CustomerGroupTest, AGroupThatGoesTakesItsMembersWithIt) {
    QV::SmartPtr<Customer> ann = add<Customer>("Customer", "name = 'ann'");
    ASSERT_NE(ann, nullptr);
    setGlobal("ann", ann.get());
    QV::SmartPtr<CustomerGroup> g = group("customers = { ann, { class = 'Customer', name = 'bob' } }");
    ASSERT_NE(g, nullptr);
    QV::WeakPtr<Customer> bob = g->liveMembers()[1];
    g = nullptr;
    EXPECT_TRUE(ann->isObsolete());
    EXPECT_TRUE(bob.expired()) << "made by the group and taken by no node";
    EXPECT_EQ(ann->getGroup(), nullptr);
}

TEST_F(CustomerGroupTest, AStationThatGoesReadsAsNone) {
    QV::SmartPtr<DiscardedClothQueue> drop = add<DiscardedClothQueue>("DiscardedClothQueue", "name = 'drop'");
    QV::SmartPtr<Customer> ann = add<Customer>("Customer", "name = 'ann'");
    ASSERT_TRUE(drop && ann);
    setGlobal("ann", ann.get());
    QV::SmartPtr<CustomerGroup> g = group("customers = { ann }");
    ASSERT_NE(g, nullptr);
    g->handler = drop.get();
    EXPECT_TRUE(g->isHeld());
    EXPECT_EQ(lua("return ann.stationName").toString(), "drop");
    CustomerGroupHandler::WeakRef copy = g->handler;
    drop->setObsolete(true);
    drop = nullptr;
    frame();
    EXPECT_FALSE(g->isHeld());
    EXPECT_EQ(g->getHandler(), nullptr);
    EXPECT_EQ(g->handler, nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(lua("return ann.stationName == '' and ann.group ~= nil").toBool()) << "the customer reads no station";

    // A handler that is not a node is watched the same way; a copy of it is another handler.
    struct Counter : public CustomerGroupHandler {
        QV::utf8string getHandlerName() const override { return "counter"; }
    };
    auto* counter = new Counter();
    g->handler = counter;
    Counter twin(*counter);
    EXPECT_EQ(g->handler, counter);
    delete counter;
    EXPECT_EQ(g->getHandler(), nullptr);
    g->handler = &twin;
    EXPECT_EQ(g->getHandler(), &twin);
    g->handler = nullptr;
    EXPECT_FALSE(g->isHeld());
}

TEST_F(CustomerGroupTest, UnloadingTheLevelInTheMiddleOfAVisitLeavesNothingBehind) {
    QV::SmartPtr<Bench> bench(new Bench());
    bench->setName("bench");
    shop->getGameLayer()->addChild(bench.get());
    QV::SmartPtr<CustomerGroup> g =
        group("place = 'bench', customers = { { class = 'Customer', name = 'ann' }, { class = 'Customer', name = 'bob' } }");
    ASSERT_NE(g, nullptr);
    shop->getGameLayer()->addChild(g.get());
    g->onInitialized();
    ASSERT_EQ(bench->taken, "ann bob");
    frame();
    QV::WeakPtr<CustomerGroup> groupWatch = g;
    QV::WeakPtr<Customer> ann = g->liveMembers()[0];
    QV::WeakPtr<Bench> benchWatch = bench;
    QV::WeakPtr<Level> levelWatch = level;
    g = nullptr;
    bench = nullptr;

    Level::unloadCurrent();
    level = nullptr;
    shop = nullptr;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(levelWatch.expired());
    EXPECT_TRUE(groupWatch.expired());
    EXPECT_TRUE(benchWatch.expired());
    EXPECT_TRUE(ann.expired());
}

}  // namespace
