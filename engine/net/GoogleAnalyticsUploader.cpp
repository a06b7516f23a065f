/*
 * Queues analytics hits as complete request addresses and sends them from the worker thread. Each
 * event method builds a hit through addHit, which prefixes the endpoint and the common parameters
 * and appends the hit under the queue's mutex. flush starts a round only when an endpoint was
 * accepted, no round is under way, hits are waiting and any retry delay is over. sendRound takes
 * one hit at a time under the lock and transfers it without the lock, so events can keep arriving
 * during a transfer.
 */
#include "engine/net/GoogleAnalyticsUploader.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/core/DataWriter.h"
#include "engine/core/MutexLock.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaState.h"
#include "engine/net/ReportFacts.h"
#include "engine/net/URL.h"
#include "engine/net/URLConnection.h"

namespace QV {

struct GoogleAnalyticsUploader::Queue {
    utf8string endpoint;                 // fixed at construction
    Mutex* mutex = nullptr;              // the thread's; lives as long as the object or the round
    // Under mutex:
    QVVector<utf8string> hits;           // endpoint "?" parameters; sent ones stay until all are
    int32_t nextHit = 0;
    int32_t failuresInRow = 0;
    uint32_t retryAtMs = 0;              // getTimeMs() before which no round starts after a failure
    int32_t firstRetryMs = 1000;
    int32_t maxRetryMs = 300000;
    int32_t connectTimeoutMs = 10000;
    int32_t totalTimeoutMs = 20000;
    // Set by flush before a round starts, cleared by the round when its work returns.
    std::atomic<bool> sending{false};
};

namespace {
bool isLoopbackHttp(const std::string& address) {
    static const char* const kLoopback[] = {"http://127.0.0.1", "http://localhost", "http://[::1]"};
    for (const char* prefix : kLoopback) {
        std::string p(prefix);
        if (address.compare(0, p.size(), p) == 0 &&
            (address.size() == p.size() || address[p.size()] == ':' || address[p.size()] == '/')) {
            return true;
        }
    }
    return false;
}

utf8string acceptedEndpoint(const utf8string& endpoint) {
    if (endpoint.empty()) return {};
    std::string lower = toLower(endpoint).str();
    if (lower.compare(0, 8, "https://") == 0 || isLoopbackHttp(lower)) return endpoint;
    logf("GoogleAnalyticsUploader: the endpoint '%s' is refused (only https addresses); nothing is sent\n",
         endpoint.c_str());
    return {};
}

int32_t retryDelay(const GoogleAnalyticsUploader::Queue& q) {
    int64_t delay = std::max<int32_t>(q.firstRetryMs, 0);
    // Doubles once per failure after the first, stops once the cap is reached, then caps: with
    // 1000 and 300000, four failures give 8000, and ten give 512000, cut to 300000. Doubling stops
    // at the cap, so the 64-bit value cannot overflow.
    for (int i = 1; i < q.failuresInRow && delay < q.maxRetryMs; ++i) delay *= 2;
    return static_cast<int32_t>(std::min<int64_t>(delay, std::max<int32_t>(q.maxRetryMs, 0)));
}

// One sending round, on the worker: the hits in order until the queue is sent, a request
// fails or a stop is requested.
int sendRound(const std::shared_ptr<GoogleAnalyticsUploader::Queue>& q) {
    // The C library's generator is shared by all threads and not safe: each round has its own.
    Rand random(static_cast<int64_t>(getTimeMs()) ^ static_cast<int64_t>(reinterpret_cast<intptr_t>(&q)));
    // URLConnection reads the same token during the transfer, so a stop also aborts the request
    // under way, which then counts as a failure.
    QVThread::StopToken stop = QVThread::currentStopToken();
    while (!stop.stopRequested()) {
        utf8string request;
        int32_t connectMs = 0;
        int32_t totalMs = 0;
        {
            MutexLock lock(q->mutex);
            // When every hit has been sent, possibly by an earlier round, the queue is emptied
            // before any work is looked for.
            if (q->nextHit >= q->hits.size()) {
                q->hits.clear();
                q->nextHit = 0;
            }
            if (q->hits.empty()) break;
            // The hit and the timeouts are copied under the lock, so the transfer runs without the
            // lock and addHit can append in the meantime.
            request = q->hits[q->nextHit];
            ++q->nextHit;
            connectMs = q->connectTimeoutMs;
            totalMs = q->totalTimeoutMs;
        }
        // "z" only defeats caches.
        request += "&z=" + std::to_string(random.next(15));
        BufferDataWriter response;  // collected and dropped
        URLConnection connection;
        connection.post = true;
        connection.url = request;
        connection.writer = &response;
        connection.connectTimeoutMs = connectMs;
        connection.timeoutMs = totalMs;
        connection.perform();

        MutexLock lock(q->mutex);
        if (connection.getState() != URLConnection::kFinished) {
            // The queue may have dropped its oldest hits meanwhile, this one included.
            q->nextHit = std::max(q->nextHit - 1, 0);
            // Each failure lengthens the wait that retryDelay computes, and flush checks retryAtMs
            // before starting the next round.
            ++q->failuresInRow;
            q->retryAtMs = getTimeMs() + static_cast<uint32_t>(retryDelay(*q));
            break;
        }
        q->failuresInRow = 0;
        if (q->nextHit >= q->hits.size()) {
            q->hits.clear();
            q->nextHit = 0;
        }
    }
    // Cleared on every way out of the loop (empty queue, failure or stop), so flush can start the
    // next round.
    q->sending.store(false);
    return 0;
}
}  // namespace

GoogleAnalyticsUploader::GoogleAnalyticsUploader(const utf8string& endpoint, const utf8string& propertyId,
                                                 const utf8string& applicationTitle)
    : queue(std::make_shared<Queue>()), propertyId(propertyId), applicationTitle(applicationTitle) {
    queue->endpoint = acceptedEndpoint(endpoint);
    queue->mutex = getMutex();
}

GoogleAnalyticsUploader::~GoogleAnalyticsUploader() = default;

utf8string GoogleAnalyticsUploader::commonParameters() const {
    std::string text = "v=1&tid=" + urlEncode(propertyId).str();
    text += "&cid=" + urlEncode(clientId).str();
    text += "&ds=ingame";
    text += "&an=" + urlEncode(getReportedGameName(getApplicationLuaState())).str();
    text += "&aid=" + urlEncode(applicationTitle).str();
    text += "&av=" + urlEncode(getBuildRevision() + " ").str();
    return utf8string(std::move(text));
}

void GoogleAnalyticsUploader::addHit(const utf8string& parameters) {
    if (queue->endpoint.empty()) return;
    // The hit is built whole when the event happens, so a later setClientId leaves hits already
    // queued unchanged.
    utf8string hit = queue->endpoint + "?" + commonParameters() + parameters;
    MutexLock lock(queue->mutex);
    if (queue->hits.size() >= kMaxQueuedHits) {
        // At the limit the oldest hit is dropped and nextHit moves back so it still names the same
        // hit: 5 becomes 4. When nextHit is 0, the dropped hit was never sent.
        queue->hits.erase(queue->hits.begin());
        queue->nextHit = std::max(queue->nextHit - 1, 0);
    }
    queue->hits.push_back(std::move(hit));
}

void GoogleAnalyticsUploader::customEvent(const AnalyticsEvent& event) {
    // Index 0 is the kind; 1 to 3 are category, action and label, and a missing one is sent empty:
    // {"customEvent", "menu", "open"} gives "&t=event&ec=menu&ea=open".
    auto text = [&event](int i) { return i < event.size() ? urlEncode(event[i]).str() : std::string(); };
    std::string part = "&t=event&ec=" + text(1) + "&ea=" + text(2);
    if (event.size() > 3 && !event[3].empty()) part += "&el=" + text(3);
    addHit(utf8string(std::move(part)));
}

void GoogleAnalyticsUploader::sessionStart(int32_t value, const AnalyticsEvent&) {
    // The event is not used; value is sent as the event value "ev".
    addHit(utf8string("&sc=start&t=event&ec=start&ea=start&ev=" + std::to_string(value)));
}

void GoogleAnalyticsUploader::sessionEnd(const AnalyticsEvent&) { addHit("&sc=end"); }

void GoogleAnalyticsUploader::screenEnter(const utf8string& screenName) {
    addHit("&t=screenview&cd=" + urlEncode(screenName));
}

void GoogleAnalyticsUploader::screenLeave(const utf8string&) {}

void GoogleAnalyticsUploader::setClientId(const utf8string& id) { clientId = id; }

void GoogleAnalyticsUploader::flush() {
    if (queue->endpoint.empty() || isRunning() || queue->sending.load()) return;
    {
        MutexLock lock(queue->mutex);
        if (queue->hits.empty()) return;
        // The difference is read as signed 32 bits, so the check still holds when the millisecond
        // clock wraps: retryAtMs 100 with the clock at 4294967290 gives -106, which means still
        // waiting.
        if (queue->failuresInRow > 0 && static_cast<int32_t>(getTimeMs() - queue->retryAtMs) < 0) return;
    }
    // Set before start, so the round's work, which clears the flag, cannot finish before the flag
    // is set.
    queue->sending.store(true);
    start();
    // A refused thread never began: no round is under way.
    if (getStartTime() < 0) queue->sending.store(false);
}

QVThread::Work GoogleAnalyticsUploader::work() {
    return [q = queue] { return sendRound(q); };
}

void GoogleAnalyticsUploader::setRetryDelays(int32_t firstMs, int32_t maxMs) {
    MutexLock lock(queue->mutex);
    queue->firstRetryMs = std::max(firstMs, 0);
    // maxMs is raised to at least firstMs, so (5000, 1000) keeps 5000 as both.
    queue->maxRetryMs = std::max(maxMs, queue->firstRetryMs);
    // A wait already scheduled follows the new delays.
    if (queue->failuresInRow > 0) queue->retryAtMs = getTimeMs() + static_cast<uint32_t>(retryDelay(*queue));
}

void GoogleAnalyticsUploader::setTransferTimeouts(int32_t connectMs, int32_t totalMs) {
    MutexLock lock(queue->mutex);
    queue->connectTimeoutMs = std::max(connectMs, 1);
    queue->totalTimeoutMs = std::max(totalMs, 1);
}

const utf8string& GoogleAnalyticsUploader::getEndpoint() const { return queue->endpoint; }

int32_t GoogleAnalyticsUploader::getNextHit() const {
    MutexLock lock(queue->mutex);
    return queue->nextHit;
}

QVVector<utf8string> GoogleAnalyticsUploader::getHits() const {
    MutexLock lock(queue->mutex);
    return queue->hits;
}

bool GoogleAnalyticsUploader::isSending() const { return queue->sending.load(); }

}  // namespace QV
