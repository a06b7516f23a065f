// A device's GL side; see GlBackend.h.
#include "platform/gfx/gl/GlBackend.h"

#include <algorithm>
#include <string>

#include "platform/system/Log.h"
#include "platform/window/Window.h"

namespace platform::gfx::gl {

namespace {

void logLine(const std::string& text) { platform::sys::writeLog("gfx: " + text + "\n"); }

// Vertex attributes, bound by these numbers before linking.
enum : GLuint { attribPosition = 0, attribColor = 1, attribTexCoord = 2 };

// The one place where the renderer's coordinates meet GL's. The renderer counts rows from the
// top of every target and puts pixel centres on integer coordinates (its projection is shifted
// by half a pixel for that); GL counts from y = 0 with centres on halves. Every target here
// keeps its top row at y = 0 (the back buffer is flipped once, at present), so the mapping is
// the same for all: y is mirrored in clip space and both axes move by half a pixel. Depth goes
// from 0 .. 1 to GL's -1 .. 1.
const char* const vertexSource = R"(#version 120
attribute vec4 position;
attribute vec4 color;
attribute vec2 texCoord;
uniform mat4 toClip;
uniform vec2 targetSize;
uniform float screenSpace;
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
    gl_Position = vec4(d.x + d.w / targetSize.x, -d.y + d.w / targetSize.y, 2.0 * d.z - d.w, d.w);
    // The colour word's bytes arrive as B, G, R, A.
    vertexColor = color.bgra;
    vertexTexCoord = texCoord;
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

const char* const untexturedSource = R"(#version 120
uniform vec4 weights;
varying vec4 vertexColor;
void main() {
    gl_FragColor = mix(vec4(1.0), vertexColor, weights.zzzw);
}
)";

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
    return GL_TRIANGLES;
}

const void* byteOffset(intptr_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

std::unique_ptr<GlBackend> GlBackend::create(const PresentParams& params, bool separateAlpha, int32_t& width,
                                             int32_t& height, Result& result) {
    // A reference of its own keeps GL loaded while the device lives, whatever the system does.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        logLine(std::string("loading GL failed: ") + SDL_GetError());
        result = Result::notAvailable;
        return nullptr;
    }
    std::unique_ptr<GlBackend> backend(new GlBackend());
    backend->libraryLoaded = true;
    backend->separateAlpha = separateAlpha;
    SDL_Window* target = nullptr;
    if (params.windowId == 0) {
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
        if ((SDL_GetWindowFlags(target) & SDL_WINDOW_OPENGL) == 0) {
            logLine("createDevice: window " + std::to_string(params.windowId) + " was made without GL");
            result = Result::notAvailable;
            return nullptr;
        }
        backend->windowId = params.windowId;
    }
    backend->context = SDL_GL_CreateContext(target);
    if (!backend->context) {
        logLine(std::string("GL context creation failed: ") + SDL_GetError());
        result = Result::notAvailable;
        return nullptr;
    }
    if (!backend->current() || !backend->gl.load() || !backend->buildPrograms()) {
        result = Result::notAvailable;
        return nullptr;
    }
    Functions& gl = backend->gl;
    if (gl.GenVertexArrays && gl.BindVertexArray) {
        gl.GenVertexArrays(1, &backend->vertexArray);
        backend->names++;
        gl.BindVertexArray(backend->vertexArray);
    }
    gl.EnableVertexAttribArray(attribPosition);
    gl.EnableVertexAttribArray(attribColor);
    gl.EnableVertexAttribArray(attribTexCoord);
    gl.FrontFace(GL_CCW);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    result = backend->setupBackBuffer(params, width, height);
    if (result != Result::ok) return nullptr;
    return backend;
}

GlBackend::~GlBackend() {
    if (cursor) {
        if (SDL_GetCursor() == cursor) SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(cursor);
    }
    if (context && current()) {
        for (auto& [id, texture] : textures) {
            if (texture.framebuffer) gl.DeleteFramebuffers(1, &texture.framebuffer);
            gl.DeleteTextures(1, &texture.name);
        }
        for (auto& [id, buffer] : buffers) gl.DeleteBuffers(1, &buffer.name);
        releaseBackBuffer();
        if (textured.program) gl.DeleteProgram(textured.program);
        if (untextured.program) gl.DeleteProgram(untextured.program);
        for (GLuint shader : shaders) {
            if (shader) gl.DeleteShader(shader);
        }
        if (vertexArray) gl.DeleteVertexArrays(1, &vertexArray);
    }
    if (context) {
        if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (ownWindow) SDL_DestroyWindow(ownWindow);
    if (libraryLoaded) SDL_GL_UnloadLibrary();
}

SDL_Window* GlBackend::window() const { return ownWindow ? ownWindow : SDL_GetWindowFromID(windowId); }

void GlBackend::drawableSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    if (SDL_Window* target = window()) platform::window::getDrawableSize(SDL_GetWindowID(target), width, height);
}

