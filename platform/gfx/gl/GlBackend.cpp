// A device's GL side; see GlBackend.h.
#include "platform/gfx/gl/GlBackend.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/gl/GlProgramCache.h"
#include "platform/system/Log.h"
#include "platform/window/Window.h"

namespace platform::gfx::gl {

namespace {

// Every backend message goes through here, so each one is a single log line with the "gfx: "
// prefix.
void logLine(const std::string& text) { platform::sys::writeLog("gfx: " + text + "\n"); }

// Vertex attributes, bound by these numbers before linking.
enum : GLuint { attribPosition = 0, attribColor = 1, attribTexCoord = 2 };

// The one place where the renderer's coordinates meet GL's. The renderer counts rows from the
// top of every target and puts pixel centres on integer coordinates (its projection is shifted
// by half a pixel for that); GL counts from y = 0 at the bottom with centres on halves. Textures
// keep their top row at GL's y = 0, so rows are mirrored in clip space for them (yScale -1); the
// window keeps its top row at its top, so they are not (yScale 1). Both axes move by half a
// pixel towards higher columns and rows. Depth goes from 0 .. 1 to GL's -1 .. 1.
const char* const vertexSource = R"(#version 120
attribute vec4 position;
attribute vec4 color;
attribute vec2 texCoord;
uniform mat4 toClip;
uniform vec2 targetSize;
uniform float screenSpace;
uniform float yScale;
varying vec4 vertexColor;
varying vec2 vertexTexCoord;
void main() {
    vec4 d;
    if (screenSpace > 0.5) {
        // Already in target pixels; the fourth value is 1 / w.
        float w = position.w != 0.0 ? 1.0 / position.w : 1.0;
        d = vec4(position.x * 2.0 / targetSize.x - 1.0, 1.0 - position.y * 2.0 / targetSize.y, position.z, 1.0) * w;
    } else {
        d = toClip * vec4(position.xyz, 1.0);
    }
    gl_Position = vec4(d.x + d.w / targetSize.x, yScale * (d.y - d.w / targetSize.y), 2.0 * d.z - d.w, d.w);
    // The colour word's bytes arrive as B, G, R, A.
    vertexColor = color.bgra;
    vertexTexCoord = texCoord;
}
)";

// The common combine (both stages modulate texel and colour) as the plain product: software
// rasterisers find a cheaper path for it than for the weighted form below.
const char* const modulatedSource = R"(#version 120
uniform sampler2D texture0;
varying vec4 vertexColor;
varying vec2 vertexTexCoord;
void main() {
    gl_FragColor = texture2D(texture0, vertexTexCoord) * vertexColor;
}
)";

// Weights: texture rgb, texture alpha, colour rgb, colour alpha; 0 reads opaque white instead.
const char* const texturedSource = R"(#version 120
uniform sampler2D texture0;
uniform vec4 weights;
varying vec4 vertexColor;
varying vec2 vertexTexCoord;
void main() {
    vec4 texel = texture2D(texture0, vertexTexCoord);
    gl_FragColor = mix(vec4(1.0), texel, weights.xxxy) * mix(vec4(1.0), vertexColor, weights.zzzw);
}
)";

// The colour half of the weighted form, with no sampler. Draws that read no texture use it, and
// only weights z and w matter here. With colour weights of 0 the output is opaque white.
const char* const untexturedSource = R"(#version 120
uniform vec4 weights;
varying vec4 vertexColor;
void main() {
    gl_FragColor = mix(vec4(1.0), vertexColor, weights.zzzw);
}
)";

