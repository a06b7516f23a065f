// The scene node: links, description keys, the per-frame update and the purge.
#include "engine/scene/GameNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"

namespace QV {
namespace {

NodeFactoryAccessor nodeFactoryAccessor = nullptr;
AnimationStepBuilder nodeStepBuilder = nullptr;
AnimationStepBuilder spriteStepBuilder = nullptr;
LuaClassBinder nodeAnimationBinder = nullptr;
NodeRemovedHandler nodeRemovedHandler = nullptr;

// Whether candidate is node or one of node's ancestors.
bool isSelfOrAncestor(const GameNode* candidate, const GameNode* node) {
    for (const GameNode* n = node; n; n = n->getParent()) {
        if (n == candidate) return true;
    }
    return false;
}

void refuseCycle(const GameNode* node) {
    log("GameNode: " + node->toString() + " cannot be linked below itself; the tree is left unchanged\n");
}

// Levels from node up to its top (0 for a top); stops counting past the limit.
int depthOf(const GameNode* node) {
    int depth = 0;
    for (const GameNode* n = node->getParent(); n && depth <= GameNode::kMaxDepth; n = n->getParent()) ++depth;
    return depth;
}

// Levels below node (0 for a leaf), without recursion; stops counting past the limit.
int heightOf(const GameNode* node) {
    int height = 0;
    int depth = 0;
    const GameNode* n = node;
    for (;;) {
        if (n->getFirstChild() && depth < GameNode::kMaxDepth + 1) {
            n = n->getFirstChild();
            height = std::max(height, ++depth);
            continue;
        }
        while (n != node && !n->getSibling()) {
            n = n->getParent();
            --depth;
        }
        if (n == node) return height;
        n = n->getSibling();
    }
}

// Whether child may go below parent: not into its own subtree, and not deeper than the limit.
bool mayLink(const GameNode* parent, const GameNode* child) {
    if (isSelfOrAncestor(child, parent)) {
        refuseCycle(child);
        return false;
    }
    if (depthOf(parent) + 1 + heightOf(child) > GameNode::kMaxDepth) {
        logf("GameNode: %s would reach more than %d levels deep; the tree is left unchanged\n",
             child->toString().c_str(), GameNode::kMaxDepth);
        return false;
    }
    return true;
}

// The children a walk level visited, looked up only once its list changed during the pass.
// Open addressing over a power-of-two table, at most half full; null marks a free slot.
class VisitedSet {
public:
    // True when the node was not in the set yet.
    bool insert(const GameNode* node) {
        if (2 * (count + 1) > slots.size()) grow();
        size_t i = slotOf(node);
        while (slots[i]) {
            if (slots[i] == node) return false;
            i = (i + 1) & (slots.size() - 1);
        }
        slots[i] = node;
        ++count;
        return true;
    }

private:
    size_t slotOf(const GameNode* node) const {
        // Fibonacci hashing of the address; nodes are heap blocks, so the low bits carry little.
        const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(bits >> 32) & (slots.size() - 1);
    }
    void grow() {
        std::vector<const GameNode*> old = std::move(slots);
        slots.assign(std::max<size_t>(32, 2 * old.size()), nullptr);
        count = 0;
        for (const GameNode* node : old) {
            if (node) insert(node);
        }
    }

