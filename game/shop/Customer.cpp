// GCC takes the group key inside boost's signal connect for unset. The two signals share one
// type, so that connect is emitted out of line, where only a pragma before the boost headers
// reaches the warning.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "game/shop/Customer.h"

#include <boost/function.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocationWave.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/render/AnchorValue.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/window/GameWindow.h"
#include "game/constants/GameConstants.h"
#include "game/feedback/HintManager.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerGroupHandler.h"
#include "game/shop/Hero.h"
#include "game/shop/Order.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Station.h"
#include "game/shop/Step.h"
#include "game/shop/iShopShift.h"

namespace {

// Resource, icon, sound and appearance-part names, passed as they stand to loadImage, playSample,
// createOverhead, setOverhead and the appearance calls.
constexpr const char* kThunderImage = "thunder:gamescene";
constexpr const char* kPayIconImage = "pay_icon:gamescene";
constexpr const char* kThinkIcon = "think_icon";
constexpr const char* kAnnoyedSound = "sound_customer_annoyed:sound";
constexpr const char* kAngrySound = "sound_customer_angry:sound";
constexpr const char* kWantsToPaySound = "sound_customer_wants_to_pay";
constexpr const char* kLeaveSound = "customer_leaves";
constexpr const char* kThinkingPart = "thinking";
constexpr const char* kSelectedPart = "selected";
constexpr const char* kBlinkHeart = "blinkHeart";

// kPayIconColumns and kBalloonSlots are the two constructor arguments of the pay icon's
// OrderBalloon. kBalloonSlots is also the second argument of Order::showBalloon, so the pay icon
// and the order balloon share that value.
constexpr int32_t kPayIconColumns = 1;
constexpr int32_t kBalloonSlots = 6;
constexpr int32_t kPayIconPaddingX = 70;
constexpr int32_t kPayIconPaddingY = 50;
// Used by setup when the description's "orderOffsetY" is not a number.
constexpr float kDefaultOrderOffsetY = 20.0f;
// Milliseconds per frame of the looping thunder strip.
constexpr int32_t kThunderFrameMs = 200;
// Bounds the leave sound's pan: leavePan never returns beyond ±0.85.
constexpr float kPanReach = 0.85f;

// Builds the easing pair that each heart pulse step takes, with `in` as easeIn and `out` as
// easeOut.
QV::FractionFunctionPair ease(QV::FractionFunctionPair::Curve in, QV::FractionFunctionPair::Curve out) {
    QV::FractionFunctionPair pair;
    pair.easeIn = in;
    pair.easeOut = out;
    return pair;
}

// Without a resource manager this gives an empty pointer, and the indicator or slot then gets no
// image.
boost::shared_ptr<QV::Image> loadImage(const char* name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    return resources ? resources->getImage(name) : nullptr;
}

// Converts a tuning value read through calcValue into milliseconds with luaNumberToInteger.
int32_t toMs(float value) { return QV::luaNumberToInteger<int32_t>(value); }

// Null without a current level. Callers pass it on as the overhead's layer.
QV::GameNode* gameLayerOfCurrent() {
    Level* level = Level::getCurrent();
    return level ? level->getGameLayer() : nullptr;
}

}  // namespace

// The indicator sprite exists from construction. setup places it and adds it as a child.
Customer::Customer() : moodIndicator(new SpriteExt()) { setLuaClass(kClassName); }

// The copy gets an indicator sprite of its own. Customer members not named in this list start from
// their default initializers, not from `other`.
Customer::Customer(const Customer& other) : KavCharacter(other), moodIndicator(new SpriteExt()) {
    setLuaClass(kClassName);
}

Customer::~Customer() {
    // The animation root may outlive the customer: its heart or thunder must not run on.
    if (moodIndicatorAnimation) moodIndicatorAnimation->removeContents();
}

// ---- Set-up and per frame

