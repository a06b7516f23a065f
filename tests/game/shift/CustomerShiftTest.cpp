// A whole shift with customers, headless on the frame driver from a fixed seed: the demo's day 1
// without its scripted delivery. The harness plays the player: it puts what a waiting customer
// still needs on the hero's tray and clicks the customer through the input handler, so the hero
// walks over and the customer's own work hooks hand the tray's products over. Everything the day
// decides is recorded (the level's order events, each customer's state and mood every frame, what
// was delivered, the delivery floaters' entries, the payments, the draws from the application's
// generator with the tasks that started in the frame, the exits and the score), and two runs from
// the same seed record the same.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaBinding.h"
#include "game/hud/DeliverFloaterSequence.h"
#include "game/level/LevelLayer.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerTasks.h"
#include "game/shop/ExitTask.h"
#include "game/shop/LeaveQueueTask.h"
#include "game/shop/Order.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/shift/CustomerVisitClasses.h"
#include "tests/game/shift/DemoShiftDriver.h"

namespace {

// The floater entries the customers earn, "<customer>:<kind>:<value>:<count> " in the order
// earned (the sequences are shown and emptied in the same call, so they are read as they fill).
std::string floaterLog;

void noteNewEntries(Customer& customer, const DeliverFloaterSequence* sequence, int32_t before) {
    if (!sequence) return;
    for (const DeliverFloaterSequence::Record& record : sequence->getRecords()) {
        if (record.target.lock().get() != &customer) continue;
        for (int32_t i = before; i < static_cast<int32_t>(record.entries.size()); ++i) {
            const DeliverFloaterSequence::Entry& entry = record.entries[i];
            floaterLog += customer.getName().str() + ":" + std::to_string(entry.kind) + ":" +
                          std::to_string(entry.value) + ":" + std::to_string(static_cast<int32_t>(entry.extra)) + " ";
        }
    }
}

int32_t entriesOf(const Customer& customer, const DeliverFloaterSequence* sequence) {
    if (!sequence) return 0;
    for (const DeliverFloaterSequence::Record& record : sequence->getRecords()) {
        if (record.target.lock().get() == &customer) return static_cast<int32_t>(record.entries.size());
    }
    return 0;
}

// The day's customers as the program makes them, noting the entries each award adds.
class RecordingCustomer : public Customer {
public:
    void awardChainMoney(int32_t count, int32_t ignored, Step* step) override {
        iShopShift* shift = getShopShift();
        const int32_t before = shift ? entriesOf(*this, shift->openDeliverSequence()) : 0;
        Customer::awardChainMoney(count, ignored, step);
        if (shift) noteNewEntries(*this, shift->openDeliverSequence(), before);
    }
    void awardChainInspiration(int32_t count, Step* step) override {
        iShopShift* shift = getShopShift();
        const int32_t before = shift ? entriesOf(*this, shift->openSecondDeliverSequence()) : 0;
        Customer::awardChainInspiration(count, step);
        if (shift) noteNewEntries(*this, shift->openSecondDeliverSequence(), before);
    }
};

// What one run recorded, to compare two runs and to check.
struct ShiftRun {
    std::string events;  // the level's order events, "<frame>:<event>@<customer> "
    std::string moods;  // each customer's state and mood after every frame it was in the level
    std::string changes;  // the same, only where something changed: "<frame>:<customer>=<state>/<mood> "
    std::string delivered;  // what the hero handed over, "<frame>:<customer>:<names> "
    std::string payments;  // "<frame>:<customer>:<amount> "
    std::string draws;  // "<frame>:+<draws>[<tasks started in the frame>] "
    std::string exits;  // "<frame>:<customer>@<x>,<y> " when a customer left the level
    std::string floaters;
    std::string served;  // the harness's services, "<frame>:<customer>:<names> "
    std::string frames;  // the driver's per-frame records
    std::string scoreSteps;  // "<frame>:+<points> " where the score rose
    std::string sceneCommands;
    int32_t lastFrame = 0;
    int32_t score = 0;
    int32_t left = 0;  // customers still in the level and products on the tray at the end
    bool operator==(const ShiftRun& other) const {
        return events == other.events && moods == other.moods && delivered == other.delivered &&
               payments == other.payments && draws == other.draws && exits == other.exits &&
               floaters == other.floaters && served == other.served && frames == other.frames &&
               scoreSteps == other.scoreSteps && sceneCommands == other.sceneCommands && lastFrame == other.lastFrame &&
               score == other.score && left == other.left;
    }
};

class CustomerShift : public shifttest::DemoShiftDriver {
protected:
    static constexpr int32_t kLastFrame = 4000;
    static constexpr float kCustomerWidth = 160.0f;
    static constexpr float kCustomerHeight = 320.0f;

