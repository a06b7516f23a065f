// LuaTableRef, the table iterator, the free push operations and the point conversions.
#include "engine/lua/LuaTableRef.h"

#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"

namespace QV {
namespace {

// Carries one registry reference out of the protected thunk. It starts as LUA_REFNIL, so a read
// that raises before storing leaves nil.
struct RefOp {
    int result;
};

// 1: the table, 2: the key. result = t[key].
int readThunk(lua_State* L, void* data) {
    // lua_gettable pops the key in slot 2 and pushes t[key]. Ordinary indexing applies, so an
    // __index metamethod can run, or raise, here.
    lua_gettable(L, 1);
    // lua::rawRef takes the value just read off the top and keeps it in the registry for the
    // handle that get() builds.
    static_cast<RefOp*>(data)->result = lua::rawRef(L);
    return 0;
}

// 1: the table, 2: the key. t[key] = {} (only when nil with `onlyNil`).
struct NewTableOp {
    bool onlyNil;
};
// Runs with the table in slot 1 and the key in slot 2; lua_settable needs both still there when
// the new table is pushed.
int newTableThunk(lua_State* L, void* data) {
    if (static_cast<NewTableOp*>(data)->onlyNil) {
        // A copy of the key is read, because lua_gettable consumes its key and the original must
        // stay in slot 2 for the store below.
        lua_pushvalue(L, 2);
        lua_gettable(L, 1);
        bool isNil = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!isNil) return 0;
    }
    lua_newtable(L);
    // Pops the key in slot 2 and the new table above it, storing t[key] = {} through ordinary
    // indexing, so __newindex applies.
    lua_settable(L, 1);
    return 0;
}

// 1: the table, 2: the key, 3: the text. t[key] = text.
struct TextOp {
    const char* text;
    size_t length;
};
int assignTextThunk(lua_State* L, void* data) {
    TextOp* op = static_cast<TextOp*>(data);
    // The string is interned inside the protected call, since pushing it can raise on memory
    // errors. The explicit length keeps embedded zero bytes.
    lua_pushlstring(L, op->text, op->length);
    lua_settable(L, 1);
    return 0;
}

// 1: the table, 2: the current key. Takes the next pair, or reports the end.
struct NextOp {
    // key and value are registry references that operator++ adopts; found stays false at the end
    // of the table or when slot 1 is not a table.
    int key;
    int value;
    bool found;
};
int nextThunk(lua_State* L, void* data) {
    NextOp* op = static_cast<NextOp*>(data);
    if (!lua_istable(L, 1)) return 0;
    // lua_next pops the current key. A zero result means no pair follows, and nothing is pushed.
    if (lua_next(L, 1) == 0) return 0;
    op->found = true;
    // lua_next leaves the key below the value. The value is on top, so it is referenced first,
    // then the key.
    op->value = lua::rawRef(L);
    op->key = lua::rawRef(L);
    return 0;
}

struct PointOp {
    double x;
    double y;
};
int pointThunk(lua_State* L, void* data) {
    PointOp* p = static_cast<PointOp*>(data);
    // Space for two hash fields is reserved up front for "x" and "y".
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, p->x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, p->y);
    lua_setfield(L, -2, "y");
    // One result, matching pushPoint's request, so the new table stays on the caller's stack.
    return 1;
}

// Any table passes, with or without a "__call" metamethod. Calling a table that has none fails
// under the protected call and yields nil.
bool callableField(const LuaVar& value) { return value.isFunction() || value.isTable(); }

}  // namespace

// ---- LuaTableRef

LuaTableRef::LuaTableRef(const LuaVar& t, const LuaVar& k) : table(t), key(k) {}

LuaVar LuaTableRef::get() const {
    lua_State* L = table.getRawState();
    // With no interpreter (no state, or closed), the result is a nil handle of the same state.
    if (!L) return LuaVar(table.getState());
    // Reading through a nil table reads nil, as getField does.
    if (table.isNil()) return LuaVar(table.getState());
    RefOp op{LUA_REFNIL};
    // The table and key become slots 1 and 2 of readThunk.
    table.push();
    lua::pushVar(L, key);
    lua::runProtected(L, readThunk, &op, 2, 0);
    return LuaVarAccess::adopt(table.getState(), op.result);
}

void LuaTableRef::push() const {
    lua_State* L = table.getRawState();
    if (!L) return;
    // A nil table pushes nil, so push() still leaves exactly one value, as get() reads nil.
    if (table.isNil()) {
        lua_pushnil(L);
        return;
    }
    table.push();
    lua::pushVar(L, key);
    lua::getTable(L, -2);
    // Removes the table below the read value, leaving only the field's value on the stack.
    lua_remove(L, -2);
}

