#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/scene/GameNode.h"

// The bonuses collected while one delivery is handed over, one record per node (a customer or a
// customer group) in the order the nodes first earned one, each with its entries in the order
// they were earned; the shop level shows them together as one rising floater sequence. Owned
// through a shared pointer by the level while the delivery lasts; holds its nodes weakly.
// Main thread only.
class DeliverFloaterSequence {
public:
    // One bonus line: its kind, the amount shown, and a count kept as a float.
    struct Entry {
        int32_t kind = 0;
        int32_t value = 0;
        float extra = 0.0f;
    };
    // The bonuses of one node.
    struct Record {
        QV::WeakPtr<QV::GameNode> target;
        QV::QVVector<Entry> entries;
    };
    // Room reserved for the records of a new sequence and the entries of a new record.
    static constexpr int kInitialCapacity = 100;

    DeliverFloaterSequence();

    // The record of that node (found by identity, also while the node is being destroyed),
    // appended when there is none. Null for a null node. Valid until the next record is added.
    Record* recordFor(QV::GameNode* node);
    // Appends an entry to the node's record; nothing for a null node.
    void addEntry(QV::GameNode* node, int32_t kind, int32_t value, float extra);
    // The kinds of the delivery's bonus entries, and the three that append them to the node's
    // record (the extra a count kept as a float).
    static constexpr int32_t kFullOrder = 0;
    static constexpr int32_t kChain = 1;
    static constexpr int32_t kInspiration = 6;
    void addFullOrderBonus(QV::GameNode* node, int32_t value, int32_t extra) {
        addEntry(node, kFullOrder, value, static_cast<float>(extra));
    }
    void addChainBonus(QV::GameNode* node, int32_t value, int32_t extra) {
        addEntry(node, kChain, value, static_cast<float>(extra));
    }
    void addInspirationBonus(QV::GameNode* node, int32_t value, int32_t extra) {
        addEntry(node, kInspiration, value, static_cast<float>(extra));
    }
    // Drops every record.
    void clear() { records.clear(); }

    const QV::QVVector<Record>& getRecords() const { return records; }

    QV::QVVector<Record> records;
};
