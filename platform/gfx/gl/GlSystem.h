#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "platform/gfx/System.h"

namespace platform::gfx::gl {

// The GL system: SDL's displays as adapters, and what a probe context told about GL when the
// system was opened (the same for every adapter: GL does not tell displays apart). Made by
// openGlSystem. Main thread only.
class GlSystem : public System {
public:
    // What the probe context found.
    struct Probe {
        bool usable = false;  // every entry point present, framebuffer objects of a8r8g8b8 work
        int32_t maxTextureSize = 0;
        bool separateAlpha = false;
        bool opaqueTargets = false;  // framebuffer objects of x8r8g8b8 work
        std::string vendor;
        std::string renderer;
    };

    // spareContext: the probe's context, not current, owned from here on; the first device made
    // takes it (making a context costs much on a software driver) and makes its own only if
    // the context will not go current on its window.
    explicit GlSystem(const Probe& probe, SDL_GLContext spareContext = nullptr)
        : probe(probe), spareContext(spareContext) {}
    ~GlSystem() override;
    const char* name() const override { return "gl"; }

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

private:
    Probe probe;
    SDL_GLContext spareContext = nullptr;
};

}  // namespace platform::gfx::gl
