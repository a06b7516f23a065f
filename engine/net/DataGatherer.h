#pragma once
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "engine/core/Task.h"
#include "engine/lua/LuaVar.h"
#include "engine/net/ReportFacts.h"

namespace QV {
class LuaState;
class UploaderTask;

// Describes the machine, the game and the play session in script tables ("platform_data",
// "game_data", and "session_data" holding "settings_data") and lets its UploaderTask compose
// telemetry requests from them; nothing is sent anywhere. A per-frame task owned through
// boost::shared_ptr by the application; its tables live in the given Lua state, which must
// outlive it. Main thread only.
class DataGatherer : public iTask {
public:
    DataGatherer(int32_t intervalSeconds, const utf8string& baseUrl, LuaState* state);
    ~DataGatherer() override;

    // iTask
    using iTask::start;
    // Adds the frame time; once the interval has passed (strictly) and the data changed, clears
    // the change and asks for an update request. Nothing while the uploader's thread runs.
    void update(int32_t dt) override;

    // Once, at start-up: fills "platform_data", "game_data" and the first keys of
    // "settings_data", then composes the start request.
    void start(const ApplicationFacts& application, const MachineFacts& machine);

    // data[name] / data.session_data[name], created when missing; each marks the data changed.
    LuaVar getTable(const utf8string& name);
    LuaVar getSessionTable(const utf8string& name);
    LuaVar getSettingsData();
    // The uploader thread's wait (negative: without limit).
    bool waitForUploader(int64_t timeoutMs);

    const LuaVar& getData() const { return data; }
    UploaderTask& getUploader() const { return *uploader; }
    bool isChanged() const { return changed; }
    int32_t getElapsedMs() const { return elapsedMs; }
    int32_t getIntervalSeconds() const { return intervalSeconds; }

private:
    static LuaVar subTable(LuaVar& parent, const utf8string& name);

    boost::shared_ptr<UploaderTask> uploader;
    LuaVar data;
    int32_t elapsedMs = 0;
    int32_t intervalSeconds = 0;
    bool changed = true;
};

}  // namespace QV
