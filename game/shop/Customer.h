#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/Point.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "game/level/Timer.h"
#include "game/progress/CustomerSerial.h"
#include "game/shop/KavCharacter.h"

namespace QV {
class LuaState;
class LuaVar;
class ModifierGroup;
}  // namespace QV

class CustomerGroup;
class Order;
class OrderBalloon;
class Step;
class WorkTask;

// A customer's mood, also the index (from 0) of its "moodAppearances" entry.
enum class CustomerMood : int32_t {
    Angry = 0,
    Annoyed = 1,
    Normal = 2,
    Happy = 3,
    Ecstatic = 4,
};

// What a customer shows above its head, and whether it waits.
enum class CustomerState : int32_t {
    None = 0,      // no icon of its own
    Thinking = 1,  // the think icon and the "thinking" appearance
    Waiting = 2,   // the order balloon; the mood may drop
    WantsToPay = 3,  // the pay icon; the mood may drop
};

// The shop's customer: a character that the stations and the visit tasks lead through thinking,
// ordering, waiting for its order and paying. It keeps a mood from 0 (angry) to 4 (ecstatic)
// that falls a step each "moodDropTime" while it waits (and may drop at all) and rises when it is
// served; it shows a think icon, its order balloon or a pay icon as its overhead, and a mood
// indicator (a pulsing heart at 4, a shaking thunder cloud at 0); a drop at 0 makes it leave
// through its Lua "queueLeaveRoomTask", unless the player has asked the hero to serve it.
// Without a shift (the level is no iShopShift) the mood never stops for the shift's end, the
// exit index is 0 and there is no cloth drop point. Registered as "Customer" (base
// "KavCharacter"). Owned like Object; owns its mood indicator (a child node), shares its order,
// its balloon (also a node of the level while shown) and its indicator animation (also under the
// level's animation root); holds its group weakly. Main thread only.
class Customer : public KavCharacter {
public:
    static constexpr const char* kClassName = "Customer";
    static constexpr int32_t kMinMood = 0;
    static constexpr int32_t kMaxMood = 4;
    // The mood indicator's render-state flag and tag.
    static constexpr uint32_t kIndicatorFlag = 0x10000u;
    static constexpr int32_t kIndicatorTag = -1;
    // The appearance flags of the mood entry and of "selected".
    static constexpr uint32_t kMoodAppearanceFlags = 2u;
    static constexpr uint32_t kSelectedAppearanceFlags = 0x100u;
    // The appearance flags of "thinking".
    static constexpr uint32_t kThinkingFlags = 0x2000u;
    // Overheads float this much above the customer's floor.
    static constexpr float kOverheadFloorLift = 50.0f;
    // The heart of the top mood, which also flies off a customer served before its mood dropped.
    static constexpr const char* kHeartImage = "big_heart:gamescene";

    Customer();
    // KavCharacter's copy; the customer's own fields start afresh (no order, balloon, group or
    // indicator animation, state 0, mood 4, exit not set), with a new indicator of its own.
    Customer(const Customer& other);
    ~Customer() override;

    // ---- GameNode
    // KavCharacter's step, the mood timer while canMoodDrop, then the leave that a drop at 0
    // asked for, unless servicePending holds it back.
    void tick(int32_t elapsedMs) override;

    // ---- LuaObject: the character's set-up (no default animation), the indicator at "moodPos",
    // "moodDropAvailable", "wantsAttention", "defaultAppearances", "exit", "orderOffsetY", the
    // values "moodDropTime" and "startMood", then the indicator refreshed.
    void setup(const QV::LuaVar& desc) override;

