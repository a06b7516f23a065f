#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gfx/System.h"

namespace platform::gfx {

// One adapter of the null system, as a test describes it. Defaults: a 1280 x 1024 desktop in
// x8r8g8b8 with four modes, textures up to 4096, separate alpha, and every call succeeding.
struct NullAdapter {
    DisplayMode desktop{1280, 1024, 60, Format::x8r8g8b8};
    std::vector<DisplayMode> modes{{640, 480, 60, Format::x8r8g8b8},
                                   {800, 600, 60, Format::x8r8g8b8},
                                   {1024, 768, 60, Format::x8r8g8b8},
                                   {1280, 1024, 60, Format::x8r8g8b8}};
    DeviceCaps caps{4096, 4096, false, false, true, true};
    AdapterIdentifier identifier{"null", "null adapter"};
    bool desktopReadable = true;
    bool capsReadable = true;
    bool identifierReadable = true;
    bool renderTargetTextures = true;  // the answer of checkRenderTargetFormat
    bool devicesPossible = true;       // false: createDevice fails with notAvailable
};

// A system without display or GPU, for headless tests: adapters as configured, devices whose
// backend keeps the pixels of render targets and the back buffer in memory (clears, fills,
// copies and read-backs work; draws change no pixel). Main thread only.
class NullSystem : public System {
public:
    explicit NullSystem(std::vector<NullAdapter> adapters = {NullAdapter{}});
    const char* name() const override { return "null"; }

    // Change freely between calls.
    std::vector<NullAdapter> adapters;
    // The adapter each window is on; unknown windows (and 0) are on adapter 0.
    std::map<uint32_t, int32_t> windowAdapters;
    // Every device made from now on starts with a copy of this plan (for code that makes its
    // own device, out of a test's reach).
    FailurePlan deviceFailures;

protected:
    int32_t doAdapterCount() override;
    bool doAdapterDisplayMode(int32_t adapter, DisplayMode& mode) override;
    std::vector<DisplayMode> doAdapterModes(int32_t adapter) override;
    bool doAdapterCaps(int32_t adapter, DeviceCaps& caps) override;
    bool doAdapterIdentifier(int32_t adapter, AdapterIdentifier& identifier) override;
    int32_t doAdapterOfWindow(uint32_t windowId) override;
    bool doCheckRenderTargetFormat(int32_t adapter, Format displayFormat, Format textureFormat) override;
    std::unique_ptr<Backend> doCreateBackend(int32_t adapter, const PresentParams& params, int32_t& width,
                                             int32_t& height, Result& result) override;
    void deviceCreated(Device& device) override;
};

}  // namespace platform::gfx