    void SetUp() override {
        DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        shifttest::registerCustomerVisitClasses(*app);
        // Every customer the day makes notes the floater entries it earns.
        app->getObjectFactory()->registerFactory("Customer", boost::make_shared<QV::NodeFactory<RecordingCustomer>>());
    }
    void TearDown() override {
        TaskSystem::setWalkMaker({});
        DemoShiftDriver::TearDown();
    }

    // Day 1 from a new start, its delivery left to the hero's native work.
    void loadDay() {
        startDemoDay("script/levels/shift1_open.lua", true, "levelDesc.scriptedDelivery = false");
        if (HasFatalFailure()) return;
        hero = dynamic_cast<Object*>(level->getSpriteExt("hero"));
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(tray(), nullptr) << "the hero carries a tray";
        floaterLog.clear();
        // The order events and the payments, noted with the frame they happen in.
        lua("shiftLog = ''; payLog = ''; sceneCommands = nil "
            "local function who(customer) return customer and customer.name or '?' end "
            "for _, name in ipairs({ 'onOrderPlaced', 'onOrderDelivered', 'onOrderWantsToPay', 'onOrderPaid', "
            "                        'onAttentionRequested', 'onAttentionGiven' }) do "
            "  local original = level[name] "
            "  level[name] = function(self, customer, order, ...) "
            "    shiftLog = shiftLog .. testFrame .. ':' .. name .. '@' .. who(customer) .. ' ' "
            "    if original then return original(self, customer, order, ...) end "
            "  end "
            "end "
            "local class = getClass('Customer') "
            "if not testPayNoted then "
            "  testPayNoted = true "
            "  local pay = class.handleCustomerPay "
            "  class.handleCustomerPay = function(self, ...) "
            "    local amount = pay(self, ...) "
            "    payLog = payLog .. testFrame .. ':' .. who(self) .. ':' .. tostring(amount) .. ' ' "
            "    return amount "
            "  end "
            "end");
    }
    Tray* tray() const { return level->findTrayHolder(hero); }

    // The day's customers in the level, by name.
    std::map<std::string, Customer*> customers() const {
        std::map<std::string, Customer*> found;
        QV::QVVector<Object*> objects;
        level->collectObjects(objects);
        for (Object* object : objects) {
            if (auto* customer = dynamic_cast<Customer*>(object); customer && !customer->isObsolete()) {
                found[customer->getName().str()] = customer;
            }
        }
        return found;
    }
    static const Step* openStep(const Customer& customer) {
        const Step* step = customer.order ? customer.order->currentStep() : nullptr;
        return step && step->numProductsLeft() > 0 ? step : nullptr;
    }

    // The player: while the hero stands idle with an empty tray, the first customer (by name)
    // that waits for products gets them: they go on the tray and the customer is clicked.
    void play(int32_t frame, ShiftRun& result) {
        if (click) {
            click(frame);
            if (frame >= clickFrame + 2) click = nullptr;
            return;
        }
        const QV::SmartPtr<TaskSystem> tasks = Level::taskSystemOfCurrent();
        if (!tasks || tasks->hasAnyTaskFor(hero) || !tray()->getProducts().empty()) return;
        for (const auto& [name, customer] : customers()) {
            const Step* step = openStep(*customer);
            if (!step || customer->getState() == static_cast<int32_t>(CustomerState::Thinking)) continue;
            std::string names;
            for (const QV::utf8string& product : step->productNames) {
                QV::SmartPtr<QV::Sprite> item(new QV::Sprite());
                item->setName(product);
                tray()->appendProduct(item.get());
                names += product.str();
            }
            result.served += std::to_string(frame) + ":" + name + ":" + names + " ";
            // The demo's art is not built here: the customer gets the size of its picture.
            if (customer->getWidth() <= 0.0f) customer->setSize(kCustomerWidth, kCustomerHeight);
            const QV::Point_t<float> at = customer->toGlobal(0.5f * customer->getWidth(), 0.5f * customer->getHeight());
            clickFrame = frame;
            click = clickInput(at, frame);
            click(frame);
            return;
        }
    }