// Maps the renderer's BlendFactor numbers to GL's; any value outside them blends with GL_ONE.
GLenum blendFactor(uint32_t factor) {
    switch (factor) {
        case blendZero: return GL_ZERO;
        case blendOne: return GL_ONE;
        case blendSrcColor: return GL_SRC_COLOR;
        case blendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case blendSrcAlpha: return GL_SRC_ALPHA;
        case blendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case blendDestAlpha: return GL_DST_ALPHA;
        case blendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case blendDestColor: return GL_DST_COLOR;
        case blendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case blendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

// Any value outside the Compare numbers makes the depth test always pass.
GLenum compareFunc(uint32_t compare) {
    switch (compare) {
        case compareNever: return GL_NEVER;
        case compareLess: return GL_LESS;
        case compareEqual: return GL_EQUAL;
        case compareLessEqual: return GL_LEQUAL;
        case compareGreater: return GL_GREATER;
        case compareNotEqual: return GL_NOTEQUAL;
        case compareGreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// State indices 0 and 1 are the filters and 2 and 3 the address modes. filterNone and filterPoint
// both give nearest sampling, and an unknown address mode wraps.
GLint samplerValue(int state, uint32_t value) {
    if (state <= static_cast<int>(SamplerState::minFilter)) return value == filterLinear ? GL_LINEAR : GL_NEAREST;
    switch (value) {
        case addressMirror: return GL_MIRRORED_REPEAT;
        case addressClamp: return GL_CLAMP_TO_EDGE;
        case addressBorder: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

GLenum primitiveMode(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::pointList: return GL_POINTS;
        case PrimitiveType::lineList: return GL_LINES;
        case PrimitiveType::lineStrip: return GL_LINE_STRIP;
        case PrimitiveType::triangleList: return GL_TRIANGLES;
        case PrimitiveType::triangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::triangleFan: return GL_TRIANGLE_FAN;
    }
    // Reached only for a value outside the enumerators.
    return GL_TRIANGLES;
}

// With a buffer bound, GL takes attribute and index offsets as pointer values, so a byte count is
// passed as a pointer.
const void* byteOffset(intptr_t bytes) { return reinterpret_cast<const void*>(bytes); }

// A software driver bins each frame's triangles into blocks it allocates afresh (megabytes at
// thousands of sprites) and frees when the next frame starts. The C library hands free memory
// at the top of its heap back to the system once it passes 128 KB (unless earlier large frees
// happened to raise that bound), so every frame faulted all those pages in again: nearly half
// of the main thread's frame at 10,000 sprites. Up to this much free heap stays in the process.
constexpr int kKeptFreeHeap = 64 << 20;

// Only on glibc. The static makes the mallopt call happen once per process, however many devices
// are made; its result is not used.
void keepFreedHeap() {
#if defined(__GLIBC__)
    static const bool kept = mallopt(M_TRIM_THRESHOLD, kKeptFreeHeap) == 1;
    (void)kept;
#endif
}

}  // namespace

// Steps in order: load GL, find or make the window, get a context, load the entry points, build
// the first program, set up the fixed GL state, then the back buffer. Any failure returns null
// with the reason in result, and the half-made backend's destructor releases whatever it already
// made.
std::unique_ptr<GlBackend> GlBackend::create(const PresentParams& params, bool separateAlpha, int32_t& width,
                                             int32_t& height, Result& result, SDL_GLContext spareContext) {
    // Deleted on every way out unless the device takes it.
    struct Spare {
        SDL_GLContext context;
        ~Spare() {
            if (context) SDL_GL_DeleteContext(context);
        }
    } spare{spareContext};
    // A reference of its own keeps GL loaded while the device lives, whatever the system does.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        logLine(std::string("loading GL failed: ") + SDL_GetError());
        result = Result::notAvailable;
        return nullptr;
    }
    // Done before the driver's first allocations, so the heap is kept from the start.
    keepFreedHeap();
    std::unique_ptr<GlBackend> backend(new GlBackend());
    // Set at once, so that the destructor's unload balances this load even when a later step
    // fails.
    backend->libraryLoaded = true;
    backend->separateAlpha = separateAlpha;
    SDL_Window* target = nullptr;
    if (params.windowId == 0) {
        // With no window given, a hidden 1 × 1 window gives the context something to be current
        // on.
        backend->ownWindow = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!backend->ownWindow) {
            logLine(std::string("a window for the device could not be made: ") + SDL_GetError());
            result = Result::notAvailable;
            return nullptr;
        }
        target = backend->ownWindow;
    } else {
        target = SDL_GetWindowFromID(params.windowId);
        if (!target) {
            logLine("createDevice: no window " + std::to_string(params.windowId));
            result = Result::invalidCall;
            return nullptr;
        }
        // A context can only be made for a window created with GL, so others are refused as
        // notAvailable rather than failing later.
        if ((SDL_GetWindowFlags(target) & SDL_WINDOW_OPENGL) == 0) {
            logLine("createDevice: window " + std::to_string(params.windowId) + " was made without GL");
            result = Result::notAvailable;
            return nullptr;
        }
        // Only the id is kept: window() looks the window up on each use, and gets null once it is
        // destroyed.
        backend->windowId = params.windowId;
    }
    // The spare context is used only if it can be made current on this window. Otherwise a new
    // context is made, and the guard deletes the spare.
    if (spare.context && SDL_GL_MakeCurrent(target, spare.context) == 0) {
        // Emptying the guard's field hands the context to the backend, so the guard no longer
        // deletes it.
        backend->context = std::exchange(spare.context, nullptr);
    } else {
        backend->context = SDL_GL_CreateContext(target);
    }
    if (!backend->context) {
        logLine(std::string("GL context creation failed: ") + SDL_GetError());
        result = Result::notAvailable;
        return nullptr;
    }
    // Only the modulated program is built here, and failing to build it fails the device. The
    // textured and untextured programs are built on first use by readyProgram.
    if (!backend->current() || !backend->gl.load() || !backend->buildPrograms()) {
        result = Result::notAvailable;
        return nullptr;
    }
    Functions& gl = backend->gl;
    // A vertex array object is made only when its entry points loaded. Like every GL name made, it
    // is counted in names for the live-object check.
    if (gl.GenVertexArrays && gl.BindVertexArray) {
        gl.GenVertexArrays(1, &backend->vertexArray);
        backend->names++;
        gl.BindVertexArray(backend->vertexArray);
    }
    // All three attributes stay enabled for the device's life; every draw sets all three pointers.
    gl.EnableVertexAttribArray(attribPosition);
    gl.EnableVertexAttribArray(attribColor);
    gl.EnableVertexAttribArray(attribTexCoord);
    // GL's default front face; applyStates switches it per target when culling is on.
    gl.FrontFace(GL_CCW);
    // Pixel rows are 4 bytes a pixel, so 4-byte alignment never pads them.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // The back buffer comes last, because it needs the context current and the functions loaded.
    result = backend->setupBackBuffer(params, width, height);
    if (result != Result::ok) return nullptr;
    return backend;
}

GlBackend::~GlBackend() {
    // The system cursor is restored first if this device's cursor is the one showing, so SDL is
    // never left with a freed cursor.
    if (cursor) {
        if (SDL_GetCursor() == cursor) SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(cursor);
    }
    // GL names are deleted only if the context can still be made current; otherwise only the
    // context itself is deleted below.
    if (context && current()) {
        // The last frame is shown before the device goes.
        showPendingFrame();
        // A render target's framebuffer is deleted before the texture attached to it.
        for (auto& [id, texture] : textures) {
            if (texture.framebuffer) gl.DeleteFramebuffers(1, &texture.framebuffer);
            gl.DeleteTextures(1, &texture.name);
        }
        for (auto& [id, buffer] : buffers) {
            // Ring slots that were never filled are zero and are skipped.
            for (GLuint storage : buffer.storage) {
                if (storage) gl.DeleteBuffers(1, &storage);
            }
        }
        releaseBackBuffer();
        // Programs go before the shaders attached to them.
        for (const Program* program : {&modulated, &textured, &untextured}) {
            if (program->program) gl.DeleteProgram(program->program);
        }
        for (GLuint shader : shaders) {
            if (shader) gl.DeleteShader(shader);
        }
        if (vertexArray) gl.DeleteVertexArrays(1, &vertexArray);
    }
    if (context) {
        // The context is released from being current before it is deleted.
        if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (ownWindow) SDL_DestroyWindow(ownWindow);
    // Balances the SDL_GL_LoadLibrary made in create.
    if (libraryLoaded) SDL_GL_UnloadLibrary();
}

// Null when the device was made for a window that has since been destroyed. Callers then skip the
// window work.
SDL_Window* GlBackend::window() const { return ownWindow ? ownWindow : SDL_GetWindowFromID(windowId); }

// Reports 0 × 0 when there is no window.
void GlBackend::drawableSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    if (SDL_Window* target = window()) platform::window::getDrawableSize(SDL_GetWindowID(target), width, height);
}

// Every entry point that touches GL starts here; when it fails, that entry point does nothing or
// reports failure.
bool GlBackend::current() { return makeCurrent(window(), context); }

// Clears up to 16 pending errors, so that the GetError after the next call reports that call
// alone. The bound keeps the loop finite.
void GlBackend::drainErrors() {
    for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
}

bool GlBackend::compileVertexShader() {
    // Slot 0 holds the one vertex shader that all three programs share, so it is compiled once.
    if (shaders[0]) return true;
    shaders[0] = gl.CreateShader(GL_VERTEX_SHADER);
    names++;
    const char* source = vertexSource;
    gl.ShaderSource(shaders[0], 1, &source, nullptr);
    gl.CompileShader(shaders[0]);
    GLint ok = 0;
    gl.GetShaderiv(shaders[0], GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        gl.GetShaderInfoLog(shaders[0], sizeof text - 1, nullptr, text);
        logLine(std::string("vertex shader: ") + text);
        return false;
    }
    return true;
}

// Loads a binary only when the entry point exists and a file matches the key. The errors are
// drained first, so that both the link status and a clean GetError judge the load.
bool GlBackend::loadKeptProgram(Program& program, const std::string& file, uint64_t key) {
    if (!gl.ProgramBinary) return false;
    uint32_t format = 0;
    std::vector<uint8_t> binary;
    if (!readCachedProgram(file, key, format, binary)) return false;
    drainErrors();
    program.program = gl.CreateProgram();
    names++;
    gl.ProgramBinary(program.program, format, binary.data(), static_cast<GLsizei>(binary.size()));
    GLint ok = 0;
    gl.GetProgramiv(program.program, GL_LINK_STATUS, &ok);
    if (gl.GetError() == GL_NO_ERROR && ok) return true;
    // Another driver's or version's binary: built from the sources and kept anew.
    gl.DeleteProgram(program.program);
    // The name was counted when made, so it is taken off again.
    names--;
    program.program = 0;
    return false;
}

// Does nothing without the entry point, for an empty binary, or when GL reports an error while
// reading it.
void GlBackend::keepProgram(const Program& program, const std::string& file, uint64_t key) {
    if (!gl.GetProgramBinary) return;
    GLint length = 0;
    gl.GetProgramiv(program.program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<uint8_t> binary(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    gl.GetProgramBinary(program.program, length, &written, &format, binary.data());
    if (gl.GetError() != GL_NO_ERROR || written <= 0) return;
    // Trimmed to the bytes GL wrote, and never past the length asked for.
    binary.resize(static_cast<size_t>(std::min(written, length)));
    writeCachedProgram(file, key, format, binary);
}

// The fragment shaders use slots 1 to 3 (modulated, textured, untextured), and slot 0 holds the
// vertex shader. The key mixes both sources with the driver's vendor, renderer and version, so a
// changed shader or driver does not match an old file.
bool GlBackend::buildProgram(Program& program, int shaderSlot, const char* fragmentSource) {
    // A program kept by an earlier run is loaded as it is; only without one do the shaders
    // compile (the first compile of a run sets up the driver's whole compiler).
    const std::string& folder = programCacheFolder();
    std::string keptFile;
    uint64_t key = 0;
    // Programs are kept only with a folder set and both binary entry points loaded.
    if (!folder.empty() && gl.ProgramBinary && gl.GetProgramBinary) {
        keptFile = programCacheFile(folder, shaderSlot);
        key = programKey(vertexSource, fragmentSource,
                         glString(gl, GL_VENDOR) + "\n" + glString(gl, GL_RENDERER) + "\n" + glString(gl, GL_VERSION));
    }
    const bool kept = !keptFile.empty() && loadKeptProgram(program, keptFile, key);
    if (!kept) {
        if (!compileVertexShader()) return false;
        GLuint fragment = gl.CreateShader(GL_FRAGMENT_SHADER);
        names++;
        // Stored in its slot, so that the destructor deletes it.
        shaders[shaderSlot] = fragment;
        gl.ShaderSource(fragment, 1, &fragmentSource, nullptr);
        gl.CompileShader(fragment);
        GLint ok = 0;
        gl.GetShaderiv(fragment, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char text[1024] = {};
            gl.GetShaderInfoLog(fragment, sizeof text - 1, nullptr, text);
            logLine(std::string("fragment shader: ") + text);
            return false;
        }
        program.program = gl.CreateProgram();
        names++;
        gl.AttachShader(program.program, shaders[0]);
        gl.AttachShader(program.program, fragment);
        // Bound before linking to the fixed numbers the enabled arrays and the draw's pointers
        // use. All three programs therefore read the same attributes.
        gl.BindAttribLocation(program.program, attribPosition, "position");
        gl.BindAttribLocation(program.program, attribColor, "color");
        gl.BindAttribLocation(program.program, attribTexCoord, "texCoord");
        // Asks the driver to keep the binary readable after linking, so that keepProgram can write
        // it out.
        if (!keptFile.empty() && gl.ProgramParameteri) {
            gl.ProgramParameteri(program.program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        }
        gl.LinkProgram(program.program);
        gl.GetProgramiv(program.program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char text[1024] = {};
            gl.GetProgramInfoLog(program.program, sizeof text - 1, nullptr, text);
            logLine(std::string("shader program: ") + text);
            return false;
        }
        // Only a program linked just now is written; a loaded one is on disk already.
        if (!keptFile.empty()) keepProgram(program, keptFile, key);
    }
    // Looked up for loaded and freshly linked programs alike. A uniform a program lacks gets -1,
    // and GL ignores setting it: weights in the modulated program, texture0 in the untextured one.
    program.toClip = gl.GetUniformLocation(program.program, "toClip");
    program.targetSize = gl.GetUniformLocation(program.program, "targetSize");
    program.screenSpace = gl.GetUniformLocation(program.program, "screenSpace");
    program.yScale = gl.GetUniformLocation(program.program, "yScale");
    program.weights = gl.GetUniformLocation(program.program, "weights");
    program.sampler = gl.GetUniformLocation(program.program, "texture0");
    gl.UseProgram(program.program);
    // Recorded as in use, so that draw skips a redundant UseProgram.
    applied.program = program.program;
    // The sampler always reads texture unit 0, the only unit bindTexture uses.
    if (program.sampler >= 0) gl.Uniform1i(program.sampler, 0);
    return true;
}

// Builds only the modulated program, the one create requires.
bool GlBackend::buildPrograms() { return buildProgram(modulated, 1, modulatedSource); }

// Built on first use. A failure sets refused, so the build is never retried and draws that need
// this program draw nothing.
const GlBackend::Program* GlBackend::readyProgram(Program& program, int shaderSlot, const char* fragmentSource) {
    if (program.program == 0 && !program.refused) program.refused = !buildProgram(program, shaderSlot, fragmentSource);
    return program.refused ? nullptr : &program;
}

// Frees the back buffer's names and uncounts them. Setting applied.framebuffer to ~0u marks the
// bound framebuffer as unknown, so the next bind always reaches GL.
void GlBackend::releaseBackBuffer() {
    if (back.framebuffer) {
        gl.DeleteFramebuffers(1, &back.framebuffer);
        names--;
    }
    if (back.color) {
        gl.DeleteRenderbuffers(1, &back.color);
        names--;
    }
    if (back.depth) {
        gl.DeleteRenderbuffers(1, &back.depth);
        names--;
    }
    back = BackBuffer{};
    // ~0u matches no real name, so the next bind always reaches GL.
    applied.framebuffer = ~0u;
}

// Makes an RGBA8 or RGB8 colour renderbuffer, and a 16-bit depth one if asked, and leaves the
// framebuffer bound. On failure the names stay made and counted; the callers then call
// releaseBackBuffer.
bool GlBackend::makeOffscreenBackBuffer(int32_t width, int32_t height, bool withAlpha, bool withDepth,
                                        GLenum& error) {
    drainErrors();
    gl.GenFramebuffers(1, &back.framebuffer);
    gl.GenRenderbuffers(1, &back.color);
    names += 2;
    gl.BindRenderbuffer(GL_RENDERBUFFER, back.color);
    gl.RenderbufferStorage(GL_RENDERBUFFER, withAlpha ? GL_RGBA8 : GL_RGB8, width, height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, back.framebuffer);
    applied.framebuffer = back.framebuffer;
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back.color);
    if (withDepth) {
        gl.GenRenderbuffers(1, &back.depth);
        names++;
        gl.BindRenderbuffer(GL_RENDERBUFFER, back.depth);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, back.depth);
    }
    error = gl.GetError();
    if (error == GL_NO_ERROR && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // An incomplete framebuffer counts as INVALID_OPERATION, so it gives failed rather than
        // outOfVideoMemory.
        error = GL_INVALID_OPERATION;
    }
    return error == GL_NO_ERROR;
}

// The window's own framebuffer serves as the back buffer only when its size matches exactly.
// Asking for 800 × 600 in a 1024 × 768 drawable gives false, and an offscreen buffer is made.
bool GlBackend::windowFramebufferFits(int32_t width, int32_t height, const PresentParams& params) {
    // The hidden window of a device made without one is a stand-in of 1 x 1; a depth buffer
    // asked for is kept as the 16 bits it promises.
    if (ownWindow || params.depthBuffer) return false;
    int32_t drawableWidth = 0, drawableHeight = 0;
    drawableSize(drawableWidth, drawableHeight);
    if (width != drawableWidth || height != drawableHeight) return false;
    // SDL reads the channels of the framebuffer bound now.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    applied.framebuffer = 0;
    int red = 0, green = 0, blue = 0, alpha = 0, doubled = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubled);
    // Eight bits a channel, and alpha only where the format has it: blending with the
    // destination's alpha and read-backs then see what a framebuffer object of the format holds.
    const int wantedAlpha = params.backBufferFormat == Format::a8r8g8b8 ? 8 : 0;
    // It must also be double-buffered, because present relies on a swap to show it.
    return red == 8 && green == 8 && blue == 8 && alpha == wantedAlpha && doubled == 1;
}

// Runs at creation and at every reset. It shows any waiting frame, sizes the back buffer, frees
// the old one, then uses the window or an offscreen buffer.
Result GlBackend::setupBackBuffer(const PresentParams& params, int32_t& width, int32_t& height) {
    if (!current()) return Result::failed;
    // A device stays on its first window: a different id in params is logged and ignored.
    if (params.windowId != 0 && params.windowId != windowId) {
        logLine("reset: the device keeps drawing to window " + std::to_string(windowId));
    }
    // A frame still waiting is shown before the back buffer changes under it.
    showPendingFrame();
    int32_t drawableWidth = 0, drawableHeight = 0;
    drawableSize(drawableWidth, drawableHeight);
    // A size of 0 takes the drawable's size and never goes below 1. A minimised 0 × 0 window gives
    // a 1 × 1 back buffer.
    width = params.backBufferWidth > 0 ? params.backBufferWidth : std::max(drawableWidth, 1);
    height = params.backBufferHeight > 0 ? params.backBufferHeight : std::max(drawableHeight, 1);
    releaseBackBuffer();
    back.withAlpha = params.backBufferFormat == Format::a8r8g8b8;
    // Drawing straight into the window spares the blit at every present.
    if (windowFramebufferFits(width, height, params)) {
        back.inWindow = true;
    } else {
        GLenum error = GL_NO_ERROR;
        if (!makeOffscreenBackBuffer(width, height, back.withAlpha, params.depthBuffer, error)) {
            logLine("back buffer of " + std::to_string(width) + " x " + std::to_string(height) + " could not be made");
            releaseBackBuffer();
            return error == GL_OUT_OF_MEMORY ? Result::outOfVideoMemory : Result::failed;
        }
    }
    back.width = width;
    back.height = height;
    // Its first contents are whatever the driver left; black is what a test can rely on.
    int32_t boundWidth = 0, boundHeight = 0;
    // Binding for writing marks a window back buffer as drawn, so the first present swaps in the
    // black frame.
    bindTarget(0, true, boundWidth, boundHeight);
    gl.Disable(GL_SCISSOR_TEST);
    // The black clear is only held here and reaches GL at the first draw, read or present.
    back.pendingClear = GL_COLOR_BUFFER_BIT;
    back.clearArgb = 0;
    // A refused interval of 0 is not logged; any other refused interval is.
    if (SDL_GL_SetSwapInterval(params.swapInterval) != 0 && params.swapInterval != 0) {
        logLine(std::string("swap interval ") + std::to_string(params.swapInterval) + " refused: " + SDL_GetError());
    }
    return Result::ok;
}

// A new texture starts with nearest filtering, repeat wrapping and one level. The texture's
// sampler cache records the same values, so applySampler changes only what differs. The contents
// stay undefined until uploadTexture fills them.
GpuId GlBackend::createTexture(const GpuTextureDesc& desc, Result& result) {
    if (!current()) {
        result = Result::failed;
        return 0;
    }
    drainErrors();
    Texture texture;
    texture.width = desc.width;
    texture.height = desc.height;
    gl.GenTextures(1, &texture.name);
    names++;
    bindTexture(texture.name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // With no mipmap levels, capping the level at 0 keeps the texture complete under any
    // minification filter.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    texture.sampler[0] = texture.sampler[1] = filterPoint;
    texture.sampler[2] = texture.sampler[3] = addressWrap;
    // Without alpha the card stores none, so sampling and read-backs see alpha 1.
    gl.TexImage2D(GL_TEXTURE_2D, 0, desc.format == Format::x8r8g8b8 ? GL_RGB8 : GL_RGBA8, desc.width, desc.height, 0,
                  GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLenum error = gl.GetError();
    // A render target also gets a framebuffer with the texture as its colour attachment;
    // bindTarget needs that framebuffer.
    if (error == GL_NO_ERROR && desc.renderTarget) {
        gl.GenFramebuffers(1, &texture.framebuffer);
        names++;
        gl.BindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer);
        applied.framebuffer = texture.framebuffer;
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name, 0);
        error = gl.GetError();
        if (error == GL_NO_ERROR && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = GL_INVALID_OPERATION;
        }
    }
    // On failure both names go. The bind caches are reset because the deleted names were the ones
    // bound.
    if (error != GL_NO_ERROR) {
        if (texture.framebuffer) {
            gl.DeleteFramebuffers(1, &texture.framebuffer);
            names--;
            applied.framebuffer = ~0u;
        }
        gl.DeleteTextures(1, &texture.name);
        names--;
        applied.texture = ~0u;
        result = error == GL_OUT_OF_MEMORY ? Result::outOfVideoMemory : Result::failed;
        logLine("a texture of " + std::to_string(desc.width) + " x " + std::to_string(desc.height) +
                " could not be made: " + resultName(result));
        return 0;
    }
    // Textures and buffers share one id counter; callers read 0 as failure.
    const GpuId id = nextId++;
    textures.emplace(id, texture);
    result = Result::ok;
    return id;
}

// An unknown id is ignored. GL deletes only with the context current, but the count and the bind
// caches are always updated.
void GlBackend::destroyTexture(GpuId id) {
    auto it = textures.find(id);
    if (it == textures.end()) return;
    Texture& texture = it->second;
    if (current()) {
        if (texture.framebuffer) gl.DeleteFramebuffers(1, &texture.framebuffer);
        gl.DeleteTextures(1, &texture.name);
    }
    // A render target held two names: the texture and its framebuffer.
    names -= texture.framebuffer ? 2 : 1;
    if (applied.texture == texture.name) applied.texture = ~0u;
    if (texture.framebuffer && applied.framebuffer == texture.framebuffer) applied.framebuffer = ~0u;
    textures.erase(it);
}

// Every name of the ring is made at once, but only the one bound here gets storage. moveAlongRing
// gives the others storage when an orphaning upload first needs them.
GpuId GlBackend::createBuffer(int32_t bytes, bool indices, Result& result) {
    if (!current()) {
        result = Result::failed;
        return 0;
    }
    drainErrors();
    Buffer buffer;
    buffer.target = indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    buffer.bytes = bytes;
    gl.GenBuffers(kBufferRing, buffer.storage);
    names += kBufferRing;
    bindBuffer(buffer.target, buffer.name());
    gl.BufferData(buffer.target, bytes, nullptr, GL_STREAM_DRAW);
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR) {
        gl.DeleteBuffers(kBufferRing, buffer.storage);
        names -= kBufferRing;
        (indices ? applied.elementBuffer : applied.arrayBuffer) = ~0u;
        result = error == GL_OUT_OF_MEMORY ? Result::outOfVideoMemory : Result::failed;
        return 0;
    }
    const GpuId id = nextId++;
    buffers.emplace(id, buffer);
    result = Result::ok;
    return id;
}

void GlBackend::destroyBuffer(GpuId id) {
    auto it = buffers.find(id);
    if (it == buffers.end()) return;
    // The names are uncounted and dropped from the bind caches whether or not GL could delete
    // them.
    const bool deleting = current();
    for (GLuint storage : it->second.storage) {
        if (!storage) continue;
        if (deleting) gl.DeleteBuffers(1, &storage);
        names--;
        if (applied.arrayBuffer == storage) applied.arrayBuffer = ~0u;
        if (applied.elementBuffer == storage) applied.elementBuffer = ~0u;
    }
    buffers.erase(it);
}

// Skips the GL call when the name is already bound; every texture bind in the backend goes through
// here, so the cache stays true.
void GlBackend::bindTexture(GLuint name) {
    if (applied.texture == name) return;
    gl.BindTexture(GL_TEXTURE_2D, name);
    applied.texture = name;
}

// One cache per target, for array and element buffers.
void GlBackend::bindBuffer(GLenum target, GLuint name) {
    GLuint& bound = target == GL_ARRAY_BUFFER ? applied.arrayBuffer : applied.elementBuffer;
    if (bound == name) return;
    gl.BindBuffer(target, name);
    bound = name;
}

// An orphaning upload moves to another storage rather than rewriting the one the card may still be
// reading. It takes the next storage that has room; failing that, it gives the next one room;
// failing that, it wraps to the first. With two storages, current 1 and growth refused, it wraps
// to 0.
bool GlBackend::moveAlongRing(Buffer& buffer) {
    if (buffer.current + 1 < buffer.storages) {
        buffer.current++;
        return true;
    }
    if (buffer.storages < kBufferRing && !buffer.ringRefused) {
        drainErrors();
        bindBuffer(buffer.target, buffer.storage[buffer.storages]);
        gl.BufferData(buffer.target, buffer.bytes, nullptr, GL_STREAM_DRAW);
        if (gl.GetError() == GL_NO_ERROR) {
            buffer.current = buffer.storages++;
            return true;
        }
        // After the driver once refuses room, the ring never grows again.
        buffer.ringRefused = true;
    }
    // With a single storage there is nothing to move to, and the caller orphans it in place.
    if (buffer.storages == 1) return false;
    buffer.current = 0;
    return true;
}

// Does nothing for an unknown id or without a current context. An orphaning write changes storage
// first; then the bytes go in at the offset.
void GlBackend::uploadBuffer(GpuId id, int32_t offset, const uint8_t* data, int32_t size, bool orphan) {
    auto it = buffers.find(id);
    if (it == buffers.end() || !current()) return;
    Buffer& buffer = it->second;
    if (orphan && !moveAlongRing(buffer)) {
        bindBuffer(buffer.target, buffer.name());
        gl.BufferData(buffer.target, buffer.bytes, nullptr, GL_STREAM_DRAW);
    }
    bindBuffer(buffer.target, buffer.name());
    gl.BufferSubData(buffer.target, offset, size, data);
}

// GL_UNPACK_ROW_LENGTH counts pixels, so the pitch is divided by 4: a 1024-byte pitch for a
// 200-wide image reads rows 256 pixels apart. It is set back to 0 so that later uploads are
// unaffected.
bool GlBackend::uploadTexture(GpuId id, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    auto it = textures.find(id);
    if (it == textures.end() || !current()) return false;
    drainErrors();
    bindTexture(it->second.name);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return gl.GetError() == GL_NO_ERROR;
}

// Swaps the frame present held back. The flag clears first, so each frame swaps once.
void GlBackend::showPendingFrame() {
    if (!framePending) return;
    framePending = false;
    if (SDL_Window* target = window()) SDL_GL_SwapWindow(target);
}

// Target 0 is the back buffer; a texture target needs a framebuffer. The viewport is set to the
// target's full size on every bind.
bool GlBackend::bindTarget(GpuId target, bool writing, int32_t& width, int32_t& height) {
    GLuint framebuffer = 0;
    if (target == 0) {
        // No back buffer exists after a failed setup.
        if (!back.inWindow && back.framebuffer == 0) return false;
        // The frame's first change to the back buffer: the frame before it is shown first.
        if (writing) showPendingFrame();
        // A window back buffer checks the drawable's size at the frame's first write; drawn then
        // stays true until present.
        if (back.inWindow && writing && !back.drawn) {
            // A window whose size changed since the reset gets a framebuffer object of the back
            // buffer's size until the next reset, stretched over it at present as before.
            int32_t drawableWidth = 0, drawableHeight = 0;
            drawableSize(drawableWidth, drawableHeight);
            GLenum error = GL_NO_ERROR;
            if (drawableWidth != back.width || drawableHeight != back.height) {
                back.inWindow = false;
                // Made without depth, because a window back buffer never has one:
                // windowFramebufferFits refuses when depth is asked for.
                if (!makeOffscreenBackBuffer(back.width, back.height, back.withAlpha, false, error)) {
                    logLine("back buffer of " + std::to_string(back.width) + " x " + std::to_string(back.height) +
                            " could not be made");
                    // With no back buffer left, later binds of target 0 fail until the next reset.
                    releaseBackBuffer();
                    return false;
                }
            } else {
                back.drawn = true;
            }
        }
        framebuffer = back.framebuffer;
        width = back.width;
        height = back.height;
    } else {
        auto it = textures.find(target);
        if (it == textures.end() || it->second.framebuffer == 0) return false;
        framebuffer = it->second.framebuffer;
        width = it->second.width;
        height = it->second.height;
    }
    if (applied.framebuffer != framebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        applied.framebuffer = framebuffer;
    }
    gl.Viewport(0, 0, width, height);
    return true;
}

bool GlBackend::readTarget(GpuId target, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    int32_t targetWidth = 0, targetHeight = 0;
    // Reading changes nothing: a frame waiting for its swap is what is read.
    if (!current() || !bindTarget(target, false, targetWidth, targetHeight)) return false;
    // Only a region no larger than the target can be read.
    if (width > targetWidth || height > targetHeight) return false;
    // A held clear is applied first, so the read sees it.
    if (target == 0) applyPendingClear();
    drainErrors();
    if (target == 0 && back.inWindow) {
        // The window's rows run upwards from its bottom: the top `height` rows are read and
        // turned over.
        std::vector<uint8_t> rows(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
        // GL counts rows up from the bottom. On a 600-row window a read of 100 rows starts at row
        // 500, which holds the top 100 rows, and they are then reversed.
        gl.ReadPixels(0, targetHeight - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(pixels + static_cast<ptrdiff_t>(y) * pitch, rows.data() + (height - 1 - y) * rowBytes,
                        rowBytes);
        }
        return gl.GetError() == GL_NO_ERROR;
    }
    // Offscreen targets already keep their top row at GL's row 0, so they are read unflipped, rows
    // `pitch` bytes apart.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    gl.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    return gl.GetError() == GL_NO_ERROR;
}

// Fills one rectangle with a scissored clear.
void GlBackend::fillTarget(GpuId target, const Rect& rect, uint32_t argb) {
    int32_t width = 0, height = 0;
    if (!current() || !bindTarget(target, true, width, height)) return;
    if (target == 0) applyPendingClear();
    gl.Enable(GL_SCISSOR_TEST);
    // Only a window back buffer is flipped: with height 600 and rows 10 to 50, the scissor starts
    // at 550 and is 40 tall.
    const int32_t y = target == 0 && back.inWindow ? height - rect.bottom : rect.top;
    gl.Scissor(rect.left, y, rect.right - rect.left, rect.bottom - rect.top);
    // Unpacks 0xAARRGGBB: red from bits 16 to 23, green from 8 to 15, blue from 0 to 7 and alpha
    // from the top byte.
    gl.ClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                  (argb >> 24) / 255.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // The scissor is switched off again, since the other clears and draws expect it off.
    gl.Disable(GL_SCISSOR_TEST);
}

void GlBackend::clearTarget(GpuId target, uint32_t flags, uint32_t argb, float z) {
    int32_t width = 0, height = 0;
    if (!current() || !bindTarget(target, true, width, height)) return;
    GLbitfield mask = 0;
    if (flags & platform::gfx::clearTarget) mask |= GL_COLOR_BUFFER_BIT;
    // Only the back buffer has a depth buffer; texture targets have none to clear.
    if ((flags & clearDepth) && target == 0 && back.depth) mask |= GL_DEPTH_BUFFER_BIT;
    if (mask == 0) return;
    if (target == 0) {
        // Held until the back buffer is drawn, read or presented: a later clear replaces it,
        // and one that nothing ever shows (a device released before its first frame) costs
        // the software raster nothing.
        if (mask & GL_COLOR_BUFFER_BIT) back.clearArgb = argb;
        if (mask & GL_DEPTH_BUFFER_BIT) back.clearZ = z;
        back.pendingClear |= mask;
        return;
    }
    clearBound(mask, argb, z);
}

// Depth writes are forced on, because glClear obeys the depth mask. The cache is updated so that
// applyStates restores a disabled zWriteEnable.
void GlBackend::clearBound(GLbitfield mask, uint32_t argb, float z) {
    if (mask & GL_COLOR_BUFFER_BIT) {
        gl.ClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                      (argb >> 24) / 255.0f);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        gl.DepthMask(GL_TRUE);
        applied.depthWrite = 1;
        gl.ClearDepth(z);
    }
    gl.Clear(mask);
}

// Binds the back buffer itself (framebuffer 0 for the window), applies the held clear once and
// forgets it.
void GlBackend::applyPendingClear() {
    if (back.pendingClear == 0) return;
    const GLuint framebuffer = back.inWindow ? 0 : back.framebuffer;
    if (applied.framebuffer != framebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        applied.framebuffer = framebuffer;
    }
    const GLbitfield mask = back.pendingClear;
    back.pendingClear = 0;
    clearBound(mask, back.clearArgb, back.clearZ);
}

// Each GL state is changed only when it differs from the applied cache.
void GlBackend::applyStates(const StateBlock& states, bool depth, bool inWindow) {
    auto render = [&states](RenderState s) { return states.render[static_cast<int>(s)]; };
    const int blend = render(RenderState::alphaBlendEnable) ? 1 : 0;
    if (blend != applied.blend) {
        blend ? gl.Enable(GL_BLEND) : gl.Disable(GL_BLEND);
        applied.blend = blend;
    }
    if (blend) {
        GLenum factors[4] = {blendFactor(render(RenderState::srcBlend)), blendFactor(render(RenderState::destBlend)), 0,
                             0};
        // Separate alpha factors need the caps, the entry point and the state. Otherwise alpha
        // blends with the colour factors.
        const bool separate = separateAlpha && gl.BlendFuncSeparate && render(RenderState::separateAlphaBlendEnable);
        factors[2] = separate ? blendFactor(render(RenderState::srcBlendAlpha)) : factors[0];
        factors[3] = separate ? blendFactor(render(RenderState::destBlendAlpha)) : factors[1];
        if (!std::equal(factors, factors + 4, applied.blendFactors)) {
            if (gl.BlendFuncSeparate) {
                gl.BlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
            } else {
                // Reached only when separate is false, so the alpha factors equal the colour ones
                // and nothing is lost.
                gl.BlendFunc(factors[0], factors[1]);
            }
            std::copy(factors, factors + 4, applied.blendFactors);
        }
    }
    const uint32_t cullMode = render(RenderState::cullMode);
    // cullNone or any unknown value turns culling off.
    const int cull = cullMode == cullClockwise || cullMode == cullCounterClockwise ? 1 : 0;
    if (cull != applied.cull) {
        cull ? gl.Enable(GL_CULL_FACE) : gl.Disable(GL_CULL_FACE);
        applied.cull = cull;
    }
    // Triangles the renderer winds clockwise (rows downward) wind counter-clockwise in GL's
    // terms in a texture, whose rows are mirrored, and clockwise in the window, whose rows are
    // not: they are GL's front faces either way.
    const GLenum front = inWindow ? GL_CW : GL_CCW;
    if (cull && front != applied.frontFace) {
        gl.FrontFace(front);
        applied.frontFace = front;
    }
    // cullClockwise drops GL's front faces, which are the renderer's clockwise triangles.
    // cullCounterClockwise drops the back faces.
    const GLenum face = cullMode == cullClockwise ? GL_FRONT : GL_BACK;
    if (cull && face != applied.cullFace) {
        gl.CullFace(face);
        applied.cullFace = face;
    }
    // The depth test runs only on a back buffer with a depth buffer and with zEnable set.
    const int depthTest = depth && render(RenderState::zEnable) ? 1 : 0;
    if (depthTest != applied.depthTest) {
        depthTest ? gl.Enable(GL_DEPTH_TEST) : gl.Disable(GL_DEPTH_TEST);
        applied.depthTest = depthTest;
    }
    // The function and mask are left alone while the test is off; GL writes no depth then anyway.
    if (depthTest) {
        const GLenum func = compareFunc(render(RenderState::zFunc));
        if (func != applied.depthFunc) {
            gl.DepthFunc(func);
            applied.depthFunc = func;
        }
        const int write = render(RenderState::zWriteEnable) ? 1 : 0;
        if (write != applied.depthWrite) {
            gl.DepthMask(write ? GL_TRUE : GL_FALSE);
            applied.depthWrite = write;
        }
    }
}

// GL keeps sampler settings on the texture object, so each texture caches its own. The texture
// must be the one bound.
void GlBackend::applySampler(Texture& texture, const StateBlock& states) {
    static const GLenum names[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i) {
        if (texture.sampler[i] == states.sampler[i]) continue;
        gl.TexParameteri(GL_TEXTURE_2D, names[i], samplerValue(i, states.sampler[i]));
        texture.sampler[i] = states.sampler[i];
    }
}

// Steps in order: bind the target, apply a held clear, set states, choose the program, set
// uniforms, bind the texture, set the attribute pointers, draw. An unknown buffer or an
// unbuildable program stops the draw with nothing drawn.
void GlBackend::draw(GpuId target, const StateBlock& states, const DrawCall& call) {
    int32_t width = 0, height = 0;
    if (!current() || !bindTarget(target, true, width, height)) return;
    if (target == 0) applyPendingClear();
    auto vertexBuffer = buffers.find(call.vertexBuffer);
    if (vertexBuffer == buffers.end()) return;
    const bool inWindow = target == 0 && back.inWindow;
    applyStates(states, target == 0 && back.depth != 0, inWindow);

    auto texture = textures.find(call.texture);
    // Texturing needs both a combine that reads the texture and a known texture id. Otherwise the
    // untextured program draws with the colour weights alone.
    const bool texturing = call.combine.usesTexture() && texture != textures.end();
    const StageCombine& c = call.combine;
    // All weights 1 is the usual modulate of texel and colour, served by the modulated program
    // that is always built.
    const bool plain = c.textureRgb == 1 && c.textureAlpha == 1 && c.colorRgb == 1 && c.colorAlpha == 1;
    const Program* chosen = !texturing ? readyProgram(untextured, 3, untexturedSource)
                            : plain    ? &modulated
                                       : readyProgram(textured, 2, texturedSource);
    if (!chosen) return;
    const Program& program = *chosen;
    if (applied.program != program.program) {
        gl.UseProgram(program.program);
        applied.program = program.program;
    }
    const bool screen = call.layout == VertexLayout::screenColorTexture;
    gl.UniformMatrix4fv(program.toClip, 1, GL_FALSE, call.toClip.m);  // row vectors: GL reads the transpose
    gl.Uniform2f(program.targetSize, static_cast<float>(width), static_cast<float>(height));
    gl.Uniform1f(program.screenSpace, screen ? 1.0f : 0.0f);
    // Only the window keeps its top row at its top; textures and offscreen back buffers are
    // mirrored.
    gl.Uniform1f(program.yScale, inWindow ? 1.0f : -1.0f);
    // Only the textured and untextured programs have weights; in the modulated one the location is
    // -1.
    if (program.weights >= 0) gl.Uniform4f(program.weights, c.textureRgb, c.textureAlpha, c.colorRgb, c.colorAlpha);
    if (texturing) {
        bindTexture(texture->second.name);
        applySampler(texture->second, states);
    }

    bindBuffer(GL_ARRAY_BUFFER, vertexBuffer->second.name());
    const intptr_t base = call.attributeOffset;
    // Screen vertices put 4 floats (16 bytes) before the colour, world vertices 3 (12 bytes). The
    // colour is 4 normalised bytes, and u, v follow 4 bytes later.
    gl.VertexAttribPointer(attribPosition, screen ? 4 : 3, GL_FLOAT, GL_FALSE, call.stride, byteOffset(base));
    gl.VertexAttribPointer(attribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, call.stride,
                           byteOffset(base + (screen ? 16 : 12)));
    gl.VertexAttribPointer(attribTexCoord, 2, GL_FLOAT, GL_FALSE, call.stride, byteOffset(base + (screen ? 20 : 16)));
    const GLenum mode = primitiveMode(call.primitive);
    if (call.indexed) {
        auto indexBuffer = buffers.find(call.indexBuffer);
        if (indexBuffer == buffers.end()) return;
        bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->second.name());
        // indexBytes of 4 reads 32-bit indices and anything else 16-bit; indexOffset is in bytes.
        gl.DrawElements(mode, call.count, call.indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                        byteOffset(call.indexOffset));
    } else {
        gl.DrawArrays(mode, call.firstVertex, call.count);
    }
}