    std::vector<const GameNode*> slots;
    size_t count = 0;
};

// The queue of releases of the outermost releaseChildren on this thread; null when none runs.
// The queue itself outlives the calls, keeping its room.
thread_local std::vector<GameNode*>* pendingReleases = nullptr;
thread_local std::vector<GameNode*> releaseQueue;

// The live nodes marked obsolete, and what getObsoleteGeneration answers. Main thread only, as
// the nodes are.
int64_t obsoleteNodes = 0;
uint64_t obsoleteGeneration = 0;

}  // namespace

NodeBounds NodeBounds::empty() { return {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}; }

void NodeBounds::unite(const NodeBounds& other) {
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

NodeFactoryAccessor setNodeFactoryAccessor(NodeFactoryAccessor accessor) {
    NodeFactoryAccessor previous = nodeFactoryAccessor;
    nodeFactoryAccessor = accessor;
    return previous;
}

ObjectFactory* getNodeFactory() { return nodeFactoryAccessor ? nodeFactoryAccessor() : nullptr; }

AnimationStepBuilder setNodeStepBuilder(AnimationStepBuilder builder) {
    AnimationStepBuilder previous = nodeStepBuilder;
    nodeStepBuilder = builder;
    return previous;
}

AnimationStepBuilder getNodeStepBuilder() { return nodeStepBuilder; }

AnimationStepBuilder setSpriteStepBuilder(AnimationStepBuilder builder) {
    AnimationStepBuilder previous = spriteStepBuilder;
    spriteStepBuilder = builder;
    return previous;
}

AnimationStepBuilder getSpriteStepBuilder() { return spriteStepBuilder; }

LuaClassBinder setNodeAnimationBinder(LuaClassBinder binder) {
    LuaClassBinder previous = nodeAnimationBinder;
    nodeAnimationBinder = binder;
    return previous;
}

LuaClassBinder getNodeAnimationBinder() { return nodeAnimationBinder; }

NodeRemovedHandler setNodeRemovedHandler(NodeRemovedHandler handler) {
    NodeRemovedHandler previous = nodeRemovedHandler;
    nodeRemovedHandler = handler;
    return previous;
}

GameNode::GameNode(const utf8string& nodeName) : name(nodeName) { setLuaClass("GameNode"); }

GameNode::~GameNode() {
    // Only a node deleted by hand can still be linked; its parent must not keep a dangling link.
    if (parent) unlinkFromParent(this);
    releaseChildren(this);
    if (nodeRemovedHandler) nodeRemovedHandler(this);
    name = utf8string();
    changeObsolete(false);
}

void GameNode::reset() {
    name = utf8string();
    x = 0;
    y = 0;
    changeObsolete(false);
    suspended = false;
    visible = true;
    tag = 0;
    luaTick = true;
    if (table.isTable()) table.setNamedField("onTick", LuaVar());
}

void GameNode::writeDescription(LuaVar& desc) const {
    if (!desc.isTable()) {
        if (desc.getRawState()) {
            desc = desc.newTable();
        } else if (table.getRawState()) {
            desc = table.newTable();
        } else {
            return;  // no Lua state to make a table in
        }
    }
    if (table.isTable()) {
        LuaVar cls = table.getField("class");
        if (cls.isTable()) desc.setNamedField("class", cls.getField("className"));
    }
    LuaState* state = desc.getState();
    if (!name.empty()) desc.setNamedField("name", LuaVar::fromString(state, name));
    if (getX() != 0) desc.setNamedField("x", LuaVar::fromNumber(state, getX()));
    if (getY() != 0) desc.setNamedField("y", LuaVar::fromNumber(state, getY()));
    if (suspended) desc.setNamedField("suspended", LuaVar::fromBool(state, true));
    if (!visible) desc.setNamedField("visible", LuaVar::fromBool(state, false));
    if (getTag() != 0) desc.setNamedField("tag", LuaVar::fromNumber(state, getTag()));
}

const boost::shared_ptr<ClipShape>& GameNode::getClipShape() const {
    static const boost::shared_ptr<ClipShape> none;
    return none;
}

void GameNode::draw(Graphics& /*graphics*/) {}

void GameNode::setPosition(float newX, float newY) {
    setX(newX);
    setY(newY);
}

Rectangle_t<float> GameNode::getBounds() const { return {getX(), getY(), 0.0f, 0.0f}; }

NodeBounds GameNode::getScreenBounds(const Matrix3x3& /*m*/) const { return NodeBounds::empty(); }

boost::shared_ptr<Modifier> GameNode::createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) {
    return nodeStepBuilder ? nodeStepBuilder(this, tree, step, duration) : boost::shared_ptr<Modifier>();
}

GameNode* GameNode::addChildShared(const SmartPtr<GameNode>& child) { return addChild(child.get()); }

GameNode* GameNode::addChild(GameNode* child) {
    if (!child) return nullptr;
    appendChild(this, child);
    return child;
}

utf8string GameNode::toString() const {
    utf8string text = ToStringable::toString();
    if (!name.empty()) text += " \"" + name + "\"";
    return text;
}

void GameNode::setup(const LuaVar& desc) {
    LuaObject::setup(desc);
    if (!desc.isTable()) return;

    LuaVar value = desc.getField("name");
    if (value.isString()) setName(value.toString());
    value = desc.getField("x");
    if (value.isNumber()) setX(luaNumberToFloat(value.toNumber()));
    value = desc.getField("y");
    if (value.isNumber()) setY(luaNumberToFloat(value.toNumber()));
    value = desc.getField("suspended");
    if (value.isBoolean()) setSuspended(value.toBool());
    value = desc.getField("visible");
    if (value.isBoolean()) setVisible(value.toBool());
    value = desc.getField("tag");
    if (value.isNumber()) setTag(luaNumberToInteger<int32_t>(value.toNumber()));

    LuaVar children = desc.getField("children");
    if (children.isTable()) {
        ObjectFactory* registry = getNodeFactory();
        if (!registry) {
            log("GameNode: no object factory to build the \"children\" of " + toString() + "\n");
        } else {
            for (const auto& entry : children) {
                if (!entry.value().isTable()) continue;
                // The creator's reference goes when `child` does: the parent link holds it alone.
                SmartPtr<GameNode> child = registry->createFromDescription(entry.value());
                addChildShared(child);
            }
        }
    }

    LuaVar onTick = desc.getField("onTick");
    if (onTick.isCallable()) {
        luaTick = true;
        if (table.isTable()) table.setNamedField("onTick", onTick);
    }
}

void GameNode::update(int32_t dt) {
    if (luaTick) {
        if (!table.isTable()) {
            luaTick = false;
        } else {
            LuaVar onTick = table.getField("onTick");
            if (!onTick.isNil()) {
                // A failing call is reported by the protected call; it is tried again next frame.
                onTick.call(table, static_cast<double>(dt));
                return;
            }
            luaTick = false;
        }
    }
    tick(dt);
}

void GameNode::setOnTick(const LuaVar& value) {
    luaTick = !value.isNil();
    if (table.isTable()) table.setNamedField("onTick", value);
}

void GameNode::changeObsolete(bool value) {
    if (value == obsolete) return;
    obsolete = value;
    if (value) {
        ++obsoleteNodes;
        ++obsoleteGeneration;
    } else {
        --obsoleteNodes;
    }
}

uint64_t GameNode::getObsoleteGeneration() { return obsoleteGeneration; }

void GameNode::unlinkFromParent(GameNode* node) {
    GameNode* owner = node->parent;
    if (node->previousSibling) {
        node->previousSibling->nextSibling = node->nextSibling;
    } else {
        owner->firstChild = node->nextSibling;
    }
    if (node->nextSibling) {
        node->nextSibling->previousSibling = node->previousSibling;
    } else {
        owner->lastChild = node->previousSibling;
    }
    ++owner->childLinks;
    node->parent = nullptr;
    node->nextSibling = nullptr;
    node->previousSibling = nullptr;
}

void GameNode::linked(GameNode* parent, GameNode* child) {
    ++parent->childLinks;
    child->setObsolete(false);
    // The moved node is not obsolete, but a node below it may be: a purge must look again.
    if (child->firstChild && obsoleteNodes > 0) ++obsoleteGeneration;
}

void GameNode::detachForRelink(GameNode* node) {
    if (!node) return;
    node->setObsolete(false);
    if (!node->parent) {
        node->addRef();  // the reference the new parent link will hold
        return;
    }
    unlinkFromParent(node);  // the link's reference passes to the new link
}

void GameNode::appendChild(GameNode* parent, GameNode* child) {
    if (!parent || !child) return;
    if (!mayLink(parent, child)) return;
    detachForRelink(child);
    child->parent = parent;
    child->previousSibling = parent->lastChild;
    if (parent->lastChild) {
        parent->lastChild->nextSibling = child;
    } else {
        parent->firstChild = child;
    }
    parent->lastChild = child;
    linked(parent, child);
}

void GameNode::prependChild(GameNode* parent, GameNode* child) {
    if (!parent || !child) return;
    if (!mayLink(parent, child)) return;
    detachForRelink(child);
    child->parent = parent;
    child->nextSibling = parent->firstChild;
    if (parent->firstChild) {
        parent->firstChild->previousSibling = child;
    } else {
        parent->lastChild = child;
    }
    parent->firstChild = child;
    linked(parent, child);
}

void GameNode::insertAfter(GameNode* sibling, GameNode* node) {
    if (!sibling || !node || sibling == node || sibling->nextSibling == node) return;
    GameNode* parent = sibling->parent;
    if (!parent) return;  // a parentless sibling has no list to join
    if (!mayLink(parent, node)) return;
    detachForRelink(node);
    node->parent = parent;
    node->previousSibling = sibling;
    node->nextSibling = sibling->nextSibling;
    if (sibling->nextSibling) {
        sibling->nextSibling->previousSibling = node;
    } else {
        parent->lastChild = node;
    }
    sibling->nextSibling = node;
    linked(parent, node);
}

void GameNode::insertBefore(GameNode* sibling, GameNode* node) {
    if (!sibling || !node || sibling == node || node->nextSibling == sibling) return;
    GameNode* parent = sibling->parent;
    if (!parent) return;
    if (!mayLink(parent, node)) return;
    detachForRelink(node);
    node->parent = parent;
    node->nextSibling = sibling;
    node->previousSibling = sibling->previousSibling;
    if (sibling->previousSibling) {
        sibling->previousSibling->nextSibling = node;
    } else {
        parent->firstChild = node;
    }
    sibling->previousSibling = node;
    linked(parent, node);
}

void GameNode::releaseChildren(GameNode* node) {
    if (!node || !node->firstChild) return;
    // Inside a release already, the outermost call releases these too, so that destroying a deep
    // subtree never nests one destructor in another. The outermost call reuses the thread's
    // queue: a list of thousands would otherwise map and fault in a fresh block every time.
    const bool outermost = !pendingReleases;
    std::vector<GameNode*>& queue = outermost ? releaseQueue : *pendingReleases;
    // Every child is unlinked before the first release, so a child's destructor never walks a
    // list that is being cut.
    for (GameNode* child = node->firstChild; child;) {
        GameNode* next = child->nextSibling;
        queue.push_back(child);
        child->parent = nullptr;
        child->nextSibling = nullptr;
        child->previousSibling = nullptr;
        child = next;
    }
    node->firstChild = nullptr;
    node->lastChild = nullptr;
    ++node->childLinks;
    if (!outermost) return;
    // Taken from the back: the last child first, and a destroyed child's own children before
    // its older siblings, as a recursive release would.
    pendingReleases = &queue;
    while (!queue.empty()) {
        GameNode* child = queue.back();
        queue.pop_back();
        child->release();
    }
    pendingReleases = nullptr;
}

void GameNode::purgeObsolete(GameNode* node) {
    if (!node) return;
    // Each child and its successor are held across the child's purge, so whatever that purge
    // destroys, the walk goes on from live nodes.
    SmartPtr<GameNode> child(node->firstChild);
    while (child) {
        SmartPtr<GameNode> next(child->nextSibling);
        purgeObsolete(child.get());
        child = std::move(next);
    }
    if (!node->obsolete || !node->parent) return;
    unlinkFromParent(node);
    node->setObsolete(false);
    node->release();  // the parent link's reference
}

// While a level's list has not changed since the level began, its next child cannot have been
// visited in this pass: the list is walked in order. Once it changed (a call moved, linked or
// released one of its children), the children visited so far go into a set, and every later
// candidate is looked up there.
struct GameNode::WalkLevels::Level {
    explicit Level(GameNode* n, size_t visitedFrom) : node(n), links(n->childLinks), from(visitedFrom) {}
    SmartPtr<GameNode> node;
    SmartPtr<GameNode> current;
    uint32_t links;  // node's list changes when the level began
    size_t from;     // where this level's children start in `visited`
    bool changed = false;
    VisitedSet changedSince;  // once changed: every child visited in this pass
};

namespace {
// The record of the last walk that ended on this thread, kept for the next with its room: a walk
// over thousands of children would otherwise map and fault in a fresh block every time. A walk
// started inside another finds it taken and grows its own.
thread_local std::vector<const GameNode*> spareVisited;
}  // namespace

GameNode::WalkLevels::WalkLevels() { visited.swap(spareVisited); }

GameNode::WalkLevels::~WalkLevels() {
    if (visited.capacity() <= spareVisited.capacity()) return;
    visited.clear();
    visited.swap(spareVisited);
}

void GameNode::WalkLevels::push(GameNode* node) {
    levels.emplace_back(node, visited.size());
    depth = levels.size();
}

SmartPtr<GameNode> GameNode::WalkLevels::pop() {
    Level& level = levels.back();
    SmartPtr<GameNode> node = std::move(level.node);
    // Let go of the current child only once the level is gone: its destructor may run anything.
    SmartPtr<GameNode> current = std::move(level.current);
    visited.resize(level.from);
    levels.pop_back();
    depth = levels.size();
    return node;
}

GameNode* GameNode::WalkLevels::next() {
    Level& level = levels.back();
    GameNode* parent = level.node.get();
    GameNode* child = nullptr;
    if (!level.current) {
        child = parent->firstChild;
    } else if (level.current->parent == parent) {
        child = level.current->nextSibling;
    } else {
        child = parent->firstChild;  // the last child left: start over, skipping what was done
    }
    if (parent->childLinks == level.links) {
        if (!child) return nullptr;
        visited.push_back(child);
    } else {
        if (!level.changed) {
            level.changed = true;
            for (size_t i = level.from; i < visited.size(); ++i) level.changedSince.insert(visited[i]);
            visited.resize(level.from);
        }
        while (child && !level.changedSince.insert(child)) child = child->nextSibling;
        if (!child) return nullptr;
    }
    level.current = child;
    return child;
}

size_t GameNode::WalkLevels::intact(const GameNode* child, bool& childInPlace) const {
    size_t count = 1;
    while (count < levels.size() && levels[count].node->parent == levels[count - 1].node.get()) ++count;
    childInPlace = count == levels.size() && child->parent == levels.back().node.get();
    return count;
}

void GameNode::reparentKeepScreenPosition(GameNode* newParent, GameNode* node, bool atFront) {
    if (!newParent || !node || !mayLink(newParent, node)) return;
    node->setX(node->getScreenX() - newParent->getScreenX());
    node->setY(node->getScreenY() - newParent->getScreenY());
    if (atFront) {
        prependChild(newParent, node);
    } else {
        appendChild(newParent, node);
    }
}

void GameNode::reparentKeepTransform(GameNode* newParent, GameNode* node, bool atFront) {
    if (!newParent || !node || !mayLink(newParent, node)) return;
    Matrix3x3 m;
    getTransformToNode(node, m, newParent, false);
    Point_t<float> p = node->getPosition();
    m.transformPoint(p);
    node->setPosition(p.x, p.y);
    if (atFront) {
        prependChild(newParent, node);
    } else {
        appendChild(newParent, node);
    }
}

GameNode* GameNode::findCommonAncestor(const GameNode* a, const GameNode* b) {
    for (const GameNode* n = a; n; n = n->parent) {
        for (const GameNode* c = b; c; c = c->parent) {
            if (c == n) return const_cast<GameNode*>(n);
        }
    }
    return nullptr;
}

GameNode* GameNode::getNext(GameNode* node, GameNode* root) {
    if (!node) return nullptr;
    if (node->firstChild) return node->firstChild;
    for (GameNode* p = node; p && p != root; p = p->parent) {
        if (p->nextSibling) return p->nextSibling;
    }
    return nullptr;
}

namespace {

// Nodes within this distance of their parent's origin cost no matrix product.
bool isAtOrigin(float nodeX, float nodeY) { return std::fabs(nodeX) <= 0.001f && std::fabs(nodeY) <= 0.001f; }

}  // namespace

bool GameNode::getTransform(Matrix3x3& m) const {
    const float nodeX = getX();
    const float nodeY = getY();
    if (isAtOrigin(nodeX, nodeY)) return false;
    m.setTranslation(nodeX, nodeY);
    return true;
}

bool GameNode::getInverseTransform(Matrix3x3& m) const {
    const float nodeX = getX();
    const float nodeY = getY();
    if (isAtOrigin(nodeX, nodeY)) return false;
    m.setTranslation(-nodeX, -nodeY);
    return true;
}

bool GameNode::accumulateInverseTransform(const GameNode* node, Matrix3x3& m, const GameNode* stop,
                                          bool includeSelf) {
    bool any = false;
    for (const GameNode* n = (node && !includeSelf) ? node->parent : node; n && n != stop; n = n->parent) {
        Matrix3x3 t;
        if (n->getInverseTransform(t)) {
            m.multiplyInPlace(t);
            any = true;
        }
    }
    return any;
}

void GameNode::getTransformToNode(const GameNode* node, Matrix3x3& m, const GameNode* target, bool includeSelf) {
    const GameNode* common = findCommonAncestor(node, target);
    Matrix3x3 forward;
    accumulateTransform(node, forward, common, includeSelf);
    Matrix3x3 inverse;
    accumulateInverseTransform(target, inverse, common, true);
    m = Matrix3x3::multiply(inverse, forward);
}

Point_t<float> GameNode::toGlobalPoint(float px, float py) const {
    Point_t<float> p{px, py};
    Matrix3x3 m;
    if (accumulateTransform(this, m, nullptr, true)) m.transformPoint(p);
    return p;
}

Point_t<float> GameNode::toLocalPoint(float px, float py) const {
    Point_t<float> p{px, py};
    Matrix3x3 m;
    if (accumulateInverseTransform(this, m, nullptr, true)) m.transformPoint(p);
    return p;
}

Point_t<float> GameNode::getPositionIn(const GameNode* ancestor, bool includeSelf) const {
    Point_t<float> sum;
    if (includeSelf) sum = getPosition();
    for (const GameNode* n = parent; n; n = n->parent) {
        if (n == ancestor) return sum;
        const Point_t<float> p = n->getPosition();
        sum.x += p.x;
        sum.y += p.y;
    }
    return ancestor ? Point_t<float>{} : sum;
}

NodeBounds GameNode::getBoundsUnder(const GameNode* node, bool withChildren, bool withSelf, const Matrix3x3& m) {
    NodeBounds r = NodeBounds::empty();
    if (!node) return r;
    if (withSelf) {
        r.unite(node->getScreenBounds(m));
    } else if (!node->firstChild) {
        return r;
    }
    if (withChildren && node->firstChild) {
        Matrix3x3 own;
        node->getTransform(own);
        const Matrix3x3 toTarget = Matrix3x3::multiply(m, own);
        for (const GameNode* child = node->firstChild; child; child = child->nextSibling) {
            if (!child->obsolete) r.unite(getBoundsUnder(child, true, true, toTarget));
        }
    }
    return r;
}

NodeBounds GameNode::getBoundsIn(const GameNode* node, bool withChildren, bool withSelf, const GameNode* ancestor) {
    Matrix3x3 m;
    if (withSelf || ancestor != node) accumulateTransform(node, m, ancestor, false);
    return getBoundsUnder(node, withChildren, withSelf, m);
}

bool GameNode::accumulateTransform(const GameNode* node, Matrix3x3& m, const GameNode* stop, bool includeSelf) {
    bool any = false;
    for (const GameNode* n = (node && !includeSelf) ? node->parent : node; n && n != stop; n = n->parent) {
        Matrix3x3 t;
        if (n->getTransform(t)) {
            m = Matrix3x3::multiply(t, m);
            any = true;
        }
    }
    return any;
}

Point_t<float> GameNode::getScreenLocation() const {
    Matrix3x3 m;
    accumulateTransform(this, m, nullptr, true);
    return {m.m02, m.m12};
}

GameNode* GameNode::findChild(const utf8string& childName, bool recursive) const {
    for (GameNode* child = firstChild; child; child = child->nextSibling) {
        if (child->obsolete) continue;
        if (child->name == childName) return child;
        if (recursive) {
            if (GameNode* found = child->findChild(childName, true)) return found;
        }
    }
    return nullptr;
}

GameNode* GameNode::findChildByTag(int32_t childTag, bool recursive) const {
    for (GameNode* child = firstChild; child; child = child->nextSibling) {
        if (child->obsolete) continue;
        if (child->getTag() == childTag) return child;
        if (recursive) {
            if (GameNode* found = child->findChildByTag(childTag, true)) return found;
        }
    }
    return nullptr;
}

void GameNode::removeAllModifiers() {
    if (nodeRemovedHandler) nodeRemovedHandler(this);
}

}  // namespace QV
