// SDL displays as adapters, GL as the device; see GlSystem.h.
#include "platform/gfx/gl/GlSystem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/gl/GlFunctions.h"
#include "platform/gfx/gl/GlProgramCache.h"
#include "platform/system/Log.h"
#include "platform/window/Video.h"

namespace platform::gfx {

namespace {

// Each line gets the "gfx: " prefix and a trailing newline.
void logLine(const std::string& text) { platform::sys::writeLog("gfx: " + text + "\n"); }

// A desktop never shows alpha: every 4-byte (or 24-bit) layout is x8r8g8b8 to the layer.
Format formatOf(Uint32 sdlFormat) {
    // Of the palette formats, only an 8-bit one has a layer format (p8).
    if (SDL_ISPIXELFORMAT_INDEXED(sdlFormat)) return SDL_BITSPERPIXEL(sdlFormat) == 8 ? Format::p8 : Format::unknown;
    // Packed 24-bit modes count as x8r8g8b8 too.
    if (SDL_BYTESPERPIXEL(sdlFormat) == 4 || SDL_BITSPERPIXEL(sdlFormat) == 24) return Format::x8r8g8b8;
    if (SDL_BITSPERPIXEL(sdlFormat) == 16) return Format::r5g6b5;
    if (SDL_BITSPERPIXEL(sdlFormat) == 15) return Format::x1r5g5b5;
    return Format::unknown;
}

DisplayMode modeOf(const SDL_DisplayMode& mode) {
    return DisplayMode{mode.w, mode.h, mode.refresh_rate, formatOf(mode.format)};
}

// Makes a 16x16 texture of internalFormat, attaches it as colour 0 of a fresh framebuffer object
// and asks whether that is complete. Both are deleted afterwards, and framebuffer 0 is left bound.
bool targetWorks(gl::Functions& gl, GLenum internalFormat) {
    GLuint texture = 0, framebuffer = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteTextures(1, &texture);
    return complete;
}

}  // namespace

// The steps run in order: video, then the GL library, then one entry point, then a hidden window
// with a context. Each failure undoes what the steps before it made and sets its own OpenError.
std::unique_ptr<System> openGlSystem(OpenError& error) {
    error = OpenError::none;
    if (!platform::window::initVideo()) {
        error = OpenError::noLibrary;
        logLine("no video, so no GL");
        return nullptr;
    }
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        error = OpenError::noLibrary;
        logLine(std::string("loading GL failed: ") + SDL_GetError());
        return nullptr;
    }
    // This catches a library that loads but has no GL in it, before any window is made.
    if (!SDL_GL_GetProcAddress("glGetString")) {
        SDL_GL_UnloadLibrary();
        error = OpenError::noEntryPoint;
        logLine("the GL library lacks glGetString");
        return nullptr;
    }
    // A 1x1 hidden window exists only to carry the probe context, and it is destroyed below.
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        logLine(std::string("no GL context: ") + SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_GL_UnloadLibrary();
        error = OpenError::noContext;
        return nullptr;
    }
    gl::GlSystem::Probe probe;
    gl::Functions functions;
    // When this is false, the strings are still read (glString copes with a null GetString), so
    // the log line names what was found. The probe then keeps its defaults, so usable stays false.
    const bool complete = gl::makeCurrent(window, context) && functions.load();
    probe.vendor = gl::glString(functions, GL_VENDOR);
    probe.renderer = gl::glString(functions, GL_RENDERER);
    const std::string version = gl::glString(functions, GL_VERSION);
    if (complete) {
        GLint size = 0;
        functions.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        probe.maxTextureSize = size;
        probe.separateAlpha = functions.BlendFuncSeparate != nullptr;
        // A size of 0 makes the device unusable. Opaque targets are tested only once a8r8g8b8
        // targets work.
        probe.usable = size > 0 && targetWorks(functions, GL_RGBA8);
        probe.opaqueTargets = probe.usable && targetWorks(functions, GL_RGB8);
    }
    // The context is released before its window is destroyed. It is kept, not deleted.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_DestroyWindow(window);
    logLine("GL " + version + ", " + probe.vendor + ", " + probe.renderer +
            (probe.usable ? "" : " (not usable: a required feature is missing)"));
    // The context outlives its window: the first device takes it rather than making its own.
    return std::make_unique<gl::GlSystem>(probe, context);
}

void setProgramCacheFolder(const std::string& folder) { gl::setProgramCacheFolder(folder); }

// True when video cannot start, when SDL runs its "dummy" driver, or when display 0 has no current
// mode.
bool isGenericFrameBuffer() {
    if (!platform::window::initVideo()) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) return true;
    SDL_DisplayMode mode;
    return SDL_GetCurrentDisplayMode(0, &mode) != 0;
}

namespace gl {

// A spare context that no device took is deleted here. The library loaded by openGlSystem is
// unloaded last.
GlSystem::~GlSystem() {
    if (spareContext) SDL_GL_DeleteContext(spareContext);
    SDL_GL_UnloadLibrary();
}

// A negative count from SDL (an error) becomes 0 adapters.
int32_t GlSystem::doAdapterCount() { return std::max(SDL_GetNumVideoDisplays(), 0); }

bool GlSystem::doAdapterDisplayMode(int32_t adapter, DisplayMode& mode) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(adapter, &desktop) != 0) return false;
    mode = modeOf(desktop);
    return true;
}

std::vector<DisplayMode> GlSystem::doAdapterModes(int32_t adapter) {
    std::vector<DisplayMode> modes;
    const int count = SDL_GetNumDisplayModes(adapter);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(adapter, i, &mode) == 0) modes.push_back(modeOf(mode));
    }
    return modes;
}

// Filled from the probe alone, so every adapter gets the same caps.
bool GlSystem::doAdapterCaps(int32_t, DeviceCaps& caps) {
    if (!probe.usable) return false;
    caps = DeviceCaps{probe.maxTextureSize, probe.maxTextureSize, false, false, probe.separateAlpha, true};
    return true;
}

bool GlSystem::doAdapterIdentifier(int32_t, AdapterIdentifier& identifier) {
    if (probe.renderer.empty()) return false;
    identifier = AdapterIdentifier{probe.vendor, probe.renderer};
    return true;
}

// A windowId of 0, an unknown window, or a display SDL cannot find for it all give -1.
int32_t GlSystem::doAdapterOfWindow(uint32_t windowId) {
    SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!window) return -1;
    const int display = SDL_GetWindowDisplayIndex(window);
    return display < 0 ? -1 : display;
}

// The display format plays no part. Only a8r8g8b8 and x8r8g8b8 textures can be targets, each as
// the probe found.
bool GlSystem::doCheckRenderTargetFormat(int32_t, Format, Format textureFormat) {
    if (textureFormat == Format::a8r8g8b8) return probe.usable;
    if (textureFormat == Format::x8r8g8b8) return probe.opaqueTargets;
    return false;
}

std::unique_ptr<Backend> GlSystem::doCreateBackend(int32_t, const PresentParams& params, int32_t& width,
                                                   int32_t& height, Result& result) {
    // std::exchange hands the probe's context to the first device only. Later calls pass null, and
    // those devices make their own contexts.
    return GlBackend::create(params, probe.separateAlpha, width, height, result, std::exchange(spareContext, nullptr));
}

}  // namespace gl
}  // namespace platform::gfx
