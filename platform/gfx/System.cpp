// The parts of every system that do not depend on its backend; see System.h.
#include "platform/gfx/System.h"

#include "platform/gfx/Backend.h"
#include "platform/gfx/Device.h"
#include "platform/system/Log.h"

namespace platform::gfx {

// Asks the backend directly rather than adapterCount, so checking an adapter never uses up an
// injected "adapterCount" failure.
bool System::validAdapter(int32_t adapter) { return adapter >= 0 && adapter < doAdapterCount(); }

int32_t System::adapterCount() {
    Result result;
    // An injected failure reads as no adapters; its result is dropped.
    if (plan.take("adapterCount", result)) return 0;
    return doAdapterCount();
}

bool System::adapterDisplayMode(int32_t adapter, DisplayMode& mode) {
    Result result;
    if (plan.take("adapterDisplayMode", result) || !validAdapter(adapter)) return false;
    return doAdapterDisplayMode(adapter, mode);
}

std::vector<DisplayMode> System::adapterModes(int32_t adapter, Format format) {
    Result result;
    if (plan.take("adapterModes", result) || !validAdapter(adapter)) return {};
    std::vector<DisplayMode> modes;
    // Format::unknown keeps every format. Modes equal in width, height and format merge into the
    // first one seen, keeping the highest refresh rate: 800 x 600 at 60 and then at 75 gives one
    // entry at 75.
    for (const DisplayMode& mode : doAdapterModes(adapter)) {
        if (format != Format::unknown && mode.format != format) continue;
        bool seen = false;
        for (DisplayMode& kept : modes) {
            if (kept.width == mode.width && kept.height == mode.height && kept.format == mode.format) {
                if (mode.refreshRate > kept.refreshRate) kept.refreshRate = mode.refreshRate;
                seen = true;
                break;
            }
        }
        if (!seen) modes.push_back(mode);
    }
    return modes;
}

bool System::adapterCaps(int32_t adapter, DeviceCaps& caps) {
    Result result;
    if (plan.take("adapterCaps", result) || !validAdapter(adapter)) return false;
    return doAdapterCaps(adapter, caps);
}

bool System::adapterIdentifier(int32_t adapter, AdapterIdentifier& identifier) {
    Result result;
    if (plan.take("adapterIdentifier", result) || !validAdapter(adapter)) return false;
    return doAdapterIdentifier(adapter, identifier);
}

int32_t System::adapterOfWindow(uint32_t windowId) {
    Result result;
    if (plan.take("adapterOfWindow", result)) return -1;
    return doAdapterOfWindow(windowId);
}

bool System::checkRenderTargetFormat(int32_t adapter, Format displayFormat, Format textureFormat) {
    Result result;
    if (plan.take("checkRenderTargetFormat", result) || !validAdapter(adapter)) return false;
    return doCheckRenderTargetFormat(adapter, displayFormat, textureFormat);
}

Result System::createDevice(int32_t adapter, const PresentParams& params, std::shared_ptr<Device>& out) {
    // Cleared first, so every failure leaves `out` empty; the plan is checked before the adapter,
    // the caps and any kept device.
    out.reset();
    Result result;
    if (plan.take("createDevice", result)) return result;
    if (!validAdapter(adapter)) {
        platform::sys::writeLog("gfx: createDevice refused: no adapter " + std::to_string(adapter) + "\n");
        return Result::invalidCall;
    }
    DeviceCaps caps;
    if (!doAdapterCaps(adapter, caps)) return Result::notAvailable;
    // The kept device is taken out whatever follows, so it serves at most one later call; it is
    // reused only for the same adapter and the same non-zero window, and only if reset succeeds.
    std::shared_ptr<Device> reused = std::move(kept);
    if (reused && keptAdapter == adapter && params.windowId != 0 &&
        reused->presentParams().windowId == params.windowId) {
        if (reused->reset(params) == Result::ok) {
            out = std::move(reused);
            return Result::ok;
        }
        platform::sys::writeLog("gfx: the kept device could not be reset; a new one is made\n");
    }
    // The kept device's reference is dropped here, before a new backend is asked for.
    reused.reset();
    int32_t width = 0, height = 0;
    result = Result::failed;
    std::unique_ptr<Backend> backend = doCreateBackend(adapter, params, width, height, result);
    // A backend that is missing while its result still says ok is reported as failed, so ok always
    // comes with a device.
    if (!backend) return result == Result::ok ? Result::failed : result;
    out = Device::create(std::move(backend), caps, params, width, height);
    // Only a newly made device reaches deviceCreated; a reused one returns earlier.
    deviceCreated(*out);
    return Result::ok;
}

void System::keepDevice(int32_t adapter, std::shared_ptr<Device> device) {
    kept = std::move(device);
    // Keeping nothing also forgets the adapter (-1), so no later call can match it.
    keptAdapter = kept ? adapter : -1;
}

}  // namespace platform::gfx
