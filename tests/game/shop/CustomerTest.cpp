// The customer apart from its mood: its set-up from a description (wrongly typed keys included),
// its states and their icons, its order, its think time, its appearance entries, its copy, its
// Lua face, a customer on a level that is no shift, and a level unloaded in the middle of a visit.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/AnchorValue.h"
#include "engine/render/GraphicsSettings.h"
#include "game/feedback/HintManager.h"
#include "game/level/WorkTask.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/Step.h"
#include "platform/system/Log.h"
#include "tests/game/feedback/RecordingHintPresenter.h"
#include "tests/game/shop/CustomerTestSupport.h"

namespace {

using customertest::CustomerFixture;
using customertest::ShiftKind;

constexpr int32_t kNone = static_cast<int32_t>(CustomerState::None);
constexpr int32_t kThinking = static_cast<int32_t>(CustomerState::Thinking);
constexpr int32_t kWaiting = static_cast<int32_t>(CustomerState::Waiting);
constexpr int32_t kWantsToPay = static_cast<int32_t>(CustomerState::WantsToPay);

class CustomerTest : public CustomerFixture {
protected:
    void SetUp() override {
        CustomerFixture::SetUp();
        if (HasFatalFailure()) return;
        startShop(ShiftKind::Shift);
    }
    // Whether the customer's animation parts (for a plain request) hold that text, and its flags.
    static bool partOf(Customer& c, const std::string& text, uint32_t* flags = nullptr) {
        AnimationPartList parts;
        c.collectAnimationParts("idle", parts);
        for (const AnimationPart& part : parts.parts) {
            if (part.text.str() != text) continue;
            if (flags) *flags = part.flags;
            return true;
        }
        return false;
    }
    int requestsFor(const Customer& c, HintManager& hints) {
        int count = 0;
        for (const Hint* hint : hints.getRequests()) {
            if (hint->hintID == "DeliverToCustomer" && hint->target.lock().get() == &c) ++count;
        }
        return count;
    }
};

// The description's keys: the indicator placed, centred, tagged, unclipped, hidden and a child;
// the flags, appearances, exit and overhead offset; no default animation.
TEST_F(CustomerTest, SetupReadsItsKeys) {
    QV::SmartPtr<Customer> c = customer(
        "defaultAnimation = 'idle', moodPos = { 10, -80 }, moodDropAvailable = false, wantsAttention = false, "
        "defaultAppearances = { hat = 'red' }, exit = { x = 5, y = 6 }, orderOffsetY = 30, moodDropTime = 1500.9");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->defaultRecord.animation.empty());
    SpriteExt* indicator = c->moodIndicator.get();
    EXPECT_EQ(indicator->getParent(), c.get());
    EXPECT_FLOAT_EQ(indicator->getX(), 10.0f);
    EXPECT_FLOAT_EQ(indicator->getY(), -80.0f);
    EXPECT_TRUE(indicator->anchor == QV::AnchorValue(QV::AnchorValue::kCenter));
    EXPECT_EQ(indicator->getTag(), -1);
    EXPECT_TRUE(indicator->hasFlag(QV::kNoClip));
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(c->moodDropAvailable);
    EXPECT_FALSE(c->wantsAttention);
    EXPECT_EQ(c->getAppearance("hat"), "red");
    EXPECT_TRUE(c->hasExit());
    EXPECT_FLOAT_EQ(c->exitPos.x, 5.0f);
    EXPECT_FLOAT_EQ(c->exitPos.y, 6.0f);
    EXPECT_FLOAT_EQ(c->overheadPosition.y, 30.0f - c->anchor.getPoint().y);
    EXPECT_TRUE(c->overheadFlags & SpriteExt::kOverheadYFixed);
    EXPECT_EQ(c->moodTimer.duration, 1500);
    EXPECT_EQ(c->moodTimer.time, 0);
    EXPECT_EQ(c->mood, 4);
}

