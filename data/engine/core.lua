-- engine/core.lua: the engine's class machinery and its data helpers. Runs first of the engine
-- scripts, before any native class is registered, so it relies on nothing but Lua 5.1 and the
-- engine table "QV". Running it again keeps every class defined so far.
--
-- Classes
--   Every class, native or scripted, is one table kept in QV.classes under its name. Objects use
--   their class table as metatable. Reading a key that an object's own table lacks looks, in order:
--     1. for a getter of that name in "__getters" of the class and then of each base: it is
--        called with the object and its result is the value (native properties);
--     2. in the class table and then in each base (methods and class-wide values), ending at
--        QV.classRoot, which holds what every object has ("copySetupTable").
--   Writing a key that the object's table lacks calls the setter of that name found in
--   "__setters" of the class or a base, with (object, value); without one the value is stored in
--   the object's own table.
--   Metamethods ("__tostring", "__eq", arithmetic ...) are looked up raw by Lua, so a class gets
--   copies of those of its base when its base is set.
--
--   class(name [, baseName])   declares a script class, or reopens one (native classes too), and
--                              returns its table. With baseName the class derives from that class,
--                              which must already be defined; reopening with another base
--                              re-bases the class. defineClass is the same function.
--                                local MyButton = class("MyButton", "Button")
--                                function MyButton:init(desc) self.caption = desc.caption end
--                              A description { class = "MyButton" } is built by the factory of the
--                              nearest native ancestor ("Button"), then given MyButton as class,
--                              then MyButton.init is called with a copy of the description.
--
-- Functions the native side calls
--   getClass(name)                  the class table, or nil
--   createCppClass(name)            the class table of a native class, made when missing; a
--                                   second registration keeps the table (objects made before
--                                   keep working) and the methods are stored into it again
--   setupMetatable(name [, base])   sets the base and the lookup above; returns the class table
--   getTopMostCppClassName(name)    the nearest name in the class's ancestry, itself first, that
--                                   QV.getCppClassNames() lists; nil when there is none
--   object:copySetupTable(desc)     applies a description to an object (see the function)
--   table.copy_into, table.is_array, serializeTable, serializeToJSON: see each function.

if type(QV) ~= "table" then
    QV = {}
end

QV.classes = type(QV.classes) == "table" and QV.classes or {}
QV.classRoot = type(QV.classRoot) == "table" and QV.classRoot or {}

local classes = QV.classes
local root = QV.classRoot

-- Metamethods that Lua reads raw from an object's metatable, so they cannot be inherited
-- through "__index"; "__index" and "__newindex" are every class's own.
local inheritedMetamethods = {
    "__tostring", "__eq", "__lt", "__le", "__concat", "__call", "__len", "__unm",
    "__add", "__sub", "__mul", "__div", "__mod", "__pow",
}

-- A chain of bases longer than this is taken to be broken rather than walked forever.
local kMaxAncestry = 256

local function checkName(fn, name)
    if type(name) ~= "string" or name == "" then
        error(fn .. ": a class name must be a non-empty string, got " .. tostring(name), 3)
    end
end

function getClass(name)
    if type(name) ~= "string" then
        return nil
    end
    return classes[name]
end

-- Points an object lookup through the class, then its bases. Runs again on every
-- re-registration; the getter and setter tables are kept, so bindings stored earlier survive.
local function setupClass(cls, base)
    if base ~= nil then
        local ancestor, steps = base, 0
        while ancestor ~= nil do
            if ancestor == cls then
                error("class '" .. tostring(rawget(cls, "__className")) .. "' cannot derive from '" ..
                    tostring(rawget(base, "__className")) .. "', its own descendant", 3)
            end
            steps = steps + 1
            if steps > kMaxAncestry then
                break
            end
            ancestor = rawget(ancestor, "__base")
        end
    end

    rawset(cls, "__base", base)
    setmetatable(cls, { __index = base or root })

    local getters = rawget(cls, "__getters")
    if type(getters) ~= "table" then
        getters = {}
        rawset(cls, "__getters", getters)
    end
    local setters = rawget(cls, "__setters")
    if type(setters) ~= "table" then
        setters = {}
        rawset(cls, "__setters", setters)
    end
    if base ~= nil then
        setmetatable(getters, { __index = rawget(base, "__getters") })
        setmetatable(setters, { __index = rawget(base, "__setters") })
    else
        setmetatable(getters, nil)
        setmetatable(setters, nil)
    end

    -- Copies of the base's metamethods are remembered so that a later re-base replaces them,
    -- while the class's own ones always stay.
    local inherited = rawget(cls, "__inheritedMeta")
    if type(inherited) ~= "table" then
        inherited = {}
        rawset(cls, "__inheritedMeta", inherited)
    end
    for _, event in ipairs(inheritedMetamethods) do
        local own = rawget(cls, event)
        if own == nil or inherited[event] then
            local fromBase = base and rawget(base, event)
            rawset(cls, event, fromBase)
            inherited[event] = fromBase ~= nil or nil
        end
    end

    rawset(cls, "__index", function(object, key)
        local getter = getters[key]
        if getter ~= nil then
            return getter(object)
        end
        return cls[key]
    end)
    rawset(cls, "__newindex", function(object, key, value)
        local setter = setters[key]
        if setter ~= nil then
            setter(object, value)
        else
            rawset(object, key, value)
        end
    end)
    return cls
