// The records behind the delivery floaters: one per node in the order the nodes first earned a
// bonus, found again by identity, with room for a delivery's worth of both.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/scene/GameNode.h"
#include "game/hud/DeliverFloaterSequence.h"

namespace {

// Each record becomes "name: kind/value/extra ...", records are joined by " | ", and a target that
// is no longer alive shows as "<gone>".
std::string describe(const DeliverFloaterSequence& sequence) {
    std::string text;
    for (const DeliverFloaterSequence::Record& record : sequence.getRecords()) {
        QV::SmartPtr<QV::GameNode> target = record.target.lock();
        text += (text.empty() ? "" : " | ") + (target ? target->getName().str() : std::string("<gone>")) + ":";
        for (const DeliverFloaterSequence::Entry& entry : record.entries) {
            text += " " + std::to_string(entry.kind) + "/" + std::to_string(entry.value) + "/" +
                    std::to_string(static_cast<int>(entry.extra));
        }
    }
    return text;
}

// Entries for one node join that node's record, and records keep the order of each node's first
// entry. A node with the same name gets a record of its own, and a null node is ignored.
TEST(DeliverFloaterSequenceTest, EntriesGoToTheirNodesRecordInFirstEarnedOrder) {
    QV::SmartPtr<QV::GameNode> anna(new QV::GameNode("anna"));
    QV::SmartPtr<QV::GameNode> group(new QV::GameNode("group"));
    QV::SmartPtr<QV::GameNode> twin(new QV::GameNode("anna"));  // same name, another node

    DeliverFloaterSequence sequence;
    // Room is reserved before the first entry is added.
    EXPECT_GE(sequence.records.capacity(), DeliverFloaterSequence::kInitialCapacity);
    sequence.addEntry(anna.get(), 0, 25, 3.0f);
    sequence.addEntry(group.get(), 1, 10, 2.0f);
    sequence.addEntry(anna.get(), 6, 5, 4.0f);
    sequence.addEntry(twin.get(), 1, 7, 1.0f);
    sequence.addEntry(nullptr, 0, 99, 9.0f);
    EXPECT_EQ(describe(sequence), "anna: 0/25/3 6/5/4 | group: 1/10/2 | anna: 1/7/1");
    // Each record's entry list gets the same reserved room.
    EXPECT_GE(sequence.getRecords()[0].entries.capacity(), DeliverFloaterSequence::kInitialCapacity);
    // A null node has no record.
    EXPECT_EQ(sequence.recordFor(nullptr), nullptr);

    // clear leaves no records.
    sequence.clear();
    EXPECT_EQ(describe(sequence), "");
}

// A record stays after its node is released, and a new node gets a new record even at a reused
// address: one record for ben and eight for the new nodes make 9.
TEST(DeliverFloaterSequenceTest, ANodeThatLeftKeepsItsRecordAndANewNodeGetsItsOwn) {
    DeliverFloaterSequence sequence;
    QV::SmartPtr<QV::GameNode> ben(new QV::GameNode("ben"));
    sequence.addEntry(ben.get(), 0, 25, 1.0f);
    ben = nullptr;
    // New nodes, possibly at the address the gone one had.
    for (int i = 0; i < 8; ++i) {
        QV::SmartPtr<QV::GameNode> next(new QV::GameNode("next"));
        sequence.addEntry(next.get(), 1, i, 0.0f);
    }
    ASSERT_EQ(sequence.getRecords().size(), 9);
    EXPECT_EQ(describe(sequence).substr(0, 15), "<gone>: 0/25/1 ");
    for (int i = 1; i < 9; ++i) EXPECT_EQ(sequence.getRecords()[i].entries.size(), 1) << i;
}

}  // namespace

// A full order bonus adds kind 0, a chain bonus kind 1 and an inspiration bonus kind 6, each with
// its count as the float extra; a null node adds nothing.
TEST(DeliverFloaterSequenceTest, TheThreeBonusesAddTheirKindsWithTheCountAsAFloat) {
    QV::SmartPtr<QV::GameNode> anna(new QV::GameNode("anna"));
    QV::SmartPtr<QV::GameNode> group(new QV::GameNode("group"));
    DeliverFloaterSequence sequence;
    sequence.addFullOrderBonus(anna.get(), 25, 3);
    sequence.addChainBonus(group.get(), 10, 2);
    sequence.addInspirationBonus(anna.get(), 5, 4);
    sequence.addChainBonus(nullptr, 1, 1);
    EXPECT_EQ(describe(sequence), "anna: 0/25/3 6/5/4 | group: 1/10/2");
}
