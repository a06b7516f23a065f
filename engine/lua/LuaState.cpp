// LuaState: the interpreter's life cycle, running files and code strings, the run records,
// the traceback and the stack dump.
#include "engine/lua/LuaState.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/OpenFile.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"

namespace QV {

// Installs "print", "allowBreakHere", "breakHere" and the bound functions of the table "QV".
void registerEngineFunctions(LuaState*);
// Lets the archive manager read the descriptions' "archives" lists (ArchiveListLua.cpp).
void installArchiveListReader();

namespace {

LuaStateAccessor applicationAccessor = nullptr;

// One script file opened for compiling, through the archives (or the disk before there are
// any). A file of an "enc" archive arrives already plain; one of unknown scrambling is tried
// plain first and unscrambled after a syntax error.
class ScriptFile {
public:
    enum class Scrambling { plain, scrambled, undetermined };

    bool open(const utf8string& path) {
        file = openFile(path);
        if (!file) return false;
        switch (file->getScrambleState()) {
            case ArchiveFile::kPlain: scrambling = Scrambling::plain; break;
            case ArchiveFile::kScrambled: scrambling = Scrambling::scrambled; break;
            default: scrambling = Scrambling::undetermined; break;
        }
        isPackageEntry = file->isPackageEntry();
        return true;
    }

    // Up to n bytes from the current position; 0 at the end. Never throws: Lua calls it.
    size_t read(char* out, size_t n) noexcept {
        if (!file) return 0;
        int count = n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
        int got = file->read(out, 1, count);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

    void rewind() {
        if (file) file->seek(0, 0);
    }

    // Loads the whole file into memory and undoes the scrambler. False (and no buffer) when it
    // cannot be read or was plain already.
    bool unscramble() {
        if (!file || !file->unscramble()) return false;
        scrambling = Scrambling::plain;
        return hasBuffer();
    }

    bool hasBuffer() const { return file && file->getBuffer(); }
    const char* bufferData() const { return reinterpret_cast<const char*>(file->getBuffer()); }
    size_t bufferSize() const { return file ? static_cast<size_t>(file->getSize()) : 0; }

    Scrambling scrambling = Scrambling::undetermined;
    bool isPackageEntry = false;  // package entries count as valid without compiling

private:
    std::shared_ptr<ArchiveFile> file;
};

// lua_load's reader: the file in blocks of up to 512 bytes; a byte order mark at the start of
// the first block is skipped. Plain data only: it runs inside the parser.
struct ReaderState {
    ScriptFile* file;
    bool first;
    char block[512];
};

const char* readBlock(lua_State*, void* data, size_t* size) {
    ReaderState* r = static_cast<ReaderState*>(data);
    size_t n = r->file->read(r->block, sizeof r->block);
    const char* start = r->block;
    if (r->first) {
        r->first = false;
        if (n > 2 && lua::startsWithByteOrderMark(r->block, n)) {
            start += 3;
            n -= 3;
        }
    }
    *size = n;
    return n > 0 ? start : nullptr;
}

// Compiles the file from its current position through the reader. A precompiled chunk is
// refused like a syntax error, as lua::loadBuffer does. Leaves one value.
int loadThroughReader(lua_State* L, ScriptFile& file, const char* chunkName) {
    char head[4] = {};
    size_t n = file.read(head, sizeof head);
    file.rewind();
    const char* start = head;
    if (n > 2 && lua::startsWithByteOrderMark(head, n)) {
        start += 3;
        n -= 3;
    }
    if (n > 0 && start[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        return LUA_ERRSYNTAX;
    }
    ReaderState reader{&file, true, {}};
    return lua_load(L, readBlock, &reader, chunkName);
}

// The file's compile with the scrambled-text fallback: a syntax error in a file whose scrambling
// is undetermined unscrambles it and compiles its buffer. Leaves one value unless the result is
// kNoBuffer, which leaves nothing.
constexpr int kNoBuffer = -101;

int compileFile(lua_State* L, ScriptFile& file, const char* chunkName) {
    if (file.scrambling == ScriptFile::Scrambling::scrambled && !file.unscramble()) return kNoBuffer;
    file.rewind();
    int status = loadThroughReader(L, file, chunkName);
    if (status != LUA_ERRSYNTAX || file.scrambling != ScriptFile::Scrambling::undetermined) return status;
    if (!file.unscramble()) {
        lua_pop(L, 1);
        return kNoBuffer;
    }
    lua_pop(L, 1);
    file.rewind();
    return lua::loadBuffer(L, file.bufferData(), file.bufferSize(), chunkName);
}

// Toggles a code string in place with the text scrambler.
void toggleScrambled(utf8string& text) {
    std::string bytes = text.str();
    scrambleBuffer(reinterpret_cast<uint8_t*>(bytes.data()), 0, static_cast<int64_t>(bytes.size()));
    text = utf8string(std::move(bytes));
}

// Compiles a code string with the scrambled-text retry. Leaves one value.
int compileString(lua_State* L, utf8string& text, const char* chunkName, const char* retryName, bool allowScrambled) {
    int status = lua::loadBuffer(L, text.c_str(), static_cast<size_t>(text.byteLength()), chunkName);
    if (status != LUA_ERRSYNTAX || !allowScrambled) return status;
    toggleScrambled(text);
    lua_pop(L, 1);
    return lua::loadBuffer(L, text.c_str(), static_cast<size_t>(text.byteLength()), retryName);
}

// The global "loadstring", skipping a byte order mark like every other load of the engine.
// A C function called by Lua: its frame holds only plain values.
int loadStringSkippingBom(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, text);
    int status = lua::loadBuffer(L, text, length, chunkName);
    if (status == 0) return 1;
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "precompiled chunks are not accepted");
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;  // nil and the message, as Lua's own loadstring
}

// Steps 2 to 5 of init; the bound functions follow outside, in C++.
int initThunk(lua_State* L) {
    LuaState* owner = static_cast<LuaState*>(lua_touserdata(L, 1));
    lua::installBridge(L, owner);
    lua_pushcfunction(L, lua::alertHandler);
    lua_setglobal(L, "_ALERT");
    lua_atpanic(L, lua::panicHandler);
    luaL_openlibs(L);
    lua_pushcfunction(L, loadStringSkippingBom);
    lua_setglobal(L, "loadstring");
    lua_pushlightuserdata(L, nullptr);
    lua_setglobal(L, "null");
    lua_pushboolean(L, 0);
    lua_setglobal(L, "isDebug");
    lua_pushboolean(L, 1);
    lua_setglobal(L, "Windows");
    lua_getglobal(L, "QV");
    bool missing = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (missing) {
        lua_newtable(L);
        lua_setglobal(L, "QV");
    }
    return 0;
}

struct TracebackOp {
    const char* message;
};

// Calls debug.traceback(message, 2): level 1 would be this dispatcher frame, so 2 is the
// function that asked for the traceback. Leaves the text, or nothing when there is none.
int tracebackThunk(lua_State* L, void* data) {
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) return 0;
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) return 0;
    lua_pushstring(L, static_cast<TracebackOp*>(data)->message);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    if (!lua_isstring(L, -1)) return 0;
    lua_tostring(L, -1);  // a number result becomes its text here, under protection
    return 1;
}