void Customer::setup(const QV::LuaVar& desc) {
    // Holds a reference for the whole set-up, because the base set-up and the appearance and
    // animation calls below may run scripts.
    QV::SmartPtr<QV::GameNode> keep(this);
    KavCharacter::setup(desc);
    defaultRecord.animation = QV::utf8string();

    // The position is only overwritten when "moodPos" is a table. Otherwise the earlier moodPos
    // stays and is applied below.
    const QV::LuaVar pos = desc.getField("moodPos");
    if (pos.isTable()) QV::setFromLua(moodPos, pos);
    moodIndicator->setX(moodPos.x);
    moodIndicator->setY(moodPos.y);
    moodIndicator->setAnchorKind(QV::AnchorValue::kCenter);
    moodIndicator->setTag(kIndicatorTag);
    moodIndicator->setFlag(QV::kNoClip, true);
    updateIndicatorVisibility();
    // The parent check keeps a repeated setup from adding the indicator a second time.
    if (moodIndicator->getParent() != this) addChild(moodIndicator.get());
    replayCurrentAnimation();

    // Both flags fall back to true when the field is absent or is not a boolean. A number or a
    // string counts as absent.
    const QV::LuaVar dropAvailable = desc.getField("moodDropAvailable");
    moodDropAvailable = dropAvailable.isBoolean() ? dropAvailable.toBool() : true;
    const QV::LuaVar attention = desc.getField("wantsAttention");
    wantsAttention = attention.isBoolean() ? attention.toBool() : true;
    const QV::LuaVar appearances = desc.getField("defaultAppearances");
    if (appearances.isTable()) {
        // Each entry must map a string part name to a string or number. A number is stored as its
        // text, with flags 0.
        for (const auto& pair : appearances) {
            if (!pair.key().isString() || !(pair.value().isString() || pair.value().isNumber())) {
                QV::logf("Customer: \"defaultAppearances\" entries are part name = text; one of type %s = %s is "
                        "skipped\n",
                        pair.key().typeName().c_str(), pair.value().typeName().c_str());
                continue;
            }
            setAppearance(pair.key().toString(), pair.value().toString(), 0);
        }
    }
    // Without an "exit" table, exitPos keeps its value, and hasExit decides whether leaveRoom uses
    // it or a random exit index.
    const QV::LuaVar exit = desc.getField("exit");
    if (exit.isTable()) {
        QV::Point_t<float> point;
        QV::setFromLua(point, exit);
        exitPos = point;
    }
    const QV::LuaVar offset = desc.getField("orderOffsetY");
    const float offsetY = offset.isNumber() ? QV::luaNumberToFloat(offset.toNumber()) : kDefaultOrderOffsetY;
    // The overhead height is relative to the anchor. For example, offset 20 with anchor y 150
    // gives an overhead y of -130.
    setOverheadPositionY(offsetY - anchor.getPoint().y);

    // The timer restarts before the start mood is read. The current mood is the default, so an
    // unset "startMood" leaves it unchanged.
    resetMoodTimer();
    // Absent, the mood stays where it starts: ecstatic.
    const int32_t start = toMs(calcValue("startMood", static_cast<float>(mood)));
    // An out-of-range start value is pulled to the nearest bound, kMinMood or kMaxMood.
    mood = std::clamp(start, kMinMood, kMaxMood);
    refreshMoodIndicator();
}

void Customer::tick(int32_t elapsedMs) {
    // The mood change and the leave run scripts, which may drop the customer.
    QV::SmartPtr<QV::GameNode> keep(this);
    KavCharacter::tick(elapsedMs);
    if (canMoodDrop()) {
        // The timer only advances while active with a duration of zero or more. At half speed, 33
        // ms counts as 16, because integer division drops the remainder. The 64-bit sum is clamped
        // so a long run cannot wrap.
        if (moodTimer.active && moodTimer.duration >= 0) {
            const int64_t step = halfSpeedMoodTimer ? elapsedMs / 2 : elapsedMs;
            moodTimer.time = static_cast<int32_t>(
                std::clamp<int64_t>(int64_t{moodTimer.time} + step, INT32_MIN, INT32_MAX));
        }
        // At most one mood step per tick. A negative duration never drops the mood. resetMoodTimer
        // then re-reads "moodDropTime" and sets the time to zero.
        if (moodTimer.duration >= 0 && moodTimer.time >= moodTimer.duration) {
            changeMood(-1);
            moodTimer.time -= moodTimer.duration;
            resetMoodTimer();
        }
    }
    // The leave waits until no service is pending, so a customer at minimum mood is not sent off
    // mid-service.
    if (!servicePending && leaveRequested) leaveForMood();
}

