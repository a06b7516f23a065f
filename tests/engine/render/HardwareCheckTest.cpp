// The start-up hardware check: codes and messages over the null system's adapters and injected
// failures, and a full run over GL under a display (Mesa's software renderer in CI).
#include "engine/render/HardwareCheck.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/null/NullSystem.h"
#include "platform/system/Log.h"
#include "platform/system/MessageBox.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

namespace gfx = platform::gfx;
using gfx::Format;
using gfx::NullAdapter;

// The Lua texts the check reads its messages from. Every expected box text in these tests is built
// from them: the caption comes from ERROR, and the support line from ERROR_HELP followed by the
// code.
constexpr const char* kTexts =
    "texts = { ERROR = 'Error', ERROR_HELP = 'Support code:',\n"
    "  ERROR_NO_DRIVER = 'No display driver.', ERROR_WRONG_DIRECTX = 'No OpenGL.',\n"
    "  ERROR_NO_HARDWARESUPPORT = 'Graphics card too old.', ERROR_WRONG_DRIVER = 'Graphics driver failed.' }";

// What one run showed.
struct Outcome {
    // Whatever `run` returned for the check.
    bool passed = false;
    // Every message box the check asked for during the run, as the recording sink saw them.
    std::vector<platform::sys::MessageBoxRequest> boxes;
    // Everything logged during the run, including the "(code)" line each failure leaves.
    std::string log;
};

// The fixture supplies the `state`, `exec` and `eval` used here, so each test works on its own Lua
// state.
class HardwareCheckTest : public testsupport::LuaStateFixture {
protected:
    // Loads the texts before every test, so no test depends on what another one left in the state.
    void SetUp() override { exec(kTexts); }

    // Runs a check over a null system made by `make`; `usingBuffering` as the component passes it.
    Outcome runOver(std::function<std::unique_ptr<gfx::NullSystem>()> make, bool usingBuffering = true,
                    std::function<void(gfx::Device&)> deviceMade = {}) {
        // Sets up a host that always reaches the system stage: the frame buffer is never generic,
        // and opening always reports no error.
        HardwareCheck::Host host;
        host.isGenericFrameBuffer = [] { return false; };
        // `make` is captured by value. A fresh null system is built each time the check opens one,
        // and the check owns it.
        host.openSystem = [make](gfx::OpenError& error) -> std::unique_ptr<gfx::System> {
            error = gfx::OpenError::none;
            return make();
        };
        // Empty unless a test watches the device; an empty `std::function` is passed on as it is.
        host.deviceMade = std::move(deviceMade);
        return runWith(std::move(host), usingBuffering);
    }

    // Runs one check against the global text state, or against `texts` if one is given, and
    // gathers what it showed and logged.
    Outcome runWith(HardwareCheck::Host host, bool usingBuffering = true, LuaState* texts = nullptr) {
        Outcome outcome;
        // The capture and the sink are set up before the check and outlive it. Anything the check
        // logs or shows while it is destroyed at the end of the inner block is therefore still
        // collected.
        platform::sys::ScopedLogCapture capture;
        platform::sys::RecordingMessageBoxSink sink({platform::sys::MessageBoxAnswer::ok});
        {
            HardwareCheck check(texts ? texts : &state, std::move(host));
            // The adapter index is read while the check still exists. Outside the block there is
            // nothing left to ask.
            outcome.passed = check.run(usingBuffering);
            chosenAdapter = check.getChosenAdapter();
        }
        outcome.boxes = sink.calls();
        outcome.log = capture.text();
        return outcome;
    }

    // Wraps a list of adapters into a null system. The check examines them in list order.
    static std::unique_ptr<gfx::NullSystem> adapters(std::vector<NullAdapter> list) {
        return std::make_unique<gfx::NullSystem>(std::move(list));
    }

    // Expects exactly one box, "<text>\n\nSupport code: <code>" captioned "Error".
    static void expectBox(const Outcome& outcome, const std::string& text, const std::string& code) {
        // A box means failure. A passing run must not show one, which `expectPassed` checks from
        // the other side.
        EXPECT_FALSE(outcome.passed);
        // ASSERT rather than EXPECT, so the lines below never index an empty vector.
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, text + "\n\nSupport code: " + code);
        EXPECT_EQ(outcome.boxes[0].caption, "Error");
        EXPECT_EQ(outcome.boxes[0].buttons, platform::sys::MessageBoxButtons::ok);
    }

    static void expectPassed(const Outcome& outcome) {
        EXPECT_TRUE(outcome.passed);
        // gtest evaluates the streamed message only when the expectation fails, that is when a box
        // exists. So `boxes[0]` is read only when it is there.
        EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes[0].text;
    }

    // -2 is a value the check never reports here: failures give -1 and passes give an index from
    // 0. A run that never stored its result therefore shows up.
    int32_t chosenAdapter = -2;
};

