/*
 * Tests DataGatherer, which turns application and machine facts into Lua tables, composes a start
 * request for its uploader, and clears its change flag in update once enough time has passed. Each
 * test builds the gatherer on the fixture's Lua state after the core script is loaded, because the
 * JSON parts of the request come from the script's serializeToJSON. The last test shows that
 * without that function the parts stay empty. Tests call start before they read the request or the
 * tables, and most end by waiting up to 10 s for the uploader.
 */
#include <gtest/gtest.h>

#include <string>

#include "NetTestSupport.h"
#include "engine/lua/LuaVar.h"
#include "engine/net/DataGatherer.h"
#include "engine/net/UploaderTask.h"
#include "support/LuaFixture.h"

using QV::DataGatherer;
using QV::utf8string;

namespace {

// Machine facts every test starts from; the cases change single fields. 8 << 30 bytes is 8 GiB,
// which the start test expects back as PhysMem 8192, that is, whole MiB.
QV::MachineFacts sampleMachine() {
    QV::MachineFacts m;
    m.computerName = "box";
    m.cpuSpeedMHz = 2400;
    m.processorType = 8664;
    m.processorCount = 4;
    m.cpuCaps = 0x27;
    m.osName = "Linux 6.1";
    m.physicalMemoryBytes = 8ull << 30;
    m.directXVersion = 0x900;
    m.screenWidth = 1920;
    m.screenHeight = 1080;
    m.colorDepth = 32;
    m.platformName = "WIN";
    m.language = "English";
    m.uniqueDeviceId = "dev-1";
    m.buildRevision = "1234";
    return m;
}

// In the start test game_name comes out as the script's texts.GAME_TITLE, while the title set here
// is "Demo"; fullscreen appears as the platform table's Fullscreen entry.
QV::ApplicationFacts sampleApplication() {
    QV::ApplicationFacts a;
    a.fullscreen = true;
    a.buildType = "Release";
    a.title = "Demo";
    return a;
}

// SetUp stops the test early if the core script did not define serializeToJSON, since every
// request's JSON parts depend on it.
class DataGathererTest : public testsupport::LuaStateFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.getGlobals().getField("serializeToJSON").isFunction());
    }
    // The start request's field, decoded.
    static std::string field(const utf8string& request, const std::string& key) {
        const std::string& text = request.str();
        // When there is no '?', npos + 1 wraps to 0 and the whole text is parsed as the form.
        size_t question = text.find('?');
        // A key missing from the form yields an empty string through the map's operator[].
        return nettest::parseForm(text.substr(question + 1))[key];
    }
};

TEST_F(DataGathererTest, StartFillsTheTablesAndComposesTheStartRequest) {
    // The '&' in the title checks that the value is percent-encoded in the URL yet arrives intact
    // in the table.
    exec("texts = { GAME_TITLE = 'My & Game' }");
    // The first argument is the update interval in seconds; the interval test below shows 2 means
    // 2000 ms.
    DataGatherer gatherer(60, "http://base.invalid/t", &state);
    EXPECT_EQ(gatherer.getName(), "DataGatherer");
    gatherer.start(sampleApplication(), sampleMachine());
    const utf8string& request = gatherer.getUploader().getRequest();
    // The computer name and the device id are joined with ':' into one parameter, placed before
    // game_data.
    EXPECT_TRUE(request.startsWith("http://base.invalid/t?action=start&source=cpp&computer_name=box:dev-1&game_data="))
        << request.str();
    // Right after start no session id is known; -1 stands for none, and the settings table carries
    // the same value.
    EXPECT_EQ(gatherer.getUploader().getSessionId(), -1);
    EXPECT_TRUE(gatherer.isChanged());

    const QV::LuaVar& data = gatherer.getData();
    QV::LuaVar platform = data.getField("platform_data");
    // The platform table holds exactly 16 entries, so adding or dropping a fact changes this
    // count.
    EXPECT_EQ(platform.countEntries(), 16);
    EXPECT_TRUE(platform.getField("Fullscreen").toBool());
    EXPECT_EQ(platform.getField("PhysMem").toNumber(), 8192);
    EXPECT_EQ(platform.getField("DirectX").toString(), "#0900");
    QV::LuaVar game = data.getField("game_data");
    EXPECT_EQ(game.getField("game_name").toString(), "My & Game");
    // The version is the build revision followed by one space.
    EXPECT_EQ(game.getField("game_version").toString(), "1234 ");
    QV::LuaVar settings = data.getField("session_data").getField("settings_data");
    EXPECT_EQ(settings.getField("sessionId").toNumber(), -1);
    EXPECT_TRUE(settings.getField("ingame").toBool());

    // The JSON parts arrive encoded and decode to what the script makes of the tables.
    EXPECT_EQ(field(request, "game_data"), QV::toJsonText(game).str());
    EXPECT_EQ(field(request, "platform_data"), QV::toJsonText(platform).str());
    // Inside the JSON the '&' stays literal; only the URL form escapes it.
    EXPECT_NE(field(request, "game_data").find("\"game_name\":\"My & Game\""), std::string::npos);
    EXPECT_TRUE(gatherer.waitForUploader(10000));
}

