// A level object's work and product choice: the work tasks at it and of it, the work step a
// script replaces, the stock hint withdrawn when work starts, the choice restored from the
// player's confirmed option or taken from the description, and the images and values a choice
// brings from the level's tables.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaVar.h"
#include "game/feedback/HintManager.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/progress/KavPlayer.h"
#include "tests/game/feedback/RecordingHintPresenter.h"
#include "tests/game/level/ObjectTestSupport.h"

namespace {

using objecttest::ObjectAppTest;

class ObjectWorkTest : public ObjectAppTest {
protected:
    void SetUp() override {
        ObjectAppTest::SetUp();
        if (HasFatalFailure()) return;
        tasks = shop->createTaskSystem();
    }
    TaskSystem* tasks = nullptr;
};

TEST_F(ObjectWorkTest, WorkTasksAreCountedAtTheObjectAndForIt) {
    // Made after the task system, so that their tasks are queued there.
    QV::SmartPtr<Object> machine = makeObject("name = 'machine'");
    QV::SmartPtr<Object> hero = makeObject("name = 'hero'");
    setGlobal("machine", machine.get());
    setGlobal("hero", hero.get());
    auto counts = [&] {
        return lua("return table.concat({ tostring(machine.hasWorkTask), machine.workTaskCount, "
                   "machine.pendingWorkTaskWithCount, tostring(hero.hasWorkTask), hero.workTaskCount, "
                   "hero.pendingWorkTaskWithCount }, ' ')")
            .toString()
            .str();
    };
    EXPECT_EQ(counts(), "false 0 0 false 0 0");
    // The hero's work at the machine, queued: the machine counts it as work there, the hero as
    // pending work of its own.
    auto atMachine = boost::make_shared<WorkTask>(machine.get());
    hero->addTask(atMachine);
    EXPECT_EQ(counts(), "false 1 0 false 0 1");
    // Given to the hero, it is in the hero's own list.
    hero->tasks.push_back(atMachine);
    EXPECT_EQ(counts(), "false 1 0 true 0 1");
    // The machine's own work at itself, and a plain task of the machine.
    machine->addTask(boost::make_shared<WorkTask>(machine.get()));
    machine->addTask(boost::make_shared<Task>());
    EXPECT_EQ(counts(), "false 2 1 true 0 1");
    // Running work still counts at the machine; it is no longer pending.
    tasks->running.push_back(tasks->pending[0]);
    tasks->pending.erase(tasks->pending.begin());
    EXPECT_EQ(counts(), "false 2 1 true 0 0");
    // Tasks the system let go count nowhere; the hero's list holds its task only while it lives.
    tasks->running.clear();
    tasks->pending.clear();
    EXPECT_EQ(counts(), "false 0 0 true 0 0");
    atMachine.reset();
    EXPECT_EQ(counts(), "false 0 0 false 0 0");
}

TEST_F(ObjectWorkTest, AScriptedWorkStepEndsTheWorkWithItsTruth) {
    struct Case {
        const char* fields;
        bool ends;
    };
    const Case cases[] = {
        {"", false},
        {"onWorkUpdate = function(self, task, dt) return dt >= 100 and task ~= nil end", true},
        {"onWorkUpdate = 'function(self, task, dt) return dt == 100 end'", true},
        {"onWorkUpdate = function() return 1 end", true},
        {"onWorkUpdate = function() end", false},
        {"onWorkUpdate = function() error('jammed') end", false},
        // Text that does not compile stays as it was, and calling it fails as nil.
        {"onWorkUpdate = 'function(self'", false},
        {"onWorkUpdate = false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        QV::SmartPtr<Object> machine = makeObject(std::string("name = 'machine', ") + c.fields);
        ASSERT_NE(machine, nullptr);
        const auto work = boost::make_shared<WorkTask>(machine.get());
        EXPECT_EQ(machine->runWorkUpdate(work.get(), 100), c.ends);
    }
}

TEST_F(ObjectWorkTest, StartingWorkWithdrawsTheStockHintWhileTheShelfIsShort) {
    KavPlayer& player = addProfile();
    HintManager& hints = *player.hintManager;
    hinttest::RecordingHintPresenter presenter;
    lua("ArrowHints = { Stock = {} }");
    hints.loadSettings();
    QV::SmartPtr<Object> shelf = makeObject("name = 'shelf'");
    QV::SmartPtr<Object> stocked = makeObject("name = 'stocked'");
    QV::SmartPtr<Object> machine = makeObject("name = 'machine', notifyObjectId = 'stocked'");
    setGlobal("stocked", stocked.get());
    setGlobal("machine", machine.get());
    struct Case {
        const char* what;
        const char* setUp;
        QV::Sprite* hintTarget;
        bool revoked;
    };
    const Case cases[] = {
        {"below the maximum", "stocked.maxStock = 5; stocked.stock = 4", machine.get(), true},
        {"full", "stocked.maxStock = 5; stocked.stock = 5", machine.get(), false},
        {"shown below while the real count is full", "stocked.stock = 5; stocked:decDisplayStock()", machine.get(),
         true},
        {"a hint about another object", "stocked.stock = 1", shelf.get(), false},
        {"no such object", "machine.notifyObjectId = 'nobody'", machine.get(), false},
        {"a name that is no text", "machine.notifyObjectId = 7", machine.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lua(c.setUp);
        std::vector<std::string> revoked;
        Hint* request = hints.requestHint("Stock", c.hintTarget, true, false, nullptr,
                                          [&revoked](Hint* hint, bool) { revoked.push_back(hint->hintID.str()); });
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(lua("return machine:onWorkStart(nil)").toBool()) << "always true";
        EXPECT_EQ(revoked.size(), c.revoked ? 1u : 0u);
        if (!c.revoked) hints.revokeRequest(request);
    }
    // Without a stock that counts (no maximum set) nothing is withdrawn.
    QV::SmartPtr<Object> loose = makeObject("name = 'loose'");
    lua("machine.notifyObjectId = 'loose'");
    int revokedCount = 0;
    hints.requestHint("Stock", machine.get(), true, false, nullptr, [&revokedCount](Hint*, bool) { ++revokedCount; });
    EXPECT_TRUE(lua("return machine:cpp_onWorkStart(nil)").toBool());
    EXPECT_EQ(revokedCount, 0);
}

class ProductChoiceTest : public ObjectAppTest {
protected:
    void SetUp() override {
        ObjectAppTest::SetUp();
        if (HasFatalFailure()) return;
        lua("episodeLevels = { { room = 'boutique' } }");
        player = &addProfile();
        // Group "dresses": choice 1 shows "crate", choice 2 has no image, choice 3 shows
        // "crate_b" as its second part with effects per part.
        lua("level.productGroups = { dresses = { "
            "  { images = { 'crate', 'crate_b' }, effects = { price = 10 } }, "
            "  { images = {} }, "
            "  { images = { 'crate', 'crate_b' }, effects = { { price = 31 }, { price = 32 } } } } }; "
            "level.productEffects = { default = { sold = true } }");
    }
    // The object's choice, visibility, base animation and the table's "dontUseInLevel" and
    // "price".
    std::string shown(const Object& object) {
        setGlobal("o", &object);
        return std::to_string(object.productChoice) + (object.isVisible() ? " shown " : " hidden ") +
               object.defaultSection.str() + "/" + const_cast<Object&>(object).getBaseAnimation().str() + " " +
               lua("return tostring(o.dontUseInLevel) .. ' ' .. tostring(o.price) .. ' ' .. tostring(o.sold)")
                   .toString()
                   .str();
    }
    // Stores a choice for the key as the option dialog does, with the given state.
    void storeChoice(const std::string& key, const std::string& text, int32_t state) {
        Player::UpgradeRecord& record = player->upgrade(key);
        record.selection = text;
        record.status[text] = state;
    }

    KavPlayer* player = nullptr;
};

TEST_F(ProductChoiceTest, TheChoiceComesFromAConfirmedOptionElseThePlace) {
    struct Case {
        const char* what;
        const char* fields;
        const char* stored;  // the chosen text for "choices_boutique_dresses_2"; null: none
        int32_t state;
        const char* shown;
    };
    const Case cases[] = {
        {"the place by default", "productPlace = 1", nullptr, 0, "1 shown props/crate false 10 true"},
        {"a confirmed option beats the described choice", "productPlace = 2, productChoice = 1", "3", 2,
         "3 shown props/crate false 31 true"},
        {"a confirmed option in hexadecimal", "productPlace = 2", "0x1", 5, "1 shown props/crate false 10 true"},
        {"an option not confirmed", "productPlace = 2", "3", 1, "2 hidden props/ true nil nil"},
        {"an option not confirmed, a choice described", "productPlace = 2, productChoice = 3", "3", 1,
         "0 shown props/ nil nil nil"},
        {"no group", "productGroup = ''", nullptr, 0, "0 shown props/ nil nil nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->upgrades.clear();
        if (c.stored) storeChoice("choices_boutique_dresses_2", c.stored, c.state);
        QV::SmartPtr<Object> rack =
            makeObject(std::string("name = 'rack', defaultSection = 'props', productGroup = 'dresses', ") + c.fields);
        ASSERT_NE(rack, nullptr);
        EXPECT_EQ(shown(*rack), c.shown);
    }
    QV::SmartPtr<Object> rack = makeObject("name = 'rack', productGroup = 'dresses', productPlace = 2");
    EXPECT_EQ(rack->productChoiceKey(), "choices_boutique_dresses_2");
}

TEST_F(ProductChoiceTest, AChoiceShowsItsImageAtThePartOrHidesTheObject) {
    QV::SmartPtr<Object> rack =
        makeObject("name = 'rack', defaultSection = 'props', productGroup = 'dresses', productChoice = 1");
    ASSERT_NE(rack, nullptr);
    setGlobal("rack", rack.get());
    struct Case {
        const char* what;
        const char* part;  // productPart
        int32_t choice;
        const char* shown;
    };
    const Case cases[] = {
        {"choice 1, part 1", "1", 1, "1 shown props/crate false 10 true"},
        {"choice 1, part 2", "2", 1, "1 shown props/crate_b false 10 true"},
        {"an entry without images", "1", 2, "2 hidden props/crate_b true 10 true"},
        {"an effects array at part 2", "2", 3, "3 shown props/crate_b false 32 true"},
        {"an effects array at part 1", "1", 3, "3 shown props/crate false 31 true"},
        {"a part without an image", "3", 1, "1 hidden props/crate true 31 true"},
        {"no such choice", "1", 9, "9 hidden props/crate true 31 true"},
        {"a choice below 1 changes nothing", "1", 0, "9 hidden props/crate true 31 true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lua(std::string("rack.productPart = ") + c.part);
        rack->loadProductChoice(c.choice);
        EXPECT_EQ(shown(*rack), c.shown);
    }
    EXPECT_EQ(lua("return rack.productChoice").toNumber(), 9);
    // Read-only: assigning it changes no choice.
    lua("rack.productChoice = 2");
    EXPECT_EQ(rack->productChoice, 9);
}

TEST_F(ProductChoiceTest, EffectsArraysNestAndMapsOverwrite) {
    QV::SmartPtr<Object> rack = makeObject("name = 'rack', productPart = 2, price = 1");
    setGlobal("rack", rack.get());
    struct Case {
        const char* effects;
        const char* price;
    };
    const Case cases[] = {
        {"{ price = 5 }", "5"},
        {"{ { price = 1 }, { price = 2 } }", "2"},
        {"{ { { price = 11 }, { price = 12 } }, { { price = 21 }, { price = 22 } } }", "22"},
        {"{ { price = 1 } }", "22"},
        {"{}", "22"},
        {"'price'", "22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effects);
        rack->applyProductEffects(lua(std::string("return ") + c.effects));
        EXPECT_EQ(lua("return tostring(rack.price)").toString(), c.price);
    }
    // A table that holds itself ends instead of recursing for ever.
    lua("selfish = {}; selfish[1] = selfish; selfish[2] = selfish");
    rack->applyProductEffects(lua("return selfish"));
    EXPECT_EQ(lua("return tostring(rack.price)").toString(), "22");
}

}  // namespace