end

local function newClass(name)
    -- "class" and "className" let an object name its class (description writers read them).
    local cls = { __className = name, className = name }
    cls.class = cls
    classes[name] = cls
    return setupClass(cls, nil)
end

function createCppClass(name)
    checkName("createCppClass", name)
    local cls = classes[name] or newClass(name)
    rawset(cls, "__native", true)
    return cls
end

function setupMetatable(name, baseName)
    checkName("setupMetatable", name)
    local cls = classes[name] or newClass(name)
    local base = nil
    if baseName ~= nil and baseName ~= "" then
        base = classes[baseName]
        if base == nil then
            error("setupMetatable: base class '" .. tostring(baseName) .. "' of '" .. name ..
                "' is not defined", 2)
        end
    end
    return setupClass(cls, base)
end

function class(name, baseName)
    checkName("class", name)
    local cls = classes[name]
    local base = nil
    if baseName ~= nil then
        if type(baseName) == "table" then
            base = baseName
        else
            base = classes[baseName]
        end
        if base == nil then
            error("class: base class '" .. tostring(baseName) .. "' of '" .. name .. "' is not defined", 2)
        end
    end
    if cls == nil then
        cls = newClass(name)
    elseif base == nil then
        return cls
    end
    if base ~= nil then
        setupClass(cls, base)
    end
    return cls
end

defineClass = class

function getTopMostCppClassName(name)
    local cls = getClass(name)
    if cls == nil or type(QV.getCppClassNames) ~= "function" then
        return nil
    end
    local native = QV.getCppClassNames()
    if type(native) ~= "table" then
        return nil
    end
    local steps = 0
    while cls ~= nil and steps <= kMaxAncestry do
        local className = rawget(cls, "__className")
        if className ~= nil and native[className] then
            return className
        end
        cls = rawget(cls, "__base")
        steps = steps + 1
    end
    return nil
end

-- Tables that stand for something rather than hold data: an object (its "__cpp"), a class or
-- an instance of one (a metatable). Copies share them: a second table claiming the same native
-- object, or a detached copy of a class, would be wrong. withMetatables copies the latter.
local function isSharedTable(t, withMetatables)
    return rawget(t, "__cpp") ~= nil or (not withMetatables and getmetatable(t) ~= nil)
end

local function copyInto(dst, src, depth, keepExisting, withMetatables, copies)
    copies[src] = dst
    if withMetatables and getmetatable(dst) == nil then
        local mt = getmetatable(src)
        if type(mt) == "table" then
            setmetatable(dst, mt)
        end
    end
    for key, value in next, src do
        local current = rawget(dst, key)
        local keep = keepExisting and current ~= nil
        if type(value) == "table" and depth ~= 1 and not isSharedTable(value, withMetatables) then
            if copies[value] ~= nil then
                -- A table met before (a cycle, or one reached twice): its copy, so the copy keeps
                -- the source's shape and never recurses forever.
                if not keep then
                    rawset(dst, key, copies[value])
                end
            elseif keepExisting and type(current) == "table" then
                copyInto(current, value, depth - 1, keepExisting, withMetatables, copies)
            elseif not keep then
                local t = {}
                rawset(dst, key, t)
                copyInto(t, value, depth - 1, keepExisting, withMetatables, copies)
            end
        elseif not keep then
            rawset(dst, key, value)
        end
    end
    return dst
end

