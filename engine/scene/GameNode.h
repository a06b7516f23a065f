#pragma once
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/BaseObject.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/Point.h"
#include "engine/core/RefCountable.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/ToStringable.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Rectangle.h"

namespace QV {
class AnimTree;
class Graphics;
class LuaState;
class Modifier;
class ObjectFactory;
// The clip shape: an optional rectangle plus convex triangle fans (the geometry code defines it).
template <typename Point, typename Rect>
class Fans_t;
using ClipShape = Fans_t<Point_t<float>, Rectangle_t<float>>;

// Node bounds as edges. The empty box holds the largest float in left and top and its negation in
// right and bottom, so that a union with it gives the other box unchanged.
struct NodeBounds {
    float left;
    float top;
    float right;
    float bottom;

    static NodeBounds empty();
    bool isEmpty() const { return left > right || top > bottom; }
    void unite(const NodeBounds& other);
    bool operator==(const NodeBounds&) const = default;
};

// An element of the scene graph: a position in its parent's space, a name, a tag, the flags
// obsolete, suspended and visible, and a place in a tree of doubly linked child lists, each with
// its first and last child, so that every link operation costs the same at any length. Mirrored by
// a Lua table of class "GameNode". Owned only through SmartPtr (the count starts at 0); each
// linked child carries one reference that belongs to its parent link. Must live on the heap.
// Main thread only. Removal during a walk is done by marking nodes obsolete; the purge unlinks
// them once per frame.
// The count comes first among the bases: GCC's speculative devirtualisation of `delete this` in
// iRefCountImpl::release otherwise warns about freeing an interior pointer.
class GameNode : public iRefCountImpl, public BaseObject, public ToStringable, public LuaObject {
public:
    explicit GameNode(const utf8string& name = {});
    // Releases the children, tells the animations that the node is going away, and detaches the
    // Lua table (its "__cpp" becomes "<deleted>").
    ~GameNode() override;
    GameNode(const GameNode&) = delete;
    GameNode& operator=(const GameNode&) = delete;

    // GameNode, in the order subclasses override them (sprites, labels, widgets and game
    // classes rely on it).
    // Back to a fresh node: no name, at (0, 0), tag 0, visible, neither obsolete nor suspended,
    // and the table's "onTick" removed.
    virtual void reset();
    // Writes the keys that differ from a fresh node's into desc ("class" from the Lua class's
    // "className", "name", "x", "y", "suspended", "visible", "tag"); a desc that is not a table
    // becomes a new one first.
    virtual void writeDescription(LuaVar& desc) const;
    // No clip shape: an empty handle shared by all plain nodes.
    virtual const boost::shared_ptr<ClipShape>& getClipShape() const;
    // Draws the node itself, not its children; a plain node draws nothing.
    virtual void draw(Graphics& graphics);
    // Position in the parent's space.
    virtual float getX() const { return x; }
    virtual void setX(float value) { x = value; }
    virtual float getY() const { return y; }
    virtual void setY(float value) { y = value; }
    virtual void setPosition(float newX, float newY);
    virtual Point_t<float> getPosition() const { return {getX(), getY()}; }
    // A plain node has no extent: each of these is its position.
    virtual Point_t<float> getTopLeft() const { return {getX(), getY()}; }
    virtual Point_t<float> getBottomRight() const { return {getX(), getY()}; }
    virtual Point_t<float> getCenter() const { return {getX(), getY()}; }
    virtual Point_t<float> getScreenTopLeft() const { return getScreenLocation(); }
    virtual Point_t<float> getScreenCenter() const { return getScreenLocation(); }
    // (x, y, 0, 0).
    virtual Rectangle_t<float> getBounds() const;
    // Screen point to the node's space and back; sprites use their full transform.
    virtual Point_t<float> toLocal(float px, float py) const { return toLocalPoint(px, py); }
    // The map from the parent's space into the node's; false, and m left as it is, when the
    // node sits within 0.001 of its parent's origin.
    virtual bool getInverseTransform(Matrix3x3& m) const;
    virtual Point_t<float> toGlobal(float px, float py) const { return toGlobalPoint(px, py); }
    // The map from the node's space into its parent's: its translation. False, and m left as
    // it is, when the node sits within 0.001 of its parent's origin (callers pass the identity
    // and skip the product then).
    virtual bool getTransform(Matrix3x3& m) const;
    // The node's own box through m (parent space to a target space); a plain node has none.
    virtual NodeBounds getScreenBounds(const Matrix3x3& m) const;
    // Hit test of a screen point; a plain node is never hit.
    virtual bool isInside(float /*px*/, float /*py*/) const { return false; }
    virtual int32_t getTag() const { return tag; }
    virtual void setTag(int32_t value) { tag = value; }
    // Links the child last; a null child changes nothing. Both return the child.
    virtual GameNode* addChildShared(const SmartPtr<GameNode>& child);
    virtual GameNode* addChild(GameNode* child);
    virtual void setObsolete(bool value) { changeObsolete(value); }
    virtual void setVisible(bool value) { visible = value; }
    virtual bool hasTooltip() const { return false; }
    // True for the classes that take input (they carry an input-listener part).
    virtual bool isInputListener() const { return false; }
    // Drops any pressed, dragged or hovered state; nothing for a plain node.
    virtual void cancelInteraction() {}
    // A command by name from a sender (a button routed to a dialog, a command step).
    virtual void handleCommand(const utf8string& /*command*/, GameNode* /*sender*/) {}
    // The table field that holds the node's click handler; plain nodes have none (an empty
    // reference).
    virtual LuaTableRef getClickHandler() const { return {}; }
    // Builds the modifiers of one animation step table (the node's key groups) into the tree's
    // builder and returns the last one made; empty when the table holds none of its keys.
    virtual boost::shared_ptr<Modifier> createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration);
    // The built-in per-frame update; runs only when the Lua table has no "onTick".
    virtual void tick(int32_t /*elapsedMs*/) {}

