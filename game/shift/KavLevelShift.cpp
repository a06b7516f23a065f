// The run of a shift: its start with the hooks and the introductions, the per-frame state
// machine, the walk home and the end, the play state the rest of the game asks about, the clicks
// on the shop floor and the scene's triggers.
#include <boost/make_shared.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "game/feedback/AttentionManager.h"
#include "game/feedback/HintManager.h"
#include "game/hud/EventBar.h"
#include "game/hud/FloaterManager.h"
#include "game/level/Area.h"
#include "game/level/Event.h"
#include "game/level/LevelLayer.h"
#include "game/level/SpriteExt.h"
#include "game/level/Target.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"
#include "game/shop/WalkToTask.h"

namespace {

// The time steps a "preShift" animation is given before the first frame, so that its instant
// steps have taken effect.
constexpr int32_t kPreShiftSteps = 100;
// The time between two characters setting off for the exit, ms.
constexpr int32_t kLeaveIntervalMs = 500;
// Introductions whose y positions differ by less than this stand in one row, left to right.
constexpr float kIntroductionRow = 25.0f;

QV::Scene* currentScene() {
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    return scenes ? scenes->getCurrentScene() : nullptr;
}

QV::AnalyticsTracker* analyticsTracker() {
    QV::Application* app = QV::Application::instance();
    return app ? app->getAnalyticsTracker() : nullptr;
}

// Whether the actor still has a live task, its own or one the scheduler holds for it: the next
// task starts only in the frame after the last one ended, and in between the actor's list is empty.
bool hasTasks(Actor& actor) {
    // A task counts as long as its weak pointer has not expired.
    if (std::any_of(actor.tasks.begin(), actor.tasks.end(),
                    [](const boost::weak_ptr<Task>& task) { return !task.expired(); })) {
        return true;
    }
    TaskSystem* tasks = Level::taskSystemOfCurrent();
    return tasks && tasks->hasTaskFor(&actor);
}

// Every T below root, depth first, obsolete nodes skipped with their subtrees, each held.
template <typename T>
std::vector<QV::SmartPtr<T>> heldBelow(QV::GameNode* root) {
    std::vector<QV::SmartPtr<T>> list;
    if (!root) return list;
    // The callback's return codes as used here: 0 goes on, and 2 skips the node's subtree. The
    // root itself is never collected.
    QV::GameNode::findFirst(root, [&](QV::GameNode* node) {
        if (node == root) return 0;
        if (node->isObsolete()) return 2;
        if (auto* typed = dynamic_cast<T*>(node)) list.emplace_back(typed);
        return 0;
    });
    return list;
}

// Whether a character that must leave at the end still works.
bool staffStillWorking(QV::GameNode* gameLayer, bool withCustomers) {
    for (const QV::SmartPtr<Character>& character : heldBelow<Character>(gameLayer)) {
        // When customers are excluded, only the staff decide whether the shift can go on to its
        // end check.
        if (!withCustomers && dynamic_cast<Customer*>(character.get())) continue;
        if (character->needsToExitForLevelEnd && hasTasks(*character)) return true;
    }
    return false;
}

// Edges included; a level without a kitchen area (its rectangle empty) has none.
bool insideArea(const QV::Rectangle_t<float>& area, const QV::Point_t<float>& point) {
    // Normalized first, so a rectangle given with a negative width or height still tests
    // correctly.
    const QV::Rectangle_t<float> r = area.normalized();
    if (r.width <= 0.0f || r.height <= 0.0f) return false;
    return point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y && point.y <= r.y + r.height;
}

// The enabled state of the head-up bars' "menu" button, when they have one.
void enableMenuButton(const KavLevel& level, bool enabled) {
    // Only the first bar holding a "menu" button is changed.
    for (QV::Sprite* bar : {level.firstGuiBar.get(), level.secondGuiBar.get()}) {
        if (auto* button = Level::findChildOfType<QV::Button>(bar, "menu", true)) {
            button->setEnabled(enabled);
            return;
        }
    }
}

}  // namespace

// ---- The play state