utf8string LuaTableRef::toString() const { return get().toString(); }
utf8string LuaTableRef::toDisplayString() const { return get().toDisplayString(); }
bool LuaTableRef::isCallable() const { return get().isCallable(); }

// A missing or non-numeric component stays 0. For example, { x = 2 } gives (2, 0).
Point_t<float> LuaTableRef::toPoint() const {
    Point_t<float> p{0, 0};
    setFromLua(p, get());
    return p;
}

LuaTableRef& LuaTableRef::operator=(const LuaVar& v) {
    lua_State* L = table.getRawState();
    if (!L) return *this;
    table.push();
    lua::pushVar(L, key);
    lua::pushVar(L, v);  // a value without a state (or of another state) stores nil
    // Consumes the key and value and leaves the table, which the next line pops, so the stack ends
    // where it started.
    lua::setTable(L, -3);
    lua_pop(L, 1);
    return *this;
}

LuaTableRef& LuaTableRef::operator=(const LuaTableRef& other) {
    if (this == &other) return *this;
    // other's field is read once into a local, then stored here. Only the value is copied; this
    // reference keeps its own table and key.
    LuaVar value = other.get();
    return *this = value;
}

void LuaTableRef::assignString(const utf8string& text) {
    lua_State* L = table.getRawState();
    if (!L) return;
    // TextOp only points into text, which outlives the protected call that reads it.
    TextOp op{text.c_str(), static_cast<size_t>(text.byteLength())};
    table.push();
    lua::pushVar(L, key);
    lua::runProtected(L, assignTextThunk, &op, 2, 0);
}

void LuaTableRef::assignFromStack() {
    lua_State* L = table.getRawState();
    // An empty stack has no top value to store, so nothing is assigned and nothing is popped.
    if (!L || lua_gettop(L) < 1) return;
    table.push();
    lua::pushVar(L, key);
    // The stack is now value, table, key. This copies the value onto the top so that setTable
    // consumes key and copy, leaving table and original value for the pop below.
    lua_pushvalue(L, -3);
    lua::setTable(L, -3);
    lua_pop(L, 2);  // the table and the value that was on top
}

void LuaTableRef::setNewTable() {
    lua_State* L = table.getRawState();
    if (!L) return;
    // Always stores a fresh table, replacing whatever the field held; ensureTable keeps a non-nil
    // field.
    NewTableOp op{false};
    table.push();
    lua::pushVar(L, key);
    lua::runProtected(L, newTableThunk, &op, 2, 0);
}

void LuaTableRef::ensureTable() {
    lua_State* L = table.getRawState();
    if (!L) return;
    NewTableOp op{true};
    table.push();
    lua::pushVar(L, key);
    lua::runProtected(L, newTableThunk, &op, 2, 0);
}

// Stores a nil handle of the table's state, which removes the field.
void LuaTableRef::erase() { *this = LuaVar(table.getState()); }

void LuaTableRef::assignCopy(const LuaVar& v, int depth, bool option, bool option2) {
    // copied starts without a state. LuaVar::assignCopy fills it with src itself or with a new
    // table built in src's state, and that is stored here.
    LuaVar copied;
    copied.assignCopy(v, depth, option, option2);
    *this = copied;
}

LuaTableRef LuaTableRef::operator[](const LuaVar& key2) {
    LuaVar value = get();
    // Only nil is replaced: a new table is stored, then read back, so the returned reference
    // points into the stored table. A non-nil, non-table value is used as the table unchanged.
    if (value.isNil()) {
        setNewTable();
        value = get();
    }
    return LuaTableRef(value, key2);
}

// The key is made in the state of the table this reference reads from.
LuaTableRef LuaTableRef::operator[](const utf8string& key2) {
    return (*this)[LuaVar::fromString(table.getState(), key2)];
}

LuaTableRef LuaTableRef::operator[](const char* key2) { return (*this)[utf8string(key2)]; }

LuaTableRef LuaTableRef::operator[](int key2) { return (*this)[LuaVar::fromNumber(table.getState(), key2)]; }

LuaVar LuaTableRef::call() const {
    LuaCallArgs c(*this);
    // The table is passed as the first argument, as the script form t:key() would.
    c.add(table);
    return c.run();
}

LuaVar LuaTableRef::callIfCallable() const {
    // Neither a function nor a table: nil without a call.
    if (!callableField(get())) return LuaVar(table.getState());
    return call();
}

LuaVar LuaTableRef::callWithObject(const LuaObject* object) const {
    LuaCallArgs c(*this);
    c.addObject(object);
    return c.run();
}