    // ToStringable: the class text, then the quoted name when there is one.
    utf8string toString() const override;
    // LuaObject: the base's setup, then "name", "x", "y", "suspended", "visible", "tag" (each
    // only with the right Lua type), "children" (node descriptions built through the
    // registry, held by this node alone) and a callable "onTick".
    void setup(const LuaVar& desc) override;

    // The per-frame tick: the table's "onTick"(self, dt) when it has one (through the class
    // too), else tick(dt). A node without "onTick" pays for the Lua lookup once; setOnTick,
    // setup and reset arm the lookup again. dt in milliseconds.
    void update(int32_t dt);
    // Stores the value as the table's own "onTick"; nil disarms the lookup.
    void setOnTick(const LuaVar& value);
    bool hasLuaTick() const { return luaTick; }

    // How many levels a tree may have below its top. Real scenes are a few levels deep; the
    // passes that recurse stay far from the end of the stack, and linking stays cheap.
    static constexpr int kMaxDepth = 1000;

    // Tree links. Every link operation first detaches the moving node (a parentless node gains
    // the reference its new parent will hold; a linked one keeps its reference) and leaves the
    // node not obsolete. Linking a node below itself or one of its descendants, next to a
    // sibling that has no parent, or where its subtree would reach deeper than kMaxDepth levels
    // below the top, is refused (logged) and changes nothing.
    static void detachForRelink(GameNode* node);
    static void appendChild(GameNode* parent, GameNode* child);
    static void prependChild(GameNode* parent, GameNode* child);
    // node right after / right before sibling, under sibling's parent. Nothing happens when node
    // is already there.
    static void insertAfter(GameNode* sibling, GameNode* node);
    static void insertBefore(GameNode* sibling, GameNode* node);
    // Unlinks every child at once and releases them, last first. A release that destroys a
    // child queues the child's own children instead of recursing, so a deep subtree costs no
    // stack.
    static void releaseChildren(GameNode* node);
    // Unlinks and releases every obsolete node of the subtree, children before parents. A node
    // without parent (the root) holds no link reference and is left alone.
    static void purgeObsolete(GameNode* node);
    // Changes whenever a node may have become obsolete inside a tree since the last reading: a
    // node was marked obsolete, or a node with children was linked while some node anywhere was
    // marked (a marked node can come along with it). A purge that reads the same value as at its
    // last run would find nothing to remove.
    static uint64_t getObsoleteGeneration();
    // Pre-order search of root's subtree (root included, root's siblings never): the predicate
    // answers 1 to stop at a node, 2 to skip its subtree, anything else to go on. The predicate
    // may change the tree as walk() allows.
    template <typename Predicate>
    static GameNode* findFirst(GameNode* root, Predicate&& predicate) {
        return walk(root, std::forward<Predicate>(predicate), nullptr);
    }
    // The walk every tree pass that calls out (scripts, virtuals) goes through: root, then its
    // subtree in pre-order. visit(GameNode*) answers as findFirst's predicate does; leave, when
    // given (not null), runs for each node whose visit answered neither 1 nor 2, once the walk is
    // done below it (nested like the visits, so a pass can push state on the way down and pop it
    // on the way up). Both are called directly, so a pass's lambdas cost no indirect call.
    // A call may release or move any node: the walk holds the node it visits and the path down
    // to it, so it never touches a freed node. A node that left its place during the walk is not
    // walked into; its list is walked on from its start, skipping the nodes already visited, so
    // nodes linked ahead of the walk are visited and none twice in one list. Iterative: the depth
    // of a tree costs no stack. Returns the node answered 1, else null.
    template <typename Visit, typename Leave = std::nullptr_t>
    static GameNode* walk(GameNode* root, Visit&& visit, Leave&& leave = nullptr);
    // The pre-order successor of node inside root's subtree (the whole tree for a null root).
    static GameNode* getNext(GameNode* node, GameNode* root);
    // Moves node under newParent, first (atFront) or last, converting its position so that it
    // stays where it was on the screen: through the screen positions (exact while newParent's
    // chain only translates), or through the full transform between the two spaces.
    static void reparentKeepScreenPosition(GameNode* newParent, GameNode* node, bool atFront);
    static void reparentKeepTransform(GameNode* newParent, GameNode* node, bool atFront);
    // The nearest node that is a or an ancestor of a and also b or an ancestor of b; null when
    // they share no tree or either is null.
    static GameNode* findCommonAncestor(const GameNode* a, const GameNode* b);