bool KavLevel::isPlaying() const {
    // Any open story blocks play, whatever the shift's state.
    if (storyDepth >= 1) return false;
    switch (shiftState) {
    case ShiftState::ShiftRunning:
    case ShiftState::ShiftServingLast:
    case ShiftState::ShiftStaffFinishing:
    case ShiftState::ShiftSendingHome:
        return true;
    default:
        // In the remaining states, a shift counts as playing only while it is closed.
        return isShiftClosed;
    }
}

bool KavLevel::isShiftActive() const {
    // This compares the enumerators' numeric values, so it depends on the order in which
    // ShiftState declares them. States 2 to 7 inclusive count as active.
    const int32_t state = static_cast<int32_t>(shiftState);
    return state >= 2 && state <= 7;
}

bool KavLevel::hasShiftFinished() const {
    const int32_t state = static_cast<int32_t>(shiftState);
    // States 6 to 11 inclusive count as finished, so states 6 and 7 are both active and finished.
    return state >= 6 && state <= 11;
}

bool KavLevel::isTutorialActive() const {
    const QV::LuaVar active = table.isTable() ? table.getField("tutorialActive") : QV::LuaVar();
    // A level whose table leaves the field unset counts as being in its tutorial.
    return active.isNil() || (active.isBoolean() && active.toBool());
}

int32_t KavLevel::shiftNumber() const {
    const KavPlayer* player = currentProfile();
    return player ? player->levelShiftIndex() : 1;
}

// ---- The start

void KavLevel::startGame() {
    QV::SmartPtr<Level> self = this;  // the hooks and the animation run scripts
    KavPlayer* player = currentProfile();
    if (isGamePlayLevel && player && player->lastEndLevelInfo) {
        const int32_t carried = player->lastEndLevelInfo->score;
        // Summed in 64 bits so that large values cannot overflow. For example, score 50 plus 30
        // carried with clamping to a maximum of 60 gives 60.
        int64_t sum = int64_t{score} + carried;
        if (clampScore) sum = std::clamp<int64_t>(sum, minScore, maxScore);
        score = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        pendingScoreChanges.push_back(carried);
        applyScoreChange(carried);
        // Reset so the same result is carried only once.
        player->lastEndLevelInfo.reset();
    }
    QV::SmartPtr<TaskSystem> tasks = taskSystem;
    boost::shared_ptr<QV::Modifier> preShift;
    if (tasks) {
        // A nil LuaVar on the level's state, passed as both of the animation's arguments.
        const QV::LuaVar none(table.getState());
        if (TasksAnimation* made = tasks->createAnimation("preShift", none, none)) {
            preShift = boost::static_pointer_cast<QV::Modifier>(made->shared_from_this());
        }
    }
    // With a "preShift" animation, the automatic start waits for that animation to end. Clearing
    // the flag keeps the direct start further down from also firing.
    if (preShift && autoStartShift) {
        autoStartShift = false;
        QV::WeakPtr<KavLevel> weak(this);
        // A continuation: it runs once the animation's contents are over.
        preShift->atEnd(QV::ModifierFunction::create([weak] {
            // A weak reference, so an animation that outlives the level starts nothing.
            if (QV::SmartPtr<KavLevel> level = weak.lock()) level->shiftStart();
        }));
    }
    startStory(true, true);
    endStory(true);
    // Without a "preShift" animation, the shift starts right away.
    if (autoStartShift && !preShift) shiftStart();
    if (preShift && tasks) {
        // Zero-length steps let the animation's instant steps take effect before the first frame
        // is drawn.
        for (int32_t i = 0; i < kPreShiftSteps; ++i) tasks->stepAnimation(preShift.get(), 0);
    }
}

