// Saved files read as data: one throwaway interpreter per load, then a copy of the plain data
// into the application's state.
//
// Lua 5.1 reports errors by longjmp. Every call into the sandbox interpreter that can raise runs
// inside its lua_cpcall (sandboxMain and what it calls), and every call into the application's
// interpreter that can raise runs inside lua::runProtected (copyThunk); the frames of those
// functions hold plain values only. The copy reads the sandbox with calls that never raise
// (lua_next over unchanged tables, lua_rawgeti, pushes within a stack grown beforehand).
#include "engine/saves/SavedDataLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/Platform.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaState.h"

namespace QV {
namespace {

// The count hook runs every this many instructions, so the budget is enforced in these steps.
constexpr int kHookStep = 1000;
// Where the sandbox leaves the checked value between its run and the copy.
constexpr int kResultSlot = 1;
// The copy walks the sandbox's tables with a key and a value per level on its stack.
constexpr int kSlotsPerLevel = 2;
constexpr int kExtraSlots = 8;
// checkstack refuses above LUAI_MAXCSTACK (8000) slots; deeper limits make no sense for saves.
constexpr int32_t kDepthCeiling = 1000;
constexpr size_t kMessageSize = 320;
constexpr size_t kLogReasonBytes = 300;

// Shared by the allocator and the hook, which reach it through the allocator's user data.
struct Budget {
    int64_t used = 0;
    int64_t limit = 0;
    int64_t instructions = 0;
    int64_t maxInstructions = 0;
    bool memoryRefused = false;
    bool instructionsExhausted = false;
};

void* cappedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    Budget* budget = static_cast<Budget*>(ud);
    size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        budget->used -= static_cast<int64_t>(old);
        return nullptr;
    }
    // Lua counts on shrinking never failing, so only growth is refused.
    if (nsize > old) {
        int64_t room = std::max<int64_t>(0, budget->limit - budget->used);
        if (nsize - old > static_cast<uint64_t>(room)) {
            budget->memoryRefused = true;
            return nullptr;
        }
    }
    void* grown = std::realloc(ptr, nsize);
    if (grown) budget->used += static_cast<int64_t>(nsize) - static_cast<int64_t>(old);
    return grown;
}

Budget* budgetOf(lua_State* S) {
    void* ud = nullptr;
    lua_getallocf(S, &ud);
    return static_cast<Budget*>(ud);
}

void countHook(lua_State* S, lua_Debug*) {
    Budget* budget = budgetOf(S);
    budget->instructions += kHookStep;
    if (budget->instructions > budget->maxInstructions) {
        budget->instructionsExhausted = true;
        lua_pushliteral(S, "instruction budget exhausted");
        lua_error(S);
    }
}

// Only reached by a bug of ours (an error outside the sandbox's protected call); Lua ends the
// process after it returns, so at least say why.
int sandboxPanic(lua_State*) {
    try {
        log("SavedData: the sandbox interpreter failed outside a protected call\n");
    } catch (...) {
    }
    return 0;
}

// In and out of the sandbox's protected call. Plain values only.
struct Job {
    const char* plain = nullptr;
    size_t plainSize = 0;
    const char* unscrambled = nullptr;
    size_t unscrambledSize = 0;
    const char* chunkName = nullptr;
    const char* variable = nullptr;
    size_t variableSize = 0;
    int32_t maxDepth = 0;
    int64_t maxEntries = 0;
    int64_t entries = 0;
    SavedDataStatus status = SavedDataStatus::kRunFailed;
    bool scrambled = false;
    char reason[kMessageSize] = {};
};

void setReason(Job* job, SavedDataStatus status, const char* format, ...) __attribute__((format(printf, 3, 4)));
void setReason(Job* job, SavedDataStatus status, const char* format, ...) {
    job->status = status;
    va_list args;
    va_start(args, format);
    std::vsnprintf(job->reason, sizeof job->reason, format, args);
    va_end(args);
}

