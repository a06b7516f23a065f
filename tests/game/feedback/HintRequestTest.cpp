// Hint requests: made only with a presenter, while hints are on and for a defined id; finding a
// request by hint id and sprite, revoking a request with its children (each callback once, also
// when callbacks revoke other requests themselves, a shown one hidden first), which request is
// shown next and which chains count as shown, a target that goes while its request lives, and
// clearing them all when the hints stop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/SavedDataTestSupport.h"
#include "engine/scene/Sprite.h"
#include "game/feedback/HintManager.h"
#include "platform/system/Log.h"
#include "tests/game/feedback/RecordingHintPresenter.h"

namespace {

// Inherits only the saved-folder application's constructors, giving the fixture an application
// type of its own to pass to SavedDataAppTest.
class HintApp : public savedtest::SavedFolderApp {
public:
    using SavedFolderApp::SavedFolderApp;
};

// A manager whose requests record their revocations: "<id><+ with the parent, - alone>". Every id
// used below is defined as an arrow hint, "Now" as an immediate one, "Tip" as a dialog hint.
class HintRequestTest : public savedtest::SavedDataAppTest<HintApp> {
protected:
    // Both strings go to the saved-data base fixture as they stand; no test below reads them back.
    HintRequestTest() : SavedDataAppTest("hints", "{ name = 'Random', seed = { value = 3 } }") {}
    void SetUp() override {
        SavedDataAppTest::SetUp();
        // A fatal failure in the base setup leaves no usable application, so the app is not
        // started and no Lua is run.
        if (HasFatalFailure()) return;
        startApp();
        // A fresh manager per test, so each test starts with empty request and root lists; the two
        // sprites are the targets the tests tell apart.
        manager = std::make_unique<HintManager>();
        counter = new QV::Sprite();
        rack = new QV::Sprite();
        // Soon's immediate is the number 1, not true; ImmediateRequestsShowAtOnce expects Soon not
        // to show at once, so only the boolean counts.
        app->getLuaState()->runString(
            "ArrowHints = { Stock = {}, Checkout = {}, Restock = {}, Parent = {}, A = {}, B = {}, C = {}, "
            "  Other = {}, First = {}, Second = {}, Early = {}, Later = {}, Late = {}, Now = { immediate = true }, "
            "  Soon = { immediate = 1 } } "
            "DialogHints = { Tip = {} }",
            false);
        // Runs after the tables exist, so the ids above are known; an id missing from them, such
        // as "Unknown", gets no request.
        hints().loadSettings();
    }
    // Everything holding Lua values goes before the application.
    void TearDown() override {
        // The manager, and with it every request and its callback, goes first; the sprites are
        // dropped next, while the application still lives.
        manager.reset();
        counter = nullptr;
        rack = nullptr;
        SavedDataAppTest::TearDown();
    }
    // Each request made here records its revocation in log: revoking a parent that has one child A
    // gives "A+ Parent-", the child marked + because it went with its parent.
    Hint* request(const char* id, QV::Sprite* target, Hint* parent = nullptr, bool immediate = false) {
        return hints().requestHint(id, target, true, immediate, parent, [this](Hint* hint, bool withParent) {
            log += (log.empty() ? "" : " ") + hint->hintID.str() + (withParent ? "+" : "-");
            // Checks that a request is already out of the lists when its callback runs, so a
            // callback can never find its own request.
            EXPECT_EQ(HintManager::findRequest(hints().getRequests(), hint->hintID, hint->target.lock().get()), nullptr)
                << "already out of the lists";
        });
    }

    HintManager& hints() { return *manager; }