void KavLevel::shiftStart() {
    QV::SmartPtr<Level> self = this;
    // The begin hook runs only on the first entry into ShiftStarting; a repeat call skips it but
    // still does the rest.
    if (shiftState != ShiftState::ShiftStarting) {
        enableMenuButton(*this, true);
        shiftState = ShiftState::ShiftStarting;
        isShiftClosed = false;
        if (table.isTable()) table.getField("onShiftStartBegin").call(table);
    }
    KavPlayer* player = currentProfile();
    if (player) {
        const int32_t s = player->levelShiftIndex();
        player->lastPlayedLevel = s;
        // The place of the shift within its group of four. For example, s = 6 gives (5 % 4) + 1 =
        // 2.
        const int32_t position = (s - 1) % 4 + 1;
        // A replay is an earlier episode, or the unlocked episode at a shift before the unlocked
        // one.
        const bool replay = player->episode < player->unlockedEpisode ||
                            (player->episode == player->unlockedEpisode && position < player->unlockedShift);
        if (QV::AnalyticsTracker* analytics = analyticsTracker()) {
            analytics->trackEvent("levelStart_" + std::string(difficultyName(player->difficulty)) + "_" +
                                      std::to_string(player->episode) + "_" + std::to_string(position),
                                  replay ? "replay" : "new", "");
        }
    }
    // The score starts at 0, pulled into [minScore, maxScore] when clamping is on. With minScore
    // 10, the score starts at 10.
    score = clampScore ? std::clamp<int32_t>(0, minScore, maxScore) : 0;
    displayScore = 0;
    pendingScoreChanges.clear();
    if (player) {
        if (HintManager* hints = player->hintManager.get(); hints && !hints->isActive()) {
            hints->setActive(true);
            hints->resetIdleTimer();
        }
        attentionPointsAtShiftStart = player->attentionManager ? player->attentionManager->points : 0;
    }
    // Passing true fills any empty design slot with the fallback design.
    updateCustomDesignSlots(true);
}

void KavLevel::onShiftStartBegin() {
    QV::SmartPtr<Level> self = this;
    const QV::LuaVar skip = table.isTable() ? table.getField("dontShowEpisodeDialog") : QV::LuaVar();
    if (!(skip.isBoolean() && skip.toBool())) {
        if (QV::SmartPtr<QV::Scene> scene = currentScene()) {
            QV::SmartPtr<QV::Dialog> dialog = scene->findDialog("episode");
            // An existing "episode" dialog is reused before a new one is created.
            if (!dialog) dialog = scene->createDialogByName("episode");
            if (dialog) {
                // Only a dialog class that has the setter takes it (the dialog classes live above
                // the shift, so it is asked of the Lua class).
                QV::LuaVar dialogTable = dialog->getLuaTable();
                const QV::LuaVar cls = dialogTable.isTable() ? dialogTable.getField("class") : QV::LuaVar();
                const QV::LuaVar setters =
                    cls.isTable() ? cls.rawGetByKey(QV::LuaVar::fromString(cls.getState(), "__setters")) : QV::LuaVar();
                // The value is written only when the dialog's Lua class declares a callable setter
                // for it.
                if (setters.isTable() && setters.getField("doHideAnimation").isCallable()) {
                    dialogTable["doHideAnimation"] = QV::LuaVar::fromBool(dialogTable.getState(), false);
                }
                scene->openDialog(dialog);
            }
        }
    }
    // This runs whether or not the dialog was shown.
    beginShift();
}

void KavLevel::beginShift() {
    QV::SmartPtr<Level> self = this;
    KavPlayer* player = currentProfile();
    if (isGamePlayLevel) {
        if (event && player) setUpEventBar(player->episode, player->levelShiftIndex());
        ShiftStatistics* record = player ? player->shiftStats() : nullptr;
        // Raises any value below -1 to -1; higher values are kept.
        if (record && record->cplvl < -1) record->cplvl = -1;
    }
    // Set before the hooks, so they already see the shift as running.
    shiftState = ShiftState::ShiftRunning;
    if (table.isTable()) table.getField("onShiftStartEnd").call(table);
    if (event) {
        boost::shared_ptr<Event> held = event;  // its hook may replace it
        const QV::LuaVar eventTable = held->getLuaTable();
        if (eventTable.isTable()) eventTable.getField("onShiftStart").call(eventTable);
    }
}