LuaVar LuaTableRef::call(const utf8string& a) const {
    LuaCallArgs c(*this);
    c.add(a);
    return c.run();
}

LuaVar LuaTableRef::call(const utf8string& a, const utf8string& b) const {
    LuaCallArgs c(*this);
    c.add(a);
    c.add(b);
    return c.run();
}

// Same test as callIfCallable, then the table and arg are passed as the two arguments.
LuaVar LuaTableRef::callMethod(const LuaVar& arg) const {
    if (!callableField(get())) return LuaVar(table.getState());
    LuaCallArgs c(*this);
    c.add(table);
    c.add(arg);
    return c.run();
}

// ---- iteration

LuaVar::iterator::iterator(const LuaVar& t) {
    if (!t.isTable()) return;  // nil or not a table: no pairs, an end iterator
    table = t;
    // A nil key makes the first lua_next start at the beginning of the table.
    k = LuaVar(t.getState());
    v = LuaVar(t.getState());
    // Moves to the first pair; an empty table ends at once.
    ++*this;
}

LuaVar::iterator::iterator(const LuaTableRef& ref) : iterator(ref.get()) {}

LuaVar::iterator& LuaVar::iterator::operator++() {
    lua_State* L = table.getRawState();
    // An end iterator, or one without an interpreter, stays as it is.
    if (table.isNil() || !L) return *this;
    // Both references start as LUA_REFNIL, so a failed step adopts nil.
    NextOp op{LUA_REFNIL, LUA_REFNIL, false};
    table.push();
    k.push();
    // Fails only for a key removed from the table and collected meanwhile: that ends the walk.
    lua::runProtected(L, nextThunk, &op, 2, 0);
    if (!op.found) {
        // A nil table marks the end; the key and value are cleared with it.
        table.setNil();
        k.setNil();
        v.setNil();
        return *this;
    }
    LuaState* state = table.getState();
    v = LuaVarAccess::adopt(state, op.value);
    // k holds the key that the next ++ hands to lua_next to continue the walk.
    k = LuaVarAccess::adopt(state, op.key);
    return *this;
}

bool LuaVar::iterator::operator==(const iterator& other) const {
    bool endHere = atEnd();
    bool endThere = other.atEnd();
    // Two end iterators are equal whatever table they walked. An end iterator never equals one
    // still walking.
    if (endHere || endThere) return endHere == endThere;
    // Otherwise both must walk the same table (raw equality) and stand at the same key.
    return table == other.table && k == other.k;
}

// ---- free push operations

void pushLuaObject(LuaState* state, const LuaObject* object) {
    lua_State* L = LuaState::getRawState(state);
    // Without an interpreter nothing is pushed.
    if (!L) return;
    if (object) {
        lua::pushVar(L, object->getLuaTable());
    } else {
        lua_pushnil(L);
    }
}

void pushPointerOrNil(LuaState* state, void* pointer) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return;
    // A null pointer becomes nil rather than a light userdata holding null.
    if (pointer) {
        lua_pushlightuserdata(L, pointer);
    } else {
        lua_pushnil(L);
    }
}

void pushLuaTableRef(LuaState* state, const LuaTableRef& ref) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return;
    // A reference from another state pushes nil, since its registry references mean nothing in L.
    if (ref.getTable().getRawState() == L) {
        ref.push();
    } else {
        lua_pushnil(L);
    }
}

void pushPoint(LuaState* state, const Point_t<float>& point) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return;
    PointOp op{point.x, point.y};
    // Built under the protected call with no arguments and one result: the new table.
    lua::runProtected(L, pointThunk, &op, 0, 1);
}

// ---- points

void setFromLua(Point_t<float>& point, const LuaVar& v) {
    // A non-table leaves the point unchanged. Both { x = 3, y = 4 } and { 3, 4 } are read.
    if (!v.isTable()) return;
    LuaVar x = v.getField("x");
    // The named field wins; index 1 is only a fallback. { 5, x = 3 } gives x = 3.
    if (!x.isNumber()) x = v.getIndex(1);
    if (x.isNumber()) point.x = static_cast<float>(x.toNumber());
    LuaVar y = v.getField("y");
    if (!y.isNumber()) y = v.getIndex(2);
    if (y.isNumber()) point.y = static_cast<float>(y.toNumber());
}

void pointToLua(const Point_t<float>& point, LuaVar& t) {
    // A value that is not a table, nil included, is replaced by a new table before the fields are
    // stored.
    t.ensureTable();
    LuaState* state = t.getState();
    t["x"] = LuaVar::fromNumber(state, point.x);
    t["y"] = LuaVar::fromNumber(state, point.y);
}

}  // namespace QV