// The message on top of the stack (nil for a refused precompiled chunk), cut to fit.
void copyMessage(lua_State* S, char* out, size_t size) {
    if (lua_type(S, -1) == LUA_TSTRING) {
        std::snprintf(out, size, "%s", lua_tostring(S, -1));
    } else if (lua_isnil(S, -1)) {
        std::snprintf(out, size, "a precompiled chunk");
    } else {
        std::snprintf(out, size, "an error value of type %s", lua_typename(S, lua_type(S, -1)));
    }
}

// Whether the value at `index` is plain data within the limits; the reason in job when not.
bool isPlainData(lua_State* S, int index, int32_t depth, Job* job) {
    int type = lua_type(S, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TBOOLEAN) return true;
    if (type != LUA_TTABLE) {
        setReason(job, SavedDataStatus::kNotData, "%.*s holds a %s", static_cast<int>(job->variableSize), job->variable,
                  lua_typename(S, type));
        return false;
    }
    if (depth > job->maxDepth) {
        setReason(job, SavedDataStatus::kNotData, "%.*s nests tables deeper than %d levels",
                  static_cast<int>(job->variableSize), job->variable, job->maxDepth);
        return false;
    }
    if (lua_getmetatable(S, index)) {
        lua_pop(S, 1);
        setReason(job, SavedDataStatus::kNotData, "%.*s holds a table with a metatable",
                  static_cast<int>(job->variableSize), job->variable);
        return false;
    }
    if (!lua_checkstack(S, 3)) {
        setReason(job, SavedDataStatus::kNotData, "%.*s is nested too deeply", static_cast<int>(job->variableSize),
                  job->variable);
        return false;
    }
    lua_pushnil(S);
    while (lua_next(S, index) != 0) {
        if (++job->entries > job->maxEntries) {
            lua_pop(S, 2);
            setReason(job, SavedDataStatus::kNotData, "%.*s holds more than %lld table entries",
                      static_cast<int>(job->variableSize), job->variable, static_cast<long long>(job->maxEntries));
            return false;
        }
        int keyType = lua_type(S, -2);
        if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER && keyType != LUA_TBOOLEAN) {
            lua_pop(S, 2);
            setReason(job, SavedDataStatus::kNotData, "%.*s holds a key of type %s",
                      static_cast<int>(job->variableSize), job->variable, lua_typename(S, keyType));
            return false;
        }
        if (!isPlainData(S, lua_gettop(S), depth + 1, job)) {
            lua_pop(S, 2);
            return false;
        }
        lua_pop(S, 1);
    }
    return true;
}

