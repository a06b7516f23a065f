#include "game/hud/DeliverFloaterSequence.h"

DeliverFloaterSequence::DeliverFloaterSequence() { records.reserve(kInitialCapacity); }

DeliverFloaterSequence::Record* DeliverFloaterSequence::recordFor(QV::GameNode* node) {
    if (!node) return nullptr;
    // Weak references compare by the node's weak block, which no other node gets while the
    // record holds it: a new node at a dead one's address finds no stale record.
    const QV::WeakPtr<QV::GameNode> wanted(node);
    for (Record& record : records) {
        if (record.target == wanted) return &record;
    }
    Record& made = records.emplace_back();
    made.target = node;
    made.entries.reserve(kInitialCapacity);
    return &made;
}

void DeliverFloaterSequence::addEntry(QV::GameNode* node, int32_t kind, int32_t value, float extra) {
    if (Record* record = recordFor(node)) record->entries.push_back({kind, value, extra});
}
