// Injected failures; see FailurePlan.h.
#include "platform/gfx/FailurePlan.h"

namespace platform::gfx {

void FailurePlan::fail(const std::string& operation, int32_t times, Result result, int32_t after) {
    // A count of zero withdraws the plan; any other count replaces an earlier plan for the same
    // operation, and a negative `after` counts as zero.
    if (times == 0) {
        planned.erase(operation);
        return;
    }
    planned[operation] = Planned{times, result, after > 0 ? after : 0};
}

void FailurePlan::clear() { planned.clear(); }

bool FailurePlan::take(const char* operation, Result& result) {
    if (planned.empty()) return false;
    auto it = planned.find(std::string_view(operation));
    if (it == planned.end()) return false;
    // Example: fail("present", 1, failed, 2) lets two calls pass, fails the third, then erases the
    // entry; a negative count never reaches zero.
    if (it->second.after > 0) {
        --it->second.after;
        return false;
    }
    result = it->second.result;
    if (it->second.times > 0 && --it->second.times == 0) planned.erase(it);
    return true;
}

}  // namespace platform::gfx