struct GcOp {
    int before;
    int after;
};

int collectThunk(lua_State* L, void* data) {
    GcOp* op = static_cast<GcOp*>(data);
    op->before = lua_gc(L, LUA_GCCOUNT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);  // may run "__gc" metamethods: hence the protection
    op->after = lua_gc(L, LUA_GCCOUNT, 0);
    return 0;
}

utf8string currentDirectory() {
    std::string buffer(4096, '\0');
    if (!getcwd(buffer.data(), buffer.size())) return {};
    buffer.resize(std::strlen(buffer.c_str()));
    return utf8string(std::move(buffer));
}

// One traceback line in the form tools jump to: "dir/script/path.lua(12) : rest".
utf8string rewriteTracebackLine(utf8string line, const utf8string& directory) {
    line.trim();
    // A chunk name [string "text"] may itself hold colons: look for them after its end.
    int searchFrom = 0;
    if (line.startsWith("[string \"")) {
        int close = line.findString("\"]");
        if (close >= 0) searchFrom = close + 2;
    }
    int first = line.findChar(':', searchFrom);
    int second = first >= 0 ? line.findChar(':', first + 1) : -1;
    if (first < 0 || second < 0) return line;
    // A drive's colon ("C:/games/x.lua:3:") is no line number: such a path stays as it is.
    const uint32_t afterColon = line.decodeAt(line.charToByteIndex(first + 1));
    if (afterColon == '/' || afterColon == '\\') return line;
    utf8string path = line.substr(0, first);
    if (path.startsWith("[string \"")) {
        int open = path.findChar('"');
        int close = path.findLastChar('"');
        path = close > open ? path.substr(open + 1, close - open - 1) : path;
    }
    return directory + "/" + path + "(" + line.substr(first + 1, second - first - 1) + ") :" + line.substr(second + 1);
}

}  // namespace

