// Adapters as a test describes them; see NullSystem.h.
#include "platform/gfx/null/NullSystem.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/null/NullBackend.h"

namespace platform::gfx {

// Takes the adapter list by value and moves it into the public member, which a test may then edit
// between any two calls.
NullSystem::NullSystem(std::vector<NullAdapter> adapters) : adapters(std::move(adapters)) {}

int32_t NullSystem::doAdapterCount() { return static_cast<int32_t>(adapters.size()); }

// Expects an adapter index within 0 .. count - 1; when the test marks the desktop unreadable it
// answers false and leaves mode untouched.
bool NullSystem::doAdapterDisplayMode(int32_t adapter, DisplayMode& mode) {
    if (!adapters[adapter].desktopReadable) return false;
    mode = adapters[adapter].desktop;
    return true;
}

std::vector<DisplayMode> NullSystem::doAdapterModes(int32_t adapter) { return adapters[adapter].modes; }

bool NullSystem::doAdapterCaps(int32_t adapter, DeviceCaps& caps) {
    if (!adapters[adapter].capsReadable) return false;
    caps = adapters[adapter].caps;
    return true;
}

bool NullSystem::doAdapterIdentifier(int32_t adapter, AdapterIdentifier& identifier) {
    if (!adapters[adapter].identifierReadable) return false;
    identifier = adapters[adapter].identifier;
    return true;
}

// A window listed in windowAdapters answers its mapped index as stored; any other window, 0
// included, falls back to adapter 0, or -1 when no adapter is configured.
int32_t NullSystem::doAdapterOfWindow(uint32_t windowId) {
    auto it = windowAdapters.find(windowId);
    if (it != windowAdapters.end()) return it->second;
    return adapters.empty() ? -1 : 0;
}

// The display format is ignored: only a8r8g8b8 and x8r8g8b8 textures qualify, and only when the
// adapter allows render-target textures.
bool NullSystem::doCheckRenderTargetFormat(int32_t adapter, Format, Format textureFormat) {
    return adapters[adapter].renderTargetTextures &&
           (textureFormat == Format::a8r8g8b8 || textureFormat == Format::x8r8g8b8);
}

std::unique_ptr<Backend> NullSystem::doCreateBackend(int32_t adapter, const PresentParams& params, int32_t& width,
                                                     int32_t& height, Result& result) {
    if (!adapters[adapter].devicesPossible) {
        result = Result::notAvailable;
        return nullptr;
    }
    const DisplayMode& desktop = adapters[adapter].desktop;
    // The adapter's desktop size becomes the back-buffer size the backend uses when the present
    // parameters give 0.
    auto backend = std::make_unique<NullBackend>(desktop.width, desktop.height);
    result = backend->setupBackBuffer(params, width, height);
    // A failing back-buffer setup drops the backend and passes its result on to the caller.
    if (result != Result::ok) return nullptr;
    return backend;
}

// Each new device's failure plan is overwritten with deviceFailures, so devices made by code a
// test cannot reach still fail as planned.
void NullSystem::deviceCreated(Device& device) { device.failures() = deviceFailures; }

}  // namespace platform::gfx
