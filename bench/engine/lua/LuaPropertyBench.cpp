// Bound property accessors called from a Lua loop over N objects, the way a script moves its
// sprites every frame: the setters and getters of a node-like class registered as the engine's
// classes are (core.lua's classes, bindSetter / bindGetter over bound methods), on a class
// derived from it (as Sprite is from GameNode), so each call finds its object through "__cpp",
// checks it is live and casts it down.
//
// Workloads (items: bound calls):
//   setXY      setX(s, x); setY(s, y) through locals, as the sprite workload does
//   method     s:setX(x)
//   getX       sum = sum + getX(s)
//   propSet    s.x = x (the class's "__newindex" finds the setter)
//   propGet    sum = sum + s.x (the class's "__index" finds the getter)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"

namespace {

QV::LuaState* gState = nullptr;
QV::LuaState* benchState() { return gState; }

// Stands in for GameNode: virtual accessors, more than one polymorphic base.
class Named : public QV::Interface {
public:
    virtual const char* name() const { return "node"; }
};

class BenchNode : public Named, public QV::LuaObject {
public:
    BenchNode() { setLuaClass("BenchNode"); }
    virtual float getX() const { return x; }
    virtual void setX(float value) { x = value; }
    virtual float getY() const { return y; }
    virtual void setY(float value) { y = value; }

    static void registerLuaClass(QV::LuaState* state) {
        if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
        QV::LuaVar cls = QV::createCppClass(state, "BenchNode", "LuaObject");
        QV::bindSetter(cls, "setX", "x", QV::boundMethod(state, &BenchNode::setX));
        QV::bindSetter(cls, "setY", "y", QV::boundMethod(state, &BenchNode::setY));
        QV::bindGetter(cls, "getX", "x", QV::boundMethod(state, &BenchNode::getX));
        QV::bindGetter(cls, "getY", "y", QV::boundMethod(state, &BenchNode::getY));
    }

private:
    float x = 0;
    float y = 0;
};

// Stands in for Sprite: the accessors are the base's, so every call casts down one level.
class BenchSprite : public BenchNode {
public:
    BenchSprite() { setLuaClass("BenchSprite"); }
    static void registerLuaClass(QV::LuaState* state) {
        if (!QV::isLuaClassDefined(state, "BenchNode")) BenchNode::registerLuaClass(state);
        QV::createCppClass(state, "BenchSprite", "BenchNode");
    }
};

// One run of the loop per benchmark iteration: `body` sees s (the object), x, y and sum.
constexpr const char* kLoop =
    "return function(objects, setX, setY, getX)\n"
    "  local n, sum = #objects, 0\n"
    "  for i = 1, n do\n"
    "    local s, x, y = objects[i], i * 0.5, i * 0.25\n"
    "    BODY\n"
    "  end\n"
    "  return sum\n"
    "end";

void BM_PropertyFromLua(benchmark::State& st, const char* body, int callsPerObject) {
    QV::LuaState lua;
    gState = &lua;
    QV::LuaStateAccessor previous = QV::setApplicationLuaStateAccessor(&benchState);
    {
        const auto core = std::filesystem::path(__FILE__).parent_path() / "../../../data/engine/core.lua";
        lua.runFile(QV::utf8string(core.lexically_normal().string()), false);
        if (!lua.globalRef("createCppClass").isCallable()) {
            // The path is the compiler's view of this file: relative to the build folder when the
            // build was given relative paths, so run the program from there.
            st.SkipWithError(("cannot run " + core.string()).c_str());
        } else {
            BenchSprite::registerLuaClass(&lua);
            const int n = static_cast<int>(st.range(0));
            std::vector<std::unique_ptr<BenchSprite>> sprites;
            QV::LuaVar objects = lua.newTable();
            for (int i = 0; i < n; ++i) {
                sprites.push_back(std::make_unique<BenchSprite>());
                objects.appendObject(sprites.back().get());
            }
            std::string code = kLoop;
            code.replace(code.find("BODY"), 4, body);
            QV::LuaVar loop = lua.runString(QV::utf8string(code), false);
            QV::LuaVar cls = lua.getClass("BenchSprite");
            QV::LuaVar setX = cls.getField("setX"), setY = cls.getField("setY"), getX = cls.getField("getX");
            loop.call(objects, setX, setY, getX);  // warm-up outside the timed loop
            for (auto _ : st) benchmark::DoNotOptimize(loop.call(objects, setX, setY, getX));
            st.SetItemsProcessed(st.iterations() * n * callsPerObject);
        }
    }
    QV::setApplicationLuaStateAccessor(previous);
    gState = nullptr;
}

BENCHMARK_CAPTURE(BM_PropertyFromLua, setXY, "setX(s, x); setY(s, y)", 2)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_PropertyFromLua, method, "s:setX(x)", 1)->Arg(10000);
BENCHMARK_CAPTURE(BM_PropertyFromLua, getX, "sum = sum + getX(s)", 1)->Arg(10000);
BENCHMARK_CAPTURE(BM_PropertyFromLua, propSet, "s.x = x", 1)->Arg(10000);
BENCHMARK_CAPTURE(BM_PropertyFromLua, propGet, "sum = sum + s.x", 1)->Arg(10000);

}  // namespace