// ---- life cycle

LuaState::LuaState() {
    // Once, before any description table can exist.
    static const bool archiveListsReadable = (installArchiveListReader(), true);
    (void)archiveListsReadable;
    init();
}

LuaState::~LuaState() { close(); }

bool LuaState::init() {
    if (L) return true;
    // Handles made before a close hold references into the old registry: a closed state stays
    // closed so that they can never reach a new interpreter.
    if (closed) {
        log("LuaState: a closed interpreter is not opened again\n");
        return false;
    }
    lua_State* state = luaL_newstate();
    if (!state) return false;
    if (lua_cpcall(state, initThunk, this) != 0) {
        log("LuaState: the global environment could not be set up\n");
        lua_close(state);
        return false;
    }
    L = state;
    registerEngineFunctions(this);
    return true;
}

void LuaState::close() {
    if (!L) return;
    // Handles released while the interpreter collects (from "__gc" of bound functions) must
    // find no interpreter: everything goes with it anyway.
    lua_State* state = L;
    L = nullptr;
    closed = true;
    lua_close(state);
}

// ---- running code

LuaVar LuaState::runFile(const utf8string& path, bool remember, bool mustExist) {
    if (remember) rememberRun(path, kFile);
    utf8string text = path;
    bool missing = false;
    LuaVar result = run(text, kFile, &missing);
    if (missing && mustExist) log("LuaState: script file not found: \"" + path + "\"\n");
    return result;
}

LuaVar LuaState::runString(utf8string& code, bool remember) {
    if (remember) rememberRun(code, kString);
    return run(code, kString);
}

LuaVar LuaState::runString(const utf8string& code, bool remember) {
    utf8string text = code;
    return runString(text, remember);
}

void LuaState::rememberRun(const utf8string& text, int kind) {
    for (const RunRecord& r : runs) {
        if (r.text == text) return;
    }
    runs.push_back(RunRecord{text, kind});
}

LuaVar LuaState::run(utf8string& text, int kind) { return run(text, kind, nullptr); }

LuaVar LuaState::run(utf8string& text, int kind, bool* missing) {
    lua_State* state = L;
    if (!state) return LuaVar();
    int base = lua_gettop(state);
    if (!lua_checkstack(state, 4)) return LuaVar(this);
    lua::pushErrorHandler(state);
    int handler = base + 1;

    int status = 0;
    if (kind == kFile) {
        loadedFiles.push_back(text);
        ScriptFile file;
        if (!file.open(text)) {
            if (missing) *missing = true;
            lua_settop(state, base);
            return LuaVar(this);
        }
        status = compileFile(state, file, text.c_str());
        if (status == kNoBuffer) {
            lua_settop(state, base);
            return LuaVar(this);
        }
    } else if (kind == kString) {
        status = compileString(state, text, "Run From String", "Run From String (Decrypted)", true);
    } else {
        lua_settop(state, base);
        return LuaVar(this);
    }
    if (status != 0) {
        lua_settop(state, base);  // the compiler's message is dropped
        return LuaVar(this);
    }
    if (lua_pcall(state, 0, LUA_MULTRET, handler) != 0) {
        lua_settop(state, base);
        return LuaVar(this);
    }
    lua_remove(state, handler);
    if (lua_gettop(state) <= base) return LuaVar(this);
    lua_settop(state, base + 1);
    return lua::takeTop(this);
}

void LuaState::replayRuns() {
    loadedFiles.clear();
    // By index, on a copy: a replayed script may remember new runs.
    for (int i = 0; i < runs.size(); ++i) {
        RunRecord record = runs[i];
        if (record.kind == kFile && loadedFiles.contains(record.text)) continue;
        run(record.text, record.kind);
    }
}

bool LuaState::isValidBuffer(utf8string& text, bool allowScrambled) {
    lua_State* state = L;
    if (!state || !lua_checkstack(state, 2)) return false;
    int base = lua_gettop(state);
    int status = compileString(state, text, "Valid Buffer Check", "Valid Buffer Check (Decrypted)", allowScrambled);
    lua_settop(state, base);
    return status == 0;
}

bool LuaState::isValidFile(const utf8string& path) {
    lua_State* state = L;
    if (!state || !lua_checkstack(state, 2)) return false;
    ScriptFile file;
    if (!file.open(path)) return false;
    if (file.isPackageEntry) return true;
    int base = lua_gettop(state);
    int status = compileFile(state, file, "");
    lua_settop(state, base);
    return status == 0;
}

// ---- access

LuaVar LuaState::getGlobals() {
    if (!L) return LuaVar();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return lua::takeTop(this);
}