// Compiles the text (or, on a syntax error, its unscrambled form), runs it in an environment
// holding only an empty "QV", finds the variable, checks it and parks it in the registry.
// Argument 1: the Job.
int sandboxMain(lua_State* S) {
    Job* job = static_cast<Job*>(lua_touserdata(S, 1));
    lua_settop(S, 0);

    // lua::loadBuffer refuses a precompiled chunk by the first byte of the text it is given
    // (after a byte order mark), so each attempt is judged on its own bytes.
    int status = lua::loadBuffer(S, job->plain, job->plainSize, job->chunkName);
    if (status == LUA_ERRSYNTAX) {
        bool plainBinary = lua_isnil(S, -1);
        char plainMessage[kMessageSize / 2];
        copyMessage(S, plainMessage, sizeof plainMessage);
        lua_pop(S, 1);
        status = lua::loadBuffer(S, job->unscrambled, job->unscrambledSize, job->chunkName);
        if (status == 0) {
            job->scrambled = true;
        } else if (status == LUA_ERRSYNTAX) {
            bool unscrambledBinary = lua_isnil(S, -1);
            char unscrambledMessage[kMessageSize / 2];
            copyMessage(S, unscrambledMessage, sizeof unscrambledMessage);
            if (plainBinary || unscrambledBinary) {
                setReason(job, SavedDataStatus::kBinaryChunk, "precompiled chunk refused (%s)",
                          plainBinary ? "as it stands" : "once unscrambled");
            } else {
                setReason(job, SavedDataStatus::kSyntaxError, "does not compile: %s; unscrambled: %s", plainMessage,
                          unscrambledMessage);
            }
            return 0;
        }
    }
    if (status != 0) {
        setReason(job, SavedDataStatus::kRunFailed, "ran out of memory while compiling");
        return 0;
    }

    // Slot 1: the chunk; slot 2: its environment, { QV = {} } and nothing else.
    lua_newtable(S);
    lua_newtable(S);
    lua_setfield(S, -2, "QV");
    lua_pushvalue(S, -1);
    lua_setfenv(S, 1);

    lua_pushvalue(S, 1);
    lua_sethook(S, countHook, LUA_MASKCOUNT, kHookStep);
    int run = lua_pcall(S, 0, 0, 0);
    lua_sethook(S, nullptr, 0, 0);
    if (run != 0) {
        Budget* budget = budgetOf(S);
        if (budget->instructionsExhausted) {
            setReason(job, SavedDataStatus::kRunFailed, "ran past its instruction budget");
        } else if (budget->memoryRefused || run == LUA_ERRMEM) {
            setReason(job, SavedDataStatus::kRunFailed, "ran out of its memory");
        } else {
            char message[kMessageSize / 2];
            copyMessage(S, message, sizeof message);
            setReason(job, SavedDataStatus::kRunFailed, "failed while running: %s", message);
        }
        return 0;
    }

    // The variable, one dotted part at a time, read raw.
    lua_pushvalue(S, 2);
    const char* part = job->variable;
    const char* end = job->variable + job->variableSize;
    for (;;) {
        const char* dot = static_cast<const char*>(std::memchr(part, '.', static_cast<size_t>(end - part)));
        if (!dot) dot = end;
        if (!lua_istable(S, -1)) {
            lua_pushnil(S);
            break;
        }
        lua_pushlstring(S, part, static_cast<size_t>(dot - part));
        lua_rawget(S, -2);
        lua_remove(S, -2);
        if (dot == end) break;
        part = dot + 1;
    }
    if (lua_isnil(S, -1)) {
        setReason(job, SavedDataStatus::kMissing, "does not set %.*s", static_cast<int>(job->variableSize),
                  job->variable);
        return 0;
    }
    // Both saved files hold a table; anything else there (a hand edit, a damaged save) is no
    // save at all, so callers fall back to the backup, and a save never keeps it as one.
    if (!lua_istable(S, -1)) {
        setReason(job, SavedDataStatus::kNotData, "%.*s holds a %s, not a table", static_cast<int>(job->variableSize),
                  job->variable, lua_typename(S, lua_type(S, -1)));
        return 0;
    }
    if (!isPlainData(S, lua_gettop(S), 1, job)) return 0;
    lua_rawseti(S, LUA_REGISTRYINDEX, kResultSlot);
    // Grown here, under protection, so that the copy's walk never has to grow it.
    if (!lua_checkstack(S, kSlotsPerLevel * job->maxDepth + kExtraSlots)) {
        setReason(job, SavedDataStatus::kNotData, "%.*s is nested too deeply", static_cast<int>(job->variableSize),
                  job->variable);
        return 0;
    }
    job->status = SavedDataStatus::kLoaded;
    return 0;
}

struct CopyJob {
    lua_State* sandbox;
    int index;
};

// Pushes onto L a copy of the sandbox value at `index` (checked plain data, so this ends).
void copyValue(lua_State* L, lua_State* S, int index) {
    switch (lua_type(S, index)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(S, index, &length);
            lua_pushlstring(L, text, length);
            return;
        }
        case LUA_TNUMBER: lua_pushnumber(L, lua_tonumber(S, index)); return;
        case LUA_TBOOLEAN: lua_pushboolean(L, lua_toboolean(S, index)); return;
        case LUA_TTABLE:
            if (!lua_checkstack(L, 4)) luaL_error(L, "saved data nested too deeply to copy");
            lua_newtable(L);
            lua_pushnil(S);
            while (lua_next(S, index) != 0) {
                int top = lua_gettop(S);
                copyValue(L, S, top - 1);
                copyValue(L, S, top);
                lua_rawset(L, -3);
                lua_pop(S, 1);
            }
            return;
        default: lua_pushnil(L); return;
    }
}

int copyThunk(lua_State* L, void* data) {
    CopyJob* job = static_cast<CopyJob*>(data);
    copyValue(L, job->sandbox, job->index);
    return 1;
}

