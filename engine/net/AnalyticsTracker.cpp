/*
 * Queues usage events as string vectors whose first entry names their kind, and forwards them to
 * the registered uploaders once enough frame time has built up. The track methods only append to
 * the queue. update adds each frame's time, and once the total passes the interval it swaps the
 * queue out, routes each event by kind to the matching call on every uploader, flushes them all
 * and resets the count. waitForUploaders then blocks on each uploader in turn.
 */
#include "engine/net/AnalyticsTracker.h"

#include <algorithm>
#include <limits>
#include <string>

namespace QV {

AnalyticsTracker::AnalyticsTracker(int32_t intervalSeconds) : iTask("AnalyticsTracker") {
    // A negative interval clamps to 0, and 30 s becomes 30000 ms. The cap one below the int32
    // maximum lets the saturated elapsedMs still pass it.
    int64_t ms = static_cast<int64_t>(std::max(intervalSeconds, 0)) * 1000;
    intervalMs = static_cast<int32_t>(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max() - 1));
}

AnalyticsTracker::~AnalyticsTracker() = default;

void AnalyticsTracker::addUploader(const boost::shared_ptr<BaseUploaderTask>& uploader) {
    if (!uploader) return;
    uploaders.push_back(uploader);
    // Each uploader gets the current clientId when it is added.
    uploader->setClientId(clientId);
}

void AnalyticsTracker::trackEvent(const utf8string& category, const utf8string& action, const utf8string& label) {
    AnalyticsEvent event{"customEvent", category, action};
    if (!label.empty()) event.push_back(label);
    events.push_back(std::move(event));
}

void AnalyticsTracker::trackScreen(const utf8string& screenName) {
    events.push_back(AnalyticsEvent{"screenEnter", screenName});
}

void AnalyticsTracker::trackLevelScreen(int32_t episode, int32_t day, int32_t level) {
    trackScreen(utf8string("Level." + std::to_string(episode) + "." + std::to_string(day) + "." +
                           std::to_string(level)));
}

void AnalyticsTracker::trackDisplaySwitch(bool toFullscreen) {
    trackEvent(utf8string("SwitchTo") + (toFullscreen ? "Fullscreen" : "Windowed"), "alt+enter");
}

void AnalyticsTracker::update(int32_t dt) {
    // Saturates rather than wrapping into a negative count that would never reach the interval.
    int64_t sum = static_cast<int64_t>(elapsedMs) + dt;
    // Clamps to the int32 range rather than wrapping, so a huge dt cannot turn the count negative.
    elapsedMs = static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max()));
    if (elapsedMs <= intervalMs) return;
    QVVector<AnalyticsEvent> pending;
    // The swap empties the queue before dispatch, so anything queued meanwhile waits for the next
    // interval.
    pending.swap(events);
    for (const AnalyticsEvent& event : pending) {
        // An empty event has no kind and is skipped.
        if (event.empty()) continue;
        const utf8string& kind = event[0];
        // Events with a single entry yield an empty second value.
        const utf8string second = event.size() > 1 ? event[1] : utf8string();
        for (const auto& uploader : uploaders) {
            if (kind == "sessionStart") {
                uploader->sessionStart(sessionValue, event);
            } else if (kind == "sessionEnd") {
                uploader->sessionEnd(event);
            } else if (kind == "screenEnter") {
                uploader->screenEnter(second);
            } else if (kind == "screenLeave") {
                uploader->screenLeave(second);
            } else {
                uploader->customEvent(event);
            }
        }
    }
    for (const auto& uploader : uploaders) uploader->flush();
    elapsedMs = 0;
}

bool AnalyticsTracker::waitForUploaders(int64_t timeoutMs) {
    bool allEnded = true;
    for (const auto& uploader : uploaders) {
        // Every uploader is waited on even after one times out, so the total wait can reach the
        // uploader count times timeoutMs.
        if (!uploader->wait(timeoutMs)) allEnded = false;
    }
    return allEnded;
}

}  // namespace QV
