#pragma once
// Calls of a class's bound functions that find no live object of that class (a dot call, another
// table, a stale or forged "__cpp", too few values): each gives back no value and leaves the
// bridge's log line naming the class.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"

namespace luacalls {

// Every call with every self in place of its "%s" (a call without one runs once, as written).
inline void expectNoObjectFound(const std::function<QV::LuaVar(const std::string&)>& lua, const char* className,
                                std::initializer_list<const char*> calls, std::initializer_list<const char*> selves = {""}) {
    const std::string line = std::string("a bound function of \"") + className + "\" was called without a live object";
    for (const char* self : selves) {
        for (const char* pattern : calls) {
            std::string call = pattern;
            const std::size_t at = call.find("%s");
            if (at != std::string::npos) {
                call.replace(at, 2, self);
            } else if (*self) {
                continue;
            }
            SCOPED_TRACE(call);
            platform::sys::ScopedLogCapture log;
            EXPECT_EQ(lua("return select('#', " + call + ")").toNumber(), 0);
            EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
        }
    }
}

}  // namespace luacalls
