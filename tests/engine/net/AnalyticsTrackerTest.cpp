/*
 * Tests AnalyticsTracker and GoogleAnalyticsUploader together. The tracker queues events and, on
 * the first update whose accumulated time passes its interval, hands them in order to every
 * uploader and then flushes. A recording uploader checks that routing, and the real uploader is
 * checked against a local TestHttpServer. Those tests cover the body format and its encoding,
 * failed rounds that resume from the failed hit, a capped queue with back-off when the server is
 * down, stopping a hanging transfer, and which endpoints are accepted. The fixture's tracker has
 * an interval of 0, so any update of at least 1 ms dispatches.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "engine/core/Platform.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/net/GoogleAnalyticsUploader.h"
#include "engine/net/URL.h"
#include "support/TestHttpServer.h"

using QV::AnalyticsEvent;
using QV::AnalyticsTracker;
using QV::GoogleAnalyticsUploader;
using QV::utf8string;
using testsupport::TestHttpServer;

namespace {

// Records what the tracker hands over, in order.
class RecordingUploader : public QV::BaseUploaderTask {
public:
    // Each call as "kind:detail", appended in arrival order.
    std::vector<std::string> calls;
    // Joins an event's fields with commas, e.g. "customEvent,cat,act". The expectations show that
    // an empty label adds no field.
    static std::string join(const AnalyticsEvent& event) {
        std::string out;
        for (const utf8string& t : event) out += (out.empty() ? "" : ",") + t.str();
        return out;
    }
    void customEvent(const AnalyticsEvent& e) override { calls.push_back("custom:" + join(e)); }
    void sessionStart(int32_t value, const AnalyticsEvent&) override {
        calls.push_back("sessionStart:" + std::to_string(value));
    }
    void sessionEnd(const AnalyticsEvent&) override { calls.push_back("sessionEnd"); }
    void screenEnter(const utf8string& name) override { calls.push_back("enter:" + name.str()); }
    void screenLeave(const utf8string& name) override { calls.push_back("leave:" + name.str()); }
    void setClientId(const utf8string& id) override { calls.push_back("client:" + id.str()); }
    void flush() override { calls.push_back("flush"); }
};

// 1875 × 16 = 30000 ms only equals the interval. The 1876th frame makes 30016 > 30000 and
// dispatches the event and a flush, then clears the queue and resets the elapsed time.
TEST(AnalyticsTrackerTest, DispatchesOnTheFirstUpdateAboveTheInterval) {
    AnalyticsTracker tracker(30);
    EXPECT_EQ(tracker.getName(), "AnalyticsTracker");
    auto uploader = boost::make_shared<RecordingUploader>();
    tracker.addUploader(uploader);
    tracker.trackEvent("cat", "act", "");
    // 1,875 frames of 16 ms make exactly 30,000 ms: not yet above the interval.
    for (int i = 0; i < 1875; ++i) tracker.update(16);
    // The client id reaches the uploader before any dispatch.
    EXPECT_EQ(uploader->calls, std::vector<std::string>{"client:1"});
    tracker.update(16);
    EXPECT_EQ(uploader->calls, (std::vector<std::string>{"client:1", "custom:customEvent,cat,act", "flush"}));
    EXPECT_TRUE(tracker.getEvents().empty());
    EXPECT_EQ(tracker.getElapsedMs(), 0);
}

// Both uploaders get the same sequence. trackLevelScreen(1, 2, 3) becomes the screen
// "Level.1.2.3", and a display switch becomes a custom event whose action is "alt+enter".
TEST(AnalyticsTrackerTest, RoutesEveryKindToEveryUploaderInOrder) {
    AnalyticsTracker tracker(0);
    auto first = boost::make_shared<RecordingUploader>();
    auto second = boost::make_shared<RecordingUploader>();
    tracker.addUploader(first);
    tracker.addUploader(second);
    tracker.trackEvent("c", "a", "l");
    tracker.trackScreen("menu");
    tracker.trackLevelScreen(1, 2, 3);
    tracker.trackDisplaySwitch(true);
    tracker.trackDisplaySwitch(false);
    // An interval of 0 still needs time to pass.
    tracker.update(0);
    // The 5 events are still queued, because 0 elapsed is not above an interval of 0.
    EXPECT_EQ(tracker.getEvents().size(), 5);
    tracker.update(1);
    const std::vector<std::string> expected = {
        "client:1",
        "custom:customEvent,c,a,l",
        "enter:menu",
        "enter:Level.1.2.3",
        "custom:customEvent,SwitchToFullscreen,alt+enter",
        "custom:customEvent,SwitchToWindowed,alt+enter",
        "flush",
    };
    EXPECT_EQ(first->calls, expected);
    EXPECT_EQ(second->calls, expected);
    // Every later frame flushes again, with or without events.
    tracker.update(1);
    EXPECT_EQ(first->calls.back(), "flush");
    EXPECT_EQ(first->calls.size(), expected.size() + 1);
}

// A negative interval is clamped to 0 rather than kept.
TEST(AnalyticsTrackerTest, ANegativeIntervalCountsAsZero) {
    AnalyticsTracker tracker(-5);
    EXPECT_EQ(tracker.getIntervalMs(), 0);
}

// ---- The uploader against a local server

class UploaderTest : public testing::Test {
protected:
    // A server that failed to start aborts the test before any uploader is made.
    void SetUp() override { ASSERT_TRUE(server.started()); }

    // Zero retry delays let a round follow a failed one at once. The uploader joins the fixture's
    // tracker, so tracker updates drive it.
    boost::shared_ptr<GoogleAnalyticsUploader> makeUploader(const std::string& endpoint) {
        auto uploader = boost::make_shared<GoogleAnalyticsUploader>(utf8string(endpoint), "UA-T", "Title");
        uploader->setRetryDelays(0, 0);
        tracker.addUploader(uploader);
        return uploader;
    }
    // The round's end, bounded.
    static void finishRound(GoogleAnalyticsUploader& uploader) { ASSERT_TRUE(uploader.wait(10000)); }

    // The prefix every hit body must start with. The build revision is followed by a space and
    // URL-encoded.
    static std::string commonParameters() {
        return "v=1&tid=UA-T&cid=1&ds=ingame&an=Orlumen%20Application&aid=Title&av=" +
               QV::urlEncode(QV::getBuildRevision() + " ").str();
    }
    // The part of a body between the common parameters and "&z=<0..32767>".
    static std::string kindPart(const std::string& body) {
        // Any malformed body comes back whole in angle brackets, so a mismatch shows it. The
        // prefix must sit at position 0, "&z=" must come after it, and z must be 1–5 digits no
        // larger than 32767. For example, common + "&t=event&ec=cat&ea=act&z=123" gives
        // "&t=event&ec=cat&ea=act".
        const std::string common = commonParameters();
        size_t z = body.rfind("&z=");
        if (body.rfind(common, 0) != 0 || z == std::string::npos || z < common.size()) return "<" + body + ">";
        std::string number = body.substr(z + 3);
        bool digits = !number.empty() && number.size() <= 5 &&
                      number.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoi(number) > 32767) return "<" + body + ">";
        return body.substr(common.size(), z - common.size());
    }

    TestHttpServer server{200, 60000};
    // An interval of 0: any update of at least 1 ms dispatches.
    AnalyticsTracker tracker{0};
};

// Five POSTs arrive in queue order. An empty label leaves out el, and the '+' in "alt+enter" is
// sent as %2B. A finished round empties the queue and resets the next index.
TEST_F(UploaderTest, HitsCarryTheCommonParametersAndTheirKindsPart) {
    auto uploader = makeUploader(server.url("/collect"));
    tracker.trackEvent("cat", "act", "");
    tracker.trackEvent("cat", "act", "L");
    tracker.trackScreen("menu");
    tracker.trackLevelScreen(1, 2, 3);
    tracker.trackDisplaySwitch(false);
    tracker.update(16);
    finishRound(*uploader);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    const std::vector<std::string> expected = {
        "&t=event&ec=cat&ea=act",
        "&t=event&ec=cat&ea=act&el=L",
        "&t=screenview&cd=menu",
        "&t=screenview&cd=Level.1.2.3",
        "&t=event&ec=SwitchToWindowed&ea=alt%2Benter",
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].target, "/collect");
        EXPECT_EQ(kindPart(requests[i].body), expected[i]);
    }
    EXPECT_TRUE(uploader->getHits().empty());
    EXPECT_EQ(uploader->getNextHit(), 0);
}

// Each value's '&', '=', space and '%' are encoded. Parsing then yields exactly 12 unique fields,
// so the injected "tid=evil" stays inside ea instead of adding a second tid.
TEST_F(UploaderTest, ValuesAreEncodedAndDecodeBackWithoutAddingParameters) {
    auto uploader = makeUploader(server.url("/collect"));
    tracker.trackEvent("a&b=c d", "x=y&tid=evil", "l&m n%");
    tracker.trackScreen("s&t=event");
    tracker.update(1);
    finishRound(*uploader);
    auto bodies = server.bodies();
    ASSERT_EQ(bodies.size(), 2u);

    bool duplicate = false;
    auto event = nettest::parseForm(bodies[0], &duplicate);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(event.size(), 12u);  // v tid cid ds an aid av t ec ea el z
    EXPECT_EQ(event["tid"], "UA-T");
    EXPECT_EQ(event["t"], "event");
    EXPECT_EQ(event["ec"], "a&b=c d");
    EXPECT_EQ(event["ea"], "x=y&tid=evil");
    EXPECT_EQ(event["el"], "l&m n%");

    auto screen = nettest::parseForm(bodies[1], &duplicate);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(screen["t"], "screenview");
    EXPECT_EQ(screen["cd"], "s&t=event");
}

// Runs the failing-round test once for each failing reply.
class FailingRoundTest : public UploaderTest, public testing::WithParamInterface<TestHttpServer::Reply> {};

// The first hit is accepted and the second fails, so the round stops after two requests. The next
// index is then 1 and all three hits are kept. The next flush resends from the failed hit: first,
// second, second, third.
TEST_P(FailingRoundTest, AFailedHitEndsTheRoundAndTheNextFlushSendsTheRest) {
    auto uploader = makeUploader(server.url("/collect"));
    server.queueReplies({TestHttpServer::Reply::kOk, GetParam()});
    tracker.trackEvent("c", "first", "");
    tracker.trackEvent("c", "second", "");
    tracker.trackEvent("c", "third", "");
    tracker.update(1);
    finishRound(*uploader);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(uploader->getNextHit(), 1);
    EXPECT_EQ(uploader->getHits().size(), 3);

    tracker.update(1);  // nothing new queued: the flush alone
    finishRound(*uploader);
    auto bodies = server.bodies();
    ASSERT_EQ(bodies.size(), 4u);
    const char* actions[] = {"first", "second", "second", "third"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(nettest::parseForm(bodies[i])["ea"], actions[i]) << i;
    EXPECT_TRUE(uploader->getHits().empty());
    EXPECT_EQ(uploader->getNextHit(), 0);
}

// Readable names for the two instantiations.
INSTANTIATE_TEST_SUITE_P(Replies, FailingRoundTest,
                         testing::Values(TestHttpServer::Reply::kError500, TestHttpServer::Reply::kClose),
                         [](const auto& info) {
                             return info.param == TestHttpServer::Reply::kClose ? std::string("Closed")
                                                                                : std::string("Status500");
                         });

// An unused port makes every send fail. Since total = cap + 5 and the queue keeps only the newest,
// a0..a4 are dropped, and the back entry a1004 puts the cap at 1000.
TEST_F(UploaderTest, WithTheServerDownTheQueueStaysAtItsCapAndRoundsBackOff) {
    auto uploader = makeUploader("http://127.0.0.1:" + std::to_string(TestHttpServer::unusedPort()) + "/collect");
    uploader->setRetryDelays(60000, 60000);
    const int total = GoogleAnalyticsUploader::kMaxQueuedHits + 5;
    for (int i = 0; i < total; ++i) tracker.trackEvent("c", utf8string("a" + std::to_string(i)), "");
    tracker.update(1);
    finishRound(*uploader);
    auto hits = uploader->getHits();
    ASSERT_EQ(hits.size(), GoogleAnalyticsUploader::kMaxQueuedHits);
    EXPECT_EQ(uploader->getNextHit(), 0);
    // The oldest went first.
    EXPECT_TRUE(hits.front().endsWith("&ea=a5")) << hits.front().str();
    EXPECT_TRUE(hits.back().endsWith("&ea=a1004")) << hits.back().str();

    // Within the back-off a flush starts no round; the queue still keeps only the newest.
    tracker.trackEvent("c", "later", "");
    tracker.update(1);
    EXPECT_FALSE(uploader->isRunning());
    EXPECT_FALSE(uploader->isSending());
    hits = uploader->getHits();
    EXPECT_EQ(hits.size(), GoogleAnalyticsUploader::kMaxQueuedHits);
    EXPECT_TRUE(hits.back().endsWith("&ea=later"));
}

// The hanging reply makes the 200 ms wait fail. That wait asks for a stop, which aborts the
// transfer, and the polling loop below waits up to 10 s for sending to end. The aborted hit stays
// queued for later.
TEST_F(UploaderTest, AHangingServerTimesTheWaitOutAndTheStopAbortsTheTransfer) {
    server.setDefaultReply(TestHttpServer::Reply::kHang);
    auto uploader = makeUploader(server.url("/collect"));
    tracker.trackEvent("c", "a", "");
    tracker.update(1);
    ASSERT_TRUE(server.waitForRequests(1));

    EXPECT_FALSE(tracker.waitForUploaders(200));
    // The stop the wait requested reaches the transfer long before its 20 s time-out.
    EXPECT_TRUE(server.waitForClientGone(0, 10000));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (uploader->isSending() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(uploader->isSending());
    EXPECT_TRUE(uploader->wait(-1));
    // The aborted hit is kept for a later round.
    EXPECT_EQ(uploader->getHits().size(), 1);
    EXPECT_EQ(uploader->getNextHit(), 0);
}

// The tracker and uploader are destroyed while their round hangs. The round must still end by
// itself and drop the connection.
TEST_F(UploaderTest, TheUploaderMayGoWhileAnAbandonedRoundStillRuns) {
    server.setDefaultReply(TestHttpServer::Reply::kHang);
    {
        AnalyticsTracker local(0);
        auto uploader = boost::make_shared<GoogleAnalyticsUploader>(utf8string(server.url("/c")), "UA-T");
        local.addUploader(uploader);
        local.trackEvent("c", "a", "");
        local.update(1);
        ASSERT_TRUE(server.waitForRequests(1));
        EXPECT_FALSE(local.waitForUploaders(50));
    }
    // The round ends on its own once it sees the stop; the server sees the client go.
    EXPECT_TRUE(server.waitForClientGone(0, 10000));
}

// The uploader accepts https with any host, with the scheme matched case-insensitively, and plain
// http only for an exact localhost or 127.0.0.1. It reads a rejected endpoint back as empty. The
// default endpoint is rejected too.
TEST_F(UploaderTest, WithoutAnAcceptedEndpointNothingIsQueuedOrSent) {
    struct Case {
        std::string endpoint;
        bool accepted;
    };
    const Case cases[] = {
        {GoogleAnalyticsUploader::kDefaultEndpoint, false},
        {"http://example.com/collect", false},
        {"http://localhost.example.com/collect", false},
        {"ftp://example.com/collect", false},
        {"https://example.com/collect", true},
        {"HTTPS://example.com/collect", true},
        {"http://localhost:8080/collect", true},
        {"http://127.0.0.1/collect", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        GoogleAnalyticsUploader uploader{utf8string(c.endpoint), "UA-T"};
        EXPECT_EQ(uploader.getEndpoint(), c.accepted ? c.endpoint.c_str() : "");
    }
    // With a rejected endpoint, tracked events never reach the queue, no round runs, and the
    // server gets nothing.
    auto silent = makeUploader(GoogleAnalyticsUploader::kDefaultEndpoint);
    tracker.trackEvent("c", "a", "");
    tracker.trackScreen("menu");
    tracker.update(1);
    EXPECT_TRUE(silent->getHits().empty());
    EXPECT_FALSE(silent->isRunning());
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
