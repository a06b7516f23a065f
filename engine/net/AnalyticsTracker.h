#pragma once
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "engine/core/QVVector.h"
#include "engine/core/Task.h"
#include "engine/net/BaseUploaderTask.h"

namespace QV {

// Collects usage events on the main thread and, once per interval, hands them to every
// uploader and lets each send. A per-frame task owned through boost::shared_ptr by the
// application. Main thread only (the uploaders send on their own threads).
class AnalyticsTracker : public iTask {
public:
    // A negative interval counts as 0: events then go out on every frame with a time above 0.
    explicit AnalyticsTracker(int32_t intervalSeconds);
    ~AnalyticsTracker() override;

    // iTask
    // Adds the frame time (ms); once it is above the interval, dispatches the queued events in
    // order to every uploader, empties the queue, flushes every uploader and starts counting
    // again.
    void update(int32_t dt) override;

    // Appends the uploader and gives it the client id.
    void addUploader(const boost::shared_ptr<BaseUploaderTask>& uploader);
    // A custom event; an empty label is left out.
    void trackEvent(const utf8string& category, const utf8string& action, const utf8string& label = {});
    void trackScreen(const utf8string& screenName);
    // The screen of a level: "Level.<episode>.<day>.<level>".
    void trackLevelScreen(int32_t episode, int32_t day, int32_t level);
    // The player switches between windowed and full screen (Alt+Enter), recorded before the
    // switch: category "SwitchToFullscreen" or "SwitchToWindowed", action "alt+enter".
    void trackDisplaySwitch(bool toFullscreen);
    // Waits up to timeoutMs for each uploader's round (negative: without limit); true when all
    // ended in time. A wait that times out stops that round, which aborts its transfer.
    bool waitForUploaders(int64_t timeoutMs);

    const QVVector<AnalyticsEvent>& getEvents() const { return events; }
    const QVVector<boost::shared_ptr<BaseUploaderTask>>& getUploaders() const { return uploaders; }
    int32_t getIntervalMs() const { return intervalMs; }
    int32_t getElapsedMs() const { return elapsedMs; }
    const utf8string& getClientId() const { return clientId; }

private:
    QVVector<boost::shared_ptr<BaseUploaderTask>> uploaders;
    int32_t sessionValue = 0;
    utf8string clientId = "1";
    int32_t intervalMs = 0;
    int32_t elapsedMs = 0;
    QVVector<AnalyticsEvent> events;
};

}  // namespace QV