    // ---- SpriteExt
    // The character's parts, then the mood's "moodAppearances" entry (while
    // showCustomerMoodAppearance) and "selected" while selected.
    void collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts) override;
    // The station's floater position while the customer stands at one, else the sprite's.
    QV::Point_t<float> getFloaterScreenPosition() override;
    // A new customer copied from this one (see the copy constructor).
    QV::SmartPtr<SpriteExt> clone() override;

    // ---- Object
    // A change refreshes the appearance and plays the current animation again.
    void setSelected(bool on) override;

    // ---- Character
    // Always empty: customers show no emotion part.
    QV::utf8string getEmotion() const override;

    // ---- Customer, in the order derived classes override them
    // Whether the mood may drop now: drops available, no story, the shift not ending, waiting.
    virtual bool canMoodDrop();
    // The mood moves by delta within 0..4: the sounds at 1 and 0, the pay icon's frame, the
    // appearance and the indicator follow; a drop at 0 asks to leave, a rise cancels that.
    virtual void changeMood(int32_t delta);
    // The customer's order from now on (empty: none): the delivery hint for the old one goes,
    // then the hero is asked for hints on the new one.
    virtual void setOrder(const boost::shared_ptr<Order>& value);
    // What a served step gives; filled in with the serving (CustomerServing.cpp).
    virtual void onProductServed(int32_t count);
    virtual void playServeEffect(int32_t count);
    virtual void awardChainMoney(int32_t count, int32_t ignored, Step* step);
    virtual void awardChainInspiration(int32_t count, Step* step);
    // The hero is about to work at the customer: workTaskAdded; the task may be added.
    virtual void onAddWorkTaskOn(WorkTask* task);

    // ---- State and icons
    // Nothing for the state it has; else the old state's icon, indicator and clickability go and
    // the new one's come (0: no overhead, removed with its animation when animated).
    void setState(int32_t value, bool animated);
    int32_t getState() const { return state; }
    bool wantsToPay() const { return state == static_cast<int32_t>(CustomerState::WantsToPay); }
    // Sets or clears "clickable", refreshing the appearance on a change.
    void setClickable(bool on);
    // A balloon of one slot showing "pay_icon" at the mood's frame. Not yet anyone's child.
    QV::SmartPtr<OrderBalloon> createPayIcon(int32_t forMood) const;
    // The order's balloon as the overhead (no balloon without an order).
    void showOrderBalloon(bool playSound);
    // The balloon or pay icon goes (popping out) and is forgotten.
    void hideBalloon();

    // ---- Mood
    // The timer's duration from "moodDropTime", its time back to 0.
    void resetMoodTimer();
    // The indicator at moodPos (plus the station's "moodIndicatorOffset"): the heart at 4, the
    // thunder at 0, nothing between; the old animation emptied.
    void refreshMoodIndicator();
    // Appends one pulse to group (four scale tweens and a pause) that starts the next.
    static void startHeartAnimation(const boost::shared_ptr<QV::ModifierGroup>& group,
                                    const QV::SmartPtr<SpriteExt>& indicator);
    int32_t getMood() const { return mood; }

    // ---- Order and leaving
    // A new order from the level's "generateOrderDescription"(level, 1, "orderSize", self)
    // ("Order" when it names no class); none, logged, when that answers no table. The held
    // order (empty without one).
    const boost::shared_ptr<Order>& createOrder();
    // The Lua "queueLeaveRoomTask"(self, 0, exit, callback): exit is {x, y} of the exit set by
    // "exit", else the shift's random exit index; the callback revokes the delivery hint.
    void leaveRoom();
    // The pan of the leaving sound at a screen x: 0.85 × (2r − 1) for r = x / width clamped to
    // 0..1; 0 without a width (no window, as in headless runs).
    static float leavePan(float screenX, float width);
    // The name of the station that took the group; empty without group or station.
    QV::utf8string getStationName() const;
    // "thinkTime", or the level's integer "firstCustomerThinkTime" while the shift plays and no
    // order has been placed yet.
    int32_t getThinkTime();
    int32_t getFittingTime();
    // Whether the exit was set by "exit".
    bool hasExit() const;

    // ---- Group (also what the shift's end asks of it)
    // The group while it lives, else null. Borrowed.
    CustomerGroup* getGroup() const;
    // Set by the group the customer joins; null leaves it.
    void setGroup(CustomerGroup* value);
    // Whether it walks with a group.
    bool isGrouped() const { return getGroup() != nullptr; }
    // Whether a station took its group; false without a group.
    bool isGroupHeld() const;
    // Whether its order has steps after the current one; false without an order.
    bool hasStepsAfterCurrent() const;

    // ---- Signals: the caller keeps the connection, which disconnects when destroyed.
    boost::signals2::scoped_connection connectWorkTaskAdded(const std::function<void(WorkTask*)>& slot);
    boost::signals2::scoped_connection connectWorkFinished(const std::function<void(WorkTask*)>& slot);

    // ---- Serving and paying (CustomerServing.cpp)
    // Object: paying (3) shows the next pending hint when none shows; thinking (1) asks for the
    // hint "ThinkingCustomer"; both take the click. Otherwise the customer waits for service
    // (servicePending) and the click goes on.
    bool onClick() override;
    // The hero's delivery work at the customer begins: the work lasts the products'
    // "deliverDuration", the hero plays their "deliverAnimation", and the shift's delivery
    // sequences open for ordinary and attention products; with nothing to hand over the hint
    // "DeliveredNoProducts". Always starts.
    bool onWorkStart(WorkTask* task) override;
    // The work ends: the tray's matching products go to the order (or "doWrongAnimation" when
    // none did and the hero has nothing else to do), the products' groups are counted, their
    // coin-unlock effects applied, the served step rewarded and the sequences shown; then
    // workFinished.
    void onWorkFinish(WorkTask* task) override;
    // The payment: "checkoutBonus" + the order's value + the mood's "checkoutBonusMood..."; the
    // order marked paid, then state 0 (animated) in every case. 0 without an order.
    int32_t handleCustomerPay();
    // Per delivered name of the current step: "checkoutBonusFancyFabric" for a fancy product,
    // plus its truncated "points". 0 without a current step.
    static int32_t getOrderValue(const Order& value);
    // The level's "productSettings" entry of the product (also under the name without its
    // leading "#"); nil when there is none or it is no table.
    static QV::LuaVar getProductSettings(const QV::utf8string& name);

    // The key of the customer's checkout records; a copy takes a new one.
    CustomerSerial serial = takeCustomerSerial();

    // The Lua class "Customer" (base "KavCharacter"), in CustomerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Fields in their order.
    QV::WeakPtr<CustomerGroup> group;
    Timer moodTimer{0, true};
    int32_t mood = kMaxMood;
    bool moodHasDropped = false;
    bool moodDropAvailable = true;
    bool waiting = false;  // states 2 and 3
    bool halfSpeedMoodTimer = false;
    bool wantsAttention = true;
    bool servicePending = false;  // the player asked for service: no leave meanwhile
    bool leaveRequested = false;
    QV::SmartPtr<OrderBalloon> currentBalloon;
    int32_t state = static_cast<int32_t>(CustomerState::None);
    // Hides Object::order on purpose: a customer's order is the shop's Order class.
    boost::shared_ptr<Order> order;
    QV::SmartPtr<SpriteExt> moodIndicator;  // also a child of the customer
    QV::Point_t<float> moodPos;
    boost::shared_ptr<QV::ModifierGroup> moodIndicatorAnimation;
    QV::Point_t<float> exitPos{kExitUnset, kExitUnset};
    bool showCustomerMoodAppearance = true;
    boost::signals2::signal<void(WorkTask*)> workTaskAdded;
    boost::signals2::signal<void(WorkTask*)> workFinished;

private:
    static constexpr float kExitUnset = 3.40282347e+38f;

    // The leave that a drop at 0 asked for.
    void leaveForMood();
    // The pay icon's frame for a mood: moods 0 and 1 share frame 0.
    static int32_t payIconFrame(int32_t forMood);
    // Revokes the "DeliverToCustomer" hint request that targets this customer.
    void revokeDeliveryHint();
    // The indicator shows while waiting and drops are available.
    void updateIndicatorVisibility();

    // A missing "queueLeaveRoomTask" is reported once per customer, not at every mood drop.
    bool leaveHookMissingLogged = false;
};