    // What a task is, for the draw log.
    static std::string taskText(const Task& task) {
        std::string kind = "Task";
        if (dynamic_cast<const WalkToTask*>(&task)) kind = "WalkToTask";
        if (dynamic_cast<const ExitTask*>(&task)) kind = "ExitTask";
        if (dynamic_cast<const LeaveQueueTask*>(&task)) kind = "LeaveQueueTask";
        if (dynamic_cast<const OrderTask*>(&task)) kind = "OrderTask";
        if (dynamic_cast<const PayTask*>(&task)) kind = "PayTask";
        if (dynamic_cast<const RequestAttentionTask*>(&task)) kind = "RequestAttentionTask";
        if (dynamic_cast<const WorkTask*>(&task)) kind = "WorkTask";
        const auto* actor = dynamic_cast<const QV::GameNode*>(task.getActor());
        return kind + "(" + (actor ? actor->getName().str() : task.getActorName().str()) + ")";
    }

    // The day from its start to the scene's next level (or kLastFrame frames).
    ShiftRun run() {
        ShiftRun result;
        QV::LuaState* state = app->getLuaState();
        std::map<std::string, std::string> last;  // each customer's "<state>/<mood>"
        std::map<std::string, QV::Point_t<float>> places;
        std::vector<boost::weak_ptr<Task>> runningBefore;  // held weakly: the test keeps nothing alive
        int32_t drawsBefore = 0;
        input = [&](int32_t frame) {
            state->getGlobals()["testFrame"] = QV::LuaVar::fromNumber(state, frame);
            play(frame, result);
        };
        for (int32_t frame = 1; frame <= kLastFrame; ++frame) {
            const std::map<std::string, Customer*> before = customers();
            // Each customer's order (held weakly), its current step and how much of it was delivered.
            struct Delivery {
                boost::weak_ptr<Order> order;
                const Step* step = nullptr;
                int32_t count = 0;
            };
            std::map<std::string, Delivery> delivered;
            for (const auto& [name, customer] : before) {
                const Step* step = customer->order ? customer->order->currentStep() : nullptr;
                delivered[name] = {customer->order, step,
                                   step ? static_cast<int32_t>(step->deliveredProductNames.size()) : 0};
            }
            step();
            const std::map<std::string, Customer*> now = customers();
            for (const auto& [name, customer] : before) {
                if (now.count(name) == 0) {
                    result.exits += std::to_string(frame) + ":" + name + "@" +
                                    std::to_string(static_cast<int32_t>(places[name].x)) + "," +
                                    std::to_string(static_cast<int32_t>(places[name].y)) + " ";
                }
            }
            for (const auto& [name, customer] : now) {
                places[name] = {customer->getX(), customer->getY()};
                const std::string text = std::to_string(customer->getState()) + "/" + std::to_string(customer->mood);
                result.moods += std::to_string(frame) + ":" + name + "=" + text + " ";
                if (last[name] != text) result.changes += std::to_string(frame) + ":" + name + "=" + text + " ";
                last[name] = text;
                const Step* step = customer->order ? customer->order->currentStep() : nullptr;
                const auto known = delivered.find(name);
                if (step && known != delivered.end() && known->second.order.lock() == customer->order &&
                    known->second.step == step &&
                    known->second.count != static_cast<int32_t>(step->deliveredProductNames.size())) {
                    std::string names;
                    for (const QV::utf8string& product : step->deliveredProductNames) names += product.str();
                    result.delivered += std::to_string(frame) + ":" + name + ":" + names + " ";
                }
            }
            result.moods += "\n";
            // The draws of this frame with the tasks that started in it.
            const int32_t draws = drawsSoFar();
            const QV::SmartPtr<TaskSystem> tasks = Level::taskSystemOfCurrent();
            std::vector<boost::weak_ptr<Task>> running;
            std::string started;
            if (tasks) {
                for (const boost::shared_ptr<Task>& task : tasks->getRunning()) {
                    running.push_back(task);
                    const bool wasRunning = std::any_of(runningBefore.begin(), runningBefore.end(),
                                                        [&](const boost::weak_ptr<Task>& t) { return t.lock() == task; });
                    if (!wasRunning) started += (started.empty() ? "" : ",") + taskText(*task);
                }
            }
            if (draws != drawsBefore) {
                result.draws += std::to_string(frame) + ":+" + std::to_string(draws - drawsBefore) + "[" + started + "] ";
            }
            drawsBefore = draws;
            runningBefore = running;
            if (sceneCommands().find("nextLevel") != std::string::npos) break;
        }
        result.events = lua("return shiftLog").toString().str();
        result.payments = lua("return payLog").toString().str();
        result.floaters = floaterLog;
        result.frames = traceText();
        int32_t shown = 0;
        for (const shifttest::FrameRecord& record : trace) {
            if (record.score != shown) {
                result.scoreSteps += std::to_string(record.frame) + ":+" + std::to_string(record.score - shown) + " ";
            }
            shown = record.score;
        }
        result.sceneCommands = sceneCommands();
        result.lastFrame = frameNumber;
        result.score = level->score;
        result.left = static_cast<int32_t>(customers().size() + tray()->getProducts().size());
        input = nullptr;
        return result;
    }

