#pragma once
#include <cstdint>

#include "engine/core/QVThread.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {

// One usage event: its kind ("sessionStart", "sessionEnd", "screenEnter", "screenLeave",
// "customEvent"), then for a custom event the category, the action and the label when there
// is one, for screens the screen name.
using AnalyticsEvent = QVVector<utf8string>;

// Something that turns usage events into requests for one analytics service and sends them
// on its own worker thread. The event operations and flush are called by the tracker on the
// main thread; owned through boost::shared_ptr by the tracker.
class BaseUploaderTask : public QVThread {
public:
    ~BaseUploaderTask() override = default;

    virtual void customEvent(const AnalyticsEvent& event) = 0;
    virtual void sessionStart(int32_t value, const AnalyticsEvent& event) = 0;
    virtual void sessionEnd(const AnalyticsEvent& event) = 0;
    virtual void screenEnter(const utf8string& screenName) = 0;
    virtual void screenLeave(const utf8string& screenName) = 0;
    virtual void setClientId(const utf8string& id) = 0;
    // Starts sending what is queued, unless a round is still under way.
    virtual void flush() = 0;
};

}  // namespace QV
