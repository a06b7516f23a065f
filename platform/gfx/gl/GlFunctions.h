#pragma once
// The GL entry points the layer calls, loaded through SDL once a context exists. Only files of
// platform/gfx/gl include this header.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <string>

namespace platform::gfx::gl {

// Every call the backend makes; the prototypes only give the types (nothing links libGL).
#define QV_GL_REQUIRED(X)                                                                          \
    X(GetString) X(GetIntegerv) X(GetError) X(Enable) X(Disable) X(Viewport) X(Scissor)            \
    X(ClearColor) X(ClearDepth) X(Clear) X(ColorMask) X(DepthMask) X(DepthFunc) X(CullFace)        \
    X(FrontFace) X(BlendFunc) X(GenTextures) X(DeleteTextures) X(BindTexture) X(TexImage2D)        \
    X(TexSubImage2D) X(TexParameteri) X(PixelStorei) X(ReadPixels) X(DrawArrays) X(DrawElements)   \
    X(ActiveTexture) X(GenBuffers) X(DeleteBuffers) X(BindBuffer) X(BufferData) X(BufferSubData)   \
    X(CreateShader) X(ShaderSource) X(CompileShader) X(GetShaderiv) X(GetShaderInfoLog)            \
    X(DeleteShader) X(CreateProgram) X(AttachShader) X(BindAttribLocation) X(LinkProgram)          \
    X(GetProgramiv) X(GetProgramInfoLog) X(DeleteProgram) X(UseProgram) X(GetUniformLocation)      \
    X(Uniform1i) X(Uniform1f) X(Uniform2f) X(Uniform4f) X(UniformMatrix4fv)                        \
    X(EnableVertexAttribArray) X(VertexAttribPointer) X(GenFramebuffers) X(DeleteFramebuffers)     \
    X(BindFramebuffer) X(FramebufferTexture2D) X(CheckFramebufferStatus) X(GenRenderbuffers)       \
    X(DeleteRenderbuffers) X(BindRenderbuffer) X(RenderbufferStorage) X(FramebufferRenderbuffer)   \
    X(BlitFramebuffer) X(Flush)

// Used when present: separate alpha factors, a vertex-array object for core-style drivers, and
// program binaries for the programs kept between runs.
#define QV_GL_OPTIONAL(X)                                                                        \
    X(BlendFuncSeparate) X(GenVertexArrays) X(DeleteVertexArrays) X(BindVertexArray)             \
    X(GetProgramBinary) X(ProgramBinary) X(ProgramParameteri)

struct Functions {
#define QV_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
    QV_GL_REQUIRED(QV_GL_MEMBER)
    QV_GL_OPTIONAL(QV_GL_MEMBER)
#undef QV_GL_MEMBER

    // Loads every entry point from the current context's library; false (one log line naming
    // the first missing one) when a required entry point is missing.
    bool load();
};

// A GL string (GL_VENDOR, GL_VERSION...); empty when GL has none.
std::string glString(Functions& gl, GLenum name);

// Makes the context current on the window unless it is already.
bool makeCurrent(SDL_Window* window, SDL_GLContext context);

}  // namespace platform::gfx::gl
