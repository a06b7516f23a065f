#pragma once
#include <boost/weak_ptr.hpp>

#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/WeakPtr.h"

namespace QV {
class LuaState;
class LuaVar;
struct LuaPendingResult;
template <typename T, typename Enable>
struct LuaArgument;
template <typename T, typename Enable>
struct LuaReturn;
}  // namespace QV

class Grid;
class GridNode;
class Object;
class QueuePlace;
class SpriteExt;

// A place in the level, named whichever way a script has at hand: a level sprite, an object, a
// queue place, a cell of the walk grid or a bare point. A small value, copied freely, that
// owns nothing: sprites and objects are held weakly, a queue place through its weak owner, a
// grid cell as its grid (weakly), the grid's generation and the cell's column and row. A target
// whose referent has gone (or whose grid was initialised again) answers as the none target: no
// grid node, the position (0, 0), nil for Lua. Main thread only.
class Target {
public:
    // Kinds, as scripts and saved descriptions number them.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kSprite = 1;
    static constexpr int32_t kObject = 2;
    static constexpr int32_t kQueuePlace = 3;
    static constexpr int32_t kGridNode = 4;
    static constexpr int32_t kPoint = 5;

    // The none target.
    Target();
    // A sprite target without a sprite, then fromLua.
    explicit Target(const QV::LuaVar& value);
    Target(const Target& other);
    Target(Target&& other) noexcept;
    Target& operator=(const Target& other);
    Target& operator=(Target&& other) noexcept;
    ~Target();

    // An object gives an object target, any other sprite a sprite target; null gives none.
    static Target ofSprite(SpriteExt* sprite);
    // None unless a shared pointer owns the place.
    static Target ofQueuePlace(QueuePlace* place);
    // None for null.
    static Target ofGridNode(GridNode* node);
    static Target ofPoint(const QV::Point_t<float>& point);

    // From a Lua value: a live object's table or bare address (light userdata), tested as
    // Object, SpriteExt, QueuePlace, GridNode in that order; a dead object's table (marked
    // "__deleted") none; a sprite's name in the current level's game layer (none when unknown);
    // any other table, that of an object of another class included, as a point ("x" or [1], "y"
    // or [2]); anything else, an address that names none of the four included, none.
    void fromLua(const QV::LuaVar& value);

    // The kind as made; kNone also for a target whose referent has gone.
    int32_t getKind() const;
    // Whether the target names nothing (kind none, or its referent gone).
    bool isNone() const { return getKind() == kNone; }
    // The node under the target in the current level's grid; null without a current level, its
    // grid, or a referent. A grid-node target answers its own node.
    GridNode* gridNode() const;
    // In level coordinates: a sprite's world x and y, an object's (or a queue place's) work
    // target's position, a cell's centre, the point; (0, 0) for none.
    QV::Point_t<float> worldPosition() const;
    // worldPosition with each coordinate rounded to the nearest integer, halves to even.
    QV::Point_t<float> roundedWorldPosition() const;
    // The Lua value that stands for the target: the sprite's or object's table, a queue place's
    // own target's value, the grid node's table (class "GridNode"), a new {x, y} table, or nil.
    QV::LuaVar toLuaValue(QV::LuaState* state) const;
    // Pushes toLuaValue onto the Lua stack: exactly one value while the interpreter is open.
    void toLua(QV::LuaState* state) const;

    // The referents while they live; null otherwise.
    SpriteExt* getSprite() const;   // kinds 1 and 2
    Object* getObject() const;      // kind 2
    QueuePlace* getQueuePlace() const;  // kind 3
    const QV::Point_t<float>& getPoint() const { return point; }

private:
    // Resolution through objects and queue places may come back to a target of the same kind;
    // a chain deeper than this answers as none instead of recursing for ever.
    static constexpr int kMaxDepth = 8;
    GridNode* gridNode(int depth) const;
    QV::Point_t<float> worldPosition(int depth) const;
    QV::LuaVar toLuaValue(QV::LuaState* state, int depth) const;
    void clearReferents();

    int32_t kind = kNone;
    QV::Point_t<float> point;                 // kind 5; (0, 0) for the others
    QV::WeakPtr<SpriteExt> sprite;            // kinds 1 and 2
    boost::weak_ptr<QueuePlace> queuePlace;   // kind 3
    QV::WeakPtr<Grid> grid;                   // kind 4, with the cell below
    uint32_t gridGeneration = 0;
    int32_t cellX = 0;
    int32_t cellY = 0;
};

// Bound functions take Target parameters through Target(value) and hand Target results to Lua
// through toLuaValue (both in TargetLua.cpp).
namespace QV {
template <>
struct LuaArgument<Target, void> {
    static Target from(const LuaVar& value);
};
template <>
struct LuaReturn<Target, void> {
    static void store(LuaPendingResult& out, const Target& value, LuaState* state);
};
}  // namespace QV