    // Walks a node's children in drawing order: `for (SiblingIterator it(node); *it; it.next())`.
    class SiblingIterator {
    public:
        explicit SiblingIterator(const GameNode* node) : current(node ? node->firstChild : nullptr) {}
        GameNode* operator*() const { return current; }
        GameNode* operator->() const { return current; }
        void next() {
            if (current) current = current->nextSibling;
        }

    private:
        GameNode* current;
    };

    // Multiplies the transforms of node (when includeSelf) and its ancestors, up to stop
    // (excluded; null: the root), into m from the left, so m maps the node's space into stop's
    // children's space. Whether any of them was not the identity.
    static bool accumulateTransform(const GameNode* node, Matrix3x3& m, const GameNode* stop, bool includeSelf);
    // The same walk with the inverse transforms multiplied from the right: from an identity m
    // maps stop's children's space (the screen for a null stop) into the node's space.
    static bool accumulateInverseTransform(const GameNode* node, Matrix3x3& m, const GameNode* stop, bool includeSelf);
    // m receives the map from node's space (its parent's without includeSelf) into target's
    // space, through their common ancestor.
    static void getTransformToNode(const GameNode* node, Matrix3x3& m, const GameNode* target, bool includeSelf);
    // A point of the node's space on the screen and back, through the node chain.
    Point_t<float> toGlobalPoint(float px, float py) const;
    Point_t<float> toLocalPoint(float px, float py) const;
    // Where the node's origin lies on the screen (through every ancestor's transform).
    Point_t<float> getScreenLocation() const;
    float getScreenX() const { return getScreenLocation().x; }
    float getScreenY() const { return getScreenLocation().y; }
    // The parent's screen position; 0 without parent.
    float getParentX() const { return parent ? parent->getScreenX() : 0.0f; }
    float getParentY() const { return parent ? parent->getScreenY() : 0.0f; }
    // The map from the screen into the node's space.
    void getInverseScreenTransform(Matrix3x3& m) const { accumulateInverseTransform(this, m, nullptr, true); }
    // The positions of the node (with includeSelf) and of its ancestors below `ancestor` added up
    // (rotations and scales ignored); (0, 0) when ancestor is not null and not above the node.
    Point_t<float> getPositionIn(const GameNode* ancestor, bool includeSelf) const;
    // The box of node (withSelf) and its live descendants (withChildren) in a target space; m
    // maps node's parent space there. Invisible and suspended nodes count, obsolete ones not.
    static NodeBounds getBoundsUnder(const GameNode* node, bool withChildren, bool withSelf, const Matrix3x3& m);
    // The same in ancestor's space (the screen for a null ancestor or one not above the node).
    static NodeBounds getBoundsIn(const GameNode* node, bool withChildren, bool withSelf, const GameNode* ancestor);