// A customer that already received products is handed to the shift's discarded-cloth handler. Any
// other customer has its tasks cancelled and walks out through leaveRoom. Either way the leave
// sound plays, and the request is cleared so tick does not repeat the leave.
void Customer::leaveForMood() {
    iShopShift* shift = getShopShift();
    CustomerGroupHandler* dropPoint = shift ? shift->discardedClothHandler() : nullptr;
    const int32_t delivered = order ? order->countDeliveredProducts() : 0;
    if (delivered > 0 && dropPoint) {
        dropPoint->handleCustomer(this);
    } else {
        if (TaskSystem* tasks = Level::taskSystemOfCurrent()) tasks->cancelAllTasksFor(this, false);
        leaveRoom();
    }
    QV::Application* app = QV::Application::instance();
    const QV::GameWindow* window = app ? app->getGameWindow() : nullptr;
    playSample(kLeaveSound, 1.0f, leavePan(getScreenX(), window ? window->getUnitWidth() : 0.0f), 1.0f);
    replayCurrentAnimation();
    leaveRequested = false;
}

// Maps the screen x to a pan. Worked examples at width 1000: x 0 gives share 0 and pan -0.85; x
// 500 gives 0; x 1200 is clamped to share 1 and gives 0.85.
float Customer::leavePan(float screenX, float width) {
    // Headless there is no width to place the sound by: it plays in the middle.
    if (!(width > 0.0f)) return 0.0f;
    const float share = screenX / width;
    // A NaN screen x makes the share NaN, which would slip through std::clamp; this check keeps
    // the sound centred instead.
    if (std::isnan(share)) return 0.0f;
    return std::clamp(kPanReach * (2.0f * std::clamp(share, 0.0f, 1.0f) - 1.0f), -1.0f, 1.0f);
}

// ---- Mood

bool Customer::canMoodDrop() {
    // Mood only falls while drops are enabled and the customer waits. A story depth of one or
    // more, or a finished shift, stops it. A missing level or shift does not.
    if (!moodDropAvailable || !waiting) return false;
    const Level* level = Level::getCurrent();
    if (level && level->storyDepth >= 1) return false;
    const iShopShift* shift = getShopShift();
    return !(shift && shift->hasShiftFinished());
}

// Moves the mood by delta within [kMinMood, kMaxMood], sets or clears the leave request, plays the
// annoyed or angry sound, updates the pay icon, and rebuilds the indicator.
void Customer::changeMood(int32_t delta) {
    QV::SmartPtr<QV::GameNode> keep(this);
    // The heart blink is completed before the mood moves.
    QV::completeAnimation(kBlinkHeart);
    if (delta < 0) {
        moodHasDropped = true;
        // Only a drop while the mood is already at kMinMood requests the leave. The drop that
        // first reaches the minimum does not. Any rise cancels the request.
        if (mood == kMinMood) leaveRequested = true;
    } else if (delta > 0) {
        leaveRequested = false;
    }
    // Summed in 64 bits so an extreme delta cannot overflow. Overshooting kMaxMood also resets the
    // timer.
    const int64_t next = int64_t{mood} + delta;
    if (next > kMaxMood) moodTimer.reset();
    mood = static_cast<int32_t>(std::clamp<int64_t>(next, kMinMood, kMaxMood));
    // The sounds play whenever the resulting mood equals that value, including when clamping left
    // the mood where it was.
    if (mood == static_cast<int32_t>(CustomerMood::Annoyed)) playSample(kAnnoyedSound, 1.0f, 0.0f, 1.0f);
    if (mood == static_cast<int32_t>(CustomerMood::Angry)) playSample(kAngrySound, 1.0f, 0.0f, 1.0f);
    // While the customer wants to pay, slot 0 is the pay image, and its frame tracks the new mood.
    if (state == static_cast<int32_t>(CustomerState::WantsToPay) && currentBalloon && !currentBalloon->slots.empty()) {
        currentBalloon->slots[0]->setFrame(payIconFrame(mood));
    }
    replayCurrentAnimation();
    refreshMoodIndicator();
}