    // Installs itself on construction and removes itself on destruction, so each test has an
    // enabled presenter unless it switches it off or removes it.
    hinttest::RecordingHintPresenter presenter;
    std::unique_ptr<HintManager> manager;
    // Two distinct targets, so requests with one id can be told apart by target.
    QV::SmartPtr<QV::Sprite> counter;
    QV::SmartPtr<QV::Sprite> rack;
    std::string log;
};

TEST_F(HintRequestTest, RequestsNeedAPresenterHintsOnAndADefinition) {
    // The only request in this test that succeeds; the size check at the end counts just this one.
    EXPECT_NE(request("Stock", counter.get()), nullptr);
    EXPECT_EQ(request("Unknown", counter.get()), nullptr) << "no definition";
    presenter.enabled = false;
    EXPECT_EQ(request("Stock", counter.get()), nullptr) << "hints off";
    presenter.enabled = true;
    // With no presenter every request fails, and the manager logs "no hint presenter", captured
    // below.
    setHintPresenter(nullptr);
    {
        platform::sys::ScopedLogCapture capture;
        EXPECT_EQ(request("Stock", counter.get()), nullptr);
        EXPECT_EQ(request("Checkout", counter.get()), nullptr);
        EXPECT_NE(capture.text().find("no hint presenter"), std::string::npos) << capture.text();
    }
    setHintPresenter(&presenter);
    // Stock is not immediate, so making it showed nothing.
    EXPECT_EQ(presenter.log, "") << "nothing was shown";
    EXPECT_EQ(hints().getRequests().size(), 1u);
}

// For a null target the first match in request order wins: stockRack was made before stockCounter,
// so it is the answer. Ids match case-sensitively, and the child is found through getRequests, so
// that list holds children as well as roots.
TEST_F(HintRequestTest, FindRequestMatchesTheIdAndTheTargetUnlessNoneIsGiven) {
    Hint* stockRack = request("Stock", rack.get());
    Hint* stockCounter = request("Stock", counter.get());
    Hint* checkout = request("Checkout", counter.get());
    Hint* child = request("Restock", counter.get(), stockCounter);
    ASSERT_NE(child, nullptr);

    struct Case {
        const char* id;
        QV::Sprite* target;
        Hint* expected;
    };
    const Case cases[] = {
        {"Stock", counter.get(), stockCounter}, {"Stock", rack.get(), stockRack},   {"Stock", nullptr, stockRack},
        {"Checkout", rack.get(), nullptr},      {"Checkout", nullptr, checkout},    {"stock", counter.get(), nullptr},
        {"Restock", counter.get(), child},      {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Names each case by id and target, so a failure says which case it was.
        SCOPED_TRACE(std::string(c.id) + (c.target == counter.get() ? " counter" : c.target ? " rack" : " any"));
        EXPECT_EQ(HintManager::findRequest(hints().getRequests(), c.id, c.target), c.expected);
    }
    // A list of its own: the roots do not hold the child, its parent's children do.
    EXPECT_EQ(HintManager::findRequest(hints().getRoots(), "Restock", nullptr), nullptr);
    EXPECT_EQ(HintManager::findRequest(stockCounter->children, "Restock", counter.get()), child);
}

// Children go depth first, before their parent: A, then B's child C before B, then Parent; only
// the request revoked directly gets "-". Other, a separate root, stays.
TEST_F(HintRequestTest, RevokingARequestRevokesItsChildrenFirstAndEachOnce) {
    Hint* parent = request("Parent", counter.get());
    request("A", counter.get(), parent);
    Hint* b = request("B", counter.get(), parent);
    request("C", counter.get(), b);
    Hint* other = request("Other", rack.get());

    hints().revokeRequest(parent);
    EXPECT_EQ(log, "A+ C+ B+ Parent-");
    ASSERT_EQ(hints().getRequests().size(), 1u);
    EXPECT_EQ(hints().getRequests()[0], other);

    // Revoking it again, or something this manager never held, does nothing.
    log.clear();
    hints().revokeRequest(parent);
    hints().revokeRequest(nullptr);
    Hint foreign;
    hints().revokeRequest(&foreign);
    EXPECT_EQ(log, "");
    // Passes an empty callback; a parent no longer in the lists takes no child, so the request is
    // refused.
    EXPECT_EQ(hints().requestHint("Late", counter.get(), true, false, parent, {}), nullptr)
        << "no child for a revoked parent";
}

TEST_F(HintRequestTest, ARevokedChildLeavesItsParentWithTheOthers) {
    Hint* parent = request("Parent", counter.get());
    Hint* first = request("First", counter.get(), parent);
    Hint* second = request("Second", counter.get(), parent);
    // Revoked on its own, First gets "-" and is the only one to leave the parent's children; the
    // parent stays the single root.
    hints().revokeRequest(first);
    EXPECT_EQ(log, "First-");
    ASSERT_EQ(parent->children.size(), 1u);
    EXPECT_EQ(parent->children[0], second);
    EXPECT_EQ(hints().getRoots().size(), 1u);
}

// Revoking Parent reaches Early first. Its callback writes "Early" with no sign and revokes Later
// directly, so Later logs "-" and is skipped when the outer revocation reaches it. The inner
// revocation of Parent finds nothing, so Parent logs only once, at the end.
TEST_F(HintRequestTest, ACallbackThatRevokesAnotherRequestDoesNotRevokeItTwice) {
    Hint* parent = request("Parent", counter.get());
    Hint* later = nullptr;
    hints().requestHint("Early", counter.get(), true, false, parent, [&](Hint*, bool) {
        log += "Early";
        hints().revokeRequest(later);   // a sibling still waiting for its turn
        hints().revokeRequest(parent);  // an ancestor being revoked: already out of the lists
    });
    later = request("Later", counter.get(), parent);
    hints().revokeRequest(parent);
    EXPECT_EQ(log, "Early Later- Parent-");
    EXPECT_TRUE(hints().getRequests().empty());
    EXPECT_TRUE(hints().getRoots().empty());
}

// takeNextHint activates the first pending request, here the root before its child, and calls its
// onActivate; only showHint reaches the presenter, which is why A, taken but never shown, has no
// "show:A".
TEST_F(HintRequestTest, TheNextHintIsTheFirstPendingOneAndShowsThroughThePresenter) {
    Hint* parent = request("Parent", counter.get());
    Hint* child = request("A", counter.get(), parent);
    Hint* tip = request("Tip", rack.get());
    std::string activated;
    for (Hint* h : {parent, child, tip}) {
        h->onActivate = [&activated](Hint* hint) { activated += hint->hintID.str() + " "; };
    }
    // Nothing in A's chain is active yet.
    EXPECT_FALSE(HintManager::isShownInChain(child));
    EXPECT_EQ(hints().takeNextHint(), parent);
    EXPECT_TRUE(parent->isActive());
    EXPECT_FALSE(child->isActive());
    EXPECT_TRUE(HintManager::isShownInChain(child)) << "through its parent";
    EXPECT_FALSE(HintManager::isShownInChain(tip));
    hints().showHint(parent);
    EXPECT_EQ(hints().takeNextHint(), child);
    EXPECT_EQ(hints().takeNextHint(), tip);
    hints().showHint(tip);
    // All three have been taken, so nothing is pending.
    EXPECT_EQ(hints().takeNextHint(), nullptr);
    EXPECT_EQ(activated, "Parent A Tip ");
    EXPECT_EQ(presenter.log, "show:Parent show:Tip");
    // Parent is counted as an arrow hint and Tip as a dialog hint, each once.
    EXPECT_EQ(hints().timesArrowHintShown("Parent"), 1);
    EXPECT_EQ(hints().timesDialogHintShown("Tip"), 1);
    // Revoking hides the shown ones, children first, before their callbacks.
    presenter.log.clear();
    hints().revokeRequest(parent);
    EXPECT_EQ(presenter.log, "hide:A hide:Parent");
    EXPECT_EQ(log, "A+ Parent-");
}

// A hint shows at once when the request asks for it or its definition's immediate is true: Stock
// only with the flag, Now without it, and Soon, whose immediate is 1, not at all.
TEST_F(HintRequestTest, ImmediateRequestsShowAtOnce) {
    struct Case {
        const char* id;
        bool immediate;
        bool shown;
    };
    const Case cases[] = {{"Stock", false, false}, {"Stock", true, true}, {"Now", false, true}, {"Soon", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.immediate ? " immediate" : ""));
        presenter.log.clear();
        Hint* made = request(c.id, counter.get(), nullptr, c.immediate);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->isActive(), c.shown);
        EXPECT_EQ(presenter.log, c.shown ? "show:" + std::string(c.id) : "");
        // Revoked so the next case starts with no request of the same id.
        hints().revokeRequest(made);
    }
}

