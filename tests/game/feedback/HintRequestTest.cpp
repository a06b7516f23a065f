// Hint requests: finding a request by hint id and object, revoking a request with its children,
// each callback once, also when callbacks revoke other requests themselves, and clearing them all
// when the hints stop.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaObject.h"
#include "game/feedback/HintManager.h"

namespace {

// A manager whose requests record their revocations: "<id><+ with the parent, - alone>".
class HintRequestTest : public ::testing::Test {
protected:
    Hint* request(const char* id, const QV::LuaObject* target, Hint* parent = nullptr) {
        return hints.requestHint(id, target, true, parent, [this](Hint* hint, bool withParent) {
            log += (log.empty() ? "" : " ") + hint->hintID.str() + (withParent ? "+" : "-");
            EXPECT_EQ(hints.findRequest(hint->hintID, hint->target), nullptr) << "already out of the lists";
        });
    }

    HintManager hints;
    QV::LuaObject counter;
    QV::LuaObject rack;
    std::string log;
};

TEST_F(HintRequestTest, FindRequestMatchesTheIdAndTheTargetUnlessNoneIsGiven) {
    Hint* stockRack = request("Stock", &rack);
    Hint* stockCounter = request("Stock", &counter);
    Hint* checkout = request("Checkout", &counter);
    Hint* child = request("Restock", &counter, stockCounter);
    ASSERT_NE(child, nullptr);

    struct Case {
        const char* id;
        const QV::LuaObject* target;
        Hint* expected;
    };
    const Case cases[] = {
        {"Stock", &counter, stockCounter}, {"Stock", &rack, stockRack},        {"Stock", nullptr, stockRack},
        {"Checkout", &rack, nullptr},      {"Checkout", nullptr, checkout},    {"stock", &counter, nullptr},
        {"Restock", &counter, child},      {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.target == &counter ? " counter" : c.target ? " rack" : " any"));
        EXPECT_EQ(hints.findRequest(c.id, c.target), c.expected);
    }
    // A list of its own: the roots do not hold the child, its parent's children do.
    EXPECT_EQ(HintManager::findRequest(hints.getRoots(), "Restock", nullptr), nullptr);
    EXPECT_EQ(HintManager::findRequest(stockCounter->children, "Restock", &counter), child);
}

TEST_F(HintRequestTest, RevokingARequestRevokesItsChildrenFirstAndEachOnce) {
    Hint* parent = request("Parent", &counter);
    request("A", &counter, parent);
    Hint* b = request("B", &counter, parent);
    request("C", &counter, b);
    Hint* other = request("Other", &rack);

    hints.revokeRequest(parent);
    EXPECT_EQ(log, "A+ C+ B+ Parent-");
    ASSERT_EQ(hints.getRequests().size(), 1u);
    EXPECT_EQ(hints.getRequests()[0], other);

    // Revoking it again, or something this manager never held, does nothing.
    log.clear();
    hints.revokeRequest(parent);
    hints.revokeRequest(nullptr);
    Hint foreign;
    hints.revokeRequest(&foreign);
    EXPECT_EQ(log, "");
    EXPECT_EQ(hints.requestHint("Late", &counter, true, parent, {}), nullptr) << "no child for a revoked parent";
}

TEST_F(HintRequestTest, ARevokedChildLeavesItsParentWithTheOthers) {
    Hint* parent = request("Parent", &counter);
    Hint* first = request("First", &counter, parent);
    Hint* second = request("Second", &counter, parent);
    hints.revokeRequest(first);
    EXPECT_EQ(log, "First-");
    ASSERT_EQ(parent->children.size(), 1u);
    EXPECT_EQ(parent->children[0], second);
    EXPECT_EQ(hints.getRoots().size(), 1u);
}

TEST_F(HintRequestTest, ACallbackThatRevokesAnotherRequestDoesNotRevokeItTwice) {
    Hint* parent = request("Parent", &counter);
    Hint* later = nullptr;
    hints.requestHint("Early", &counter, true, parent, [&](Hint*, bool) {
        log += "Early";
        hints.revokeRequest(later);  // a sibling still waiting for its turn
        hints.revokeRequest(parent);  // an ancestor being revoked: already out of the lists
    });
    later = request("Later", &counter, parent);
    hints.revokeRequest(parent);
    EXPECT_EQ(log, "Early Later- Parent-");
    EXPECT_TRUE(hints.getRequests().empty());
    EXPECT_TRUE(hints.getRoots().empty());
}

TEST_F(HintRequestTest, ClearAllRevokesEveryRootWithItsChildrenAndForgetsWhatTheCallbacksAsked) {
    EXPECT_FALSE(hints.isActive()) << "the shift switches them on";
    hints.setActive(true);
    Hint* parent = request("Parent", &counter);
    request("A", &counter, parent);
    request("B", &rack, parent);
    hints.requestHint("Other", &rack, true, nullptr, [&](Hint*, bool withParent) {
        log += std::string(" Other") + (withParent ? "+" : "-");
        // A request made while the hints are being cleared is cleared too, unannounced.
        request("Late", &counter);
    });
    hints.clearAll();
    EXPECT_EQ(log, "A+ B+ Parent- Other-");
    EXPECT_TRUE(hints.getRequests().empty());
    EXPECT_TRUE(hints.getRoots().empty());
    EXPECT_EQ(hints.findRequest("Late", nullptr), nullptr);
    EXPECT_TRUE(hints.isActive()) << "switching the hints off is the level's";

    // Nothing to clear: nothing happens; new requests start a fresh list.
    log.clear();
    hints.clearAll();
    EXPECT_EQ(log, "");
    Hint* again = request("Again", &counter);
    ASSERT_EQ(hints.getRequests().size(), 1u);
    EXPECT_EQ(hints.getRequests()[0], again);
}

}  // namespace
