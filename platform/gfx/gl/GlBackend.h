#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gfx/Backend.h"
#include "platform/gfx/gl/GlFunctions.h"

namespace platform::gfx::gl {

// A device's GL side: one context on the device's window, render-target textures as colour
// textures of framebuffer objects, and shader programs for stage 0 (texel x colour, the general
// combine, and colour). The back buffer is the window's own framebuffer when that matches it
// (size, channels, no depth buffer asked for); otherwise a framebuffer object of the back-buffer
// size, shown by a flipped blit at present. Textures keep row 0 at GL's y = 0, the window keeps
// it at its top: the vertex stage mirrors rows for one and not the other.
//
// Present ends the frame with a flush and leaves the swap pending until the next frame's first
// change to the back buffer (or the next present, a reset, the device's end), so that the
// caller's work on the next frame overlaps the raster of this one; reading the back buffer
// meanwhile reads the frame waiting to be shown. A clear of the back buffer reaches GL only when
// the back buffer is next drawn, filled, read or presented, so that a device released before its
// first frame leaves the raster nothing to do. Creating one also makes the C library keep
// freed heap for the process (up to 64 MB), so that what the driver frees every frame is not
// faulted in afresh the next. Programs are loaded from the kept binaries of an earlier run when
// a folder for them is set (see GlProgramCache.h), and written there after a fresh link. Main
// thread only.
class GlBackend : public Backend {
public:
    // Null with the reason in result when the window is unknown or GL cannot make a context.
    // spareContext, when given, is a context made on a window like the device's and not
    // current; it is owned from here on, used as the device's if it goes current on the
    // device's window, and deleted otherwise.
    static std::unique_ptr<GlBackend> create(const PresentParams& params, bool separateAlpha, int32_t& width,
                                             int32_t& height, Result& result, SDL_GLContext spareContext = nullptr);
    ~GlBackend() override;

    // Backend
    const char* name() const override { return "gl"; }
    Result setupBackBuffer(const PresentParams& params, int32_t& width, int32_t& height) override;
    GpuId createTexture(const GpuTextureDesc& desc, Result& result) override;
    void destroyTexture(GpuId texture) override;
    GpuId createBuffer(int32_t bytes, bool indices, Result& result) override;
    void destroyBuffer(GpuId buffer) override;
    void uploadBuffer(GpuId buffer, int32_t offset, const uint8_t* data, int32_t size, bool orphan) override;
    bool uploadTexture(GpuId texture, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) override;
    bool readTarget(GpuId target, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) override;
    void fillTarget(GpuId target, const Rect& rect, uint32_t argb) override;
    void clearTarget(GpuId target, uint32_t flags, uint32_t argb, float z) override;
    void draw(GpuId target, const StateBlock& states, const DrawCall& call) override;
    Result present() override;
    void setCursorImage(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t hotX,
                        int32_t hotY) override;
    void showCursor(bool visible) override;
    int32_t objectCount() const override { return names; }

private:
    struct Texture {
        GLuint name = 0;
        GLuint framebuffer = 0;  // render targets only
        int32_t width = 0;
        int32_t height = 0;
        uint32_t sampler[4] = {};  // the sampler states last applied to it (0: none yet)
    };
    // Each orphaning moves on to the next storage of a small ring rather than asking GL for new
    // storage: what a draw of the frame before still reads stays, and nothing is allocated per
    // frame (software drivers allocate and clear the whole buffer at each orphaning). The names
    // are made with the buffer, but a storage gets its room only when the ring first reaches it:
    // a buffer never orphaned holds one.
    static constexpr int kBufferRing = 3;
    struct Buffer {
        GLuint storage[kBufferRing] = {};
        int storages = 1;          // those given their room so far
        bool ringRefused = false;  // GL refused room for the next one: the ring stays as it is
        int current = 0;
        GLenum target = 0;
        int32_t bytes = 0;
        GLuint name() const { return storage[current]; }
    };
    struct Program {
        GLuint program = 0;
        bool refused = false;  // it would not build (logged): draws that need it are left out
        GLint toClip = -1;
        GLint targetSize = -1;
        GLint screenSpace = -1;
        GLint yScale = -1;
        GLint weights = -1;
        GLint sampler = -1;
    };
    // The GL state last set, so that unchanged states are not sent again.
    struct Applied {
        GLuint framebuffer = ~0u;
        GLuint program = ~0u;
        GLuint texture = ~0u;
        GLuint arrayBuffer = ~0u;
        GLuint elementBuffer = ~0u;
        int blend = -1;
        GLenum blendFactors[4] = {};
        int cull = -1;
        GLenum cullFace = 0;
        GLenum frontFace = 0;
        int depthTest = -1;
        GLenum depthFunc = 0;
        int depthWrite = -1;
    };

