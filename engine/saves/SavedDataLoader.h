#pragma once
#include <cstdint>
#include <initializer_list>

#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class LuaState;

// Bounds of one load. The defaults leave ample room for the engine's own saved files, which are
// a few kilobytes, and stop a hostile file well within a second.
struct SavedDataLimits {
    int64_t maxFileBytes = 4 * 1024 * 1024;
    int64_t maxMemoryBytes = 64 * 1024 * 1024;  // the separate interpreter's, compiling and running
    int64_t maxInstructions = 20'000'000;       // virtual-machine instructions of the run
    int32_t maxDepth = 100;                     // nested tables, the outermost counted: as deep as
                                                // the engine's serialiser writes
    int64_t maxEntries = 1'000'000;             // table entries, a table reached twice counted twice
};

// Why a load gave no value. Everything but kLoaded (and kNoFile, a first start) is logged.
enum class SavedDataStatus : int32_t {
    kLoaded = 0,
    kNoFile,       // nothing at that path
    kUnreadable,   // not a regular file, or reading failed
    kTooLarge,     // above maxFileBytes
    kBinaryChunk,  // precompiled, as it stands or once unscrambled
    kSyntaxError,  // compiles neither as it stands nor unscrambled
    kRunFailed,    // raised an error (a missing library), ran out of memory or instructions
    kMissing,      // ran, but left the requested variable nil
    kNotData,      // the variable holds no table, or a function, a metatable, ... or is too deep or too large
    kCopyFailed,   // the application's state could not take the copy
};
const char* savedDataStatusName(SavedDataStatus status);

struct SavedDataResult {
    LuaVar value;  // in the application's state; nil unless loaded (and without a state)
    SavedDataStatus status = SavedDataStatus::kNoFile;
    utf8string source;       // the path (or text name) this result is about
    utf8string reason;       // one line for the log; empty when loaded
    bool scrambled = false;  // it compiled only once unscrambled
    bool ok() const { return status == SavedDataStatus::kLoaded; }
};

// Reads the engine's saved files (player profiles, settings) as data, never as programs: the
// text, plain or scrambled, runs in a separate interpreter with no library, a capped allocator,
// an instruction budget and an environment holding only an empty table "QV". The requested
// variable must then hold a table of plain data (tables, strings, numbers, booleans); only that
// is copied into the application's state. Any other outcome counts as a file that does not compile,
// so callers fall back as they would for one. Holds the application's state borrowed (null: it
// only checks, and the value stays nil). Main thread only; no state is kept between loads.
class SavedDataLoader {
public:
    explicit SavedDataLoader(LuaState* state, const SavedDataLimits& limits = {});

    // variable: the global the file assigns, or a dotted path below one ("playerManager",
    // "QV.registry"); read raw, table by table.
    SavedDataResult loadFile(const utf8string& path, const utf8string& variable) const;
    // The first of the paths that loads ("players.dtt", then "players.dat"). When none does,
    // the first failure that is not a missing file, or kNoFile when none exists.
    SavedDataResult loadFirst(std::initializer_list<utf8string> paths, const utf8string& variable) const;
    // Bytes from elsewhere (an observed profile text). name stands for the text in the log.
    SavedDataResult loadText(const utf8string& text, const utf8string& name, const utf8string& variable) const;

    // The whole file into bytes, refusing what is not a regular file (a pipe would block) or is
    // above maxBytes. Not logged: the status and reason say why.
    static SavedDataStatus readFile(const utf8string& path, int64_t maxBytes, utf8string& bytes, utf8string* reason);

private:
    SavedDataResult evaluate(const utf8string& text, const utf8string& source, const utf8string& variable) const;
    static void report(const SavedDataResult& result);

    LuaState* state;
    SavedDataLimits limits;
};

}  // namespace QV