// Applies a held clear, then either finishes the window frame or blits the offscreen one. The swap
// is left waiting in both cases.
Result GlBackend::present() {
    SDL_Window* target = window();
    if (!target || !current()) return Result::failed;
    applyPendingClear();
    if (back.inWindow) {
        // A frame that drew nothing leaves the window showing the one before.
        if (!back.drawn) {
            showPendingFrame();
            return Result::ok;
        }
        // Reset, so that the next frame's first write checks the window size again.
        back.drawn = false;
    } else {
        int32_t width = 0, height = 0;
        drawableSize(width, height);
        // The frame before is swapped first, then this one is blitted.
        showPendingFrame();
        if (width > 0 && height > 0 && back.framebuffer) {
            // Row 0 is the top of the back buffer and the top of the window is GL's last row.
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, back.framebuffer);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            const bool sameSize = width == back.width && height == back.height;
            // The destination runs from y = height down to 0, which flips the rows. A same-size
            // copy is nearest; otherwise it stretches linearly, as 640 × 480 onto 1280 × 960 does.
            gl.BlitFramebuffer(0, 0, back.width, back.height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                               sameSize ? GL_NEAREST : GL_LINEAR);
            // Rebinds both the read and draw framebuffers to the back buffer, so that the cache is
            // true again.
            gl.BindFramebuffer(GL_FRAMEBUFFER, back.framebuffer);
            applied.framebuffer = back.framebuffer;
        }
    }
    // On a software driver the swap waits for every pixel: it is left for the next frame, and
    // the flush starts the raster now.
    gl.Flush();
    // The swap waits for the next write to the back buffer, the next present, a reset or the
    // destruction.
    framePending = true;
    return Result::ok;
}

// The pixels are only borrowed until SDL has made the cursor. ARGB8888 matches the a8r8g8b8
// layout.
void GlBackend::setCursorImage(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t hotX,
                               int32_t hotY) {
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height, 32, pitch,
                                                            SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
        logLine(std::string("cursor image: ") + SDL_GetError());
        return;
    }
    SDL_Cursor* made = SDL_CreateColorCursor(image, hotX, hotY);
    SDL_FreeSurface(image);
    if (!made) {
        logLine(std::string("cursor: ") + SDL_GetError());
        return;
    }
    // The new cursor is set before the old one is freed, so the cursor showing is never one that
    // has been freed.
    SDL_SetCursor(made);
    if (cursor) SDL_FreeCursor(cursor);
    cursor = made;
}

void GlBackend::showCursor(bool visible) {
    // Showing sets this device's cursor again, in case another cursor was set meanwhile.
    if (visible && cursor) SDL_SetCursor(cursor);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace platform::gfx::gl
