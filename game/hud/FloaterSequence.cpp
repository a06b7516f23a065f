/*
 * Builds and drives a group of rising score lines. create applies a description table, addFloater
 * lists each line weakly and adopts it as a child, and scheduleRemove starts the rise when a
 * modifier chain reaches its step and queues a delayed obsolete mark. tick then moves every
 * living, floating line up each frame. buildCheckoutSequence strings these together for a payment
 * line and an optional combo line.
 */
#include "game/hud/FloaterSequence.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "game/hud/BonusFloater.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"

FloaterSequence::FloaterSequence() { floaters.reserve(kInitialCapacity); }

QV::SmartPtr<FloaterSequence> FloaterSequence::create(const QV::LuaVar& description) {
    // The sequence is held by the smart pointer before its set-up runs, so a script that takes and
    // drops a reference cannot destroy it midway.
    QV::SmartPtr<FloaterSequence> sequence(new FloaterSequence());
    // A description that is not a table leaves a bare sequence.
    if (description.isTable()) {
        QV::LuaObject& scriptable = *sequence;
        scriptable.setup(description);
    }
    return sequence;
}

FloaterSequence::~FloaterSequence() = default;

void FloaterSequence::tick(int32_t dt) {
    // Nothing rises until scheduleRemove or its chain step has called markStarted.
    if (!started) return;
    const QV::LuaVar table = getLuaTable();
    const QV::LuaVar speed = table.isTable() ? table.getField("ySpeed") : QV::LuaVar();
    if (!speed.isNumber()) return;
    // The speed is per second and dt is in ms: dt 16 with ySpeed 50 gives 0.8 units, taken off y
    // so the lines move up.
    const float rise = static_cast<float>(dt) * static_cast<float>(speed.toNumber()) / 1000.0f;
    for (const QV::WeakPtr<BonusFloater>& link : floaters) {
        // Lines are listed weakly, so one already destroyed is skipped here.
        QV::SmartPtr<BonusFloater> floater = link.lock();
        if (floater && floater->isFloating()) floater->setY(floater->getY() - rise);
    }
}

void FloaterSequence::addFloater(const QV::SmartPtr<BonusFloater>& floater, int32_t tag) {
    if (!floater) return;
    // The weak entry lets a line be destroyed with its parent without the list keeping it alive.
    floaters.push_back(QV::WeakPtr<BonusFloater>(floater.get()));
    floater->setTag(tag);
    addChild(floater.get());
}

void FloaterSequence::scheduleRemove(const boost::shared_ptr<QV::Modifier>& chain) {
    // The chain step holds the sequence only weakly, so it does nothing if the sequence is already
    // gone when the chain reaches it.
    const QV::WeakPtr<FloaterSequence> weak(this);
    if (chain) {
        chain->add(QV::makeModifierFunction(this, [weak] {
            if (QV::SmartPtr<FloaterSequence> self = weak.lock()) self->markStarted();
        }));
    } else {
        markStarted();
    }
    boost::shared_ptr<QV::Modifier> root;
    if (Level* level = Level::getCurrent()) root = level->getAnimationRoot();
    // Without a level root the delay and obsolete mark are added to the chain itself.
    if (!root) root = chain;
    if (!root) return;
    int32_t delay = kDefaultRemoveDelayMs;
    if (QV::LuaState* state = QV::getApplicationLuaState()) {
        const QV::LuaVar global = state->getGlobals().getField("FloaterSequence_removeDelay");
        // A global of 1500.7 gives a delay of 1500 ms, since the cast truncates.
        if (global.isNumber()) delay = static_cast<int32_t>(global.toNumber());
    }
    // The obsolete mark follows the delay.
    root->add(QV::ModifierDelay::create(delay))->add(QV::ModifierObsolete::create(this));
}

QV::SmartPtr<FloaterSequence> FloaterSequence::buildCheckoutSequence(Level* level,
                                                                     const boost::shared_ptr<QV::Modifier>& chain,
                                                                     int32_t amount, int32_t comboBonus,
                                                                     int32_t comboCount, float x, float y) {
    QV::LuaState* state = QV::getApplicationLuaState();
    const QV::LuaVar desc = state ? state->getGlobals().getField("checkoutSequence") : QV::LuaVar();
    if (!desc.isTable() || !level || !level->fadeLayer) {
        QV::log("FloaterSequence: no checkout floaters without the table \"checkoutSequence\" and a level\n");
        return nullptr;
    }
    // Holds the level for the rest of the build, while lines that take the level are made and
    // their scripts run.
    QV::SmartPtr<QV::GameNode> keepLevel(level);
    QV::SmartPtr<FloaterSequence> sequence = create(desc);
    sequence->scheduleRemove(chain);
    level->fadeLayer->addChild(sequence.get());
    // One counter passed by pointer to both lines, so the combo line continues the sound steps
    // from where the payment line left them.
    int32_t soundStep = comboCount;
    QV::SmartPtr<BonusFloater> payment(new BonusFloater(level));
    sequence->addFloater(payment, 0);
    payment->play(desc.getField("checkout"), amount, {}, &soundStep);
    payment->setPosition(x, y);
    if (comboBonus > 0) {
        const QV::LuaVar combo = desc.getField("checkoutCombo");
        QV::SmartPtr<BonusFloater> line(new BonusFloater(level));
        sequence->addFloater(line, -1);
        line->play(combo, 0, {comboBonus}, &soundStep);
        const QV::LuaVar offset = combo.isTable() ? combo.getField("offsetY") : QV::LuaVar();
        // Without a numeric "offsetY" the combo line sits at the payment line's y.
        line->setPosition(x, y + (offset.isNumber() ? static_cast<float>(offset.toNumber()) : 0.0f));
    }
    return sequence;
}
