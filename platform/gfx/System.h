#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/FailurePlan.h"
#include "platform/gfx/Types.h"

namespace platform::gfx {

class Backend;
class Device;

// The graphics system: its adapters (one per display), their modes and capabilities, and the
// making of devices. Open one with openGlSystem, or make a NullSystem for headless tests.
// Owned by whoever opened it; it must outlive nothing it made (devices stand alone).
// Main thread only.
class System {
public:
    virtual ~System() = default;
    // "gl" or "null", for the start-up log.
    virtual const char* name() const = 0;

    int32_t adapterCount();
    // The adapter's current (desktop) mode.
    bool adapterDisplayMode(int32_t adapter, DisplayMode& mode);
    // The adapter's modes in one format, each size once (the highest refresh rate kept), in the
    // system's order; Format::unknown lists every format.
    std::vector<DisplayMode> adapterModes(int32_t adapter, Format format);
    bool adapterCaps(int32_t adapter, DeviceCaps& caps);
    bool adapterIdentifier(int32_t adapter, AdapterIdentifier& identifier);
    // The adapter showing most of the window; -1 when the window is unknown.
    int32_t adapterOfWindow(uint32_t windowId);
    // Whether textures of textureFormat can be drawn into on this adapter.
    bool checkRenderTargetFormat(int32_t adapter, Format displayFormat, Format textureFormat);
    // A device on the adapter for params.windowId (0: a hidden window of its own). A kept
    // device of the same adapter and window (see keepDevice) is reset to params and handed out
    // instead of a new one; one whose reset fails is dropped, and a new one is made.
    Result createDevice(int32_t adapter, const PresentParams& params, std::shared_ptr<Device>& out);
    // Keeps a device that nobody else will use for the next createDevice on its adapter and
    // window, so that the window's GL context and programs are made once. A device kept before
    // goes; so does the kept one with the system, or when a createDevice does not take it.
    void keepDevice(int32_t adapter, std::shared_ptr<Device> device);

    // Test switch: failures of the calls above, by method name.
    FailurePlan& failures() { return plan; }

protected:
    virtual int32_t doAdapterCount() = 0;
    virtual bool doAdapterDisplayMode(int32_t adapter, DisplayMode& mode) = 0;
    virtual std::vector<DisplayMode> doAdapterModes(int32_t adapter) = 0;
    virtual bool doAdapterCaps(int32_t adapter, DeviceCaps& caps) = 0;
    virtual bool doAdapterIdentifier(int32_t adapter, AdapterIdentifier& identifier) = 0;
    virtual int32_t doAdapterOfWindow(uint32_t windowId) = 0;
    virtual bool doCheckRenderTargetFormat(int32_t adapter, Format displayFormat, Format textureFormat) = 0;
    // A backend with its back buffer set up, or null with the reason in result.
    virtual std::unique_ptr<Backend> doCreateBackend(int32_t adapter, const PresentParams& params, int32_t& width,
                                                     int32_t& height, Result& result) = 0;
    // Called with every device made, before the caller gets it.
    virtual void deviceCreated(Device& device) { (void)device; }

private:
    bool validAdapter(int32_t adapter);
    FailurePlan plan;
    std::shared_ptr<Device> kept;
    int32_t keptAdapter = -1;
};

// Why a system could not be opened; each step stands for one start-up failure of the renderer.
enum class OpenError {
    none = 0,
    noLibrary,     // no GL library could be loaded (or video did not start)
    noEntryPoint,  // the library lacks the functions a context needs
    noContext,     // no GL context could be made
};

// Starts SDL video when needed, loads GL and makes a hidden probe context for the adapters'
// capabilities. Null with the reason in error on failure (one log line).
std::unique_ptr<System> openGlSystem(OpenError& error);

// Where GL devices keep their linked shader programs between runs, so that a later start loads
// them rather than compiling them; made when first written. Empty, the default: nowhere.
// Main thread only.
void setProgramCacheFolder(const std::string& folder);

// True when the primary display has no real driver behind it (SDL's "dummy" video driver) or its
// current mode cannot be read. Starts SDL video when needed.
bool isGenericFrameBuffer();

}  // namespace platform::gfx