    GlBackend() = default;
    bool current();
    SDL_Window* window() const;
    // What GL draws into in the window, as the system has it (see platform/window's
    // getDrawableSize): a full-screen request may not have changed the window.
    void drawableSize(int32_t& width, int32_t& height) const;
    // The vertex stage and the texel x colour program, which nearly every draw uses: a driver
    // that cannot build them gives no device.
    bool buildPrograms();
    bool buildProgram(Program& program, int shaderSlot, const char* fragmentSource);
    // The vertex stage the programs share, compiled when the first program is built from its
    // sources (a program loaded from a kept binary needs none).
    bool compileVertexShader();
    // The program kept in file for key, when the driver takes it; false otherwise (nothing made).
    bool loadKeptProgram(Program& program, const std::string& file, uint64_t key);
    // Writes the freshly linked program's binary to file.
    void keepProgram(const Program& program, const std::string& file, uint64_t key);
    // A program built on the first draw that needs it (compiling costs much on a software
    // driver at start-up); null when it would not build.
    const Program* readyProgram(Program& program, int shaderSlot, const char* fragmentSource);
    void releaseBackBuffer();
    // The back buffer as a framebuffer object of its own; false (nothing made) when GL refuses.
    bool makeOffscreenBackBuffer(int32_t width, int32_t height, bool withAlpha, bool withDepth, GLenum& error);
    // Whether the window's framebuffer can stand for a back buffer of this size and format.
    bool windowFramebufferFits(int32_t width, int32_t height, const PresentParams& params);
    // Binds the target's framebuffer and a viewport over all of it; false for an unknown target.
    // writing: the caller changes the target's pixels, so a pending swap goes first.
    bool bindTarget(GpuId target, bool writing, int32_t& width, int32_t& height);
    // Shows the frame waiting for its swap, if any.
    void showPendingFrame();
    // Clears the framebuffer bound now.
    void clearBound(GLbitfield mask, uint32_t argb, float z);
    // Gives GL the back buffer's held clear, if any, binding the back buffer for it.
    void applyPendingClear();
    void bindTexture(GLuint name);
    void bindBuffer(GLenum target, GLuint name);
    // An orphaning's step to the buffer's next storage, given its room now if the ring has not
    // reached it yet; false when the ring holds a single storage, which the caller orphans in
    // place.
    bool moveAlongRing(Buffer& buffer);
    // inWindow: drawing into the window, whose rows are not mirrored in clip space.
    void applyStates(const StateBlock& states, bool depth, bool inWindow);
    void applySampler(Texture& texture, const StateBlock& states);
    void drainErrors();

    Functions gl;
    uint32_t windowId = 0;
    SDL_Window* ownWindow = nullptr;  // the hidden window of a device made without one
    SDL_GLContext context = nullptr;
    bool libraryLoaded = false;
    bool separateAlpha = false;
    SDL_Cursor* cursor = nullptr;

    struct BackBuffer {
        bool inWindow = false;  // drawn straight into the window's framebuffer
        GLuint framebuffer = 0;  // otherwise this framebuffer object, blitted at present
        GLuint color = 0;
        GLuint depth = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool withAlpha = false;
        bool drawn = false;  // the window's framebuffer was written since the last swap
        // A clear asked for and not yet given to GL (see clearTarget), with its values.
        GLbitfield pendingClear = 0;
        uint32_t clearArgb = 0;
        float clearZ = 1.0f;
    } back;
    bool framePending = false;  // a presented frame waits for its swap
    Program modulated;   // texel x colour, built with the device
    Program textured;    // the general combine of texel and colour, built when first drawn with
    Program untextured;  // built when first drawn with
    GLuint shaders[4] = {};
    GLuint vertexArray = 0;
    std::unordered_map<GpuId, Texture> textures;
    std::unordered_map<GpuId, Buffer> buffers;
    GpuId nextId = 1;
    int32_t names = 0;
    Applied applied;
};

}  // namespace platform::gfx::gl