// Keys of the wrong type count as absent: drops and attention on, no exit, the offset 20, the
// indicator at (0, 0); an appearance entry that is no name = text pair is skipped and logged.
TEST_F(CustomerTest, WronglyTypedKeysTakeTheDefaults) {
    platform::sys::ScopedLogCapture log;
    QV::SmartPtr<Customer> c =
        customer("moodPos = 'top', moodDropAvailable = 'no', wantsAttention = 0, exit = 3, orderOffsetY = 'high', "
                 "defaultAppearances = { 'stray', hat = { 'x' }, shoes = 'brown' }");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->moodDropAvailable);
    EXPECT_TRUE(c->wantsAttention);
    EXPECT_FALSE(c->hasExit());
    EXPECT_FLOAT_EQ(c->overheadPosition.y, 20.0f - c->anchor.getPoint().y);
    EXPECT_FLOAT_EQ(c->moodIndicator->getX(), 0.0f);
    EXPECT_FLOAT_EQ(c->moodIndicator->getY(), 0.0f);
    EXPECT_EQ(c->getAppearance("shoes"), "brown");
    EXPECT_NE(log.text().find("defaultAppearances"), std::string::npos) << log.text();

    QV::SmartPtr<Customer> plain = customer("defaultAppearances = 'hat=red'");
    ASSERT_NE(plain, nullptr);
}

// "startMood" truncated, then clamped to 0..4; absent, the customer starts ecstatic.
TEST_F(CustomerTest, StartMoodTable) {
    const std::pair<const char*, int32_t> cases[] = {
        {"startMood = 7", 4}, {"startMood = -2", 0}, {"startMood = 2.9", 2}, {"startMood = 0", 0},
        {"startMood = 1e300", 4}, {"", 4},
    };
    for (const auto& [fields, expected] : cases) {
        QV::SmartPtr<Customer> c = customer(fields);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->mood, expected) << fields;
        c->setObsolete(true);
    }
}

// Thinking: the think icon as the overhead in the game layer at the level's frame time, 50 units
// above the customer's floor; clickable, without highlight, with the "thinking" appearance.
// Setting it again does nothing.
TEST_F(CustomerTest, ThinkingShowsTheThinkIcon) {
    lua("level.values = { thinkIconFrameTime = 120 }");
    QV::SmartPtr<Customer> c = customer();
    ASSERT_NE(c, nullptr);
    c->setState(kThinking, false);
    ASSERT_NE(c->overhead, nullptr);
    SpriteExt* icon = c->overhead.get();
    EXPECT_EQ(icon->getParent(), shop->getGameLayer());
    EXPECT_EQ(icon->getBaseAnimation(), "think_icon");
    EXPECT_EQ(c->overheadFrameTime, 120);
    EXPECT_FLOAT_EQ(c->overheadFloor, c->getFloor() + 50.0f);
    EXPECT_TRUE(c->clickable);
    EXPECT_FALSE(c->doHighlight);
    EXPECT_EQ(c->getAppearance("thinking"), "thinking");
    EXPECT_FALSE(c->waiting);
    c->setState(kThinking, false);
    EXPECT_EQ(c->overhead.get(), icon);

    c->setState(kNone, false);
    EXPECT_EQ(c->overhead, nullptr);
    EXPECT_FALSE(c->clickable);
    bool thinking = false;
    for (const AppearancePart& part : c->appearance) thinking = thinking || part.part == "thinking";
    EXPECT_FALSE(thinking);
}