bool GlBackend::current() { return makeCurrent(window(), context); }

void GlBackend::drainErrors() {
    for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
}

bool GlBackend::buildProgram(Program& program, const char* fragmentSource) {
    GLuint fragment = gl.CreateShader(GL_FRAGMENT_SHADER);
    names++;
    shaders[&program == &textured ? 1 : 2] = fragment;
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
    gl.BindAttribLocation(program.program, attribPosition, "position");
    gl.BindAttribLocation(program.program, attribColor, "color");
    gl.BindAttribLocation(program.program, attribTexCoord, "texCoord");
    gl.LinkProgram(program.program);
    gl.GetProgramiv(program.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        gl.GetProgramInfoLog(program.program, sizeof text - 1, nullptr, text);
        logLine(std::string("shader program: ") + text);
        return false;
    }
    program.toClip = gl.GetUniformLocation(program.program, "toClip");
    program.targetSize = gl.GetUniformLocation(program.program, "targetSize");
    program.screenSpace = gl.GetUniformLocation(program.program, "screenSpace");
    program.weights = gl.GetUniformLocation(program.program, "weights");
    program.sampler = gl.GetUniformLocation(program.program, "texture0");
    gl.UseProgram(program.program);
    applied.program = program.program;
    if (program.sampler >= 0) gl.Uniform1i(program.sampler, 0);
    return true;
}

bool GlBackend::buildPrograms() {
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
    return buildProgram(textured, texturedSource) && buildProgram(untextured, untexturedSource);
}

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
    applied.framebuffer = ~0u;
}

Result GlBackend::setupBackBuffer(const PresentParams& params, int32_t& width, int32_t& height) {
    if (!current()) return Result::failed;
    if (params.windowId != 0 && params.windowId != windowId) {
        logLine("reset: the device keeps drawing to window " + std::to_string(windowId));
    }
    int32_t drawableWidth = 0, drawableHeight = 0;
    drawableSize(drawableWidth, drawableHeight);
    width = params.backBufferWidth > 0 ? params.backBufferWidth : std::max(drawableWidth, 1);
    height = params.backBufferHeight > 0 ? params.backBufferHeight : std::max(drawableHeight, 1);
    releaseBackBuffer();
    drainErrors();
    gl.GenFramebuffers(1, &back.framebuffer);
    gl.GenRenderbuffers(1, &back.color);
    names += 2;
    gl.BindRenderbuffer(GL_RENDERBUFFER, back.color);
    gl.RenderbufferStorage(GL_RENDERBUFFER, params.backBufferFormat == Format::a8r8g8b8 ? GL_RGBA8 : GL_RGB8, width,
                           height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, back.framebuffer);
    applied.framebuffer = back.framebuffer;
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back.color);
    if (params.depthBuffer) {
        gl.GenRenderbuffers(1, &back.depth);
        names++;
        gl.BindRenderbuffer(GL_RENDERBUFFER, back.depth);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, back.depth);
    }
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR || gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logLine("back buffer of " + std::to_string(width) + " x " + std::to_string(height) + " could not be made");
        releaseBackBuffer();
        return error == GL_OUT_OF_MEMORY ? Result::outOfVideoMemory : Result::failed;
    }
    back.width = width;
    back.height = height;
    // Its first contents are whatever the driver left; black is what a test can rely on.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    if (SDL_GL_SetSwapInterval(params.swapInterval) != 0 && params.swapInterval != 0) {
        logLine(std::string("swap interval ") + std::to_string(params.swapInterval) + " refused: " + SDL_GetError());
    }
    return Result::ok;
}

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
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    texture.sampler[0] = texture.sampler[1] = filterPoint;
    texture.sampler[2] = texture.sampler[3] = addressWrap;
    // Without alpha the card stores none, so sampling and read-backs see alpha 1.
    gl.TexImage2D(GL_TEXTURE_2D, 0, desc.format == Format::x8r8g8b8 ? GL_RGB8 : GL_RGBA8, desc.width, desc.height, 0,
                  GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLenum error = gl.GetError();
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
    const GpuId id = nextId++;
    textures.emplace(id, texture);
    result = Result::ok;
    return id;
}

void GlBackend::destroyTexture(GpuId id) {
    auto it = textures.find(id);
    if (it == textures.end()) return;
    Texture& texture = it->second;
    if (current()) {
        if (texture.framebuffer) gl.DeleteFramebuffers(1, &texture.framebuffer);
        gl.DeleteTextures(1, &texture.name);
    }
    names -= texture.framebuffer ? 2 : 1;
    if (applied.texture == texture.name) applied.texture = ~0u;
    if (texture.framebuffer && applied.framebuffer == texture.framebuffer) applied.framebuffer = ~0u;
    textures.erase(it);
}

