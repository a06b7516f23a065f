// The scene node: links, description keys, the per-frame update and the purge.
#include "engine/scene/GameNode.h"

#include <vector>

#include "engine/core/Platform.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"

namespace QV {
namespace {

NodeFactoryAccessor nodeFactoryAccessor = nullptr;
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

}  // namespace

NodeFactoryAccessor setNodeFactoryAccessor(NodeFactoryAccessor accessor) {
    NodeFactoryAccessor previous = nodeFactoryAccessor;
    nodeFactoryAccessor = accessor;
    return previous;
}

ObjectFactory* getNodeFactory() { return nodeFactoryAccessor ? nodeFactoryAccessor() : nullptr; }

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
}

void GameNode::reset() {
    name = utf8string();
    x = 0;
    y = 0;
    obsolete = false;
    suspended = false;
    visible = true;
    tag = 0;
    luaTick = true;
    if (table.isTable()) table.setNamedField("onTick", LuaVar());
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

void GameNode::unlinkFromParent(GameNode* node) {
    GameNode* owner = node->parent;
    if (owner->firstChild == node) {
        owner->firstChild = node->nextSibling;
    } else {
        GameNode* previous = owner->firstChild;
        while (previous && previous->nextSibling != node) previous = previous->nextSibling;
        if (previous) previous->nextSibling = node->nextSibling;
    }
    node->parent = nullptr;
    node->nextSibling = nullptr;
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
    if (isSelfOrAncestor(child, parent)) return refuseCycle(child);
    detachForRelink(child);
    child->parent = parent;
    if (!parent->firstChild) {
        parent->firstChild = child;
    } else {
        GameNode* last = parent->firstChild;
        while (last->nextSibling) last = last->nextSibling;
        last->nextSibling = child;
    }
    child->setObsolete(false);
}

void GameNode::prependChild(GameNode* parent, GameNode* child) {
    if (!parent || !child) return;
    if (isSelfOrAncestor(child, parent)) return refuseCycle(child);
    detachForRelink(child);
    child->parent = parent;
    child->nextSibling = parent->firstChild;
    parent->firstChild = child;
    child->setObsolete(false);
}

void GameNode::insertAfter(GameNode* sibling, GameNode* node) {
    if (!sibling || !node || sibling == node || sibling->nextSibling == node) return;
    GameNode* parent = sibling->parent;
    if (!parent) return;  // a parentless sibling has no list to join
    if (isSelfOrAncestor(node, parent)) return refuseCycle(node);
    detachForRelink(node);
    node->parent = parent;
    node->nextSibling = sibling->nextSibling;
    sibling->nextSibling = node;
    node->setObsolete(false);
}

void GameNode::insertBefore(GameNode* sibling, GameNode* node) {
    if (!sibling || !node || sibling == node || node->nextSibling == sibling) return;
    GameNode* parent = sibling->parent;
    if (!parent) return;
    if (isSelfOrAncestor(node, parent)) return refuseCycle(node);
    detachForRelink(node);
    node->parent = parent;
    node->nextSibling = sibling;
    node->setObsolete(false);
    if (parent->firstChild == sibling) {
        parent->firstChild = node;
    } else {
        GameNode* previous = parent->firstChild;
        while (previous->nextSibling != sibling) previous = previous->nextSibling;
        previous->nextSibling = node;
    }
}

void GameNode::releaseChildren(GameNode* node) {
    if (!node || !node->firstChild) return;
    // Every child is unlinked before the first release, so a child's destructor never walks a
    // list that is being cut; the releases then run last to first.
    std::vector<GameNode*> children;
    for (GameNode* child = node->firstChild; child; child = child->nextSibling) children.push_back(child);
    node->firstChild = nullptr;
    for (GameNode* child : children) {
        child->parent = nullptr;
        child->nextSibling = nullptr;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->release();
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

GameNode* GameNode::findFirst(GameNode* root, const std::function<int(GameNode*)>& predicate) {
    if (!root || !predicate) return nullptr;
    GameNode* p = root;
    while (p) {
        const int answer = predicate(p);
        if (answer == 1) return p;
        if (answer != 2 && p->firstChild) {
            p = p->firstChild;
            continue;
        }
        for (;;) {
            if (p == root) return nullptr;
            if (p->nextSibling) {
                p = p->nextSibling;
                break;
            }
            p = p->parent;
            if (!p) return nullptr;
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
