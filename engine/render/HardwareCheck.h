#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/Device.h"
#include "platform/gfx/System.h"

namespace QV {
class LuaState;

// Decides at start-up, before the renderer exists, whether this machine can run the game: a real
// display driver, GL, an adapter that meets the renderer's minimum needs, and a test device on
// which textures are made, locked, uploaded, drawn and read back. On failure it shows the
// localised box "<text>\n\n<help> <code>" (texts "ERROR_NO_DRIVER" ND, "ERROR_WRONG_DIRECTX" DX,
// "ERROR_NO_HARDWARESUPPORT" HS<n>, "ERROR_WRONG_DRIVER" WD<n>, captioned "ERROR") and run answers
// false. Made, run once and destroyed by the application's start-up; the test device goes with
// it unless takeSystem hands it on to the renderer. Main thread only.
class HardwareCheck {
public:
    // What the check runs over: the real display and GL unless a test puts stand-ins here.
    struct Host {
        // Empty functions: no display check, and no system (DX).
        std::function<bool()> isGenericFrameBuffer = platform::gfx::isGenericFrameBuffer;
        std::function<std::unique_ptr<platform::gfx::System>(platform::gfx::OpenError&)> openSystem =
            platform::gfx::openGlSystem;
        // Told of the test device as soon as it exists (tests attach a call log); may be empty.
        std::function<void(platform::gfx::Device&)> deviceMade;
        // The window the test device is made on: the game's, so that the renderer can take the
        // device over; 0: a hidden window of its own.
        uint32_t windowId = 0;
    };

    // The error texts come from the Lua table "texts" of luaState (borrowed; may be null, and
    // then failures show nothing).
    explicit HardwareCheck(LuaState* luaState);
    HardwareCheck(LuaState* luaState, Host host);
    // Releases the test device, then the system.
    virtual ~HardwareCheck();
    HardwareCheck(const HardwareCheck&) = delete;
    HardwareCheck& operator=(const HardwareCheck&) = delete;

    // True when the machine qualifies; otherwise the box has been shown (and closed). With
    // usingBuffering the texture test also proves that textures can be drawn into and read back.
    bool run(bool usingBuffering);

    // The adapter that passed; -1 until one does.
    int32_t getChosenAdapter() const { return chosenAdapter; }

    // After a run that passed: the system, keeping the test device for the next device made on
    // its adapter and window (see System::keepDevice), so that the renderer opens neither the
    // system nor a device again. Null after a run that failed, before any run and on a second
    // call.
    std::unique_ptr<platform::gfx::System> takeSystem();

private:
    // 0, or the adapter result 1 .. 10.
    int32_t checkAdapters(platform::gfx::OpenError openError);
    // 0 when the adapter passes, else the stage (1 .. 6) at which it failed.
    int32_t examineAdapter(int32_t adapter);
    // 0, or the texture test result 1 .. 11.
    int32_t testTextures(bool usingBuffering);
    void showError(const char* key, const char* prefix, int32_t number);

    // The state: the capabilities of the adapter last examined, the system and the test device.
    platform::gfx::DeviceCaps caps;
    std::unique_ptr<platform::gfx::System> system;
    std::shared_ptr<platform::gfx::Device> device;
    int32_t chosenAdapter = -1;
    bool passed = false;
    LuaState* luaState = nullptr;
    Host host;
};

}  // namespace QV
