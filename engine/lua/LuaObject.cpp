// Scriptable objects: the object's Lua table through its life, and the set of live objects that
// guards every "__cpp" address before it is used.
#include "engine/lua/LuaObject.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/lua/AddressSet.h"
#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"

namespace QV {
namespace {

// Scripts can copy "__cpp" out of a table and keep it after the object died, or forge one; only
// addresses in this set are ever turned back into objects. Every bound call asks, so the main
// thread asks without a lock: the flat set is changed by the main thread alone (under the lock,
// so that other threads may read it). Objects made or destroyed on other threads wait aside,
// under the lock, until the main thread folds them in; while any wait, its questions take the
// lock as well. Created once and never destroyed, so objects that die during static destruction
// still find it; first made during static initialisation, which runs on the main thread.
class LiveObjects {
public:
    void add(const void* address) {
        std::lock_guard<std::mutex> hold(lock);
        if (onMainThread()) {
            foldAside();
            addresses.insert(address);
        } else {
            madeElsewhere.insert(address);
            countAside();
        }
    }

    void remove(const void* address) {
        std::lock_guard<std::mutex> hold(lock);
        if (onMainThread()) {
            foldAside();
            addresses.erase(address);
        } else {
            if (madeElsewhere.erase(address) == 0) goneElsewhere.insert(address);
            countAside();
        }
    }

    bool contains(const void* address) {
        if (onMainThread()) {
            if (aside.load(std::memory_order_acquire) == 0) return addresses.contains(address);
            std::lock_guard<std::mutex> hold(lock);
            foldAside();
            return addresses.contains(address);
        }
        std::lock_guard<std::mutex> hold(lock);
        if (madeElsewhere.count(address) != 0) return true;
        if (goneElsewhere.count(address) != 0) return false;
        return addresses.contains(address);
    }

private:
    bool onMainThread() const { return std::this_thread::get_id() == mainThread; }

    // Main thread, under the lock. The dead go first: an address can be reused by an object
    // made elsewhere after its first object died elsewhere.
    void foldAside() {
        if (aside.load(std::memory_order_relaxed) == 0) return;
        for (const void* address : goneElsewhere) addresses.erase(address);
        for (const void* address : madeElsewhere) addresses.insert(address);
        goneElsewhere.clear();
        madeElsewhere.clear();
        countAside();
    }
    void countAside() { aside.store(madeElsewhere.size() + goneElsewhere.size(), std::memory_order_release); }

    std::mutex lock;
    const std::thread::id mainThread = std::this_thread::get_id();
    AddressSet addresses;
    std::unordered_set<const void*> madeElsewhere;  // live, made on another thread
    std::unordered_set<const void*> goneElsewhere;  // in addresses, but destroyed on another thread
    std::atomic<std::size_t> aside{0};
};

LiveObjects& liveObjects() {
    static LiveObjects* live = new LiveObjects;
    return *live;
}
[[maybe_unused]] const LiveObjects& madeAtStart = liveObjects();

// Nested "setup" tables being applied, innermost last, per object: a description whose "setup"
// leads back to itself would otherwise recurse until the stack runs out. Only the same object's
// chain counts, since objects built during a setup often share base descriptions.
struct SetupInProgress {
    const LuaObject* object;
    const LuaVar* desc;
};
std::vector<SetupInProgress>& setupsInProgress() {
    static std::vector<SetupInProgress> chain;
    return chain;
}
constexpr int kMaxSetupNesting = 32;

// t[key] as stored (lua_rawget), for a table at slot 1. Runs protected: the key string allocates.
int rawGetThunk(lua_State* L, void* key) {
    if (!lua_istable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, static_cast<const char*>(key));
    lua_rawget(L, 1);
    return 1;
}

// Reads a field of the object's table as it is stored, without the class's lookup.
LuaVar rawField(const LuaVar& table, const char* key) {
    lua_State* L = table.getRawState();
    if (!L || !table.isTable()) return LuaVar();
    lua::pushVar(L, table);
    lua::runProtected(L, &rawGetThunk, const_cast<char*>(key), 1, 1);
    return lua::takeTop(table.getState());
}

}  // namespace

LuaObject::LuaObject() { liveObjects().add(static_cast<const void*>(this)); }

LuaObject::~LuaObject() {
    liveObjects().remove(static_cast<const void*>(this));
    // A closed state has nothing left to detach (and its handles must not touch it).
    if (!table.getRawState() || !table.isTable()) return;
    LuaState* state = table.getState();
    if (rawField(table, "__cpp").toBool()) table.setNamedField("__cpp", LuaVar::fromString(state, "<deleted>"));
    // Without a class, method calls on the table from scripts fail from now on.
    table.setMetatable(LuaVar(state));
    table.setNamedField("__deleted", LuaVar::fromBool(state, true));
    table.setNil();
}

bool LuaObject::isLive(const void* address) { return address && liveObjects().contains(address); }

void LuaObject::setLuaClass(const utf8string& className) {
    if (!table.toBool()) createLuaTable();
    if (!table.isTable()) return;
    LuaState* state = table.getState();
    LuaVar luaClass = state->getClass(className);
    // Only a table can be a metatable; anything else ("getClass" gave nil, false or garbage)
    // leaves the object without a class.
    table.setMetatable(luaClass.isTable() ? luaClass : LuaVar(state));
}

void LuaObject::createLuaTable() {
    LuaState* state = getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    table = state->newTable();
    if (!table.isTable()) return;
    table.setNamedField("__cpp", LuaVar::fromPointer(state, static_cast<void*>(this)));
}

void LuaObject::layout() {
    if (!table.isTable()) return;
    LuaVar layoutFunction = table.getField("layout");
    if (layoutFunction.toBool()) layoutFunction.call(table);
}

void LuaObject::setup(const LuaVar& desc) {
    if (desc.isTable()) {
        LuaVar nested = desc.getField("setup");
        if (nested.isTable()) {
            std::vector<SetupInProgress>& chain = setupsInProgress();
            int depth = 0;
            bool loops = nested == desc;
            for (const SetupInProgress& entry : chain) {
                if (entry.object != this) continue;
                ++depth;
                if (*entry.desc == nested) loops = true;
            }
            if (loops) {
                log("LuaObject: a description's \"setup\" leads back to itself; that nested setup is skipped\n");
            } else if (depth >= kMaxSetupNesting) {
                log("LuaObject: \"setup\" tables nested too deeply; the innermost are skipped\n");
            } else {
                chain.push_back({this, &desc});
                struct Pop {
                    std::vector<SetupInProgress>& chain;
                    ~Pop() { chain.pop_back(); }
                } pop{chain};
                setup(nested);  // the most derived setup: nested base descriptions apply first
            }
        }
    }

    if (!table.isTable()) return;
    // Made even when the scripts have no "copySetupTable": the protected call then fails quietly.
    table.getField("copySetupTable").call(table, desc);

    if (!desc.isTable()) return;
    LuaVar init = desc.getField("init");
    if (init.isCallable()) table.setNamedField("init", init);
}

utf8string LuaObject::luaToString(const LuaVar& value) {
    if (!value.isTable()) return value.toDisplayString();
    LuaVar cpp = rawField(value, "__cpp");
    if (cpp.isString() && cpp.toString() == "<deleted>") return "<deleted>";
    return cpp.toDisplayString();
}

}  // namespace QV
