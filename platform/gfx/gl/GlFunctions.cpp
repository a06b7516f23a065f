// Loading GL entry points; see GlFunctions.h.
#include "platform/gfx/gl/GlFunctions.h"

#include <string>

#include "platform/system/Log.h"

namespace platform::gfx::gl {

// Each required entry point is looked up under its name with "gl" put in front. A missing one does
// not stop the loop, so every pointer is still filled, but only the first missing name is kept for
// the log. The optional ones are left null without a word, and callers test them before use.
bool Functions::load() {
    const char* missing = nullptr;
#define QV_GL_LOAD(name)                                                        \
    name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name && !missing) missing = "gl" #name;
    QV_GL_REQUIRED(QV_GL_LOAD)
#undef QV_GL_LOAD
#define QV_GL_LOAD_OPTIONAL(name) name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name));
    QV_GL_OPTIONAL(QV_GL_LOAD_OPTIONAL)
#undef QV_GL_LOAD_OPTIONAL
    if (missing) {
        platform::sys::writeLog(std::string("gfx: GL lacks ") + missing + "\n");
        return false;
    }
    return true;
}

std::string glString(Functions& gl, GLenum name) {
    // openGlSystem reads strings even after a failed load(), when GetString may itself be null;
    // then this gives an empty string.
    const GLubyte* value = gl.GetString ? gl.GetString(name) : nullptr;
    return value ? reinterpret_cast<const char*>(value) : "";
}

bool makeCurrent(SDL_Window* window, SDL_GLContext context) {
    if (!window || !context) return false;
    // Already current on this same window: SDL is not asked again. A current context on another
    // window still goes through MakeCurrent.
    if (SDL_GL_GetCurrentContext() == context && SDL_GL_GetCurrentWindow() == window) return true;
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        platform::sys::writeLog(std::string("gfx: making the GL context current failed: ") + SDL_GetError() + "\n");
        return false;
    }
    return true;
}

}  // namespace platform::gfx::gl