// Only the duration and the elapsed time are set; the timer's active flag is left untouched. An
// unset "moodDropTime" gives a duration of 0.
void Customer::resetMoodTimer() {
    moodTimer.duration = toMs(calcValue("moodDropTime", 0.0f));
    moodTimer.time = 0;
}

// The indicator sits at moodPos plus the station's "moodIndicatorOffset", when the station has
// one. The old animation is emptied first so only one runs. Maximum mood shows the pulsing heart,
// minimum mood the thunder, and any other mood no image.
void Customer::refreshMoodIndicator() {
    QV::Point_t<float> place = moodPos;
    if (Station* own = getStation()) {
        const QV::LuaVar offset = own->getLuaTable().getField("moodIndicatorOffset");
        if (offset.isTable()) {
            QV::Point_t<float> extra;
            QV::setFromLua(extra, offset);
            place.x += extra.x;
            place.y += extra.y;
        }
    }
    if (moodIndicatorAnimation) moodIndicatorAnimation->removeContents();
    moodIndicator->setX(place.x);
    moodIndicator->setY(place.y);

    if (mood == kMaxMood) {
        moodIndicator->setScale(1.0f);
        moodIndicator->setImage(loadImage(kHeartImage));
        const boost::shared_ptr<QV::ModifierGroup> root = Level::animationRoot("HeartAnimation");
        // Without an animation root the image is still set but stays still, and
        // moodIndicatorAnimation keeps its emptied group.
        if (!root) return;
        moodIndicatorAnimation = root->addGroup("HeartAnimation");
        startHeartAnimation(moodIndicatorAnimation, moodIndicator);
    } else if (mood == kMinMood) {
        moodIndicator->setScale(1.0f);
        moodIndicator->setImage(loadImage(kThunderImage));
        const boost::shared_ptr<QV::ModifierGroup> root = Level::animationRoot("ThunderAnimation");
        if (!root) return;
        moodIndicatorAnimation = root->addGroup("ThunderAnimation");
        // The thunder strip loops forward at kThunderFrameMs per frame, alongside a wave step on
        // the same sprite.
        moodIndicatorAnimation->add(QV::ModifierFrame::create(moodIndicator.get(), kThunderFrameMs, -1,
                                                              QV::ModifierFrame::kForward, QV::ModifierFrame::kLoop));
        moodIndicatorAnimation->add(QV::makeWaveStep(moodIndicator.get(), {place.x, 0.0f}, {2.0f, 2.0f},
                                                     {0.0f, 2.0f * std::numbers::pi_v<float>}, 2000, 2000, -1));
    } else {
        moodIndicator->setImage({});
    }
}