    // The first descendant in pre-order with that name (byte for byte) or tag; obsolete nodes
    // and everything below them are skipped.
    GameNode* findChild(const utf8string& childName, bool recursive) const;
    GameNode* findChildByTag(int32_t childTag, bool recursive) const;
    // Stops every animation whose client is this node.
    void removeAllModifiers();

    const utf8string& getName() const { return name; }
    void setName(const utf8string& value) { name = value; }
    bool isSuspended() const { return suspended; }
    void setSuspended(bool value) { suspended = value; }
    bool isVisible() const { return visible; }
    bool isObsolete() const { return obsolete; }
    GameNode* getParent() const { return parent; }
    GameNode* getSibling() const { return nextSibling; }
    GameNode* getPreviousSibling() const { return previousSibling; }
    GameNode* getFirstChild() const { return firstChild; }
    GameNode* getLastChild() const { return lastChild; }

    // The Lua class "GameNode" (base "LuaObject"), in GameNodeLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    // The levels of one walk: per node whose children are being walked, the node and the child
    // visited last (both held), and the children visited so far in this pass over the list.
    // In GameNode.cpp.
    class WalkLevels {
    public:
        WalkLevels();
        ~WalkLevels();
        WalkLevels(const WalkLevels&) = delete;
        WalkLevels& operator=(const WalkLevels&) = delete;

        bool empty() const { return depth == 0; }
        size_t size() const { return depth; }
        // A new level for node's children, above the others.
        void push(GameNode* node);
        // Ends the top level; its node, held for the caller's leave call.
        SmartPtr<GameNode> pop();
        // The top level's next child not visited yet in this pass, now its current child (held);
        // null at the end of the list.
        GameNode* next();
        // How many levels, from the bottom, still hang where the walk found them; childInPlace
        // when all of them do and child is still in the top level's list.
        size_t intact(const GameNode* child, bool& childInPlace) const;

    private:
        struct Level;
        std::vector<Level> levels;
        // The children the levels visited while their lists stayed unchanged, each level's after
        // its parent's: recorded, never searched, until a list changes under its level.
        std::vector<const GameNode*> visited;
        size_t depth = 0;
    };

    // Whether a walk's callback was given: null, a null function pointer or an empty
    // std::function means none.
    template <typename F>
    static bool isGiven(const F& f) {
        if constexpr (std::is_null_pointer_v<F>) {
            return false;
        } else if constexpr (std::is_pointer_v<F>) {
            return f != nullptr;
        } else if constexpr (requires { f.target_type(); }) {
            return static_cast<bool>(f);
        } else {
            return true;
        }
    }
    // Takes a linked node out of its parent's list; its reference is kept by the caller.
    static void unlinkFromParent(GameNode* node);
    // Bookkeeping after child joined parent's list.
    static void linked(GameNode* parent, GameNode* child);
    // Sets the flag, counting the marked nodes.
    void changeObsolete(bool value);