-- table.copy_into(dst, src, depth, keepExisting, withMetatables) copies the pairs of src into
-- dst (raw reads and writes) and returns dst.
--   depth           levels of tables copied: 1 copies src's own pairs and shares nested tables,
--                   2 copies one level of nested tables too, and so on; a negative depth or nil
--                   copies all levels; 0 copies nothing.
--   keepExisting    (opt)  false: src's values replace dst's. true: keys dst already has keep
--                          their values, and where both hold plain tables src's table is merged
--                          into dst's with the same rules (fills in defaults).
--   withMetatables  (opt2) false: tables with a metatable are shared, not copied, and dst's
--                          metatable is left alone. true: they are copied too, and every copied
--                          table (dst included, when it has none) gets its source's metatable.
-- Tables holding "__cpp" (objects) are always shared. A table reached twice is copied once, so
-- cycles are copied as cycles.
function table.copy_into(dst, src, depth, keepExisting, withMetatables)
    if type(dst) ~= "table" then
        error("table.copy_into: the destination must be a table, got " .. type(dst), 2)
    end
    if type(src) ~= "table" or depth == 0 then
        return dst
    end
    if type(depth) ~= "number" then
        depth = -1
    end
    return copyInto(dst, src, depth, keepExisting and true or false, withMetatables and true or false, {})
end

-- Whether t is a table whose keys are exactly 1 .. n (no holes, nothing else). The empty table
-- is an array.
function table.is_array(t)
    if type(t) ~= "table" then
        return false
    end
    local count = 0
    for key in next, t do
        if type(key) ~= "number" or key < 1 or key ~= math.floor(key) then
            return false
        end
        count = count + 1
    end
    for i = 1, count do
        if rawget(t, i) == nil then
            return false
        end
    end
    return true
end

-- Keys the native setup reads itself: "setup" (applied first; copying it would also hide the
-- "setup" method), "init" (stored only when callable) and "class".
local setupKeysReadNatively = { setup = true, init = true, class = true }

-- Whether a class or one of its bases lists the key in its "__setupKeys": keys that its native
-- setup reads itself, each only with the right Lua type. Copying them as well would apply a
-- value of the wrong type through the property setter, converted, or store it as data.
local function isReadNatively(cls, key)
    local steps = 0
    while type(cls) == "table" and steps <= kMaxAncestry do
        local keys = rawget(cls, "__setupKeys")
        if type(keys) == "table" and keys[key] then
            return true
        end
        cls = rawget(cls, "__base")
        steps = steps + 1
    end
    return false
end