QV::Point_t<float> KavLevel::introductionPosition(const SpriteExt& sprite) const {
    const QV::LuaVar given = sprite.getLuaTable().isTable() ? sprite.getLuaTable().getField("introductionPos")
                                                           : QV::LuaVar();
    QV::Point_t<float> position;
    // Any value other than nil or false is read as the position.
    if (given.toBool()) {
        QV::setFromLua(position, given);
        return position;
    }
    const QV::Point_t<float> centre = sprite.getCenter();
    const QV::Point_t<float> top = topLayer ? topLayer->getCenter() : QV::Point_t<float>();
    // Otherwise the sprite's centre, taken relative to the top layer's centre.
    return {centre.x - top.x, centre.y - top.y};
}

bool KavLevel::introducedBefore(const QV::Point_t<float>& a, const QV::Point_t<float>& b) {
    // Points less than a row apart count as one row and are ordered by x. For example, (100, 10)
    // and (50, 30) differ by 20 in y, so (50, 30) comes first.
    if (std::abs(a.y - b.y) < kIntroductionRow) return a.x < b.x;
    return a.y < b.y;
}

void KavLevel::onShiftStartEnd() {
    QV::SmartPtr<Level> self = this;
    if (isGamePlayLevel) finishStoryPresentation(true);
    KavPlayer* player = currentProfile();
    if (player) {
        const QV::utf8string room = player->currentRoomName();
        const int32_t s = player->levelShiftIndex();
        std::set<QV::utf8string>& seen = player->seenIntroductionObjects;
        // Each introduction is chained after the previous one, so they play one after another.
        boost::shared_ptr<QV::Modifier> chain = getAnimationRoot();
        auto introduce = [&](const SpriteExt& sprite) {
            if (chain) chain = unlockAnimation(introductionPosition(sprite), sprite.introductionTextId, 0, chain);
        };
        QV::SmartPtr<Character> staff = entertainer.lock();
        if (staff) {
            const QV::utf8string key =
                room + "_e" + std::to_string(player->episode) + "_" + staff->getName().str();
            if (!seen.count(key) && !staff->introductionTextId.empty()) {
                seen.insert(key);
                // On the first shift the key is still recorded, so the introduction is marked as
                // seen without being shown.
                if (s > 1) introduce(*staff);
            }
        }
        const int32_t standardTray = calcValueI("maxTraySize", 0, nullptr);
        // Iterates over a copy, because the trays list may change while scripts run.
        for (const QV::SmartPtr<Tray>& tray : QV::QVVector<QV::SmartPtr<Tray>>(trays)) {
            if (!tray || !tray->shown) continue;
            const QV::utf8string key = room + "_TRAY-" + std::to_string(tray->maxSize);
            if (seen.count(key)) continue;
            seen.insert(key);
            // Each tray size is recorded once per room, but only trays larger than "maxTraySize"
            // are announced.
            if (tray->maxSize <= standardTray || !chain) continue;
            QV::LuaState* state = QV::getApplicationLuaState();
            const QV::LuaVar pause = state ? state->getGlobals().getField("storyBarsDuration") : QV::LuaVar();
            chain = chain->add(boost::make_shared<QV::ModifierDelay>(
                pause.isNumber() ? QV::luaNumberToInteger<int32_t>(pause.toNumber()) : 0));
            QV::WeakPtr<KavLevel> weak(this);
            QV::WeakPtr<Tray> announced(tray.get());
            // Announced on the level's root, not on the chain: the chain goes on at once.
            chain = chain->add(QV::ModifierFunction::create([weak, announced] {
                QV::SmartPtr<KavLevel> level = weak.lock();
                QV::SmartPtr<Tray> shown = announced.lock();
                if (level && shown) {
                    level->unlockAnimation(level->introductionPosition(*shown), "BIGGER_TRAY", 0,
                                           level->getAnimationRoot());
                }
            }));
        }
        QV::QVVector<SpriteExt*> found;
        collectSprites(gameLayer.get(), found);
        // Held, so that no sprite is freed while its introduction is built.
        std::vector<QV::SmartPtr<SpriteExt>> sprites(found.begin(), found.end());
        std::vector<std::pair<QV::Point_t<float>, QV::SmartPtr<SpriteExt>>> placed;
        for (const QV::SmartPtr<SpriteExt>& sprite : sprites) placed.emplace_back(introductionPosition(*sprite), sprite);
        // A stable sort, so sprites at the same position keep the order in which they were
        // collected.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& a, const auto& b) { return introducedBefore(a.first, b.first); });
        for (const auto& [position, sprite] : placed) {
            // Skipped because the entertainer was handled above with its episode key.
            if (sprite.get() == staff.get()) continue;
            const QV::utf8string key = room + "_" + sprite->getName().str();
            if (seen.count(key) || sprite->introductionTextId.empty()) continue;
            seen.insert(key);
            if (s > 1) introduce(*sprite);
        }
        player->postOnFeed("feed_day_" + std::to_string(player->episode) + "_" + std::to_string(s) + "_start");
    }
    if (isGamePlayLevel && taskSystem) {
        QV::SmartPtr<TaskSystem> tasks = taskSystem;
        const QV::LuaVar none(table.getState());
        // Created only on gameplay levels. finishShift later skips this same "Shift" animation.
        tasks->createAnimation("Shift", none, none);
    }
}

