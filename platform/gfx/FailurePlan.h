#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/gfx/Types.h"

namespace platform::gfx {

// Failures a test injects into a system or a device: the next calls of an operation, named as
// its method (for example "createTexture", "lockTexture", "present"), fail with a chosen result
// before the backend is asked. Works the same over every backend. Main thread only.
class FailurePlan {
public:
    // The next `times` calls of `operation` fail with `result`; a negative count: every call.
    // With `after`, that many calls succeed first (to reach one step of a sequence).
    void fail(const std::string& operation, int32_t times = -1, Result result = Result::failed, int32_t after = 0);
    void clear();
    // True, with the result to return, when `operation` must fail now; uses up one failure.
    bool take(const char* operation, Result& result);
    bool empty() const { return planned.empty(); }

private:
    struct Planned {
        int32_t times = 0;
        Result result = Result::failed;
        int32_t after = 0;
    };
    std::map<std::string, Planned, std::less<>> planned;
};

}  // namespace platform::gfx