// A default adapter limited to `maxSide` square textures. The cases show 1024 and 2047 failing
// with HS6, while 2048 qualifies.
NullAdapter withCaps(int32_t maxSide) {
    NullAdapter adapter;
    adapter.caps.maxTextureWidth = adapter.caps.maxTextureHeight = maxSide;
    return adapter;
}

// A default adapter with only its desktop format changed. A p8 desktop fails with HS7; r5g6b5
// still qualifies.
NullAdapter withDesktop(Format format) {
    NullAdapter adapter;
    adapter.desktop.format = format;
    return adapter;
}

// Keeps the default mode sizes but turns every mode into 16-bit, so the primary display offers no
// 32-bit mode.
NullAdapter only16BitModes() {
    NullAdapter adapter;
    for (gfx::DisplayMode& mode : adapter.modes) mode.format = Format::r5g6b5;
    return adapter;
}

// Every case fails with the same "too old" text. Only the code tells the stages apart, and it is
// the code of the adapter that got furthest. The stage order is not the order of the numbers:
// device creation (HS9) comes after the desktop check (HS7), and the render-target check (HS8)
// comes later still.
TEST_F(HardwareCheckTest, AdaptersThatFallShortGiveTheStageOfTheOneThatGotFurthest) {
    NullAdapter noDevice;
    noDevice.devicesPossible = false;
    NullAdapter noTargets;
    noTargets.renderTargetTextures = false;
    NullAdapter noCaps;
    noCaps.capsReadable = false;
    NullAdapter noDesktop;
    noDesktop.desktopReadable = false;
    // A 32-bit mode only beyond the first thousand (16-bit modes of distinct sizes before it).
    NullAdapter lateTrueColor = only16BitModes();
    lateTrueColor.modes.clear();
    // Widths 400 through 1399 keep all thousand modes distinct. The one 32-bit mode, 1280 × 1024,
    // sits at index 1000, and the case still expects HS5.
    for (int32_t i = 0; i < 1000; ++i) lateTrueColor.modes.push_back({400 + i, 300, 60, Format::r5g6b5});
    lateTrueColor.modes.push_back({1280, 1024, 60, Format::x8r8g8b8});

    struct Case {
        const char* name;
        std::vector<NullAdapter> adapters;
        const char* code;
    };
    const Case cases[] = {
        {"no adapter", {}, "HS3"},
        {"capabilities unreadable", {noCaps}, "HS4"},
        {"no 32-bit mode", {only16BitModes()}, "HS5"},
        {"32-bit mode beyond the first 1000", {lateTrueColor}, "HS5"},
        // The modes are the primary display's, whichever adapter is examined.
        {"primary display without 32 bits", {only16BitModes(), NullAdapter{}}, "HS5"},
        {"textures of 1024 only", {withCaps(1024)}, "HS6"},
        {"textures of 2047", {withCaps(2047)}, "HS6"},
        {"8-bit palette desktop", {withDesktop(Format::p8)}, "HS7"},
        {"desktop unreadable", {noDesktop}, "HS7"},
        {"no device", {noDevice}, "HS9"},
        {"device creation (5) beats desktop format (4)", {noDevice, withDesktop(Format::p8)}, "HS9"},
        {"render-target format on every adapter", {noTargets, noTargets}, "HS8"},
        {"render-target format (6) beats device creation (5)", {noDevice, noTargets}, "HS8"},
    };
    // Each case gets a trace name, so a failure points at the case that caused it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a local so the lambda owns its adapters. `std::function` needs a copyable
        // callable.
        const std::vector<NullAdapter> list = c.adapters;
        const Outcome outcome = runOver([list] { return adapters(list); });
        expectBox(outcome, "Graphics card too old.", c.code);
        // A failed check reports no chosen adapter, whichever adapter it examined last.
        EXPECT_EQ(chosenAdapter, -1);
        EXPECT_NE(outcome.log.find(std::string("(") + c.code + ")"), std::string::npos) << outcome.log;
    }
}