// The request keeps only a weak reference to its target. Once shelf drops its strong one, the
// target expires; a null target still finds the request and another live target does not. Revoking
// still calls the callback.
TEST_F(HintRequestTest, ATargetThatGoesLeavesItsRequestWithoutOne) {
    QV::SmartPtr<QV::Sprite> shelf(new QV::Sprite());
    Hint* made = request("Stock", shelf.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->target.lock(), shelf);
    shelf = nullptr;
    EXPECT_TRUE(made->target.expired());
    EXPECT_EQ(HintManager::findRequest(hints().getRequests(), "Stock", nullptr), made);
    EXPECT_EQ(HintManager::findRequest(hints().getRequests(), "Stock", counter.get()), nullptr);
    hints().revokeRequest(made);
    EXPECT_EQ(log, "Stock-");
}

TEST_F(HintRequestTest, ClearAllRevokesEveryRootWithItsChildrenAndForgetsWhatTheCallbacksAsked) {
    EXPECT_FALSE(hints().isActive()) << "the shift switches them on";
    // Switched on so the end of the test can show that clearAll leaves it on.
    hints().setActive(true);
    Hint* parent = request("Parent", counter.get());
    request("A", counter.get(), parent);
    request("B", rack.get(), parent);
    // Made last, after Parent and its children, so its callback runs last; it writes its own
    // leading space because log is no longer empty by then.
    hints().requestHint("Other", rack.get(), true, false, nullptr, [&](Hint*, bool withParent) {
        log += std::string(" Other") + (withParent ? "+" : "-");
        // A request made while the hints are being cleared is cleared too, unannounced.
        request("Late", counter.get());
    });
    // Roots are cleared in order, each with its children first: A and B go with Parent, then
    // Other, and the Late request made in Other's callback does not survive.
    hints().clearAll();
    EXPECT_EQ(log, "A+ B+ Parent- Other-");
    EXPECT_TRUE(hints().getRequests().empty());
    EXPECT_TRUE(hints().getRoots().empty());
    EXPECT_EQ(HintManager::findRequest(hints().getRequests(), "Late", nullptr), nullptr);
    EXPECT_TRUE(hints().isActive()) << "switching the hints off is the level's";

    // Nothing to clear: nothing happens; new requests start a fresh list.
    log.clear();
    hints().clearAll();
    EXPECT_EQ(log, "");
    // After clearing, one new request gives a list of exactly one.
    Hint* again = request("Stock", counter.get());
    ASSERT_EQ(hints().getRequests().size(), 1u);
    EXPECT_EQ(hints().getRequests()[0], again);
}

}  // namespace
