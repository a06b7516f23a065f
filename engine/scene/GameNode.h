#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/BaseObject.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/Point.h"
#include "engine/core/RefCountable.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/ToStringable.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class Graphics;
class LuaState;
class ObjectFactory;
// The clip shape: an optional rectangle plus convex triangle fans (the geometry code defines it).
template <typename T>
struct Rectangle_t;
template <typename Point, typename Rect>
class Fans_t;
using ClipShape = Fans_t<Point_t<float>, Rectangle_t<float>>;

// An element of the scene graph: a position in its parent's space, a name, a tag, the flags
// obsolete, suspended and visible, and a place in a first-child / next-sibling tree. Mirrored by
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

    // GameNode, in the order subclasses override them.
    // Back to a fresh node: no name, at (0, 0), tag 0, visible, neither obsolete nor suspended,
    // and the table's "onTick" removed.
    virtual void reset();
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
    virtual int32_t getTag() const { return tag; }
    virtual void setTag(int32_t value) { tag = value; }
    // Links the child last; a null child changes nothing. Both return the child.
    virtual GameNode* addChildShared(const SmartPtr<GameNode>& child);
    virtual GameNode* addChild(GameNode* child);
    virtual void setObsolete(bool value) { obsolete = value; }
    virtual void setVisible(bool value) { visible = value; }
    // True for the classes that take input (they carry an input-listener part).
    virtual bool isInputListener() const { return false; }
    // Drops any pressed, dragged or hovered state; nothing for a plain node.
    virtual void cancelInteraction() {}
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
    // Pre-order search of root's subtree (root included, root's siblings never): the predicate
    // answers 1 to stop at a node, 2 to skip its subtree, anything else to go on. The predicate
    // may change the tree as walk() allows.
    static GameNode* findFirst(GameNode* root, const std::function<int(GameNode*)>& predicate);
    // The walk every tree pass that calls out (scripts, virtuals) goes through: root, then its
    // subtree in pre-order. visit answers as findFirst's predicate does; leave, when given, runs
    // for each node whose visit answered neither 1 nor 2, once the walk is done below it (nested
    // like the visits, so a pass can push state on the way down and pop it on the way up).
    // A call may release or move any node: the walk holds the node it visits and the path down
    // to it, so it never touches a freed node. A node that left its place during the walk is not
    // walked into; its list is walked on from its start, skipping the nodes already visited, so
    // nodes linked ahead of the walk are visited and none twice in one list. Iterative: the depth
    // of a tree costs no stack. Returns the node answered 1, else null.
    static GameNode* walk(GameNode* root, const std::function<int(GameNode*)>& visit,
                          const std::function<void(GameNode*)>& leave = nullptr);
    // The pre-order successor of node inside root's subtree (the whole tree for a null root).
    static GameNode* getNext(GameNode* node, GameNode* root);

    // The map from the node's space into its parent's: its translation. False, and m left as
    // it is, when the node sits within 0.001 of its parent's origin (callers pass the identity
    // and skip the product then).
    virtual bool getTransform(Matrix3x3& m) const;
    // Multiplies the transforms of node (when includeSelf) and its ancestors, up to stop
    // (excluded; null: the root), into m from the left, so m maps the node's space into stop's
    // children's space. Whether any of them was not the identity.
    static bool accumulateTransform(const GameNode* node, Matrix3x3& m, const GameNode* stop, bool includeSelf);
    // Where the node's origin lies on the screen (through every ancestor's transform).
    Point_t<float> getScreenLocation() const;
    float getScreenX() const { return getScreenLocation().x; }
    float getScreenY() const { return getScreenLocation().y; }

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
    GameNode* getFirstChild() const { return firstChild; }

    // The Lua class "GameNode" (base "LuaObject"), in GameNodeLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    // Takes a linked node out of its parent's list; its reference is kept by the caller.
    static void unlinkFromParent(GameNode* node);

    GameNode* parent = nullptr;       // not owning
    GameNode* nextSibling = nullptr;  // not owning
    GameNode* firstChild = nullptr;   // owning, through the child's link reference
    float x = 0;
    float y = 0;
    int32_t tag = 0;
    bool obsolete = false;
    bool suspended = false;
    bool visible = true;
    utf8string name;
    bool luaTick = true;
};

// The registry that builds the nodes of a description's "children". The application installs its
// accessor at start-up; tests install their own. Empty, or returning null, means none: children
// are then not built. Returns the accessor it replaces. Main thread only.
using NodeFactoryAccessor = ObjectFactory* (*)();
NodeFactoryAccessor setNodeFactoryAccessor(NodeFactoryAccessor accessor);
ObjectFactory* getNodeFactory();

// Told when a node is destroyed or drops its animations, so that the animations whose client it
// is stop. Installed by the animation code; empty means there is nobody to tell. Returns the
// handler it replaces. Main thread only.
using NodeRemovedHandler = void (*)(GameNode* node);
NodeRemovedHandler setNodeRemovedHandler(NodeRemovedHandler handler);

}  // namespace QV