// The index of the first qualifying adapter is reported. For example, {withCaps(1024), r5g6b5
// desktop} gives 1: adapter 0 fails at textures, and a 16-bit desktop does not disqualify adapter
// 1.
TEST_F(HardwareCheckTest, TheFirstAdapterThatQualifiesIsChosen) {
    NullAdapter noDevice;
    noDevice.devicesPossible = false;
    struct Case {
        std::vector<NullAdapter> adapters;
        int32_t chosen;
    };
    const Case cases[] = {
        {{NullAdapter{}}, 0},
        {{NullAdapter{}, withCaps(1024)}, 0},
        {{noDevice, NullAdapter{}}, 1},
        {{withCaps(1024), withDesktop(Format::r5g6b5)}, 1},  // a 16-bit desktop is fine
        {{withCaps(2048)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::vector<NullAdapter> list = c.adapters;
        expectPassed(runOver([list] { return adapters(list); }));
        EXPECT_EQ(chosenAdapter, c.chosen);
    }
}

// These failures come before any adapter is examined. A generic frame buffer stops the check
// before it even opens a system. Each open error maps to its own text and code.
TEST_F(HardwareCheckTest, DisplayAndSystemFailuresComeFirst) {
    struct Case {
        const char* name;
        bool generic;
        gfx::OpenError error;
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {"generic frame buffer", true, gfx::OpenError::none, "No display driver.", "ND"},
        {"no GL library", false, gfx::OpenError::noLibrary, "No OpenGL.", "DX"},
        {"no context function", false, gfx::OpenError::noEntryPoint, "Graphics card too old.", "HS1"},
        {"no context", false, gfx::OpenError::noContext, "Graphics card too old.", "HS2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool opened = false;
        HardwareCheck::Host host;
        // Capturing `c` by reference is fine because the check runs and ends inside this
        // iteration.
        host.isGenericFrameBuffer = [&c] { return c.generic; };
        host.openSystem = [&c, &opened](gfx::OpenError& error) -> std::unique_ptr<gfx::System> {
            opened = true;
            error = c.error;
            // A null system with an error set is how `openSystem` reports failure.
            return nullptr;
        };
        expectBox(runWith(std::move(host)), c.text, c.code);
        // `opened` proves the order: with a generic frame buffer the system is never opened.
        EXPECT_EQ(opened, !c.generic);
    }
}

// Each case makes one device operation fail `times` times after `after` successful calls. The code
// tells which step of the texture test broke. Codes starting with H show the "too old" text, all
// others the driver text.
TEST_F(HardwareCheckTest, FailuresOfTheTestDeviceGiveTheTextureTestStep) {
    struct Case {
        const char* operation;
        int32_t times;
        int32_t after;  // calls of the operation that succeed first
        bool usingBuffering;
        const char* code;  // null: the check passes
    };
    const Case cases[] = {
        {"clear", 1, 0, true, "HS10"},
        {"createTexture", 10, 0, true, "WD1"},  // the render target, every try
        {"getSurface", 1, 0, true, "WD2"},
        {"createTexture", 10, 1, true, "WD3"},  // the system-memory texture
        {"getSurface", 1, 1, true, "WD4"},
        {"lockTexture", 1, 0, true, "WD5"},
        {"unlockTexture", 1, 0, true, "WD6"},
        {"updateTexture", 1, 0, true, "WD7"},
        {"createTexture", 1, 2, true, "WD8"},  // the managed texture has one try
        {"lockTexture", 1, 1, true, "WD9"},
        {"unlockTexture", 1, 1, true, "WD10"},
        {"getRenderTargetData", 1, 0, true, "WD11"},
        {"createTexture", 9, 0, true, nullptr},  // the tenth try makes it
        // Without buffering the system-memory texture comes first and nothing is drawn.
        {"createTexture", 10, 0, false, "WD3"},
        {"createTexture", 1, 1, false, "WD8"},
        {"lockTexture", 1, 1, false, "WD9"},
        {"updateTexture", -1, 0, false, nullptr},
        {"getRenderTargetData", -1, 0, false, nullptr},
        // The test quad's buffer carries no number: the draw is left out, the read-back still runs.
        {"createVertexBuffer", -1, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " after " + std::to_string(c.after) +
                     (c.usingBuffering ? " buffering" : " no buffering"));
        const Outcome outcome = runOver(
            [&c] {
                auto system = adapters({NullAdapter{}});
                // Failures are armed on the very system the check opens, because they are set
                // inside the factory it calls.
                system->deviceFailures.fail(c.operation, c.times, gfx::Result::failed, c.after);
                return system;
            },
            c.usingBuffering);
        if (!c.code) {
            expectPassed(outcome);
        } else if (c.code[0] == 'H') {
            expectBox(outcome, "Graphics card too old.", c.code);
        } else {
            expectBox(outcome, "Graphics driver failed.", c.code);
        }
    }
}

// Two failed render-target creations followed by a success must still pass, only later. The
// measured time covers the whole run, and `steady_clock` keeps clock adjustments out of it. Only
// the 20 ms bound is asserted.
TEST_F(HardwareCheckTest, ATextureThatFailsTwiceCostsTwoWaitsAndNoError) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = runOver([] {
        auto system = adapters({NullAdapter{}});
        system->deviceFailures.fail("createTexture", 2);
        return system;
    });
    const auto waited = std::chrono::steady_clock::now() - start;
    expectPassed(outcome);
    EXPECT_GE(waited, std::chrono::milliseconds(20));
}

// The device's calls, and what is still alive on it once the check has run.
struct DeviceWatch {
    // The device appends one line per call here. Lines start with the operation name, which is
    // what the prefix searches match.
    std::vector<std::string> calls;
    // Weak, so the watch itself never keeps the device alive. The tests use its expiry to see who
    // holds the device.
    std::weak_ptr<gfx::Device> device;
    gfx::LiveObjects liveAfterRun;

    // Returns the `deviceMade` hook. The lambda holds `this`, so the watch must outlive the check.
    // Clearing the log keeps only the calls of the latest device.
    std::function<void(gfx::Device&)> attach() {
        return [this](gfx::Device& made) {
            calls.clear();
            made.setCallLog(&calls);
            // `shared_from_this` works only on a device owned by a `shared_ptr`, which is how it
            // is handed to the hook.
            device = made.shared_from_this();
        };
    }
    bool called(const std::string& prefix) const {
        // `rfind(prefix, 0) == 0` is a starts-with test: the search can only match at position 0.
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    // Returns the index of the first line starting with `prefix`, or `calls.size()` when none
    // does. A missing call therefore sorts after everything else.
    size_t position(const std::string& prefix) const {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
               calls.begin();
    }
};

// Without buffering, the 1024 square system-memory and managed textures are made. The texture
// created with 1 as its third field, which the buffered run makes as the render target, never is,
// and nothing is bound, drawn or read back.
TEST_F(HardwareCheckTest, WithoutBufferingNoRenderTargetIsMadeOrDrawnInto) {
    DeviceWatch watch;
    expectPassed(runOver([] { return adapters({NullAdapter{}}); }, false, watch.attach()));
    EXPECT_TRUE(watch.called("createTexture 1024 1024 0 a8r8g8b8 system")) << ::testing::PrintToString(watch.calls);
    EXPECT_TRUE(watch.called("createTexture 1024 1024 0 a8r8g8b8 managed"));
    EXPECT_FALSE(watch.called("createTexture 1024 1024 1"));
    EXPECT_FALSE(watch.called("setRenderTarget"));
    EXPECT_FALSE(watch.called("updateTexture"));
    EXPECT_FALSE(watch.called("drawPrimitive"));
    EXPECT_FALSE(watch.called("getRenderTargetData"));
}

TEST_F(HardwareCheckTest, WithBufferingTheQuadIsDrawnIntoTheTargetAndReadBack) {
    DeviceWatch watch;
    HardwareCheck::Host host;
    host.isGenericFrameBuffer = [] { return false; };
    host.openSystem = [](gfx::OpenError& error) -> std::unique_ptr<gfx::System> {
        error = gfx::OpenError::none;
        return adapters({NullAdapter{}});
    };
    host.deviceMade = watch.attach();
    // A sink with no answers given. The check is expected to show nothing at all.
    platform::sys::RecordingMessageBoxSink sink;
    {
        // The inner block keeps the check alive while the device's live objects are counted. After
        // it closes, the check is gone.
        HardwareCheck check(&state, std::move(host));
        ASSERT_TRUE(check.run(true));
        // Everything the texture test made is gone again; only the device remains.
        std::shared_ptr<gfx::Device> device = watch.device.lock();
        ASSERT_NE(device, nullptr);
        const gfx::LiveObjects live = device->liveObjects();
        EXPECT_EQ(live.textures, 0);
        EXPECT_EQ(live.surfaces, 0);
        EXPECT_EQ(live.vertexBuffers, 0);
        EXPECT_EQ(live.deviceDefault, 0);
    }
    // Once the check is destroyed without `takeSystem`, nothing keeps the device alive.
    EXPECT_TRUE(watch.device.expired());
    EXPECT_TRUE(sink.calls().empty());

    // Positions of the first matching calls. Comparing them checks the order create target, bind,
    // draw, read back.
    const size_t target = watch.position("createTexture 1024 1024 1 a8r8g8b8 default");
    const size_t bind = watch.position("setRenderTarget #");
    const size_t draw = watch.position("drawPrimitive triangleStrip 0 2");
    const size_t read = watch.position("getRenderTargetData");
    EXPECT_LT(target, bind) << ::testing::PrintToString(watch.calls);
    EXPECT_LT(bind, draw);
    EXPECT_LT(draw, read);
    // `read` is below the size only if `getRenderTargetData` was logged. This makes every
    // comparison above refer to calls that really happened.
    EXPECT_LT(read, watch.calls.size());
    EXPECT_TRUE(watch.called("setVertexLayout 28"));
    EXPECT_TRUE(watch.called("clear 1 00000000"));
}

// A passing check made its test device on the game window and hands its system on with that
// device kept: the renderer's device on the window is the tested one. A failing check, and a
// second call, hand on nothing.
TEST_F(HardwareCheckTest, APassingCheckHandsOnItsSystemWithTheTestDeviceForTheWindow) {
    constexpr uint32_t kWindow = 7;
    DeviceWatch watch;
    HardwareCheck::Host host;
    host.isGenericFrameBuffer = [] { return false; };
    host.openSystem = [](gfx::OpenError& error) -> std::unique_ptr<gfx::System> {
        error = gfx::OpenError::none;
        // Adapter 0 fails at textures, so the check must test and keep its device on adapter 1.
        return adapters({withCaps(1024), NullAdapter{}});
    };
    host.deviceMade = watch.attach();
    host.windowId = kWindow;
    std::unique_ptr<gfx::System> system;
    {
        platform::sys::RecordingMessageBoxSink sink;
        HardwareCheck check(&state, std::move(host));
        // Taking the system before a run yields nothing, and the check can still run afterwards.
        EXPECT_EQ(check.takeSystem(), nullptr) << "nothing before a run";
        ASSERT_TRUE(check.run(true));
        ASSERT_EQ(check.getChosenAdapter(), 1);
        system = check.takeSystem();
        // A second take yields nothing: the system is handed on once.
        EXPECT_EQ(check.takeSystem(), nullptr) << "handed on once";
    }
    ASSERT_NE(system, nullptr);
    // The system now owns the tested device, which outlives the check.
    ASSERT_FALSE(watch.device.expired()) << "kept past the check";
    EXPECT_EQ(watch.device.lock()->presentParams().windowId, kWindow);

    gfx::PresentParams params;
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    params.windowId = kWindow;
    std::shared_ptr<gfx::Device> device;
    // Asking the system for a device on adapter 1 and the same window returns the kept device
    // rather than a new one. It adopts the new 640-wide back buffer.
    ASSERT_EQ(system->createDevice(1, params, device), gfx::Result::ok);
    EXPECT_EQ(device, watch.device.lock());
    EXPECT_EQ(device->backBufferWidth(), 640);

    // A failing check keeps nothing for anyone.
    host = HardwareCheck::Host{};
    host.isGenericFrameBuffer = [] { return false; };
    host.openSystem = [](gfx::OpenError& error) -> std::unique_ptr<gfx::System> {
        error = gfx::OpenError::none;
        // The only adapter fails at textures, so this run fails with HS6.
        return adapters({withCaps(1024)});
    };
    host.windowId = kWindow;
    platform::sys::RecordingMessageBoxSink sink;
    HardwareCheck failing(&state, std::move(host));
    EXPECT_FALSE(failing.run(true));
    EXPECT_EQ(failing.takeSystem(), nullptr);
}

// A 2000-character text yields a 1023-character box. The "\n\nSupport code:" suffix that would
// follow is cut off too.
TEST_F(HardwareCheckTest, MessagesAreCutToTheirBufferAndNeedALuaState) {
    exec("texts.ERROR_NO_HARDWARESUPPORT = string.rep('x', 2000)");
    Outcome outcome = runOver([] { return adapters({withCaps(1024)}); });
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, std::string(1023, 'x'));

    // Without a Lua state there is nothing to show: the code is only logged.
    HardwareCheck::Host host;
    // A generic frame buffer fails the check at once. That is why this host needs no `openSystem`.
    host.isGenericFrameBuffer = [] { return true; };
    platform::sys::ScopedLogCapture capture;
    platform::sys::RecordingMessageBoxSink sink;
    // With no Lua state there are no texts, so no box appears. The ND code still reaches the log.
    HardwareCheck check(nullptr, std::move(host));
    EXPECT_FALSE(check.run(false));
    EXPECT_TRUE(sink.calls().empty());
    EXPECT_NE(capture.text().find("(ND)"), std::string::npos) << capture.text();
}

// Over the real display and GL: CI runs this under Xvfb with Mesa's software renderer, which
// must qualify.
TEST_F(HardwareCheckTest, TheSoftwareRendererQualifies) {
    // Without a display there is nothing to test, so the test is skipped rather than failed.
    if (!platform::window::initVideo()) GTEST_SKIP() << "no display";
    // SDL's headless drivers list no display modes (so no 32-bit one) and show nothing.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "dummy" || driver == "offscreen") GTEST_SKIP() << "SDL video driver " << driver;
    EXPECT_FALSE(gfx::isGenericFrameBuffer());
    // The check must pass both with and without buffering.
    for (const bool usingBuffering : {true, false}) {
        SCOPED_TRACE(usingBuffering);
        // A default-constructed Host sets no hooks from this test, so the run does not go through
        // the null system.
        const Outcome outcome = runWith(HardwareCheck::Host{}, usingBuffering);
        expectPassed(outcome);
        EXPECT_EQ(chosenAdapter, 0);
        // The layer logs every call it refuses; the check makes none.
        EXPECT_EQ(outcome.log.find("refused"), std::string::npos) << outcome.log;
    }

    // On a window of the game's: the device the renderer then asks for on that window is the
    // tested one, and it draws and presents there.
    platform::window::WindowOptions options;
    // The window's client area is 320 × 240. The device later reports that size as its back
    // buffer, because `params` gives none.
    options.client = {0, 0, 320, 240};
    const uint32_t window = platform::window::openWindow(options);
    ASSERT_NE(window, 0u);
    DeviceWatch watch;
    HardwareCheck::Host host;
    // The check makes its test device on this window, which is what lets the renderer's later
    // request be answered with it.
    host.windowId = window;
    host.deviceMade = watch.attach();
    std::unique_ptr<gfx::System> system;
    {
        platform::sys::ScopedLogCapture capture;
        HardwareCheck check(&state, std::move(host));
        ASSERT_TRUE(check.run(true));
        system = check.takeSystem();
        EXPECT_EQ(capture.text().find("refused"), std::string::npos) << capture.text();
    }
    ASSERT_NE(system, nullptr);
    gfx::PresentParams params;
    params.windowId = window;
    params.swapInterval = 0;
    std::shared_ptr<gfx::Device> device;
    // The check chose adapter 0 here, so that is the adapter the device is asked for on.
    ASSERT_EQ(system->createDevice(0, params, device), gfx::Result::ok);
    EXPECT_EQ(device, watch.device.lock());
    EXPECT_EQ(device->backBufferWidth(), 320);
    EXPECT_EQ(device->backBufferHeight(), 240);
    // A clear and a present on the handed-on device must both succeed on the real window.
    EXPECT_EQ(device->clear(gfx::clearTarget, 0xFF00FF00, 1.0f), gfx::Result::ok);
    EXPECT_EQ(device->present(), gfx::Result::ok);
    // The device and the system are released before the window they draw into is closed.
    device.reset();
    system.reset();
    platform::window::closeWindow(window);
}

}  // namespace
}  // namespace QV