// Waiting: the order's balloon as the overhead (currentBalloon), highlighted and clickable.
// Wanting to pay: the pay icon with its sound, once however often the state is set.
TEST_F(CustomerTest, WaitingShowsTheBalloonAndPayingThePayIcon) {
    QV::SmartPtr<Customer> c = customer("moodDropTime = 100000");
    ASSERT_NE(c, nullptr);
    c->order = order("{ items = { '#skirt', '#hat' } }");
    ASSERT_NE(c->order, nullptr);
    c->setState(kWaiting, false);
    ASSERT_NE(c->currentBalloon, nullptr);
    EXPECT_EQ(c->overhead.get(), c->currentBalloon.get());
    EXPECT_EQ(c->currentBalloon.get(), c->order->getBalloon());
    EXPECT_EQ(c->overhead->getParent(), shop->getGameLayer());
    EXPECT_TRUE(c->clickable);
    EXPECT_TRUE(c->doHighlight);
    EXPECT_TRUE(c->waiting);

    c->setState(kWantsToPay, false);
    ASSERT_NE(c->currentBalloon, nullptr);
    EXPECT_NE(c->currentBalloon.get(), c->order->getBalloon());
    EXPECT_EQ(c->overhead.get(), c->currentBalloon.get());
    EXPECT_EQ(c->currentBalloon->slots.size(), 1);
    EXPECT_FALSE(c->doHighlight);
    EXPECT_EQ(sounds("sound_customer_wants_to_pay"), 1);
    const OrderBalloon* icon = c->currentBalloon.get();
    c->setState(kWantsToPay, false);
    EXPECT_EQ(c->currentBalloon.get(), icon);
    EXPECT_EQ(sounds("sound_customer_wants_to_pay"), 1);
    EXPECT_TRUE(lua("return made.wantsToPay").toBool());

    c->hideBalloon();
    EXPECT_EQ(c->currentBalloon, nullptr);
    EXPECT_EQ(c->overhead, nullptr);
}

// A state outside 0..3 is refused, logged, and changes nothing.
TEST_F(CustomerTest, UnknownStateIsRefused) {
    QV::SmartPtr<Customer> c = customer();
    ASSERT_NE(c, nullptr);
    c->setState(kThinking, false);
    platform::sys::ScopedLogCapture log;
    c->setState(7, false);
    EXPECT_EQ(c->getState(), kThinking);
    EXPECT_NE(c->overhead, nullptr);
    EXPECT_NE(log.text().find("no state 7"), std::string::npos) << log.text();
}

// createOrder asks the level's "generateOrderDescription"(level, 1, size, customer) and makes an
// "Order" of a description without a class.
TEST_F(CustomerTest, CreateOrderFromTheLevelsDescription) {
    lua("function level:generateOrderDescription(n, size, who) "
        "  asked = { self = self, n = n, size = size, who = who } "
        "  return { items = { '#skirt', '#hat' } } end");
    QV::SmartPtr<Customer> c = customer("orderSize = 2.7");
    ASSERT_NE(c, nullptr);
    const boost::shared_ptr<Order>& made = c->createOrder();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made, &c->order);
    ASSERT_NE(made->currentStep(), nullptr);
    EXPECT_EQ(made->currentStep()->productNames.size(), 2);
    EXPECT_TRUE(lua("return asked.self == level and asked.n == 1 and asked.size == 2 and asked.who == made")
                    .toBool());
}

// What makes no order, each logged, the held order kept: no hook, an answer that is no table, a
// class that is no order; an "orderSize" that is no number counts 0.
TEST_F(CustomerTest, CreateOrderRefusals) {
    QV::SmartPtr<Customer> c = customer("orderSize = 'large'");
    ASSERT_NE(c, nullptr);
    const boost::shared_ptr<Order> kept = order("{ items = { '#hat' } }");
    c->order = kept;
    struct Case {
        const char* hook;
        const char* logged;
    };
    const Case cases[] = {
        {"level.generateOrderDescription = nil", "no \"generateOrderDescription\""},
        {"function level:generateOrderDescription() return '#skirt' end", "answered string"},
        {"function level:generateOrderDescription() end", "answered nil"},
        {"function level:generateOrderDescription() error('broken') end", "answered nil"},
        {"function level:generateOrderDescription() return { class = 'Customer' } end", "makes no order"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.hook);
        lua(one.hook);
        platform::sys::ScopedLogCapture log;
        EXPECT_EQ(c->createOrder(), kept);
        EXPECT_NE(log.text().find(one.logged), std::string::npos) << log.text();
    }
    lua("function level:generateOrderDescription(n, size) seenSize = size return {} end");
    EXPECT_NE(c->createOrder(), kept);
    EXPECT_EQ(lua("return seenSize").toNumber(), 0);
}