// ---- The frame

void KavLevel::update(int32_t dt) {
    QV::SmartPtr<Level> self = this;  // every step below may run scripts
    Level::update(dt);
    if (floaterManager) {
        boost::shared_ptr<FloaterManager> floaters = floaterManager;
        floaters->update(dt);
    }
    // The score bar also updates during a tutorial, while the clock updates only in play.
    if (isPlaying() || isTutorialActive()) updateScoreBar();
    if (isPlaying()) updateClock();
    if (voiceCooldown > 0) voiceCooldown -= dt;
    KavPlayer* player = currentProfile();
    if (player && player->skip && taskSystem) {
        QV::SmartPtr<TaskSystem> tasks = taskSystem;
        tasks->skipAnimations();
    }
    if (isGamePlayLevel && player && player->hintManager) {
        boost::shared_ptr<HintManager> hints = player->hintManager;
        // Negative frame times are passed to the hint manager as 0.
        hints->update(static_cast<uint32_t>(std::max(dt, 0)));
    }
    // The shift moves forward: running, closed, last customers served, staff done, end check, then
    // the finish hooks. After that comes sending everyone home, then their leaving.
    switch (shiftState) {
    case ShiftState::ShiftRunning:
        if (!isShiftClosed) {
            // The clock only closes the shift; customers already in the shop are still served
            // before it ends.
            if (timerActive && elapsedTime >= static_cast<float>(levelDuration)) closeShift();
        } else if (!anyBusyCustomer()) {
            shiftState = ShiftState::ShiftServingLast;
        }
        break;
    case ShiftState::ShiftServingLast:
        // Counts the delay down by dt. With a delay of 1000 ms and 16 ms frames, this takes about
        // 63 frames.
        if (endLevelDelay < 1) {
            shiftState = ShiftState::ShiftStaffFinishing;
        } else {
            endLevelDelay -= dt;
        }
        break;
    case ShiftState::ShiftStaffFinishing:
        // Customers are not waited for here; only staff who must leave at the end are.
        if (!staffStillWorking(gameLayer.get(), false)) {
            // The class binds no default: a level without one logs a failed call.
            if (table.isTable()) table.getField("onShiftFinishStart").call(table);
            shiftState = ShiftState::ShiftFinishCheck;
        }
        break;
    case ShiftState::ShiftFinishCheck:
        // Polled every frame until the level's check returns true and no story is open.
        if (storyDepth < 1 && table.isTable() && table.getField("finishShiftCheck").call(table).toBool()) {
            table.getField("finishShift").call(table);
        }
        break;
    case ShiftState::ShiftSendingHome: {
        // Waits until the hero is idle, no story is open and no customer is busy before sending
        // everyone home.
        const bool heroWorks = hero && hasTasks(*hero);
        if (!heroWorks && storyDepth < 1 && !findBusyCustomer(gameLayer.get())) {
            sendEveryoneHome();
            shiftState = ShiftState::ShiftLeaving;
        }
        break;
    }
    case ShiftState::ShiftLeaving:
        // Now customers are waited for too. The call runs on each frame of this state until the
        // state changes.
        if (!staffStillWorking(gameLayer.get(), true)) onShiftFinishEnd();
        break;
    default:
        break;
    }
    updateSkipButton();
}

