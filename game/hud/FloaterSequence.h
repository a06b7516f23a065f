#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "game/level/SpriteExt.h"

class BonusFloater;
class Level;

namespace QV {
class LuaVar;
class Modifier;
}  // namespace QV

// The rising score lines of one event (a delivery, a checkout, a scripted bonus), grouped so that
// they rise together and leave together. Made from a description table applied as a level
// sprite's; its lines (BonusFloater) are its children, listed weakly in the order they were
// added, each tagged with its row. Once the chain it waits for has run, every floating line rises
// by the sequence's Lua "ySpeed" (units per second, 0 when no number) each frame. Its removal is
// scheduled on an animation root: "FloaterSequence_removeDelay" ms (kDefaultRemoveDelayMs when
// that global is no number) after scheduleRemove it is marked obsolete with its lines.
// Keeps the "SpriteExt" Lua class; not a factory class: only native code makes it. Owned through
// its reference count by the layer that holds it. Main thread only.
class FloaterSequence : public SpriteExt {
public:
    // Room reserved for the lines.
    static constexpr int kInitialCapacity = 100;
    // The removal delay when the global gives none, ms.
    static constexpr int32_t kDefaultRemoveDelayMs = 2000;

    FloaterSequence();
    // A sequence with the description (a table, else nothing) applied as a SpriteExt's. The set-up
    // runs once the sequence is owned: a script in it may hold and drop the node.
    static QV::SmartPtr<FloaterSequence> create(const QV::LuaVar& description);
    ~FloaterSequence() override;

    // ---- GameNode: the rise, only once started.
    void tick(int32_t dt) override;

    // ---- FloaterSequence
    // Lists the line (null is ignored) weakly, gives it the tag and adds it as the last child.
    void addFloater(const QV::SmartPtr<BonusFloater>& floater, int32_t tag);
    // Appends to chain a step that starts the sequence (at once without a chain), and to the
    // current level's animation root (else the chain's tree) the delay and the obsolete mark.
    // Without either the sequence is started and removed only with its layer.
    void scheduleRemove(const boost::shared_ptr<QV::Modifier>& chain);
    void markStarted() { started = true; }
    // The checkout floaters of a payment, from the Lua global "checkoutSequence": a sequence in
    // the level's fade layer removed through chain, the payment line of its "checkout" (score
    // amount, row 0) at (x, y), and when comboBonus > 0 the combo line of its "checkoutCombo"
    // (the value comboBonus, row -1) "offsetY" lower; both share one sound step starting at
    // comboCount. Null (logged) without the global as a table, a level or its fade layer.
    static QV::SmartPtr<FloaterSequence> buildCheckoutSequence(Level* level, const boost::shared_ptr<QV::Modifier>& chain,
                                                               int32_t amount, int32_t comboBonus, int32_t comboCount,
                                                               float x, float y);
    bool isStarted() const { return started; }

    const QV::QVVector<QV::WeakPtr<BonusFloater>>& getFloaters() const { return floaters; }

private:
    QV::QVVector<QV::WeakPtr<BonusFloater>> floaters;
    bool started = false;
};