// A new order revokes the delivery hint of the old one, then asks the hero for hints on the new
// one; the leave's callback revokes it too.
TEST_F(CustomerTest, SetOrderRevokesThenAsksTheHero) {
    KavPlayer& player = addProfile();
    hinttest::RecordingHintPresenter presenter;
    lua("ArrowHints = { DeliverToCustomer = {} }");
    player.hintManager->loadSettings();
    HintManager& hints = *player.hintManager;
    QV::SmartPtr<Customer> c = customer();
    ASSERT_NE(c, nullptr);
    c->setOrder(order("{ items = { '#skirt' } }"));
    EXPECT_EQ(requestsFor(*c, hints), 1);
    c->setOrder(order("{ items = { '#hat' } }"));
    EXPECT_EQ(requestsFor(*c, hints), 1);
    c->setOrder(order("{ items = {} }"));
    EXPECT_EQ(requestsFor(*c, hints), 0);
    c->setOrder(order("{ items = { '#hat' } }"));
    ASSERT_EQ(requestsFor(*c, hints), 1);
    c->leaveRoom();
    lua("leaves[1].done()");
    EXPECT_EQ(requestsFor(*c, hints), 0);
}

// The think time: "thinkTime", or the level's integer "firstCustomerThinkTime" while no order was
// placed and the shift plays.
TEST_F(CustomerTest, ThinkTimeTable) {
    struct Case {
        const char* name;
        bool firstOrder;
        int32_t storyDepth;
        const char* firstThinkTime;
        int32_t expected;
    };
    const Case cases[] = {
        {"the first customer", false, 0, "3000", 3000},
        {"after the first order", true, 0, "3000", 900},
        {"in a story", false, 1, "3000", 900},
        {"not an integer", false, 0, "2.5", 900},
        {"not a number", false, 0, "'3000'", 900},
        {"not set", false, 0, "nil", 900},
    };
    QV::SmartPtr<Customer> c = customer("thinkTime = 900.8, fittingTime = 450");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getFittingTime(), 450);
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        shift->firstOrder = one.firstOrder;
        shop->storyDepth = one.storyDepth;
        lua(std::string("level.firstCustomerThinkTime = ") + one.firstThinkTime);
        EXPECT_EQ(c->getThinkTime(), one.expected);
    }
    shop->storyDepth = 0;
}

// Appearance entries: the mood's "moodAppearances" entry (flags 2) while shown, "selected"
// (0x100) while selected; a missing or short list, or one of another type, adds none.
TEST_F(CustomerTest, MoodAndSelectedAppearances) {
    QV::SmartPtr<Customer> c = customer("startMood = 2");
    ASSERT_NE(c, nullptr);
    uint32_t flags = 0;
    lua("moodAppearances = { 'angry', 'annoyed', 'normal', 'happy', 'ecstatic' }");
    EXPECT_TRUE(partOf(*c, "normal", &flags));
    EXPECT_EQ(flags, 2u);
    lua("made.showCustomerMoodAppearance = false");
    EXPECT_FALSE(c->showCustomerMoodAppearance);
    EXPECT_FALSE(partOf(*c, "normal"));
    c->showCustomerMoodAppearance = true;
    for (const char* looks : {"moodAppearances = { 'angry', 'annoyed' }", "moodAppearances = nil",
                              "moodAppearances = 'normal'", "moodAppearances = { 1, 2, 3, 4, 5 }"}) {
        lua(looks);
        AnimationPartList parts;
        const int32_t before = [&] {
            AnimationPartList own;
            c->KavCharacter::collectAnimationParts("idle", own);
            return static_cast<int32_t>(own.parts.size());
        }();
        c->collectAnimationParts("idle", parts);
        EXPECT_EQ(static_cast<int32_t>(parts.parts.size()), before) << looks;
    }
    c->setSelected(true);
    EXPECT_TRUE(partOf(*c, "selected", &flags));
    EXPECT_EQ(flags, 0x100u);
    c->setSelected(false);
    EXPECT_FALSE(partOf(*c, "selected"));
}