bool KavLevel::anyBusyCustomer() const {
    QV::QVVector<Customer*> customers;
    collectCustomers(gameLayer.get(), customers);
    return std::any_of(customers.begin(), customers.end(), [](const Customer* customer) {
        // A customer counts as busy while held in a group or while it has steps queued after its
        // current one.
        return customer->isGroupHeld() || customer->hasStepsAfterCurrent();
    });
}

void KavLevel::setUpEventBar(int32_t episode, int32_t shift) {
    for (QV::GameNode* bar : {static_cast<QV::GameNode*>(firstGuiBar.get()), static_cast<QV::GameNode*>(secondGuiBar.get())}) {
        QV::SmartPtr<EventBar> found;
        // Searches each bar in turn, skipping obsolete subtrees. The first bar that holds an event
        // bar gets the event.
        QV::GameNode::findFirst(bar, [&](QV::GameNode* node) {
            if (node->isObsolete()) return 2;
            if (auto* typed = dynamic_cast<EventBar*>(node)) found = typed;
            return found ? 1 : 0;
        });
        if (found) {
            found->setEvent(event.get(), episode, shift);
            return;
        }
    }
}

// ---- The end

void KavLevel::closeShift() {
    QV::SmartPtr<Level> self = this;
    // Set before the hooks, so that they and isPlaying already see the shift as closed.
    isShiftClosed = true;
    if (table.isTable()) table.getField("onShiftClose").call(table);
    if (event) {
        boost::shared_ptr<Event> held = event;
        const QV::LuaVar eventTable = held->getLuaTable();
        if (eventTable.isTable()) eventTable.getField("onShiftClose").call(eventTable);
    }
}

void KavLevel::onShiftClose() {
    if (!isGamePlayLevel) return;
    QV::SmartPtr<QV::Scene> scene = currentScene();
    if (!scene) return;
    // A shown "shift_close" dialog is closed first, then found again or created and reopened.
    if (QV::SmartPtr<QV::Dialog> open = scene->findDialog("shift_close");
        open && open->getDialogState() == QV::Dialog::kShown) {
        scene->closeDialog(open.get());
    }
    QV::SmartPtr<QV::Dialog> dialog = scene->findDialog("shift_close");
    if (!dialog) dialog = scene->createDialogByName("shift_close");
    if (!dialog) return;
    // The name is set so that later lookups by "shift_close" find it.
    dialog->setName("shift_close");
    scene->openDialog(dialog);
}

bool KavLevel::defaultFinishShiftCheck() const {
    // A level without a game layer always passes the check.
    return !gameLayer || !findGroupedCustomer(gameLayer.get());
}

void KavLevel::finishShiftWith(bool won, const QV::LuaVar& scoreValue) {
    if (scored) {
        QV::log("KavLevel: the shift has already finished; the second end is ignored\n");
        return;
    }
    // A non-numeric score means a full three stars when the shift is won, and 0 when it is lost.
    int64_t value = scoreValue.isNumber() ? QV::luaNumberToInteger<int32_t>(scoreValue.toNumber())
                                          : (won ? star3Score : 0);
    // The result follows the flag: a won shift reaches the first star, a lost one stays below.
    if (won) value = std::max<int64_t>(value, star1Score);
    // For example, with star1Score 100, a win given 40 becomes 100, and a loss given 150 becomes
    // 99.
    if (!won) value = std::min<int64_t>(value, int64_t{star1Score} - 1);
    // Scores never go below 0, so with a first threshold of 0 a shift cannot be lost.
    score = static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
    finishShift();
}