utf8string fileNameOf(const utf8string& path) {
    const std::string& text = path.str();
    size_t slash = text.find_last_of('/');
    return utf8string(slash == std::string::npos ? text : text.substr(slash + 1));
}

// The log gets printable ASCII only: reasons may quote bytes of a hostile file.
utf8string printable(const utf8string& text) {
    std::string out;
    for (char c : text.str()) {
        if (out.size() >= kLogReasonBytes) {
            out += "...";
            break;
        }
        unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? c : '?';
    }
    return utf8string(std::move(out));
}

utf8string errnoText(int error) { return utf8string(std::strerror(error)); }

}  // namespace

const char* savedDataStatusName(SavedDataStatus status) {
    switch (status) {
        case SavedDataStatus::kLoaded: return "loaded";
        case SavedDataStatus::kNoFile: return "no file";
        case SavedDataStatus::kUnreadable: return "unreadable";
        case SavedDataStatus::kTooLarge: return "too large";
        case SavedDataStatus::kBinaryChunk: return "precompiled chunk";
        case SavedDataStatus::kSyntaxError: return "syntax error";
        case SavedDataStatus::kRunFailed: return "run failed";
        case SavedDataStatus::kMissing: return "variable missing";
        case SavedDataStatus::kNotData: return "not plain data";
        case SavedDataStatus::kCopyFailed: return "copy failed";
    }
    return "unknown";
}

SavedDataLoader::SavedDataLoader(LuaState* state, const SavedDataLimits& limits) : state(state), limits(limits) {
    this->limits.maxDepth = std::clamp(this->limits.maxDepth, 1, kDepthCeiling);
}

SavedDataStatus SavedDataLoader::readFile(const utf8string& path, int64_t maxBytes, utf8string& bytes,
                                          utf8string* reason) {
    bytes = utf8string();
    auto fail = [reason](SavedDataStatus status, const utf8string& why) {
        if (reason) *reason = why;
        return status;
    };
    if (path.empty()) return fail(SavedDataStatus::kNoFile, "no path");
    // Non-blocking, so that a pipe left under the file's name cannot stall the open.
    int fd = -1;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR) return fail(SavedDataStatus::kNoFile, "no such file");
        return fail(SavedDataStatus::kUnreadable, "cannot be opened: " + errnoText(error));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        int error = errno;
        close(fd);
        return fail(SavedDataStatus::kUnreadable, "cannot be examined: " + errnoText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return fail(SavedDataStatus::kUnreadable, "not a regular file");
    }
    utf8string limitText = utf8string(std::to_string(maxBytes)) + " bytes";
    if (info.st_size > maxBytes) {
        close(fd);
        return fail(SavedDataStatus::kTooLarge, "larger than " + limitText);
    }
    // Read to the end rather than trusting the size: the file may grow meanwhile.
    std::string data;
    data.reserve(static_cast<size_t>(info.st_size));
    char block[16384];
    for (;;) {
        ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            close(fd);
            return fail(SavedDataStatus::kUnreadable, "cannot be read: " + errnoText(error));
        }
        if (got == 0) break;
        data.append(block, static_cast<size_t>(got));
        if (static_cast<int64_t>(data.size()) > maxBytes) {
            close(fd);
            return fail(SavedDataStatus::kTooLarge, "larger than " + limitText);
        }
    }
    close(fd);
    bytes = utf8string(std::move(data));
    return SavedDataStatus::kLoaded;
}

SavedDataResult SavedDataLoader::loadFile(const utf8string& path, const utf8string& variable) const {
    utf8string bytes;
    utf8string reason;
    SavedDataStatus status = readFile(path, limits.maxFileBytes, bytes, &reason);
    if (status != SavedDataStatus::kLoaded) {
        SavedDataResult result;
        result.value = LuaVar(state);
        result.status = status;
        result.source = path;
        result.reason = reason;
        report(result);
        return result;
    }
    SavedDataResult result = evaluate(bytes, path, variable);
    report(result);
    return result;
}