// One pulse is four scale steps and a delay: 160 + 200 + 160 + 500 + 300 = 1320 ms. A final
// function step then starts the next pulse in the same group, so the pulse repeats as long as both
// the group and the sprite live.
void Customer::startHeartAnimation(const boost::shared_ptr<QV::ModifierGroup>& group,
                                   const QV::SmartPtr<SpriteExt>& indicator) {
    // A missing root group or sprite simply stops the pulse from starting.
    if (!group || !indicator) return;
    using Pair = QV::FractionFunctionPair;
    SpriteExt* target = indicator.get();
    const QV::ModifierPtr first = group->add(QV::ModifierScale::create(target, 0.65f, 160, ease(&Pair::identity, &Pair::zero)));
    QV::ModifierSequence pulse(first);
    pulse.append(QV::ModifierScale::create(target, 0.5f, 200, ease(&Pair::zero, &Pair::identity)));
    pulse.append(QV::ModifierScale::create(target, 0.75f, 160, ease(&Pair::identity, &Pair::zero)));
    pulse.append(QV::ModifierScale::create(target, 0.3f, 500, ease(&Pair::square, &Pair::square)));
    pulse.append(QV::ModifierDelay::create(300));
    // Held weakly: the group holds this step, and an emptied group ends the pulse.
    const boost::weak_ptr<QV::ModifierGroup> weakGroup(group);
    const QV::WeakPtr<SpriteExt> weakIndicator(indicator);
    // Both pointers must still lock. Once removeContents empties the group, or the sprite is gone,
    // the chain ends.
    QV::makeFunctionStep(pulse, target, [weakGroup, weakIndicator] {
        const boost::shared_ptr<QV::ModifierGroup> again = weakGroup.lock();
        const QV::SmartPtr<SpriteExt> sprite = weakIndicator.lock();
        if (again && sprite) startHeartAnimation(again, sprite);
    });
}

// The indicator shows only while the customer waits and mood drops are enabled.
void Customer::updateIndicatorVisibility() { moodIndicator->setVisible(waiting && moodDropAvailable); }

// ---- State and icons

void Customer::setState(int32_t value, bool animated) {
    // Setting the same state again does nothing, so the overhead is not rebuilt.
    if (value == state) return;
    // A value outside None..WantsToPay is logged and leaves the state unchanged.
    if (value < static_cast<int32_t>(CustomerState::None) || value > static_cast<int32_t>(CustomerState::WantsToPay)) {
        QV::logf("Customer: there is no state %d (0 to 3); the state stays %d\n", value, state);
        return;
    }
    QV::SmartPtr<QV::GameNode> keep(this);
    // Leaving any state other than None first makes the customer unclickable, hides the indicator,
    // stops waiting and pauses the mood animation. Each case below restores only what it needs.
    if (state != static_cast<int32_t>(CustomerState::None)) {
        setClickable(false);
        moodIndicator->setVisible(false);
        waiting = false;
        if (moodIndicatorAnimation) moodIndicatorAnimation->setPaused(true);
    }
    // The thinking part is removed on every change; only Thinking adds it back.
    removeAppearance(kThinkingPart);
    QV::GameNode* gameLayer = gameLayerOfCurrent();
    switch (static_cast<CustomerState>(value)) {
    case CustomerState::None:
        removeOverhead(animated);
        break;
    case CustomerState::Thinking: {
        const Level* level = Level::getCurrent();
        // Without a level, the think icon's frame time is 0.
        setOverheadFrameTime(level ? level->calcValueI("thinkIconFrameTime", 0, nullptr) : 0);
        createOverhead(kThinkIcon, gameLayer, QV::utf8string(), kPopIfNew);
        // The overhead sits kOverheadFloorLift floors above the customer's own floor.
        overheadFloor = getFloor() + kOverheadFloorLift;
        updateOverheadPosition();
        setClickable(true);
        doHighlight = false;
        setAppearance(kThinkingPart, kThinkingPart, kThinkingFlags);
        break;
    }
    case CustomerState::Waiting:
        showOrderBalloon(true);
        setClickable(true);
        doHighlight = true;
        // Waiting and WantsToPay both set `waiting`, which lets canMoodDrop run the mood timer and
        // shows the indicator.
        waiting = true;
        updateIndicatorVisibility();
        if (moodIndicatorAnimation) moodIndicatorAnimation->setPaused(false);
        break;
    case CustomerState::WantsToPay: {
        // The order balloon goes at once, without animation. currentBalloon then points at the pay
        // icon, so changeMood can change its frame.
        removeOverhead(false);
        const QV::SmartPtr<OrderBalloon> payIcon = createPayIcon(mood);
        setOverhead(payIcon.get(), gameLayer, kWantsToPaySound, kPopIfNew);
        currentBalloon = payIcon;
        overheadFloor = getFloor() + kOverheadFloorLift;
        updateOverheadPosition();
        waiting = true;
        updateIndicatorVisibility();
        if (moodIndicatorAnimation) moodIndicatorAnimation->setPaused(false);
        setClickable(true);
        doHighlight = false;
        break;
    }
    }
    // The state is stored last, so anything called during the switch still reads the previous
    // state.
    state = value;
}