void KavLevel::finishShift() {
    if (scored) {
        QV::log("KavLevel: the shift has already finished; the second end is ignored\n");
        return;
    }
    // Set first, so that a script run below that ends the shift again only logs.
    scored = true;
    QV::SmartPtr<Level> self = this;  // the scene may unload the level on "nextLevel"
    scoreShift();
    shiftState = ShiftState::ShiftFinishing;
    KavPlayer* player = currentProfile();
    if (player && player->lastEndLevelInfo && player->lastEndLevelInfo->won) {
        player->postOnFeed("feed_day_" + std::to_string(player->episode) + "_" + std::to_string(shiftNumber()) +
                           "_end");
    }
    if (player && player->hintManager && player->hintManager->isActive()) {
        boost::shared_ptr<HintManager> hints = player->hintManager;
        hints->setActive(false);
        hints->clearAll();
    }
    if (isGamePlayLevel && taskSystem) {
        QV::SmartPtr<TaskSystem> tasks = taskSystem;
        // The running "Shift" animation is skipped so that it cannot act after the end.
        if (TasksAnimation* shift = tasks->getScriptedAnimation("Shift")) tasks->skipAnimation(shift);
    }
    const QV::LuaVar post = table.isTable() ? table.getField("createPostShiftAnimation") : QV::LuaVar();
    if (post.isFunction()) {
        post.call(table);
    } else {
        // Nothing else would ever end the shift.
        QV::log("KavLevel: the level has no \"createPostShiftAnimation\"; the shift ends at once\n");
        shiftPendingFinish();
    }
}

void KavLevel::shiftPendingFinish() {
    QV::SmartPtr<Level> self = this;
    // Gameplay levels go straight to the end. Other levels first send their characters home
    // through update.
    if (isGamePlayLevel) {
        onShiftFinishEnd();
        return;
    }
    shiftState = ShiftState::ShiftSendingHome;
    clearSelections();
}

void KavLevel::onShiftFinishEnd() {
    // When exit is requested, the characters walk out first. The ShiftLeaving state then calls
    // this again with the flag cleared, and that call finishes the shift.
    if (exitAllCharactersRequested) {
        exitAllCharactersRequested = false;
        shiftState = ShiftState::ShiftSendingHome;
        return;
    }
    QV::SmartPtr<Level> self = this;
    shiftState = ShiftState::ShiftFinished;
    enableMenuButton(*this, false);
    // Called with a nil value on the level's Lua state.
    handleTrigger("nextLevel", QV::LuaVar(table.getState()));
}

void KavLevel::clearSelections() {
    QV::QVVector<Object*> objects;
    collectObjects(objects);
    // Held, so that each object stays alive while its deselection runs.
    std::vector<QV::SmartPtr<Object>> held(objects.begin(), objects.end());
    for (const QV::SmartPtr<Object>& object : held) {
        if (object->isSelected()) object->setSelected(false);
    }
}

void KavLevel::sendEveryoneHome() {
    QV::SmartPtr<Level> self = this;
    std::vector<QV::SmartPtr<Character>> leaving;
    for (QV::GameNode::SiblingIterator it(gameLayer.get()); *it; it.next()) {
        if (auto* character = dynamic_cast<Character*>(*it)) leaving.emplace_back(character);
    }
    // Used when there is no exit hook or when the hook gives no answer; with no first area, it is
    // the default point.
    const QV::Point_t<float> firstExit = areas.empty() || !areas[0] ? QV::Point_t<float>() : areas[0]->firstExit();
    const QV::LuaVar exitHook = table.isTable() ? table.getField("getExitPositionForCharacter") : QV::LuaVar();
    int32_t delay = 0;
    for (const QV::SmartPtr<Character>& character : leaving) {
        if (!character->needsToExitForLevelEnd) continue;
        if (taskSystem) {
            QV::SmartPtr<TaskSystem> tasks = taskSystem;
            // Earlier tasks are cancelled, so the walk out starts right after the wait.
            tasks->cancelAllTasksFor(character.get());
        }
        if (auto* staff = dynamic_cast<StationaryCharacter*>(character.get())) staff->stationaryActive = false;
        // Each leaver gets a task built with a delay that grows by kLeaveIntervalMs before its
        // walk. The delays run 0, 500 and 1000 ms for the first three.
        character->addTask(boost::make_shared<Task>(delay));
        QV::Point_t<float> exit = firstExit;
        if (exitHook.toBool()) {
            const QV::LuaVar answer = callWithObjects(exitHook, this, character.get());
            // A missing coordinate keeps the first exit's.
            if (!answer.isNil()) QV::setFromLua(exit, answer);
        }
        auto walk = boost::make_shared<WalkToTask>(Target::ofPoint(exit));
        walk->playDefaultOnFinish = true;
        character->addTask(walk);
        delay += kLeaveIntervalMs;
    }
    clearSelections();
}

