// The delivery floaters: the bonuses a delivery collects, shown as one rising sequence of lines
// per delivery; the checkout floaters at a node; the scripts' score floaters.
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/ModifierGroup.h"
#include "game/hud/BonusFloater.h"
#include "game/hud/DeliverFloaterSequence.h"
#include "game/hud/FloaterSequence.h"
#include "game/level/LevelLayer.h"
#include "game/level/SpriteExt.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"

namespace {

// table.copy_into(into, from, all levels, keeping what into has): fills the missing keys.
void fillMissing(const QV::LuaVar& into, const QV::LuaVar& from) {
    // The script function is looked up anew on each call; when it is missing, the log names it and
    // "into" is left as it was.
    const QV::LuaVar copyInto = into.getGlobals().getField("table").getField("copy_into");
    if (!copyInto.isCallable()) {
        QV::log("KavLevel: the script function table.copy_into is missing\n");
        return;
    }
    copyInto.call(into, from, -1, true);
}

QV::LuaVar globalTable(const char* name) {
    QV::LuaState* state = QV::getApplicationLuaState();
    return state ? state->getGlobals().getField(name) : QV::LuaVar();
}

}  // namespace

// Each begin replaces the pending sequence, so records gathered since the last flush and never
// flushed are dropped.
void KavLevel::beginDeliverSequence() { pendingDeliveries = boost::make_shared<DeliverFloaterSequence>(); }

// The second sequence is kept apart from the first and is shown with its own sound step counter.
void KavLevel::beginSecondDeliverSequence() { pendingDeliveries2 = boost::make_shared<DeliverFloaterSequence>(); }

void KavLevel::flushDeliverSequence() {
    // Taken first: a line's script may begin the next delivery.
    const boost::shared_ptr<DeliverFloaterSequence> sequence = std::move(pendingDeliveries);
    pendingDeliveries.reset();
    // The sound step is passed by reference, so its count carries over from one delivery to the
    // next.
    if (sequence) showDeliverFloaters(*sequence, getAnimationRoot(), deliverySoundStep);
}

void KavLevel::flushSecondDeliverSequence() {
    const boost::shared_ptr<DeliverFloaterSequence> sequence = std::move(pendingDeliveries2);
    pendingDeliveries2.reset();
    if (sequence) showDeliverFloaters(*sequence, getAnimationRoot(), deliverySoundStep2);
}

void KavLevel::showDeliverFloaters(DeliverFloaterSequence& sequence,
                                   const boost::shared_ptr<QV::ModifierGroup>& animationRoot, int32_t& soundStep) {
    QV::SmartPtr<QV::GameNode> keep(this);
    // The records leave the sequence before any line is built: a builder's script cannot change
    // the walk, and the sequence ends empty whatever happens.
    QV::QVVector<DeliverFloaterSequence::Record> records = std::move(sequence.records);
    // The sequence is cleared after the move, leaving it empty whatever the move left behind.
    sequence.clear();
    const QV::LuaVar desc = globalTable("deliverSequence");
    // Without the description table or the fade layer the records are discarded; the log is
    // written only when there were records to lose.
    if (!desc.isTable() || !fadeLayer) {
        if (!records.empty()) QV::log("KavLevel: no delivery floaters without the table \"deliverSequence\"\n");
        return;
    }
    QV::SmartPtr<LevelLayer> layer = fadeLayer;
    QV::SmartPtr<FloaterSequence> floaters = FloaterSequence::create(desc);
    // The floater group is scheduled for removal through the given animation root.
    floaters->scheduleRemove(animationRoot);
    layer->addChild(floaters.get());

    // A level-supplied builder takes precedence; BonusFloater::build is the fallback.
    const auto build = bonusFloaterBuilder ? bonusFloaterBuilder : decltype(bonusFloaterBuilder)(&BonusFloater::build);
    const auto place = [&floaters](const QV::SmartPtr<BonusFloater>& line, int32_t row, QV::Point_t<float> at) {
        if (!line) return;
        floaters->addFloater(line, row);
        line->setPosition(at.x, at.y);
    };
    int32_t row = 0;
    for (const DeliverFloaterSequence::Record& record : records) {
        // Each record gets its own row, numbered from 1.
        ++row;
        // The target is held weakly; once it is gone, deliveryPosition falls back to the level's
        // own screen location.
        const QV::SmartPtr<QV::GameNode> node = record.target.lock();
        const QV::Point_t<float> at = deliveryPosition(node.get());
        for (const DeliverFloaterSequence::Entry& entry : record.entries) {
            // Each full-order entry becomes a line of its own in the record's row.
            if (entry.kind != DeliverFloaterSequence::kFullOrder) continue;
            place(build(desc.getField("fullOrder"), this, {entry.value}, &soundStep, -1, -1), row, at);
        }
        QV::QVVector<int32_t> values;
        const char* comboKey = nullptr;
        int32_t chainLength = 0;
        for (const DeliverFloaterSequence::Entry& entry : record.entries) {
            if (entry.kind != DeliverFloaterSequence::kChain && entry.kind != DeliverFloaterSequence::kInspiration) {
                continue;
            }
            values.push_back(entry.value);
            comboKey = entry.kind == DeliverFloaterSequence::kChain ? "deliverCombo" : "inspirationCombo";
            // Chain and inspiration entries merge into one combo line. Its key follows the last
            // such entry, and its chain length is the largest truncated extra. For example, chain
            // 50 with extra 2.7 and chain 20 with extra 3.0 give sorted values {20, 50}, length 3
            // and "deliverCombo".
            chainLength = std::max(chainLength, static_cast<int32_t>(std::trunc(entry.extra)));
        }
        // A record without combo entries adds no combo line.
        if (!comboKey) continue;
        std::sort(values.begin(), values.end());
        place(build(desc.getField(comboKey), this, values, &soundStep, chainLength, -1), row, at);
    }
}