// The appearance is only rebuilt when the value actually changes.
void Customer::setClickable(bool on) {
    if (clickable == on) return;
    clickable = on;
    updateAppearance();
}

QV::SmartPtr<OrderBalloon> Customer::createPayIcon(int32_t forMood) const {
    QV::SmartPtr<OrderBalloon> icon(new OrderBalloon(kPayIconColumns, kBalloonSlots));
    icon->clearSlots();
    // The single slot shows the pay image, at the frame chosen for the mood.
    if (QV::Sprite* slot = icon->addSlot(loadImage(kPayIconImage))) slot->setFrame(payIconFrame(forMood));
    icon->paddingX = kPayIconPaddingX;
    icon->paddingY = kPayIconPaddingY;
    icon->update(1);
    return icon;
}

// The frame is mood - 1, limited to 0..3. For example, mood 1 gives 0, mood 5 gives 3, and mood 0
// gives 0.
int32_t Customer::payIconFrame(int32_t forMood) { return std::clamp(forMood - 1, 0, 3); }

void Customer::showOrderBalloon(bool playSound) {
    // Without an order, no balloon appears and the overhead stays as it is.
    if (!order) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    const boost::shared_ptr<Order> held = order;  // the balloon's scripts may replace it
    SpriteExt* shown = held->showBalloon(orderMaxHorizontalSlotCount, kBalloonSlots, playSound);
    // When the shown balloon is not an OrderBalloon, currentBalloon becomes empty, but the sprite
    // is still set as the overhead.
    currentBalloon = dynamic_cast<OrderBalloon*>(shown);
    setOverhead(shown, gameLayerOfCurrent(), QV::utf8string(), kPopIfNew);
    overheadFloor = getFloor() + kOverheadFloorLift;
    updateOverheadPosition();
}

// Nothing happens without a balloon. The local copy keeps the balloon alive while it is removed,
// either as the overhead or directly from its node.
void Customer::hideBalloon() {
    if (!currentBalloon) return;
    const QV::SmartPtr<OrderBalloon> leaving = currentBalloon;
    if (overhead.get() == leaving.get()) {
        removeOverhead(true);
    } else {
        removeNode(leaving.get(), true);
    }
    currentBalloon.reset();
}

// ---- Order and leaving