SavedDataResult SavedDataLoader::loadFirst(std::initializer_list<utf8string> paths, const utf8string& variable) const {
    SavedDataResult chosen;
    chosen.value = LuaVar(state);
    bool haveFailure = false;
    for (const utf8string& path : paths) {
        SavedDataResult result = loadFile(path, variable);
        if (result.ok()) {
            if (haveFailure) log("SavedData: loaded " + path + " in its place\n");
            return result;
        }
        if (result.status != SavedDataStatus::kNoFile && !haveFailure) {
            chosen = result;
            haveFailure = true;
        } else if (!haveFailure) {
            chosen = result;
        }
    }
    return chosen;
}

SavedDataResult SavedDataLoader::loadText(const utf8string& text, const utf8string& name,
                                          const utf8string& variable) const {
    SavedDataResult result;
    if (static_cast<int64_t>(text.str().size()) > limits.maxFileBytes) {
        result.value = LuaVar(state);
        result.status = SavedDataStatus::kTooLarge;
        result.source = name;
        result.reason = "larger than " + utf8string(std::to_string(limits.maxFileBytes)) + " bytes";
    } else {
        result = evaluate(text, name, variable);
    }
    report(result);
    return result;
}

SavedDataResult SavedDataLoader::evaluate(const utf8string& text, const utf8string& source,
                                          const utf8string& variable) const {
    SavedDataResult result;
    result.value = LuaVar(state);
    result.source = source;
    result.status = SavedDataStatus::kRunFailed;

    if (variable.empty()) {
        result.status = SavedDataStatus::kMissing;
        result.reason = "no variable asked for";
        return result;
    }
    std::string unscrambled = text.str();
    scrambleBuffer(reinterpret_cast<uint8_t*>(unscrambled.data()), 0, static_cast<int64_t>(unscrambled.size()));
    // "=" keeps Lua from decorating the name; messages then read "players.dtt:3: ...".
    std::string chunkName = "=" + fileNameOf(source).str();

    Budget budget;
    budget.limit = limits.maxMemoryBytes;
    budget.maxInstructions = limits.maxInstructions;
    lua_State* S = lua_newstate(cappedAlloc, &budget);
    if (!S) {
        result.reason = "no interpreter could be made";
        return result;
    }
    lua_atpanic(S, sandboxPanic);

    Job job;
    job.plain = text.c_str();
    job.plainSize = text.str().size();
    job.unscrambled = unscrambled.data();
    job.unscrambledSize = unscrambled.size();
    job.chunkName = chunkName.c_str();
    job.variable = variable.c_str();
    job.variableSize = variable.str().size();
    job.maxDepth = limits.maxDepth;
    job.maxEntries = limits.maxEntries;

    if (lua_cpcall(S, sandboxMain, &job) != 0) {
        // Only the setup around the chunk can get here (memory for the environment).
        char message[kMessageSize / 2];
        copyMessage(S, message, sizeof message);
        setReason(&job, SavedDataStatus::kRunFailed, "failed while preparing: %s", message);
    }
    result.status = job.status;
    result.scrambled = job.scrambled;
    result.reason = job.reason;

    if (job.status == SavedDataStatus::kLoaded && state) {
        // The copy allocates nothing in the sandbox; with the cap lifted nothing there can refuse.
        budget.limit = std::numeric_limits<int64_t>::max();
        lua_State* L = LuaState::getRawState(state);
        bool copied = false;
        if (L) {
            lua_settop(S, 0);
            lua_rawgeti(S, LUA_REGISTRYINDEX, kResultSlot);
            lua_checkstack(S, kSlotsPerLevel * limits.maxDepth + kExtraSlots);  // grown already
            CopyJob copy{S, lua_gettop(S)};
            copied = lua::runProtected(L, copyThunk, &copy, 0, 1);
            LuaVar value = lua::takeTop(state);
            if (copied) result.value = value;
        }
        if (!copied) {
            result.status = SavedDataStatus::kCopyFailed;
            result.reason = "could not be copied into the application's state";
        }
    }
    lua_close(S);
    return result;
}

void SavedDataLoader::report(const SavedDataResult& result) {
    if (result.ok() || result.status == SavedDataStatus::kNoFile) return;
    log("SavedData: " + printable(result.source) + " not loaded (" + savedDataStatusName(result.status) +
        "): " + printable(result.reason) + "\n");
}

}  // namespace QV
