#pragma once
#include <stdexcept>
#include <string>

#include "engine/core/utf8string.h"

namespace QV {

// Thrown by the native body of a bound function to raise a Lua error with this message in the
// calling script (a pcall there receives the message). The bound-function wrapper catches it,
// lets the body's frames unwind so every destructor runs, and only then raises the Lua error.
// Never let it escape anywhere else: it must not cross a Lua frame.
class LuaError : public std::runtime_error {
public:
    explicit LuaError(const char* message) : std::runtime_error(message ? message : "") {}
    explicit LuaError(const std::string& message) : std::runtime_error(message) {}
    explicit LuaError(const utf8string& message) : std::runtime_error(message.str()) {}
};

}  // namespace QV