QV::Point_t<float> KavLevel::deliveryPosition(QV::GameNode* node) const {
    SpriteExt* anchor = nullptr;
    if (auto* group = dynamic_cast<CustomerGroup*>(node)) {
        // A customer group anchors its floaters at its main customer.
        anchor = group->getMainCustomer();
    } else {
        anchor = dynamic_cast<SpriteExt*>(node);
    }
    QV::Point_t<float> screen = getScreenLocation();
    if (anchor && anchor->getParent()) {
        // Where its overhead sits: above the top edge of its image unless placed explicitly.
        QV::Point_t<float> offset = anchor->overheadPosition;
        // Unless the Y offset is marked fixed, the floater rises to the image's top: an anchor
        // point y of 120 gives an offset of -120.
        if (!(anchor->overheadFlags & SpriteExt::kOverheadYFixed)) offset.y = -anchor->anchor.getPoint().y;
        screen = anchor->getParent()->toGlobal(anchor->getX() + offset.x, anchor->getY() + offset.y);
    } else if (node) {
        // A node that is neither a group nor a SpriteExt, or has no parent, uses its screen
        // centre.
        screen = node->getScreenCenter();
    }
    // The point is returned in the fade layer's local coordinates, where the floaters are added.
    return fadeLayer ? fadeLayer->toLocal(screen.x, screen.y) : screen;
}

void KavLevel::floaterPositionFor(SpriteExt* node, int32_t amount, int32_t comboBonus, int32_t comboCount) {
    if (!node) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    const QV::Point_t<float> at = node->getFloaterScreenPosition();
    // The checkout sequence starts at the node's own floater screen position.
    FloaterSequence::buildCheckoutSequence(this, getAnimationRoot(), amount, comboBonus, comboCount, at.x, at.y);
}

QV::SmartPtr<FloaterSequence> KavLevel::createScoreFloater(const QV::LuaVar& description) {
    if (!description.isTable() || !fadeLayer) {
        QV::log("KavLevel: createScoreFloater needs a description table and the fade layer\n");
        return nullptr;
    }
    QV::SmartPtr<QV::GameNode> keep(this);
    // The description is copied so that filling in missing keys leaves the caller's table
    // unchanged.
    const QV::LuaVar copy = description.copy();
    if (const QV::LuaVar id = copy.getField("id"); id.isString()) {
        const QV::LuaVar named = copy.getGlobals().getField(id.toString());
        // A string id names a global table whose keys fill in the ones the copy lacks.
        if (named.toBool()) fillMissing(copy, named);
    }
    const QV::LuaVar floater = copy.getField("floater");
    if (floater.isTable()) {
        if (const QV::LuaVar id = floater.getField("id"); id.isString()) {
            const QV::LuaVar entry = copy.getField(id.toString());
            // The floater's id names an entry in the copy itself, whose keys complete the floater
            // table.
            if (entry.toBool()) fillMissing(floater, entry);
        }
    }
    QV::SmartPtr<LevelLayer> layer = fadeLayer;
    QV::SmartPtr<FloaterSequence> sequence = FloaterSequence::create(copy);
    sequence->scheduleRemove(getAnimationRoot());
    layer->addChild(sequence.get());
    // A description without a floater table still yields a sequence, already added to the fade
    // layer, that has no line.
    if (!floater.isTable()) {
        QV::log("KavLevel: createScoreFloater without a \"floater\" table shows no line\n");
        return sequence;
    }
    // Each score floater counts its sounds from 1.
    int32_t soundStep = 1;
    BonusFloater::buildFromTable(sequence.get(), floater, this, &soundStep);
    return sequence;
}
