#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"

namespace QV {
class LuaState;

// What the application itself tells the reports: it sits above this library, so it hands
// these over instead of being asked.
struct ApplicationFacts {
    bool fullscreen = false;  // the game window exists and is in full-screen mode
    utf8string buildType;
    utf8string title;         // the application's title
};

// The machine as the session telemetry describes it; query() asks the platform (and blocks
// for the processor clock measurement, up to about a second). Tests fill their own.
struct MachineFacts {
    utf8string computerName;
    uint32_t cpuSpeedMHz = 0;
    int32_t processorType = 0;
    int32_t processorCount = 0;
    uint32_t cpuCaps = 0;
    utf8string osName;
    uint32_t osBuild = 0;
    uint64_t physicalMemoryBytes = 0;
    int32_t directXVersion = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t colorDepth = 0;
    utf8string platformName;
    utf8string language;
    utf8string uniqueDeviceId;
    utf8string buildRevision;

    static MachineFacts query();
};

// The game's name in reports: the text "GAME_TITLE" of the script table "texts" when it is a
// string, else "Orlumen Application". Main thread only; null state gives the fallback.
utf8string getReportedGameName(LuaState* state);

}  // namespace QV
