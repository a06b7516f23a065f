// The shop shift's services: the tray that serves a character, the pointer over a tray, the found
// mouse, the fraction of the bars, the searches for customers and sprites, the Lua calls with
// objects, the advisers (also on a level without their layer) and the voice-overs' cool-down.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/sound/SoundNode.h"
#include "game/level/LevelLayer.h"
#include "game/shop/TrayQueue.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"
#include "tests/game/shift/ShiftTestSupport.h"

namespace {

// A shift with only five layers.
class FiveLayerShift : public KavLevel {
public:
    // The override ignores the requested count and builds five layers; the last part of
    // AdvisersComeToTheirLayerAndLeaveByName expects that spawnConscience then finds no advisers'
    // layer.
    void createLayers(int32_t) override { Level::createLayers(5); }
};

class ShiftServicesTest : public shifttest::WithShift<leveltest::LevelContentTest> {
protected:
    void SetUp() override {
        WithShift::SetUp();
        if (HasFatalFailure()) return;
        // Registered under that name so a Lua description with class 'FiveLayerShift' builds this
        // subclass through make<KavLevel>.
        app->getObjectFactory()->registerFactory("FiveLayerShift",
                                                 boost::make_shared<QV::NodeFactory<FiveLayerShift>>());
    }
    // With a sound manager for the voice-overs (SDL's dummy driver).
    std::string extraComponents() const override { return ", { name = 'SoundManager' }"; }