local function sortedKeys(t, onlyStrings)
    local keys = {}
    for key in next, t do
        local kind = type(key)
        if kind == "string" or (not onlyStrings and (kind == "number" or kind == "boolean")) then
            keys[#keys + 1] = key
        elseif not onlyStrings then
            return nil, key
        end
    end
    local rank = { number = 1, string = 2, boolean = 3 }
    table.sort(keys, function(a, b)
        local ta, tb = type(a), type(b)
        if ta ~= tb then
            return rank[ta] < rank[tb]
        end
        if ta == "boolean" then
            return (not a) and b
        end
        return a < b
    end)
    return keys
end

-- object:copySetupTable(desc) applies a description to an object, key by key in sorted order
-- (so setters run in the same order every time). Only string keys are applied:
--   * a key that the native setup of the object's class or a base reads ("__setupKeys") is
--     skipped;
--   * a key with a setter in the object's class or a base: the setter is called with the value;
--   * a key with a getter but no setter (a read-only property) is skipped: a stored value would
--     hide the property;
--   * a key whose class value is a function (a method) is skipped unless the description's value
--     is a function too (a description may replace a method, not hide it behind data);
--   * "setup", "init" and "class" are skipped (the native setup reads them), and so is every key
--     beginning with "__" ("__cpp", "__deleted" and the class machinery are not description data);
--   * any other key is stored in the object's own table. Plain tables are stored as deep copies,
--     so that changing an object never changes the description it came from, which is often
--     shared by many objects; objects and class instances are stored as they are.
function root.copySetupTable(self, desc)
    if type(self) ~= "table" or type(desc) ~= "table" then
        return
    end
    local cls = getmetatable(self)
    if type(cls) ~= "table" then
        cls = nil
    end
    local setters = cls and rawget(cls, "__setters")
    local getters = cls and rawget(cls, "__getters")
    for _, key in ipairs(sortedKeys(desc, true)) do
        if not setupKeysReadNatively[key] and key:sub(1, 2) ~= "__" then
            local value = rawget(desc, key)
            local setter = type(setters) == "table" and setters[key] or nil
            if isReadNatively(cls, key) then
                -- the native setup applies it
            elseif setter ~= nil then
                setter(self, value)
            elseif not (type(getters) == "table" and getters[key] ~= nil) then
                local inherited = cls and cls[key]
                if type(inherited) ~= "function" or type(value) == "function" then
                    if type(value) == "table" and not isSharedTable(value, false) then
                        value = table.copy_into({}, value, -1)
                    end
                    rawset(self, key, value)
                end
            end
        end
    end
end

------------------------------------------------------------------------------------------------
-- Saving data

-- Tables nested deeper than this are refused: Lua's parser cannot read back much deeper
-- constructors, and a save that cannot be loaded is a lost save.
local kMaxSaveDepth = 100

local luaKeywords = {}
for word in ([[and break do else elseif end false for function if in local nil not or repeat
               return then true until while]]):gmatch("%a+") do
    luaKeywords[word] = true
end

local function isDottedName(name)
    if type(name) ~= "string" or name == "" then
        return false
    end
    for part in (name .. "."):gmatch("([^.]*)%.") do
        if not part:match("^[%a_][%w_]*$") or luaKeywords[part] then
            return false
        end
    end
    return true
end

local stringEscapes = {
    ['"'] = '\\"', ["\\"] = "\\\\", ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t",
}

-- Like %q, but every control byte is written as an escape (a file of data stays one line per
-- value and survives editors), and "]]" is broken up so the text can never end a long bracket
-- that a later tool wraps around it. Bytes from 128 up (UTF-8) are kept as they are.
local function quoteString(s)
    s = s:gsub('[%c"\\]', function(c)
        return stringEscapes[c] or string.format("\\%03d", c:byte())
    end)
    s = s:gsub("%]%]", "]\\93")
    return '"' .. s .. '"'
end

local function formatNumber(x)
    if x ~= x then
        return "0/0"
    elseif x == math.huge then
        return "1/0"
    elseif x == -math.huge then
        return "-1/0"
    end
    local text = string.format("%.14g", x)
    if tonumber(text) ~= x then
        text = string.format("%.17g", x)  -- enough digits to read back the same double
    end
    return text
end

local function writeValue(value, out, indentUnit, level, onPath)
    local kind = type(value)
    if kind == "string" then
        out[#out + 1] = quoteString(value)
    elseif kind == "number" then
        out[#out + 1] = formatNumber(value)
    elseif kind == "boolean" then
        out[#out + 1] = value and "true" or "false"
    elseif kind == "table" then
        if onPath[value] then
            return false, "a table contains itself"
        end
        if level >= kMaxSaveDepth then
            return false, "tables nested deeper than " .. kMaxSaveDepth .. " levels"
        end
        local keys, badKey = sortedKeys(value, false)
        if keys == nil then
            return false, "a key of type " .. type(badKey) .. " cannot be saved"
        end
        if #keys == 0 then
            out[#out + 1] = "{}"
            return true
        end
        onPath[value] = true
        local pad = indentUnit ~= "" and "\n" .. string.rep(indentUnit, level + 1) or ""
        out[#out + 1] = "{"
        for i, key in ipairs(keys) do
            out[#out + 1] = pad
            if type(key) == "string" then
                out[#out + 1] = "[" .. quoteString(key) .. "] = "
            elseif type(key) == "number" then
                out[#out + 1] = "[" .. formatNumber(key) .. "] = "
            else
                out[#out + 1] = "[" .. tostring(key) .. "] = "
            end
            local ok, reason = writeValue(rawget(value, key), out, indentUnit, level + 1, onPath)
            if not ok then
                return false, reason
            end
            if indentUnit ~= "" or i < #keys then
                out[#out + 1] = indentUnit ~= "" and "," or ", "
            end
        end
        out[#out + 1] = indentUnit ~= "" and "\n" .. string.rep(indentUnit, level) .. "}" or "}"
        onPath[value] = nil
    elseif kind == "nil" and level == 0 then
        out[#out + 1] = "nil"
    else
        return false, "a " .. kind .. " cannot be saved"
    end
    return true
end

-- Replaces the file through a temporary one, so that a failed write leaves the old file whole.
local function writeFileWhole(path, text)
    local temp = path .. ".tmp"
    local file, openError = io.open(temp, "wb")
    if not file then
        return false, "cannot open " .. temp .. ": " .. tostring(openError)
    end
    local written, writeError = file:write(text)
    local closed = file:close()
    if not written or not closed then
        os.remove(temp)
        return false, "cannot write " .. temp .. ": " .. tostring(writeError)
    end
    if not os.rename(temp, path) then
        -- Some systems refuse to rename over an existing file.
        os.remove(path)
        local renamed, renameError = os.rename(temp, path)
        if not renamed then
            os.remove(temp)
            return false, "cannot replace " .. path .. ": " .. tostring(renameError)
        end
    end
    return true
end

-- serializeTable(name, value, path, number) -> { text, failed [, reason] }
-- Writes the Lua text `name = <value>` followed by a line feed to the file at path and returns
-- it. Data only, so that the file can be loaded back without running anything but constructors:
-- tables, strings (escaped), numbers (1/0, -1/0 and 0/0 for the non-finite ones) and booleans;
-- keys are written ["text"], [number] or [true]/[false], in sorted order. name must be a Lua name
-- or a dotted path of names ("settings", "QV.registry").
-- number is the indentation width in spaces (the engine passes 3); 0 or less writes one line.
-- With an empty or nil path nothing is written and the text is only returned.
-- On failure (a cycle, a function, a userdata, a thread, a table key, nesting beyond 100 levels,
-- a bad name, a file error) the result is { "", true, reason } and the file is left untouched.
function serializeTable(name, value, path, number)
    local function failure(reason)
        return { "", true, reason }
    end
    if not isDottedName(name) then
        return failure("not a Lua name: " .. tostring(name))
    end
    if path ~= nil and type(path) ~= "string" then
        return failure("the path must be a string")
    end
    local width = type(number) == "number" and math.floor(number) or 0
    local indentUnit = width > 0 and string.rep(" ", math.min(width, 16)) or ""
    local out = { name, " = " }
    local ok, reason = writeValue(value, out, indentUnit, 0, {})
    if not ok then
        return failure(reason)
    end
    out[#out + 1] = "\n"
    local text = table.concat(out)
    if path ~= nil and path ~= "" then
        local written, writeError = writeFileWhole(path, text)
        if not written then
            return failure(writeError)
        end
    end
    return { text, false }
end

------------------------------------------------------------------------------------------------
-- JSON

local jsonEscapes = {
    ['"'] = '\\"', ["\\"] = "\\\\", ["\b"] = "\\b", ["\f"] = "\\f", ["\n"] = "\\n",
    ["\r"] = "\\r", ["\t"] = "\\t",
}

local function jsonString(s)
    return '"' .. s:gsub('[%z\1-\31"\\]', function(c)
        return jsonEscapes[c] or string.format("\\u%04x", c:byte())
    end) .. '"'
end

local function jsonValue(value, out, pretty, level, onPath)
    local kind = type(value)
    if kind == "string" then
        out[#out + 1] = jsonString(value)
    elseif kind == "number" then
        -- JSON has no non-finite numbers.
        if value ~= value or value == math.huge or value == -math.huge then
            out[#out + 1] = "null"
        else
            out[#out + 1] = formatNumber(value)
        end
    elseif kind == "boolean" then
        out[#out + 1] = value and "true" or "false"
    elseif kind == "nil" then
        out[#out + 1] = "null"
    elseif kind == "table" then
        if onPath[value] then
            return false, "a table contains itself"
        end
        local keys, badKey = sortedKeys(value, false)
        if keys == nil then
            return false, "a key of type " .. type(badKey) .. " cannot be written"
        end
        -- An empty table is written as an object: the engine's tables of fields are far more
        -- often objects than lists.
        local asArray = #keys > 0 and table.is_array(value)
        local open, close = asArray and "[" or "{", asArray and "]" or "}"
        if #keys == 0 then
            out[#out + 1] = open .. close
            return true
        end
        onPath[value] = true
        local pad = pretty and "\n" .. string.rep("  ", level + 1) or ""
        out[#out + 1] = open
        for i, key in ipairs(keys) do
            out[#out + 1] = pad
            if not asArray then
                local text = type(key) == "number" and formatNumber(key) or tostring(key)
                out[#out + 1] = jsonString(text) .. (pretty and ": " or ":")
            end
            local ok, reason = jsonValue(rawget(value, key), out, pretty, level + 1, onPath)
            if not ok then
                return false, reason
            end
            if i < #keys then
                out[#out + 1] = ","
            end
        end
        out[#out + 1] = pretty and "\n" .. string.rep("  ", level) .. close or close
        onPath[value] = nil
    else
        return false, "a " .. kind .. " cannot be written as JSON"
    end
    return true
end

-- serializeToJSON(value, pretty) -> text, or nil and the reason.
-- Tables with keys exactly 1 .. n become arrays, others objects whose keys are the text of the
-- Lua key (numbers as in serializeTable); keys are sorted. Strings are escaped as JSON requires
-- (quotes, backslashes and every control byte); non-finite numbers become null. With pretty set
-- the text is indented by two spaces a level; false writes one line. Functions, userdata,
-- threads, table keys and cycles give nil.
function serializeToJSON(value, pretty)
    local out = {}
    local ok, reason = jsonValue(value, out, pretty and true or false, 0, {})
    if not ok then
        return nil, reason
    end
    return table.concat(out)
end