// ---- Input and triggers

bool KavLevel::acceptsMouseOver() const {
    if (storyDepth >= 1) return false;
    // Input needs a hero during play, unless the level always accepts input.
    if (!((hero && isPlaying()) || inputAlwaysEnabled)) return false;
    bool hintOpen = false;
    if (QV::Scene* scene = currentScene()) {
        for (const QV::SmartPtr<QV::Dialog>& dialog : scene->getDialogs()) {
            if (!dialog || dialog->getDialogState() != QV::Dialog::kShown) continue;
            const QV::utf8string& name = dialog->getName();
            if (name == "DIALOG_HINT") {
                hintOpen = true;
            } else if (name != "shift_close") {
                // Any other shown dialog blocks mouse-over.
                return false;
            }
        }
    }
    // An open hint dialog allows input even while the level is suspended.
    return hintOpen || !isSuspended();
}

bool KavLevel::processClick(const QV::MouseMessageData& message) {
    QV::SmartPtr<Level> self = this;
    // Taken before the base click handling, which may change the object under the mouse.
    QV::SmartPtr<Object> clicked = mouseOverObject;
    const bool handled = Level::processClick(message);
    // The entertainer is deselected on any click that does not land on it.
    if (QV::SmartPtr<Character> staff = entertainer.lock(); staff && staff.get() != clicked.get()) {
        staff->setSelected(false);
    }
    if (handled || !isGamePlayLevel || !isPlaying() || hasShiftFinished() || !hero || !gameLayer) return handled;
    const QV::Point_t<float> at = gameLayer->toLocal(message.position.x, message.position.y);
    // Only an unhandled click inside the kitchen area during play moves the hero.
    if (!insideArea(kitchenArea, at)) return handled;
    QV::SmartPtr<Object> walker = hero;
    // Tray queues hold no items yet, so the hero's tray never keeps it in place.
    const QV::LuaVar before = table.isTable() ? table.getField("beforeAddWorkTaskOnClick") : QV::LuaVar();
    // The level's hook can veto the walk by returning true.
    if (before.toBool() && callWithLevelAndObject(before, this, walker.get()).toBool()) return handled;
    const QV::LuaVar place = table.isTable() ? table.getField("heroPosition") : QV::LuaVar();
    // Without a "heroPosition" table, the click does nothing more.
    if (place.isTable()) {
        QV::Point_t<float> point;
        QV::setFromLua(point, place);
        auto walk = boost::make_shared<WalkToTask>(Target::ofPoint(point));
        walk->playDefaultOnFinish = true;
        walk->directionOnFinish = Character::kDown;
        walker->addTask(walk);
    }
    return handled;
}

bool KavLevel::handleTrigger(const QV::utf8string& name, const QV::LuaVar& value) {
    QV::SmartPtr<Level> self = this;
    if (name == "createEvent") {
        const QV::LuaVar events = table.isTable() ? table.getField("events") : QV::LuaVar();
        const QV::LuaVar optionId = table.isTable() ? table.getField("optionId") : QV::LuaVar();
        KavPlayer* player = currentProfile();
        if (events.toBool() && optionId.isString() && player) {
            const auto found = player->upgrades.find(optionId.toString());
            // A missing upgrade gives an empty choice key.
            const QV::utf8string choice = found == player->upgrades.end() ? QV::utf8string() : found->second.selection;
            const QV::LuaVar description = events.getField(choice);
            if (description.isTable()) createEvent(description, true);
        }
        // "createEvent" is handled here and never passed on to Level::handleTrigger.
        return false;
    }
    return Level::handleTrigger(name, value);
}
