/*
 * Keeps the telemetry description in one Lua table, data, whose sub-tables subTable makes on first
 * use, and passes it to the UploaderTask. The constructor makes the root and "session_data". start
 * fills the platform, game and settings tables and composes the start request. After that every
 * getter marks the data changed, and update composes an update request from the whole table once
 * the interval has passed, the data has changed and the uploader thread is idle.
 */
#include "engine/net/DataGatherer.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/net/UploaderTask.h"

namespace QV {

DataGatherer::DataGatherer(int32_t intervalSeconds, const utf8string& baseUrl, LuaState* state)
    : iTask("DataGatherer"),
      uploader(new UploaderTask(baseUrl)),
      data(state),
      intervalSeconds(intervalSeconds) {
    data.makeTable();
    subTable(data, "session_data");
}

DataGatherer::~DataGatherer() = default;

LuaVar DataGatherer::subTable(LuaVar& parent, const utf8string& name) {
    LuaVar table = parent.getField(name);
    // Any non-table value under name, a string for example, is replaced by a new empty table, so
    // callers always get a table.
    if (!table.isTable()) {
        table = parent.newTable();
        parent[name] = table;
    }
    return table;
}

LuaVar DataGatherer::getTable(const utf8string& name) {
    // Set even when the caller only reads, because the returned table can be written through.
    changed = true;
    return subTable(data, name);
}

LuaVar DataGatherer::getSessionTable(const utf8string& name) {
    changed = true;
    LuaVar session = subTable(data, "session_data");
    return subTable(session, name);
}

LuaVar DataGatherer::getSettingsData() { return getSessionTable("settings_data"); }

void DataGatherer::start(const ApplicationFacts& application, const MachineFacts& machine) {
    LuaState* state = data.getState();
    auto number = [state](double v) { return LuaVar::fromNumber(state, v); };
    auto text = [state](const utf8string& v) { return LuaVar::fromString(state, v); };
    auto boolean = [state](bool v) { return LuaVar::fromBool(state, v); };

    LuaVar platform = getTable("platform_data");
    platform["Fullscreen"] = boolean(application.fullscreen);
    platform["ComputerName"] = text(machine.computerName);
    platform["CPUSpeed"] = number(machine.cpuSpeedMHz);
    platform["CPUType"] = number(machine.processorType);
    platform["NumberOfCPUs"] = number(machine.processorCount);
    platform["CPUCaps"] = number(machine.cpuCaps);
    platform["OSName"] = text(machine.osName);
    platform["OSBuild"] = number(machine.osBuild);
    // Bytes become mebibytes by shifting out 20 bits: 8589934592 gives 8192.
    platform["PhysMem"] = number(static_cast<double>(machine.physicalMemoryBytes >> 20));
    char directX[16];
    // Written as "#" and at least four lowercase hex digits, so 0x900 gives "#0900".
    std::snprintf(directX, sizeof directX, "#%04x", static_cast<unsigned>(machine.directXVersion));
    platform["DirectX"] = text(directX);
    platform["ScreenWidth"] = number(machine.screenWidth);
    platform["ScreenHeight"] = number(machine.screenHeight);
    platform["BitDepth"] = number(machine.colorDepth);
    platform["isOnSolidNetwork"] = boolean(true);
    platform["platformIdentifier"] = text(machine.platformName);
    platform["language"] = text(machine.language);

    LuaVar game = getTable("game_data");
    game["game_name"] = text(getReportedGameName(state));
    game["buildType"] = text(application.buildType);
    game["uniqueDeviceId"] = text(machine.uniqueDeviceId);
    game["game_version"] = text(machine.buildRevision + " ");
    game["game_applicationid"] = text(application.title);

    LuaVar settings = getSettingsData();
    settings["ingame"] = boolean(true);
    settings["uniqueDeviceId"] = text(machine.uniqueDeviceId);
    // The session id is taken from the uploader before composeStart, which then receives the whole
    // data table.
    settings["sessionId"] = number(uploader->getSessionId());
    settings["isOnSolidNetwork"] = boolean(true);

    uploader->composeStart(data, machine.computerName, machine.uniqueDeviceId);
}

void DataGatherer::update(int32_t dt) {
    // Summed in 64 bits and clamped, so a long run or a huge dt saturates at the int32 limits
    // instead of wrapping.
    int64_t sum = static_cast<int64_t>(elapsedMs) + dt;
    elapsedMs = static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max()));
    // Time keeps adding up while the uploader runs, so the first idle frame after a long transfer
    // may compose at once.
    if (uploader->isRunning()) return;
    // The comparison is strict: with a 30 s interval, 30000 ms is not enough and 30001 ms is.
    if (elapsedMs * 0.001 > intervalSeconds && changed) {
        changed = false;
        elapsedMs = 0;
        uploader->composeUpdate(data);
    }
}

bool DataGatherer::waitForUploader(int64_t timeoutMs) { return uploader->wait(timeoutMs); }

}  // namespace QV