GpuId GlBackend::createBuffer(int32_t bytes, bool indices, Result& result) {
    if (!current()) {
        result = Result::failed;
        return 0;
    }
    drainErrors();
    Buffer buffer;
    buffer.target = indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    buffer.bytes = bytes;
    gl.GenBuffers(1, &buffer.name);
    names++;
    bindBuffer(buffer.target, buffer.name);
    gl.BufferData(buffer.target, bytes, nullptr, GL_STREAM_DRAW);
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR) {
        gl.DeleteBuffers(1, &buffer.name);
        names--;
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
    if (current()) gl.DeleteBuffers(1, &it->second.name);
    names--;
    if (applied.arrayBuffer == it->second.name) applied.arrayBuffer = ~0u;
    if (applied.elementBuffer == it->second.name) applied.elementBuffer = ~0u;
    buffers.erase(it);
}

void GlBackend::bindTexture(GLuint name) {
    if (applied.texture == name) return;
    gl.BindTexture(GL_TEXTURE_2D, name);
    applied.texture = name;
}

void GlBackend::bindBuffer(GLenum target, GLuint name) {
    GLuint& bound = target == GL_ARRAY_BUFFER ? applied.arrayBuffer : applied.elementBuffer;
    if (bound == name) return;
    gl.BindBuffer(target, name);
    bound = name;
}

void GlBackend::uploadBuffer(GpuId id, int32_t offset, const uint8_t* data, int32_t size, bool orphan) {
    auto it = buffers.find(id);
    if (it == buffers.end() || !current()) return;
    const Buffer& buffer = it->second;
    bindBuffer(buffer.target, buffer.name);
    if (orphan) gl.BufferData(buffer.target, buffer.bytes, nullptr, GL_STREAM_DRAW);
    gl.BufferSubData(buffer.target, offset, size, data);
}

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

bool GlBackend::bindTarget(GpuId target, int32_t& width, int32_t& height) {
    GLuint framebuffer = back.framebuffer;
    width = back.width;
    height = back.height;
    if (target != 0) {
        auto it = textures.find(target);
        if (it == textures.end() || it->second.framebuffer == 0) return false;
        framebuffer = it->second.framebuffer;
        width = it->second.width;
        height = it->second.height;
    }
    if (framebuffer == 0) return false;
    if (applied.framebuffer != framebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        applied.framebuffer = framebuffer;
    }
    gl.Viewport(0, 0, width, height);
    return true;
}

bool GlBackend::readTarget(GpuId target, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    int32_t targetWidth = 0, targetHeight = 0;
    if (!current() || !bindTarget(target, targetWidth, targetHeight)) return false;
    if (width > targetWidth || height > targetHeight) return false;
    drainErrors();
    gl.PixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    gl.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    return gl.GetError() == GL_NO_ERROR;
}

void GlBackend::fillTarget(GpuId target, const Rect& rect, uint32_t argb) {
    int32_t width = 0, height = 0;
    if (!current() || !bindTarget(target, width, height)) return;
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    gl.ClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                  (argb >> 24) / 255.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Disable(GL_SCISSOR_TEST);
}

void GlBackend::clearTarget(GpuId target, uint32_t flags, uint32_t argb, float z) {
    int32_t width = 0, height = 0;
    if (!current() || !bindTarget(target, width, height)) return;
    GLbitfield mask = 0;
    if (flags & platform::gfx::clearTarget) {
        gl.ClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                      (argb >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & clearDepth) && target == 0 && back.depth) {
        gl.DepthMask(GL_TRUE);
        applied.depthWrite = 1;
        gl.ClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) gl.Clear(mask);
}