LuaVar LuaState::getEngineTable() { return getGlobals().getField("QV"); }

LuaTableRef LuaState::globalRef(const utf8string& name) {
    return LuaTableRef(getGlobals(), LuaVar::fromString(this, name));
}

LuaVar LuaState::newTable() { return LuaVar(this).newTable(); }

LuaVar LuaState::getClass(const utf8string& name) {
    LuaVar getClassFn = getGlobals().getField("getClass");
    if (!getClassFn.isCallable()) return LuaVar(this);
    LuaCallArgs c(getClassFn);
    c.add(name);
    return c.run(true);
}

int LuaState::collectGarbage() {
    if (!L) return 0;
    GcOp op{0, 0};
    if (!lua::runProtected(L, collectThunk, &op, 0, 0)) return 0;
    return op.before - op.after;
}

void LuaState::pop(int n) {
    if (!L || n <= 0) return;
    int top = lua_gettop(L);
    lua_settop(L, n >= top ? 0 : top - n);
}

LuaVar LuaState::serializeTable(const LuaVar& value, const utf8string& name, const utf8string& path, bool scramble,
                                int number) {
    if (!L) return LuaVar();
    LuaVar serializer = getGlobals().getField("serializeTable");
    if (!serializer.isCallable()) return LuaVar(this);
    LuaVar result = serializer.call(name, value, path, number);
    if (!result.isTable()) return LuaVar(this);
    LuaVar text = result.getIndex(1);
    if (!text.isString() || result.getIndex(2).toBool()) return LuaVar(this);
    if (scramble && !scrambleFileInPlace(path)) return LuaVar(this);
    return text;
}

// ---- debugging texts

utf8string LuaState::dumpStack() {
    if (!L) return formatTraceback(nullptr, "");
    int top = lua_gettop(L);
    utf8string text;
    if (top == 0) {
        text = "No items on the stack. (# = 0)";
    } else {
        text = "Items on the stack: (# = " + utf8string(std::to_string(top)) + ")\n";
        for (int i = 1; i <= top; ++i) {
            if (i > 1) text += "\r\n";
            text += "\t" + utf8string(std::to_string(i)) + ": " + lua::debugStringAt(L, i, "\t");
        }
    }
    return text + "\n" + formatTraceback(L, "");
}

utf8string LuaState::formatTraceback(lua_State* L, const char* message) {
    utf8string raw;
    bool found = false;
    if (L && lua_checkstack(L, 2)) {
        int base = lua_gettop(L);
        TracebackOp op{message ? message : ""};
        lua::runProtected(L, tracebackThunk, &op, 0, 1);
        if (lua_type(L, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            raw = utf8string(text, length);
            found = true;
        }
        lua_settop(L, base);
    }
    // One block of whole lines: traces printed one after another never run together.
    utf8string result;
    if (!found) {
        result = "<no traceback available>\n";
    } else {
        utf8string directory = currentDirectory();
        for (const utf8string& line : raw.split("\n")) {
            utf8string rewritten = rewriteTracebackLine(line, directory);
            if (rewritten.empty()) continue;
            result += rewritten;
            result += "\n";
        }
    }
    std::printf("%s", result.c_str());
    std::fflush(stdout);
    return result;
}

utf8string LuaState::luaTypeName(int type) {
    switch (type) {
        case -1: return "no variable";
        case 0: return "nil";
        case 1: return "boolean";
        case 2: return "light user data";
        case 3: return "number";
        case 4: return "string";
        case 5: return "table";
        case 6: return "function";
        case 7: return "user data";
        case 8: return "thread";
        default: return "unknown";
    }
}

// ---- the application's state

namespace {
// What the layers below the interpreter read of the application's globals (Platform.h).
ScriptGlobal readApplicationGlobal(const char* name) {
    ScriptGlobal global;
    LuaState* lua = getApplicationLuaState();
    if (!lua || !lua->isOpen()) return global;
    LuaVar value = lua->getGlobals().getField(name);
    global.isString = value.isString();
    global.isBoolean = value.isBoolean();
    global.truthy = value.toBool();
    if (global.isString) global.text = value.toString();
    return global;
}
}  // namespace

LuaStateAccessor setApplicationLuaStateAccessor(LuaStateAccessor accessor) {
    LuaStateAccessor previous = applicationAccessor;
    applicationAccessor = accessor;
    setScriptGlobalReader(&readApplicationGlobal);
    return previous;
}

LuaState* getApplicationLuaState() { return applicationAccessor ? applicationAccessor() : nullptr; }

}  // namespace QV