TEST_F(DataGathererTest, MachineFactsAsReported) {
    struct Case {
        const char* name;
        const char* computer;
        const char* device;
        uint64_t memory;
        int32_t directX;
        const char* join;
        double physMem;
        const char* directXText;
    };
    // 4294967295 bytes is just under 4 GiB and truncates to 4095 MiB, and 1 << 20 bytes gives 1.
    // An empty device id still leaves the ':'. In the last case the name and the id are encoded
    // separately, while the joining ':' stays literal.
    const Case cases[] = {
        {"typical", "box", "dev-1", 8ull << 30, 0x900, "box:dev-1", 8192, "#0900"},
        {"no device id", "box", "", 4294967295ull, 0x900, "box:", 4095, "#0900"},
        {"Direct3D 11", "UNKNOWN", "d", 1 << 20, 0xb00, "UNKNOWN:d", 1, "#0b00"},
        {"nothing known", "a b&c", "x=y", 0, 0, "a%20b%26c:x%3Dy", 0, "#0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::MachineFacts machine = sampleMachine();
        machine.computerName = c.computer;
        machine.uniqueDeviceId = c.device;
        machine.physicalMemoryBytes = c.memory;
        machine.directXVersion = c.directX;
        // The base "B" has no '?', so "?action=start" is appended directly after it.
        DataGatherer gatherer(0, "B", &state);
        gatherer.start(sampleApplication(), machine);
        EXPECT_TRUE(gatherer.getUploader().getRequest().startsWith(
            utf8string("B?action=start&source=cpp&computer_name=") + c.join + "&game_data="))
            << gatherer.getUploader().getRequest().str();
        QV::LuaVar platform = gatherer.getData().getField("platform_data");
        EXPECT_EQ(platform.getField("PhysMem").toNumber(), c.physMem);
        EXPECT_EQ(platform.getField("DirectX").toString(), c.directXText);
        EXPECT_TRUE(gatherer.waitForUploader(10000));
    }
}

TEST_F(DataGathererTest, TheFirstUpdateAfterTheIntervalClearsTheChangeAndComposesNothing) {
    DataGatherer gatherer(2, "B", &state);
    gatherer.start(sampleApplication(), sampleMachine());
    ASSERT_TRUE(gatherer.waitForUploader(10000));
    const utf8string startRequest = gatherer.getUploader().getRequest();
    gatherer.update(1000);
    gatherer.update(1000);  // 2.0 s is not above 2
    EXPECT_TRUE(gatherer.isChanged());
    // Elapsed time adds up while the data counts as changed and goes back to 0 when the flag is
    // cleared.
    EXPECT_EQ(gatherer.getElapsedMs(), 2000);
    gatherer.update(1);
    EXPECT_FALSE(gatherer.isChanged());
    EXPECT_EQ(gatherer.getElapsedMs(), 0);
    EXPECT_EQ(gatherer.getUploader().getRequest(), startRequest);  // no session id: no update request
    // Unchanged data lets the time grow.
    gatherer.update(5000);
    // With nothing changed, elapsed is not reset and can pass the interval, here 5000 ms against 2
    // s.
    EXPECT_EQ(gatherer.getElapsedMs(), 5000);
}

TEST_F(DataGathererTest, AnIntervalOfZeroFiresOnTheFirstFrameWithTimeOnceDataChanged) {
    DataGatherer gatherer(0, "B", &state);
    gatherer.start(sampleApplication(), sampleMachine());
    ASSERT_TRUE(gatherer.waitForUploader(10000));
    // Zero elapsed time is not above a zero interval, so the flag stays set.
    gatherer.update(0);
    EXPECT_TRUE(gatherer.isChanged());
    // Any positive frame time is above zero and clears the flag.
    gatherer.update(16);
    EXPECT_FALSE(gatherer.isChanged());
    gatherer.update(16);
    // The clearing update reset elapsed to 0, and this unchanged frame adds its 16 ms.
    EXPECT_EQ(gatherer.getElapsedMs(), 16);
    // A write through getSettingsData marks the gatherer changed at once. The next timed update
    // clears the flag, and the value is then seen in getData's session_data.settings_data.
    gatherer.getSettingsData()["language"] = QV::LuaVar::fromString(&state, "German");
    EXPECT_TRUE(gatherer.isChanged());
    gatherer.update(16);
    EXPECT_FALSE(gatherer.isChanged());
    EXPECT_EQ(gatherer.getData().getField("session_data").getField("settings_data").getField("language").toString(),
              "German");
}

// A bare LuaState has no serializeToJSON. Both JSON parts are then empty, but their keys remain in
// the request, in the order game_data then platform_data.
TEST(DataGathererWithoutScriptsTest, RequestsKeepEmptyPartsWithoutTheJsonFunction) {
    QV::LuaState state;
    DataGatherer gatherer(0, "B", &state);
    gatherer.start(sampleApplication(), sampleMachine());
    EXPECT_EQ(gatherer.getUploader().getRequest(),
              "B?action=start&source=cpp&computer_name=box:dev-1&game_data=&platform_data=");
    EXPECT_TRUE(gatherer.waitForUploader(10000));
}

}  // namespace
