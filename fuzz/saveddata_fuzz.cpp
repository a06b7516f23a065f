// libFuzzer target for the saved-data loader: arbitrary bytes read as a saved profile file
// ("playerManager") or settings file ("QV.registry"), as they stand or scrambled first, so that
// the loader's unscrambled retry sees the fuzzer's text. The first byte picks:
//   bit 0  the variable: "playerManager" (0) or "QV.registry" (1)
//   bit 1  the rest is scrambled before the load (1) or given as it is (0)
//   bit 2  a loader without an application state, which only checks (1)
// The rest is the file. A loaded value must be a table in the application's state, a refusal
// must leave nil, and every log line must be printable ASCII (the loader promises it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/files/Scrambler.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/SavedDataLoader.h"
#include "platform/system/Log.h"

namespace {

using namespace QV;

// The log sink: nothing reaches standard error (one line per refused input would drown the
// fuzzer's output), and a byte the loader should have masked stops the run.
void checkLogLine(std::string_view text) {
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u != '\n' && (u < 0x20 || u >= 0x7F)) __builtin_trap();
    }
}

// The log goes to the check above from the first input on.
void installLogCheck() {
    static const bool installed = (platform::sys::setLogCapture(checkLogLine), true);
    (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    installLogCheck();
    // A fresh application state per input: everything an input allocates is freed by its end,
    // so libFuzzer's leak check stays on (a state kept across inputs grows, and it gives up).
    LuaState state;
    if (!state.isOpen()) __builtin_trap();

    const uint8_t selector = data[0];
    const bool registry = selector & 1;
    const bool scramble = selector & 2;
    const bool checkOnly = selector & 4;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (scramble) scrambleBuffer(reinterpret_cast<uint8_t*>(text.data()), 0, static_cast<int64_t>(text.size()));

    const SavedDataLoader loader(checkOnly ? nullptr : &state);
    const SavedDataResult result = loader.loadText(utf8string(std::move(text)), registry ? "registry.lua" : "players.dtt",
                                                   registry ? "QV.registry" : "playerManager");
    if (result.ok()) {
        if (!result.reason.empty()) __builtin_trap();
        if (checkOnly ? !result.value.isNil() : (result.value.getState() != &state || !result.value.isTable())) {
            __builtin_trap();
        }
    } else {
        if (!result.value.isNil() || result.reason.empty()) __builtin_trap();
    }
    return 0;
}