    // A shift with a hero and two more characters.
    QV::SmartPtr<KavLevel> peopledShift() {
        // The trays test looks up the three characters by these names; getHero must find one of
        // them.
        return shiftOf("name = 'shop', objects = { { class = 'Character', name = 'hero' }, "
                       "{ class = 'Character', name = 'ann' }, { class = 'Character', name = 'bob' } }");
    }
    // The index of the tray in the shift's list, -1 for none.
    static int indexOf(const KavLevel& shift, const Tray* tray) {
        // Compares raw pointers, so the answer is the tray's position in shift.trays and not a
        // copy's.
        for (int i = 0; i < static_cast<int>(shift.trays.size()); ++i) {
            if (shift.trays[i].get() == tray) return i;
        }
        return -1;
    }
};

TEST_F(ShiftServicesTest, ACharactersOwnQueueFindsItsTrayElseTheMainTrayElseAFreeOne) {
    QV::SmartPtr<KavLevel> shift = peopledShift();
    ASSERT_NE(shift, nullptr);
    ASSERT_NE(shift->getHero(), nullptr);
    // Each tray: main or not, and its queues' holders ("-" for nobody).
    struct TraySpec {
        bool main;
        std::vector<const char*> holders;
    };
    struct Case {
        const char* name;
        std::vector<TraySpec> trays;
        const char* asking;  // "" for no character
        // Expected index into shift.trays, or -1 when findTrayHolder returns no tray.
        int tray;
    };
    // Taken together, the cases rank the choices: the character's own queue, then the last main
    // tray, then the first queue held by nobody or by the hero. With no character asking, the
    // first queue of nobody wins.
    const Case cases[] = {
        {"her own queue over the main tray", {{true, {}}, {false, {"ann"}}}, "ann", 1},
        {"the main tray over an earlier free queue", {{false, {"-"}}, {true, {}}}, "ann", 1},
        {"a free queue when there is no main tray", {{false, {"bob"}}, {false, {"-"}}}, "ann", 1},
        {"the hero's queue counts as free", {{false, {"hero"}}, {false, {"-"}}}, "ann", 0},
        {"the later of two main trays", {{true, {}}, {true, {}}}, "ann", 1},
        {"others' queues only", {{false, {"bob"}}}, "ann", -1},
        {"no trays", {}, "ann", -1},
        {"no character: the first queue of nobody", {{true, {}}, {false, {"bob", "-"}}}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so indices count from 0 in the order of the case's trays.
        shift->trays.clear();
        for (const TraySpec& spec : c.trays) {
            Tray* tray = shift->addTray(true, 3);
            tray->mainTray = spec.main;
            for (const char* holder : spec.holders) {
                // Called only for its effect of giving the tray a queue for that holder; "-" gives
                // a queue held by nobody.
                tray->getQueue(std::string(holder) == "-" ? nullptr : shift->getObject(holder));
            }
        }
        // An empty name means no character is asking.
        Object* asking = *c.asking ? shift->getObject(c.asking) : nullptr;
        EXPECT_EQ(indexOf(*shift, shift->findTrayHolder(asking)), c.tray);
    }
    // Through Lua, with the trays of the last case: anything that is no object asks for the tray of
    // nobody.
    ASSERT_EQ(shift->trays.size(), 2);
    // Compares Lua table identities, since Lua gets the tray as its table and not as the C++
    // object.
    const void* second = shift->trays[1]->getLuaTable().getCppPointer();
    // Bob owns a queue on tray 1, and nil finds tray 1's queue of nobody, so both calls are
    // expected to give the second tray.
    EXPECT_EQ(lua("return level:getTray(level:getObject('bob'))").getCppPointer(), second);
    EXPECT_EQ(lua("return level:getTray(nil)").getCppPointer(), second);
    dropShift(shift);
}

TEST_F(ShiftServicesTest, AShownTrayUnderThePointerComesBeforeTheObjects) {
    QV::SmartPtr<KavLevel> shift =
        shiftOf("objects = { { class = 'Object', name = 'counter', clickable = true, "
                "  isInside = function(self, x, y) return x < 200 end } }");
    ASSERT_NE(shift, nullptr);
    // Without a hero the level takes the pointer only when told to.
    shift->inputAlwaysEnabled = true;
    Tray* tray = shift->addTray(true, 3);
    QV::LuaVar trayTable = tray->getLuaTable();
    // Replaces the tray's hit test in its Lua table, so it covers x < 100 inside the counter's x <
    // 200.
    trayTable.setNamedField("isInside", lua("return function(self, x, y) return x < 100 end"));
    struct Case {
        const char* name;
        bool shown, visible;
        float x;
        const char* over;
    };
    // A tray takes the pointer only when shown and visible; otherwise the counter below it does.
    const Case cases[] = {
        {"over both", true, true, 50, "tray"},
        {"over the counter only", true, true, 150, "counter"},
        {"a tray that is not shown", false, true, 50, "counter"},
        {"a hidden tray", true, false, 50, "counter"},
        {"over nothing", true, true, 250, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tray->shown = c.shown;
        tray->setVisible(c.visible);
        // y = 10 lies inside both hit areas, so only x decides each case.
        shift->updateMouseOver(c.x, 10);
        Object* over = shift->getMouseOverObject();
        // Turns the result into a name: "tray" for the tray, the object's name, or "" for nothing.
        EXPECT_EQ(over == tray ? "tray" : over ? over->getName().str() : "", c.over);
    }
    // A paused level takes no pointer.
    tray->shown = true;
    tray->setVisible(true);
    // incPaused and decPaused are paired, so the shift is unpaused again before it is dropped.
    shift->incPaused();
    shift->updateMouseOver(50, 10);
    EXPECT_EQ(shift->getMouseOverObject(), nullptr);
    shift->decPaused();
    dropShift(shift);
}

TEST_F(ShiftServicesTest, TheFoundMouseShowsUnlessTheLevelSaysItWasFound) {
    // A 40 by 30 hidden sign in the HUD blueprint; cleared right after shiftOf, so only this shift
    // gets it and bare below is built without it.
    lua("blueprints.guiHud = { class = 'Sprite', name = 'hud', children = { "
        "  { class = 'Sprite', name = 'mouse_found', width = 40, height = 30, visible = false } } }");
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    lua("blueprints.guiHud = nil");
    ASSERT_NE(shift, nullptr);
    ASSERT_NE(shift->mouseFound, nullptr);
    struct Case {
        const char* value;  // the level's "foundMouse"
        bool shows;
    };
    // Only true, 1 and the string 'true' count as found. The number 0 and the string 'yes' are
    // true in Lua, yet the sign is still expected to show.
    const Case cases[] = {{"nil", true},     {"true", false}, {"false", true}, {"1", false},
                          {"0", true},       {"'true'", false}, {"'yes'", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QV::Sprite* sign = shift->mouseFound.get();
        // Each case starts from a hidden sign with no children, so getFirstChild can only be this
        // case's burst.
        sign->setVisible(false);
        QV::GameNode::releaseChildren(sign);
        lua(std::string("level.foundMouse = ") + c.value);
        shift->foundMouse();
        EXPECT_EQ(sign->isVisible(), c.shows);
        auto* burst = dynamic_cast<QV::ParticleEffect*>(sign->getFirstChild());
        EXPECT_EQ(burst != nullptr, c.shows);
        if (burst) {
            // The burst sits at the sign's centre, 20 by 15 for this 40 by 30 sign.
            EXPECT_FLOAT_EQ(burst->getX(), sign->getWidth() * 0.5f);
            EXPECT_FLOAT_EQ(burst->getY(), sign->getHeight() * 0.5f);
        }
        // foundMouse must leave the Lua field as the case set it; both sides go through tostring
        // so nil and strings compare alike.
        EXPECT_EQ(lua("return level.foundMouse").toString(), lua(std::string("return ") + c.value).toString())
            << "not set by the indicator";
    }
    // Through Lua, while the name is still the method.
    shift->mouseFound->setVisible(false);
    // With the field nil, level:foundMouse resolves to the method again.
    lua("level.foundMouse = nil; level:foundMouse()");
    EXPECT_TRUE(shift->mouseFound->isVisible());
    dropShift(shift);

    // Without the bar's sign there is nothing to show.
    QV::SmartPtr<KavLevel> bare = shiftOf("");
    ASSERT_NE(bare, nullptr);
    bare->foundMouse();
    // Without the HUD sign, foundMouse shows nothing and the pointer stays null.
    EXPECT_EQ(bare->mouseFound, nullptr);
    dropShift(bare);
}

TEST(ShiftFraction, IsTheValuesPlaceBetweenTwoEnds) {
    struct Case {
        int32_t low, high, value;
        float fraction;
    };
    // Expected fraction is (value − low) / (high − low), not clamped: 300 in 0..200 gives 1.5.
    // Swapped ends give the same 0.5 for 150. Equal ends always give 1.0. The int32 extremes
    // expect 0.5, so the difference must not overflow int32_t.
    const Case cases[] = {
        {10, 10, 12, 1.0f},  {0, 200, 300, 1.5f},  {100, 200, 150, 0.5f}, {100, 200, 50, -0.5f},
        {200, 100, 150, 0.5f}, {INT32_MIN, INT32_MAX, 0, 0.5f}, {0, 0, -7, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(KavLevel::fractionBetween(c.low, c.high, c.value), c.fraction)
            << c.low << " " << c.high << " " << c.value;
    }
}

TEST_F(ShiftServicesTest, SearchesSkipObsoleteSubtreesAndTheNodeItself) {
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    ASSERT_NE(shift, nullptr);
    LevelLayer* floor = shift->getGameLayer();
    // floor: a group's node that left (with a grouped customer, its group taken), a customer without a
    // group, a plain sprite, a bench holding a grouped customer whose group waits.
    QV::SmartPtr<SpriteExt> leftGroup = makeNode<SpriteExt>("{ class = 'SpriteExt', name = 'left' }", floor);
    QV::SmartPtr<Customer> gone = makeNode<Customer>("{ class = 'Customer', name = 'gone' }", leftGroup.get());
    QV::SmartPtr<Customer> browsing = makeNode<Customer>("{ class = 'Customer', name = 'browsing' }", floor);
    QV::SmartPtr<SpriteExt> plant = makeNode<SpriteExt>("{ class = 'SpriteExt', name = 'plant' }", floor);
    QV::SmartPtr<SpriteExt> bench = makeNode<SpriteExt>("{ class = 'SpriteExt', name = 'bench' }", floor);
    QV::SmartPtr<Customer> waiting = makeNode<Customer>("{ class = 'Customer', name = 'waiting' }", bench.get());
    // Groups made without a parent; each test customer is linked to one by addCustomer below.
    QV::SmartPtr<CustomerGroup> served = makeNode<CustomerGroup>("{ class = 'CustomerGroup' }");
    QV::SmartPtr<CustomerGroup> queued = makeNode<CustomerGroup>("{ class = 'CustomerGroup' }");
    served->addCustomer(gone.get());
    queued->addCustomer(waiting.get());
    auto name = [](const QV::GameNode* node) { return node ? node->getName().str() : std::string("none"); };

    // A group taken by a station makes its customers busy; a customer below a node that left
    // is not found.
    struct Station : public CustomerGroupHandler {
        QV::utf8string getHandlerName() const override { return "fitting"; }
    } station;
    served->handler = &station;
    // Marking the group's node obsolete hides it and everything under it, including gone, from the
    // searches.
    leftGroup->setObsolete(true);
    EXPECT_EQ(name(KavLevel::findGroupedCustomer(floor)), "waiting");
    EXPECT_EQ(name(KavLevel::findBusyCustomer(floor)), "none") << "the served one left with its node";
    queued->handler = &station;
    EXPECT_EQ(name(KavLevel::findBusyCustomer(floor)), "waiting");
    leftGroup->setObsolete(false);
    // Once visible again, gone comes before waiting because its branch is earlier under the floor.
    EXPECT_EQ(name(KavLevel::findGroupedCustomer(floor)), "gone");
    EXPECT_EQ(name(KavLevel::findBusyCustomer(floor)), "gone");
    served->handler = queued->handler = nullptr;
    leftGroup->setObsolete(true);
    // The node itself is not searched; nothing below a customer without children.
    EXPECT_EQ(name(KavLevel::findGroupedCustomer(waiting.get())), "none");
    EXPECT_EQ(name(KavLevel::findGroupedCustomer(nullptr)), "none");

    QV::QVVector<Customer*> customers;
    // The lists are appended to, so the leading null stays at index 0.
    customers.push_back(nullptr);  // the lists are appended to
    // The returned 3 is the list's new size, not the two customers found; gone is skipped because
    // its branch is obsolete.
    EXPECT_EQ(KavLevel::collectCustomers(floor, customers), 3);
    ASSERT_EQ(customers.size(), 3);
    EXPECT_EQ(name(customers[1]) + " " + name(customers[2]), "browsing waiting");
    QV::QVVector<SpriteExt*> sprites;
    // Every level sprite, so also the unnamed mood indicator below each customer.
    EXPECT_EQ(KavLevel::collectSprites(floor, sprites), 6);
    std::string names;
    for (SpriteExt* sprite : sprites) names += name(sprite) + " ";
    // Six entries: browsing, its unnamed indicator, plant, bench, waiting and its indicator. The
    // obsolete branch gives none.
    EXPECT_EQ(names, "browsing  plant bench waiting  ");
    // A null root adds nothing; the call still returns the list's size, 6.
    EXPECT_EQ(KavLevel::collectSprites(nullptr, sprites), 6);
    dropShift(shift);
}

TEST_F(ShiftServicesTest, LuaFunctionsAreCalledWithTheObjectsTables) {
    QV::SmartPtr<KavLevel> shift = peopledShift();
    ASSERT_NE(shift, nullptr);
    // Returns its three arguments joined by commas, each as its table's name or as tostring, so
    // the order and kind of the passed arguments show in the string.
    const QV::LuaVar noting = lua("local function text(v) return type(v) == 'table' and v.name or tostring(v) end "
                                  "return function(a, b, c) return text(a) .. ',' .. text(b) .. ',' .. text(c) end");
    Object* ann = shift->getObject("ann");
    Object* bob = shift->getObject("bob");
    // callWithObjects passes the two objects' tables followed by true; a null object arrives as
    // nil.
    EXPECT_EQ(KavLevel::callWithObjects(noting, ann, bob).toString(), "ann,bob,true");
    EXPECT_EQ(KavLevel::callWithObjects(noting, nullptr, bob).toString(), "nil,bob,true");
    // callWithLevelAndObject passes the level's table (named 'shop'), then nil, then the object or
    // nil.
    EXPECT_EQ(KavLevel::callWithLevelAndObject(noting, shift.get(), ann).toString(), "shop,nil,ann");
    EXPECT_EQ(KavLevel::callWithLevelAndObject(noting, shift.get(), nullptr).toString(), "shop,nil,nil");
    // Only the first result; a failing function answers nil.
    EXPECT_EQ(KavLevel::callWithObjects(lua("return function() return 1, 2 end"), ann, bob).toNumber(), 1);
    // Captures the log, so the Lua error below is recorded and not printed.
    platform::sys::ScopedLogCapture log;
    EXPECT_TRUE(KavLevel::callWithObjects(lua("return function() error('no exit') end"), ann, bob).isNil());
    // A LuaVar built from the state alone is not a function here, and the call answers nil.
    EXPECT_TRUE(KavLevel::callWithLevelAndObject(QV::LuaVar(app->getLuaState()), shift.get(), ann).isNil());
    dropShift(shift);
}

TEST_F(ShiftServicesTest, AdvisersComeToTheirLayerAndLeaveByName) {
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    ASSERT_NE(shift, nullptr);
    // The position may be given as an array or with x and y fields.
    lua("angel = level:spawnConscience('good', 'angel', { 100, 200 }); "
        "devil = level:spawnConscience('bad', 'devil', { x = 300, y = 40 })");
    LevelLayer* advisers = shift->getLayers()[KavLevel::kAdviserLayer].get();
    // Held by the test's own SmartPtr, so the nodes can still be inspected after they leave the
    // layer.
    QV::SmartPtr<Conscience> angel(dynamic_cast<Conscience*>(advisers->findChild("good", false)));
    QV::SmartPtr<Conscience> devil(dynamic_cast<Conscience*>(advisers->findChild("bad", false)));
    ASSERT_NE(angel, nullptr);
    ASSERT_NE(devil, nullptr);
    // The Lua global angel must be the adviser's own table.
    EXPECT_EQ(lua("return angel").getCppPointer(), angel->getLuaTable().getCppPointer());
    EXPECT_FALSE(angel->isDevil());
    EXPECT_TRUE(devil->isDevil());
    EXPECT_FLOAT_EQ(angel->getX(), 100.0f);
    EXPECT_FLOAT_EQ(angel->getY(), 200.0f);
    EXPECT_FLOAT_EQ(devil->getX(), 300.0f);

    // An unknown name gives nil; a known one returns the adviser's table.
    EXPECT_TRUE(lua("return level:removeConscience('nobody') == nil").toBool());
    EXPECT_TRUE(lua("return level:removeConscience('bad') == devil").toBool());
    // After frame(599) the devil is still in the layer, and it is gone after one more, so it
    // leaves when the total given to frame reaches 600.
    frame(599);
    EXPECT_EQ(devil->getParent(), advisers) << "it leaves a while later";
    frame(1);
    EXPECT_EQ(devil->getParent(), nullptr);
    EXPECT_EQ(angel->getParent(), advisers);
    // Once removed, the name no longer finds the devil.
    EXPECT_TRUE(lua("return level:removeConscience('bad') == nil").toBool()) << "gone";
    dropShift(shift);

    // A level without the advisers' layer makes none and says so.
    platform::sys::ScopedLogCapture log;
    QV::SmartPtr<KavLevel> narrow = make<KavLevel>("{ class = 'FiveLayerShift' }");
    ASSERT_NE(narrow, nullptr);
    ASSERT_EQ(narrow->getLayers().size(), 5);
    EXPECT_TRUE(lua("return level:spawnConscience('good', 'angel', { 1, 2 }) == nil").toBool());
    EXPECT_NE(log.text().find("\"good\""), std::string::npos) << log.text();
    // No layer of the narrow level may have gained a child.
    for (const auto& layer : narrow->getLayers()) EXPECT_EQ(layer->getFirstChild(), nullptr);
    dropShift(narrow);
}

TEST_F(ShiftServicesTest, AVoiceOverWithinItsCooldownIsDroppedAndALaterOneReplacesIt) {
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    ASSERT_NE(shift, nullptr);
    // Collects the SoundNodes among the nodes the iterator visits from the shift, in order, so
    // now[1] below is the newer voice.
    auto voices = [&shift] {
        std::vector<QV::SoundNode*> found;
        for (QV::GameNode::SiblingIterator it(shift.get()); *it; it.next()) {
            if (auto* voice = dynamic_cast<QV::SoundNode*>(*it)) found.push_back(voice);
        }
        return found;
    };
    shift->playVoice("one_01:sound");
    ASSERT_EQ(voices().size(), 1);
    QV::SoundNode* first = voices()[0];
    // Each voice that plays restarts the cool-down at the full constant.
    EXPECT_EQ(shift->voiceCooldown, KavLevel::kVoiceCooldownMs);
    // 500 ms later (the shift counts the cool-down down): dropped, not queued.
    shift->voiceCooldown = 500;
    shift->playVoice("two_01:sound");
    EXPECT_EQ(voices().size(), 1);
    // A dropped voice leaves the running cool-down unchanged.
    EXPECT_EQ(shift->voiceCooldown, 500);
    // 1000 ms after the first: the first goes, the new one plays.
    shift->voiceCooldown = 0;
    shift->playVoice("three_01:sound");
    const std::vector<QV::SoundNode*> now = voices();
    ASSERT_EQ(now.size(), 2);
    // The old voice is only marked obsolete, so it is still listed next to the new one.
    EXPECT_TRUE(first->isObsolete());
    EXPECT_FALSE(now[1]->isObsolete());
    EXPECT_EQ(shift->voiceCooldown, KavLevel::kVoiceCooldownMs) << "also for a sound that does not exist";
    dropShift(shift);
}

}  // namespace
