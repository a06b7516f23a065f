#pragma once
// Face files: what one Lua class shows scripts, written down as a Lua table, and the check of a
// live class table against it. A face file returns
//   { class = "Object",
//     getters = { ... },  -- exactly the names with an own entry in Cls.__getters
//     setters = { ... },  -- exactly the names with an own entry in Cls.__setters
//     methods = { ... },  -- exactly the native functions among the class table's own entries
//     aliases = { { "onClick", "cpp_onClick" }, ... } }  -- each pair the same function (rawequal)
// A method is an own entry of the class table under a name that does not start with "__" whose
// value is a native (C) function; functions a script defines in the class table (defaults the
// game's scripts give) are not methods. Both names of an alias are listed under methods too.
// A write-only name is listed under setters alone, a read-only one under getters alone.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// Every *.lua file of the folder, sorted by name; none when the folder is missing.
inline std::vector<std::string> luaFaceFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".lua") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The differences between the face and the class, one line each, sorted, naming the class, the
// table and the name; none when the class has exactly that face.
inline std::vector<std::string> checkLuaFace(QV::LuaState* state, const std::string& faceCode) {
    static const char* const kChecker = R"lua(
return function(face)
    local out = {}
    local function fail(text) out[#out + 1] = text end
    if type(face) ~= "table" then return "the face file does not return a table" end
    local name = face.class
    if type(name) ~= "string" then return "the face file names no class" end
    local cls = getClass(name)
    if type(cls) ~= "table" then return name .. ": the class is not registered" end

    local function isNative(f)
        return type(f) == "function" and debug.getinfo(f, "S").what == "C"
    end
    -- The names a face lists under kind, each once.
    local function listed(kind)
        local list, set = face[kind], {}
        if list == nil then return set, 0 end
        if type(list) ~= "table" then
            fail(name .. "." .. kind .. ": the face gives no list")
            return set, 0
        end
        local count = 0
        for _, n in ipairs(list) do
            if set[n] then
                fail(name .. "." .. kind .. ": \"" .. tostring(n) .. "\" is listed twice")
            else
                set[n] = true
                count = count + 1
            end
        end
        return set, count
    end
    -- Compares the bound names with the listed ones.
    local function compare(kind, bound)
        local want, wantCount = listed(kind)
        local have, haveCount = {}, 0
        for n in pairs(bound) do
            have[n] = true
            haveCount = haveCount + 1
        end
        if haveCount ~= wantCount then
            fail(name .. "." .. kind .. ": " .. haveCount .. " bound, " .. wantCount .. " in the face")
        end
        for n in pairs(have) do
            if not want[n] then fail(name .. "." .. kind .. ": \"" .. tostring(n) .. "\" is bound but not in the face") end
        end
        for n in pairs(want) do
            if not have[n] then fail(name .. "." .. kind .. ": \"" .. tostring(n) .. "\" is in the face but not bound") end
        end
    end

    local function ownEntries(t)
        local entries = {}
        if type(t) == "table" then
            for k, v in next, t do entries[k] = v end
        end
        return entries
    end
    compare("getters", ownEntries(rawget(cls, "__getters")))
    compare("setters", ownEntries(rawget(cls, "__setters")))
    local methods = {}
    for k, v in next, cls do
        if type(k) == "string" and k:sub(1, 2) ~= "__" and isNative(v) then methods[k] = v end
    end
    compare("methods", methods)

    if face.aliases ~= nil and type(face.aliases) ~= "table" then fail(name .. ".aliases: the face gives no list") end
    for _, pair in ipairs(type(face.aliases) == "table" and face.aliases or {}) do
        local a, b = pair[1], pair[2]
        local fa, fb = rawget(cls, a), rawget(cls, b)
        local label = name .. ".aliases: \"" .. tostring(a) .. "\" and \"" .. tostring(b) .. "\""
        if fa == nil or fb == nil then
            fail(label .. ": not both bound")
        elseif not rawequal(fa, fb) then
            fail(label .. ": two different functions")
        end
    end
    table.sort(out)
    return table.concat(out, "\n")
end
)lua";
    std::vector<std::string> problems;
    QV::LuaVar face = state->runString(QV::utf8string(faceCode), false);
    QV::LuaVar checker = state->runString(QV::utf8string(kChecker), false);
    QV::LuaVar result = checker.call(face);
    if (!result.isString()) {
        problems.push_back("the check could not run (a Lua error: see the log)");
        return problems;
    }
    const std::string text = result.toString().str();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        problems.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return problems;
}

// As above for a face file; a file that cannot be read is one problem.
inline std::vector<std::string> checkLuaFaceFile(QV::LuaState* state, const std::string& path) {
    const std::string code = readFile(path);
    if (code.empty()) return {path + ": the face file is missing or empty"};
    return checkLuaFace(state, code);
}

}  // namespace testsupport
