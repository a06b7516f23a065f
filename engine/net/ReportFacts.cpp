/*
 * Gathers the machine description from the platform queries, one per field, and finds the game's
 * display name in the script state.
 */
#include "engine/net/ReportFacts.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"

namespace QV {

MachineFacts MachineFacts::query() {
    MachineFacts facts;
    facts.computerName = getComputerName();
    facts.cpuSpeedMHz = measureCpuSpeed();
    facts.processorType = getProcessorType();
    facts.processorCount = getProcessorCount();
    facts.cpuCaps = getCpuCaps();
    // The only query that fills two fields, through pointers.
    getOsVersion(&facts.osName, &facts.osBuild);
    facts.physicalMemoryBytes = getPhysicalMemory();
    facts.directXVersion = getDirectXVersion();
    facts.screenWidth = getScreenWidth();
    facts.screenHeight = getScreenHeight();
    facts.colorDepth = getColorDepth();
    facts.platformName = getPlatformName();
    facts.language = getLanguage();
    facts.uniqueDeviceId = getUniqueDeviceId();
    facts.buildRevision = getBuildRevision();
    return facts;
}

utf8string getReportedGameName(LuaState* state) {
    if (state && state->isOpen()) {
        LuaVar title = state->getGlobals().getField("texts").getField("GAME_TITLE");
        // Only a string value is used; any other value, or a closed state, gives the fixed name.
        if (title.isString()) return title.toString();
    }
    return "Orlumen Application";
}

}  // namespace QV