void GlBackend::applyStates(const StateBlock& states, bool depth) {
    auto render = [&states](RenderState s) { return states.render[static_cast<int>(s)]; };
    const int blend = render(RenderState::alphaBlendEnable) ? 1 : 0;
    if (blend != applied.blend) {
        blend ? gl.Enable(GL_BLEND) : gl.Disable(GL_BLEND);
        applied.blend = blend;
    }
    if (blend) {
        GLenum factors[4] = {blendFactor(render(RenderState::srcBlend)), blendFactor(render(RenderState::destBlend)), 0,
                             0};
        const bool separate = separateAlpha && gl.BlendFuncSeparate && render(RenderState::separateAlphaBlendEnable);
        factors[2] = separate ? blendFactor(render(RenderState::srcBlendAlpha)) : factors[0];
        factors[3] = separate ? blendFactor(render(RenderState::destBlendAlpha)) : factors[1];
        if (!std::equal(factors, factors + 4, applied.blendFactors)) {
            if (gl.BlendFuncSeparate) {
                gl.BlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
            } else {
                gl.BlendFunc(factors[0], factors[1]);
            }
            std::copy(factors, factors + 4, applied.blendFactors);
        }
    }
    const uint32_t cullMode = render(RenderState::cullMode);
    const int cull = cullMode == cullClockwise || cullMode == cullCounterClockwise ? 1 : 0;
    if (cull != applied.cull) {
        cull ? gl.Enable(GL_CULL_FACE) : gl.Disable(GL_CULL_FACE);
        applied.cull = cull;
    }
    // Triangles the renderer winds clockwise (rows downward) wind counter-clockwise in GL's
    // terms here, because rows are not mirrored: they are GL's front faces.
    const GLenum face = cullMode == cullClockwise ? GL_FRONT : GL_BACK;
    if (cull && face != applied.cullFace) {
        gl.CullFace(face);
        applied.cullFace = face;
    }
    const int depthTest = depth && render(RenderState::zEnable) ? 1 : 0;
    if (depthTest != applied.depthTest) {
        depthTest ? gl.Enable(GL_DEPTH_TEST) : gl.Disable(GL_DEPTH_TEST);
        applied.depthTest = depthTest;
    }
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

void GlBackend::applySampler(Texture& texture, const StateBlock& states) {
    static const GLenum names[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i) {
        if (texture.sampler[i] == states.sampler[i]) continue;
        gl.TexParameteri(GL_TEXTURE_2D, names[i], samplerValue(i, states.sampler[i]));
        texture.sampler[i] = states.sampler[i];
    }
}

void GlBackend::draw(GpuId target, const StateBlock& states, const DrawCall& call) {
    int32_t width = 0, height = 0;
    if (!current() || !bindTarget(target, width, height)) return;
    auto vertexBuffer = buffers.find(call.vertexBuffer);
    if (vertexBuffer == buffers.end()) return;
    applyStates(states, target == 0 && back.depth != 0);

    auto texture = textures.find(call.texture);
    const bool texturing = call.combine.usesTexture() && texture != textures.end();
    const Program& program = texturing ? textured : untextured;
    if (applied.program != program.program) {
        gl.UseProgram(program.program);
        applied.program = program.program;
    }
    const bool screen = call.layout == VertexLayout::screenColorTexture;
    gl.UniformMatrix4fv(program.toClip, 1, GL_FALSE, call.toClip.m);  // row vectors: GL reads the transpose
    gl.Uniform2f(program.targetSize, static_cast<float>(width), static_cast<float>(height));
    gl.Uniform1f(program.screenSpace, screen ? 1.0f : 0.0f);
    gl.Uniform4f(program.weights, call.combine.textureRgb, call.combine.textureAlpha, call.combine.colorRgb,
                 call.combine.colorAlpha);
    if (texturing) {
        bindTexture(texture->second.name);
        applySampler(texture->second, states);
    }

    bindBuffer(GL_ARRAY_BUFFER, vertexBuffer->second.name);
    const intptr_t base = call.attributeOffset;
    gl.VertexAttribPointer(attribPosition, screen ? 4 : 3, GL_FLOAT, GL_FALSE, call.stride, byteOffset(base));
    gl.VertexAttribPointer(attribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, call.stride,
                           byteOffset(base + (screen ? 16 : 12)));
    gl.VertexAttribPointer(attribTexCoord, 2, GL_FLOAT, GL_FALSE, call.stride, byteOffset(base + (screen ? 20 : 16)));
    const GLenum mode = primitiveMode(call.primitive);
    if (call.indexed) {
        auto indexBuffer = buffers.find(call.indexBuffer);
        if (indexBuffer == buffers.end()) return;
        bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->second.name);
        gl.DrawElements(mode, call.count, call.indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                        byteOffset(call.indexOffset));
    } else {
        gl.DrawArrays(mode, call.firstVertex, call.count);
    }
}

Result GlBackend::present() {
    SDL_Window* target = window();
    if (!target || !current()) return Result::failed;
    int32_t width = 0, height = 0;
    drawableSize(width, height);
    if (width > 0 && height > 0 && back.framebuffer) {
        // Row 0 is the top of the back buffer and the top of the window is GL's last row.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, back.framebuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool sameSize = width == back.width && height == back.height;
        gl.BlitFramebuffer(0, 0, back.width, back.height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                           sameSize ? GL_NEAREST : GL_LINEAR);
        gl.BindFramebuffer(GL_FRAMEBUFFER, back.framebuffer);
        applied.framebuffer = back.framebuffer;
    }
    SDL_GL_SwapWindow(target);
    return Result::ok;
}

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
    SDL_SetCursor(made);
    if (cursor) SDL_FreeCursor(cursor);
    cursor = made;
}

void GlBackend::showCursor(bool visible) {
    if (visible && cursor) SDL_SetCursor(cursor);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace platform::gfx::gl