const boost::shared_ptr<Order>& Customer::createOrder() {
    // Calls the level's "generateOrderDescription" with the level table, 1.0, this customer's
    // "orderSize" (0 when not a number) and the customer. Each failure is logged and returns the
    // current order unchanged.
    QV::SmartPtr<QV::GameNode> keep(this);
    Level* level = Level::getCurrent();
    const QV::LuaVar levelTable = level ? level->getLuaTable() : QV::LuaVar();
    const QV::LuaVar generate = levelTable.isTable() ? levelTable.getField("generateOrderDescription") : QV::LuaVar();
    if (!generate.isCallable()) {
        QV::log("Customer: the level has no \"generateOrderDescription\"; the customer orders nothing\n");
        return order;
    }
    const QV::LuaVar size = getLuaTable().getField("orderSize");
    const int32_t orderSize = size.isNumber() ? QV::luaNumberToInteger<int32_t>(size.toNumber()) : 0;
    QV::LuaVar desc = generate.call(levelTable, 1.0, static_cast<double>(orderSize), static_cast<const QV::LuaObject*>(this));
    if (!desc.isTable()) {
        QV::logf("Customer: \"generateOrderDescription\" answered %s, not a table; the customer orders nothing\n",
                desc.typeName().c_str());
        return order;
    }
    // A description whose "class" is nil or false is made as an Order.
    if (!desc.getField("class").toBool()) desc["class"] = QV::LuaVar::fromString(desc.getState(), Order::kClassName);
    QV::Application* app = QV::Application::instance();
    QV::ObjectFactory* registry = app ? app->getObjectFactory() : nullptr;
    const boost::shared_ptr<QV::BaseObject> made = registry ? registry->createSharedFromDescription(desc) : nullptr;
    const boost::shared_ptr<Order> fresh = boost::dynamic_pointer_cast<Order>(made);
    // A factory result that is not an Order, or no result at all, leaves the order unchanged.
    if (!fresh) {
        QV::logf("Customer: the order description of class \"%s\" makes no order; the customer orders nothing\n",
                desc.getField("class").toString().c_str());
        return order;
    }
    setOrder(fresh);
    return order;
}

// The previous order's delivery hint is revoked before the new order, which may be empty, asks the
// hero for hints.
void Customer::setOrder(const boost::shared_ptr<Order>& value) {
    QV::SmartPtr<QV::GameNode> keep(this);
    if (order) revokeDeliveryHint();
    order = value;
    Hero::requestDeliveryHints(*this);
}

// Revokes only the deliver-to-customer request made for this customer. Without a profile or hint
// manager it does nothing.
void Customer::revokeDeliveryHint() {
    KavPlayer* player = Level::currentProfile();
    HintManager* hints = player ? player->hintManager.get() : nullptr;
    if (!hints) return;
    if (Hint* request = HintManager::findRequest(hints->getRequests(), game::constants::hintDeliverToCustomer(), this)) {
        hints->revokeRequest(request);
    }
}

// Calls the Lua "queueLeaveRoomTask" with the customer, 0.0, an exit, and a callback. Without the
// hook the customer stays, and the missing hook is logged once per customer.
void Customer::leaveRoom() {
    QV::SmartPtr<QV::GameNode> keep(this);
    const QV::LuaVar own = getLuaTable();
    const QV::LuaVar queueLeave = own.isTable() ? own.getField("queueLeaveRoomTask") : QV::LuaVar();
    if (!queueLeave.isCallable()) {
        if (!leaveHookMissingLogged) {
            QV::logf("Customer \"%s\": no \"queueLeaveRoomTask\" to leave the shop by; it stays\n", getName().c_str());
        }
        leaveHookMissingLogged = true;
        return;
    }
    QV::LuaState* lua = own.getState();
    QV::LuaVar exit;
    // The exit is this customer's own point when set; otherwise it is the shift's random exit
    // index, or 0 without a shift.
    if (hasExit()) {
        exit = own.newTable();
        QV::pointToLua(exitPos, exit);
    } else {
        const iShopShift* shift = getShopShift();
        exit = QV::LuaVar::fromNumber(lua, shift ? shift->randomExitIndex() : 0);
    }
    // The callback holds the customer weakly, so it does not keep the customer alive and does
    // nothing once it is gone.
    const QV::WeakPtr<Customer> weak(this);
    QV::pushLuaFunction(lua, boost::function<void()>([weak] {
                            if (const QV::SmartPtr<Customer> alive = weak.lock()) alive->revokeDeliveryHint();
                        }));
    const QV::LuaVar done = QV::takePushed(lua);
    queueLeave.call(own, 0.0, exit, done);
}

// Gives an empty name when the customer has no group or the group has no handler.
QV::utf8string Customer::getStationName() const {
    const CustomerGroup* own = getGroup();
    const CustomerGroupHandler* handler = own ? own->getHandler() : nullptr;
    return handler ? handler->getHandlerName() : QV::utf8string();
}