// The copy: the character's, with the customer's own fields afresh and an indicator of its own.
TEST_F(CustomerTest, CloneStartsAfresh) {
    QV::SmartPtr<Customer> c = customer("startMood = 1, exit = { 1, 2 }, moodDropTime = 100000");
    ASSERT_NE(c, nullptr);
    c->order = order("{ items = { '#hat' } }");
    c->setState(kWaiting, false);
    QV::SmartPtr<SpriteExt> copy = c->clone();
    auto* twin = dynamic_cast<Customer*>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->order, nullptr);
    EXPECT_EQ(twin->currentBalloon, nullptr);
    EXPECT_EQ(twin->getGroup(), nullptr);
    EXPECT_EQ(twin->getState(), kNone);
    EXPECT_EQ(twin->mood, 4);
    EXPECT_FALSE(twin->hasExit());
    ASSERT_NE(twin->moodIndicator, nullptr);
    EXPECT_NE(twin->moodIndicator, c->moodIndicator);
    EXPECT_EQ(twin->moodIndicatorAnimation, nullptr);
    EXPECT_TRUE(twin->getEmotion().empty());
}

// The Lua face: "group" and "stationName" through the group's station, nil and empty without
// them or once they are gone; "onAddWorkTaskOn" raises workTaskAdded and answers nothing.
TEST_F(CustomerTest, LuaFaceGroupStationAndWorkTasks) {
    QV::SmartPtr<Customer> c = customer();
    ASSERT_NE(c, nullptr);
    setGlobal("c", c.get());
    EXPECT_TRUE(lua("return c.group == nil").toBool());
    EXPECT_EQ(lua("return c.stationName").toString(), "");
    EXPECT_FALSE(lua("return c.wantsToPay").toBool());

    QV::SmartPtr<QV::GameNode> made = app->getObjectFactory()->createFromDescription<QV::GameNode>(
        lua("return { class = 'CustomerGroup', customers = { c } }"));
    QV::SmartPtr<CustomerGroup> group(dynamic_cast<CustomerGroup*>(made.get()));
    ASSERT_NE(group, nullptr);
    shop->getGameLayer()->addChild(group.get());
    EXPECT_TRUE(lua("return c.group ~= nil").toBool());
    EXPECT_EQ(lua("return c.stationName").toString(), "");
    {
        QV::SmartPtr<customertest::NotingHandler> counter(new customertest::NotingHandler());
        counter->setName("counter");
        group->handler = counter.get();
        EXPECT_EQ(lua("return c.stationName").toString(), "counter");
    }
    EXPECT_EQ(lua("return c.stationName").toString(), "");
    group->setObsolete(true);
    group = nullptr;
    made = nullptr;
    frame();
    EXPECT_EQ(c->getGroup(), nullptr);
    EXPECT_TRUE(lua("return c.group == nil").toBool());

    std::vector<WorkTask*> seen;
    auto task = boost::make_shared<WorkTask>(c.get());
    setGlobal("task", task.get());
    {
        boost::signals2::scoped_connection connection =
            c->connectWorkTaskAdded([&seen](WorkTask* added) { seen.push_back(added); });
        EXPECT_EQ(lua("return select('#', c:onAddWorkTaskOn(task))").toNumber(), 0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], task.get());
    }
    lua("c:onAddWorkTaskOn(task)");
    EXPECT_EQ(seen.size(), 1u);
}