    Object* hero = nullptr;
    std::function<void(int32_t)> click;
    int32_t clickFrame = 0;
};

TEST_F(CustomerShift, TwoGroupsTwice) {
    loadDay();
    if (HasFatalFailure()) return;
    const ShiftRun first = run();

    // The day runs out and the scene is told to go on.
    EXPECT_EQ(first.sceneCommands, "nextLevel;");
    EXPECT_EQ(first.lastFrame, 3567);
    EXPECT_EQ(first.left, 0) << "every customer gone, nothing left on the tray";

    // The first group comes at 4.5 s; secondCustomer, nearer the door, orders first. firstCustomer
    // asks for the bag before ordering; once it has it, the order comes. The second group comes
    // 20 s after the clerk's errand. Each order is delivered, paid at once and the customer leaves.
    EXPECT_EQ(first.events,
              "483:onOrderPlaced@secondCustomer 514:onAttentionRequested@firstCustomer "
              "639:onOrderDelivered@secondCustomer 640:onOrderWantsToPay@secondCustomer 641:onOrderPaid@secondCustomer "
              "705:onAttentionGiven@firstCustomer 706:onOrderPlaced@firstCustomer "
              "770:onOrderDelivered@firstCustomer 771:onOrderWantsToPay@firstCustomer 772:onOrderPaid@firstCustomer "
              "1566:onOrderPlaced@fourthCustomer 1632:onOrderPlaced@thirdCustomer "
              "1698:onOrderDelivered@fourthCustomer 1699:onOrderWantsToPay@fourthCustomer 1700:onOrderPaid@fourthCustomer "
              "1791:onOrderDelivered@thirdCustomer 1792:onOrderWantsToPay@thirdCustomer 1793:onOrderPaid@thirdCustomer ");

    // State/mood: waiting (2) from the order; the step served lifts the mood a step (the second
    // and fourth customers start at 3), then the order task ends (0) before the pay task asks and
    // pays in the same frames. Served within the first mood drop, no mood ever falls.
    EXPECT_EQ(first.changes,
              "225:firstCustomer=0/4 225:secondCustomer=0/3 483:secondCustomer=2/3 638:secondCustomer=2/4 "
              "639:secondCustomer=0/4 706:firstCustomer=2/4 770:firstCustomer=0/4 "
              "1325:fourthCustomer=0/3 1325:thirdCustomer=0/4 1566:fourthCustomer=2/3 1632:thirdCustomer=2/4 "
              "1698:fourthCustomer=0/4 1791:thirdCustomer=0/4 ");

    // The player puts each waiting customer's products on the tray and clicks it; the work's end
    // hands them over from the tray (the attention's bag first, then firstCustomer's own order).
    EXPECT_EQ(first.served,
              "484:secondCustomer:#scarf#hat 639:firstCustomer:#bag 707:firstCustomer:#belt#scarf "
              "1567:fourthCustomer:#hat#belt 1699:thirdCustomer:#scarf#hat ");
    EXPECT_EQ(first.delivered,
              "638:secondCustomer:#scarf#hat 704:firstCustomer:#bag 769:firstCustomer:#belt#scarf "
              "1698:fourthCustomer:#hat#belt 1791:thirdCustomer:#scarf#hat ");

    // Kind 0, the whole order at once (5 per product, 2 products), for each; kind 1, the chain of
    // customers served one after the other ("moneyCustomerChain2..4": 10, 20, 30) from the second
    // on. The attention's bag is the first of its chain: no inspiration entry.
    EXPECT_EQ(first.floaters,
              "secondCustomer:0:5:2 firstCustomer:0:5:2 firstCustomer:1:10:2 fourthCustomer:0:5:2 "
              "fourthCustomer:1:20:3 thirdCustomer:0:5:2 thirdCustomer:1:30:4 ");

    // Paid: "checkoutBonus" 5 + the points of what was handed over + the mood's bonus (ecstatic 10).
    const int32_t scarf = 12, hat = 10, belt = 8, ecstatic = 10, bonus = 5;
    EXPECT_EQ(first.payments, "640:secondCustomer:" + std::to_string(bonus + scarf + hat + ecstatic) +
                                  " 771:firstCustomer:" + std::to_string(bonus + belt + scarf + ecstatic) +
                                  " 1699:fourthCustomer:" + std::to_string(bonus + hat + belt + ecstatic) +
                                  " 1792:thirdCustomer:" + std::to_string(bonus + scarf + hat + ecstatic) + " ");

    // The draws: a path rotation for each walk (the customers' to their spots and their ways
    // out, the hero's, the staff's), the one attention roll (the other customers' places say no:
    // no draw), four for the heart flying off the served attention customer, and, in frames where
    // no task starts, the shop's objects' idle timers.
    EXPECT_EQ(first.draws,
              "1:+1[] 226:+2[WalkToTask(firstCustomer),WalkToTask(secondCustomer)] 264:+1[] "
              "326:+1[WalkToTask(clerk)] 486:+1[WalkToTask(hero)] 514:+1[RequestAttentionTask(firstCustomer)] "
              "641:+1[WalkToTask(hero)] 642:+1[WalkToTask(secondCustomer)] 704:+4[] 752:+1[WalkToTask(clerk)] "
              "773:+1[WalkToTask(firstCustomer)] 805:+1[] 1094:+1[] 1273:+1[] "
              "1326:+2[WalkToTask(thirdCustomer),WalkToTask(fourthCustomer)] 1439:+1[] 1569:+1[WalkToTask(hero)] "
              "1605:+1[] 1701:+2[WalkToTask(hero),WalkToTask(fourthCustomer)] 1786:+1[] "
              "1794:+1[WalkToTask(thirdCustomer)] 2066:+1[] 2296:+1[] 2484:+1[] 2728:+1[] 2987:+1[] 3162:+1[] "
              "3175:+1[WalkToTask(helper)] 3315:+1[WalkToTask(hero),Task(clerk)] 3381:+1[WalkToTask(hero)] "
              "3405:+1[WalkToTask(clerk)] ");

    // The ones with an exit of their own leave by the street corner, the others by the door.
    EXPECT_EQ(first.exits,
              "856:secondCustomer@2200,1440 1046:firstCustomer@2000,1400 1887:fourthCustomer@2200,1440 "
              "1973:thirdCustomer@2000,1400 ");

    // The score: the two pieces popping in (20 each); each delivery 10 per product handed over
    // plus its floater entries (5, and the chain's); the attention's 30; each payment.
    EXPECT_EQ(first.scoreSteps, "75:+20 175:+20 638:+25 640:+37 704:+10 705:+30 769:+35 771:+35 1698:+45 1699:+33 "
                                "1791:+55 1792:+37 ");
    EXPECT_EQ(first.score, 382);

    loadDay();
    if (HasFatalFailure()) return;
    const ShiftRun second = run();
    EXPECT_TRUE(first == second) << "two runs from the same seed record the same";
    EXPECT_EQ(first.moods, second.moods);
    EXPECT_EQ(first.draws, second.draws);
}

}  // namespace