// "firstCustomerThinkTime" replaces the tuned think time only while the level plays and before the
// first order is placed (or when there is no shift), and only when it is a whole number within
// int32. For example, 2500 is used, but 2500.5 falls back.
int32_t Customer::getThinkTime() {
    const int32_t think = toMs(calcValue("thinkTime", 0.0f));
    const Level* level = Level::getCurrent();
    if (!level) return think;
    const iShopShift* shift = getShopShift();
    if ((shift && shift->isFirstOrderPlaced()) || !level->isPlaying()) return think;
    const QV::LuaVar levelTable = level->getLuaTable();
    const QV::LuaVar first = levelTable.isTable() ? levelTable.getField("firstCustomerThinkTime") : QV::LuaVar();
    if (!first.isNumber()) return think;
    const double value = first.toNumber();
    const bool integral = std::trunc(value) == value && value >= INT32_MIN && value <= INT32_MAX;
    return integral ? static_cast<int32_t>(value) : think;
}

int32_t Customer::getFittingTime() { return toMs(calcValue("fittingTime", 0.0f)); }

// The exit counts as set when either coordinate differs from kExitUnset.
bool Customer::hasExit() const { return exitPos.x != kExitUnset || exitPos.y != kExitUnset; }

// ---- Overrides

void Customer::collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts) {
    KavCharacter::collectAnimationParts(name, parts);
    if (showCustomerMoodAppearance) {
        const QV::LuaVar own = getLuaTable();
        const QV::LuaVar looks = own.isTable() ? own.getGlobals().getField("moodAppearances") : QV::LuaVar();
        // A missing list, or one too short for the mood, adds no entry.
        const QV::LuaVar entry = looks.isTable() ? looks.getIndex(mood + 1) : QV::LuaVar();
        if (entry.isString()) parts.parts.push_back({entry.toString(), kMoodAppearanceFlags});
    }
    // The selected part is added after the mood part.
    if (isSelected()) parts.parts.push_back({kSelectedPart, kSelectedAppearanceFlags});
}

// Inside a station, floaters use the station's position.
QV::Point_t<float> Customer::getFloaterScreenPosition() {
    if (Station* own = getStation()) return own->getFloaterScreenPosition();
    return KavCharacter::getFloaterScreenPosition();
}

QV::SmartPtr<SpriteExt> Customer::clone() { return QV::SmartPtr<SpriteExt>(new Customer(*this)); }

// The current animation is replayed so the selected part shows at once.
void Customer::setSelected(bool on) {
    if (on == isSelected()) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    selected = on;
    updateAppearance();
    playAnimation(currentRecord.animation, currentRecord.cycles, Animation::kStay, -1, false);
}

// Always empty, so the running and emotion answers of the base class never reach customers.
QV::utf8string Customer::getEmotion() const { return QV::utf8string(); }

void Customer::onAddWorkTaskOn(WorkTask* task) { workTaskAdded(task); }

// ---- Group

CustomerGroup* Customer::getGroup() const { return group.lock().get(); }

// getGroup reads this through lock, so a group that has gone reads as null.
void Customer::setGroup(CustomerGroup* value) { group = value; }

// False without a group.
bool Customer::isGroupHeld() const {
    const CustomerGroup* own = getGroup();
    return own && own->isHeld();
}

// False without an order.
bool Customer::hasStepsAfterCurrent() const { return order && order->stepsAfterCurrent() > 0; }

// The returned scoped_connection disconnects when destroyed, so a caller that discards it
// disconnects at once.
boost::signals2::scoped_connection Customer::connectWorkTaskAdded(const std::function<void(WorkTask*)>& slot) {
    return boost::signals2::scoped_connection(workTaskAdded.connect(slot));
}

boost::signals2::scoped_connection Customer::connectWorkFinished(const std::function<void(WorkTask*)>& slot) {
    return boost::signals2::scoped_connection(workFinished.connect(slot));
}
