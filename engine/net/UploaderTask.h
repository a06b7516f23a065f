#pragma once
#include <cstdint>

#include "engine/core/QVThread.h"
#include "engine/core/utf8string.h"

namespace QV {
class LuaVar;

// Composes the session telemetry's requests from its tables and keeps the last one. Nothing
// is transmitted: the worker's run returns at once, so no session id ever arrives and update
// requests (which need one) are never composed. Owned by its DataGatherer; main thread only.
class UploaderTask : public QVThread {
public:
    explicit UploaderTask(const utf8string& baseUrl);
    ~UploaderTask() override;

    // QVThread
    Work work() override;  // returns 0 at once

    // baseUrl "?action=start&source=cpp&computer_name=" name ":" device id, then
    // "&game_data=" and "&platform_data=" with the JSON of those tables of root; every value
    // URL-encoded. Then starts the thread; nothing happens while it runs.
    void composeStart(const LuaVar& root, const utf8string& computerName, const utf8string& deviceId);
    // baseUrl "?action=update&source=cpp&session_id=" id "&session_data=" JSON, only while the
    // thread is idle and the session id is at least 1.
    void composeUpdate(const LuaVar& root);

    const utf8string& getRequest() const { return request; }
    int32_t getSessionId() const { return sessionId; }
    const utf8string& getBaseUrl() const { return baseUrl; }

private:
    utf8string request;
    int32_t sessionId = -1;
    utf8string baseUrl;
};

// The JSON text of a value through the script function serializeToJSON(value, false); empty
// when the function is missing or fails.
utf8string toJsonText(const LuaVar& value);

}  // namespace QV
