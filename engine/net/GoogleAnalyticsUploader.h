#pragma once
#include <cstdint>
#include <memory>

#include "engine/net/BaseUploaderTask.h"

namespace QV {

// Sends usage events as analytics hits (protocol version 1), one POST each, from its worker.
// Hits wait in a queue guarded by the thread's mutex; a round sends them in order and ends at
// the first failure, which keeps that hit and the later ones for the next flush.
//
// Nothing leaves the machine unless an endpoint is set: the program's own endpoint is empty,
// and an uploader without one queues and sends nothing. An endpoint must be https (plain http
// is accepted for the loopback only, for tests).
// The queue keeps at most kMaxQueuedHits (the oldest go first), and after a failed round the
// next one waits a delay that doubles with each failure in a row, so an unreachable service
// costs neither memory nor a request every frame.
// The round's work shares only the queue with this object, so the object may go while a
// transfer still runs (after a wait that timed out: the stop it requests aborts the transfer).
class GoogleAnalyticsUploader : public BaseUploaderTask {
public:
    static constexpr int kMaxQueuedHits = 1000;
    // The program's own collect endpoint and property: none.
    static constexpr const char* kDefaultEndpoint = "";
    static constexpr const char* kDefaultPropertyId = "";

    // applicationTitle is sent as the application id ("aid").
    GoogleAnalyticsUploader(const utf8string& endpoint, const utf8string& propertyId,
                            const utf8string& applicationTitle = {});
    ~GoogleAnalyticsUploader() override;

    // BaseUploaderTask
    void customEvent(const AnalyticsEvent& event) override;
    void sessionStart(int32_t value, const AnalyticsEvent& event) override;
    void sessionEnd(const AnalyticsEvent& event) override;
    void screenEnter(const utf8string& screenName) override;
    void screenLeave(const utf8string& screenName) override;  // no hit
    void setClientId(const utf8string& id) override;
    void flush() override;

    // QVThread
    Work work() override;

    // After a failed round, the next waits firstMs, doubling per further failure up to maxMs
    // (defaults 1 s and 5 min); 0 retries at the next flush.
    void setRetryDelays(int32_t firstMs, int32_t maxMs);
    // Bounds of each request (defaults 10 s to connect, 20 s in all).
    void setTransferTimeouts(int32_t connectMs, int32_t totalMs);

    const utf8string& getEndpoint() const;  // empty when none was given or it was refused
    int32_t getNextHit() const;
    QVVector<utf8string> getHits() const;
    // Whether a round's work is still running, also one that a timed-out wait abandoned.
    bool isSending() const;

    struct Queue;  // shared by the object and its rounds

private:
    void addHit(const utf8string& parameters);
    utf8string commonParameters() const;

    std::shared_ptr<Queue> queue;
    utf8string propertyId;
    utf8string clientId;
    utf8string applicationTitle;
};

}  // namespace QV