// The floater position is the station's while the customer stands at one.
TEST_F(CustomerTest, FloatersRiseFromTheStation) {
    QV::SmartPtr<Customer> c = customer();
    ASSERT_NE(c, nullptr);
    QV::SmartPtr<Station> counter(new Station());
    counter->setup(lua("return { x = 700, y = 100 }"));
    shop->getGameLayer()->addChild(counter.get());
    const QV::Point_t<float> own = c->getFloaterScreenPosition();
    c->onEnterStation(counter.get());
    const QV::Point_t<float> atStation = c->getFloaterScreenPosition();
    const QV::Point_t<float> station = counter->getFloaterScreenPosition();
    EXPECT_FLOAT_EQ(atStation.x, station.x);
    EXPECT_FLOAT_EQ(atStation.y, station.y);
    EXPECT_NE(atStation.x, own.x);
}

// A level unloaded while a customer waits with its balloon, its group and its station: what the
// customer still holds reads as gone, and nothing it does then reaches freed memory.
TEST_F(CustomerTest, LevelUnloadedInTheMiddleOfAVisit) {
    QV::SmartPtr<Customer> c = customer("moodDropTime = 50, startMood = 1");
    ASSERT_NE(c, nullptr);
    setGlobal("c", c.get());
    c->order = order("{ items = { '#skirt' } }");
    QV::SmartPtr<QV::GameNode> made = app->getObjectFactory()->createFromDescription<QV::GameNode>(
        lua("return { class = 'CustomerGroup', customers = { c } }"));
    QV::WeakPtr<CustomerGroup> group(dynamic_cast<CustomerGroup*>(made.get()));
    ASSERT_NE(group.lock(), nullptr);
    shop->getGameLayer()->addChild(made.get());
    made = nullptr;
    QV::SmartPtr<customertest::NotingHandler> counter(new customertest::NotingHandler());
    counter->setName("counter");
    shop->getGameLayer()->addChild(counter.get());
    group.lock()->handler = counter.get();
    c->setState(kWaiting, false);
    ASSERT_NE(c->currentBalloon, nullptr);
    frame();

    Level::unloadCurrent();
    level = nullptr;
    shop = nullptr;
    shift = nullptr;
    counter = nullptr;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(Level::getCurrent(), nullptr);
    EXPECT_EQ(group.lock(), nullptr);
    EXPECT_EQ(c->getGroup(), nullptr);
    EXPECT_EQ(c->getStationName(), "");
    // Everything the customer may still be asked to do without its level.
    c->tick(100);
    c->changeMood(-1);
    c->changeMood(+4);
    c->hideBalloon();
    c->setState(kWantsToPay, true);
    c->setState(kNone, true);
    c->leaveRoom();
    EXPECT_EQ(c->getThinkTime(), 0);
    EXPECT_EQ(lua("return c.stationName").toString(), "");
    c->setObsolete(true);
    c = nullptr;
    frame();
}

class CustomerOnPlainLevel : public CustomerFixture {
protected:
    void SetUp() override {
        CustomerFixture::SetUp();
        if (HasFatalFailure()) return;
        startShop(ShiftKind::None);
    }
};

// Without a shift the customer takes the defaults: the mood drops (no shift to end it), the
// exit index is 0, clothes are dropped nowhere first, and no order has been placed yet.
TEST_F(CustomerOnPlainLevel, TakesTheDefaults) {
    ASSERT_EQ(dynamic_cast<iShopShift*>(shop), nullptr);
    QV::SmartPtr<Customer> c = customer("moodDropTime = 0, startMood = 1, thinkTime = 700");
    ASSERT_NE(c, nullptr);
    c->order = order("{ items = { '#skirt' } }");
    ASSERT_NE(c->order, nullptr);
    ASSERT_NE(c->order->currentStep(), nullptr);
    c->order->currentStep()->deliveredProductNames.push_back("#skirt");
    c->setState(kWaiting, false);
    EXPECT_TRUE(c->canMoodDrop());
    c->tick(16);
    EXPECT_EQ(c->mood, 0);
    c->tick(16);
    ASSERT_EQ(leaveCount(), 1);
    EXPECT_EQ(lua("return leaves[1].exit").toNumber(), 0);
    lua("level.firstCustomerThinkTime = 2000");
    EXPECT_EQ(c->getThinkTime(), 2000);
}

}  // namespace