    GameNode* parent = nullptr;           // not owning
    GameNode* nextSibling = nullptr;      // not owning
    GameNode* previousSibling = nullptr;  // not owning
    GameNode* firstChild = nullptr;       // owning, through the child's link reference
    GameNode* lastChild = nullptr;        // not owning: the end of firstChild's list
    // Counts the changes of this node's child list, so that a walk can tell that the list it is
    // walking stayed as it was (and spare itself the look-ups that a changed one needs).
    uint32_t childLinks = 0;
    float x = 0;
    float y = 0;
    int32_t tag = 0;
    bool obsolete = false;
    bool suspended = false;
    bool visible = true;
    utf8string name;
    bool luaTick = true;
};

// The walk's loop. The level bookkeeping lives in GameNode.cpp; visit and leave are inlined here.
template <typename Visit, typename Leave>
GameNode* GameNode::walk(GameNode* root, Visit&& visit, Leave&& leave) {
    if (!root || !isGiven(visit)) return nullptr;
    const bool hasLeave = isGiven(leave);
    auto leaveNode = [&](GameNode* node) {
        if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<Leave>>) {
            if (hasLeave) leave(node);
        }
    };
    SmartPtr<GameNode> top(root);
    const int rootAnswer = visit(root);
    if (rootAnswer == 1) return root;
    if (rootAnswer == 2) return nullptr;
    if (!root->firstChild) {
        leaveNode(root);
        return nullptr;
    }
    WalkLevels levels;
    levels.push(root);
    while (!levels.empty()) {
        GameNode* child = levels.next();  // held by its level
        if (!child) {
            SmartPtr<GameNode> done = levels.pop();
            leaveNode(done.get());
            continue;
        }
        const int answer = visit(child);
        if (answer == 1) return child;
        // A level whose node left its parent's list during the call is not walked on.
        bool childInPlace = false;
        const size_t intact = levels.intact(child, childInPlace);
        const bool entered = answer != 2;
        if (entered && !childInPlace) leaveNode(child);  // nothing below it is walked
        while (levels.size() > intact) {
            SmartPtr<GameNode> done = levels.pop();
            leaveNode(done.get());
        }
        if (entered && childInPlace) {
            // A childless node needs no level: it is done as soon as it is visited.
            if (child->firstChild) {
                levels.push(child);
            } else {
                leaveNode(child);
            }
        }
    }
    return nullptr;
}

// The registry that builds the nodes of a description's "children". The application installs its
// accessor at start-up; tests install their own. Empty, or returning null, means none: children
// are then not built. Returns the accessor it replaces. Main thread only.
using NodeFactoryAccessor = ObjectFactory* (*)();
NodeFactoryAccessor setNodeFactoryAccessor(NodeFactoryAccessor accessor);
ObjectFactory* getNodeFactory();

// What turns animation step tables into modifiers lives with the modifiers, above this layer:
// the animation code installs one builder for the key groups of every node and one for those of
// sprites. Empty means steps make nothing. Each returns the builder it replaces. Main thread only.
using AnimationStepBuilder = boost::shared_ptr<Modifier> (*)(GameNode* node, AnimTree* tree, const LuaVar& step,
                                                              int32_t duration);
AnimationStepBuilder setNodeStepBuilder(AnimationStepBuilder builder);
AnimationStepBuilder getNodeStepBuilder();
AnimationStepBuilder setSpriteStepBuilder(AnimationStepBuilder builder);
AnimationStepBuilder getSpriteStepBuilder();

// The node's Lua class gets its animation calls ("beginAnimation" and the others) from the
// animation code the same way: it installs a binder, which the class's registration runs last.
using LuaClassBinder = void (*)(LuaState* state, LuaVar& cls);
LuaClassBinder setNodeAnimationBinder(LuaClassBinder binder);
LuaClassBinder getNodeAnimationBinder();

// Told when a node is destroyed or drops its animations, so that the animations whose client it
// is stop. Installed by the animation code; empty means there is nobody to tell. Returns the
// handler it replaces. Main thread only.
using NodeRemovedHandler = void (*)(GameNode* node);
NodeRemovedHandler setNodeRemovedHandler(NodeRemovedHandler handler);

}  // namespace QV
