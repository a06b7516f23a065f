// GameNode's Lua face: the class "GameNode" with its properties and methods. No behaviour lives
// here; every binding forwards to one node operation. Bindings that check their arguments report
// through debugTrace and return without acting; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"

namespace QV {
namespace {

// The level argument checks report when the object a method was called on is missing.
constexpr int kNoSelf = -100;

// The live node behind a table's "__cpp"; null (and nothing else) for anything else.
GameNode* asNode(const LuaVar& value) { return castLuaObject<GameNode>(value.getCppPointer()); }

// The node a checked binding was called on; a missing one is reported.
GameNode* selfNode(const LuaVar& self) {
    GameNode* node = asNode(self);
    if (!node) debugTrace(kNoSelf, utf8string());
    return node;
}

// A new { x = , y = } in the caller's state.
LuaVar pointTable(const LuaVar& self, const Point_t<float>& p) {
    LuaVar table(self.getState());
    pointToLua(p, table);
    return table;
}

// A node built from a description through the application's registry and linked last; null
// when the description builds nothing or the node cannot be linked there.
GameNode* buildChild(GameNode* self, const LuaVar& desc) {
    ObjectFactory* registry = getNodeFactory();
    if (!registry) return nullptr;
    SmartPtr<GameNode> child = registry->createFromDescription(desc);
    self->addChildShared(child);
    // A refused link (too deep) leaves the new node to this function's reference alone.
    return child && child->getParent() == self ? child.get() : nullptr;
}

GameNode* luaNewChild(const LuaVar& self, const LuaVar& desc) {
    GameNode* node = selfNode(self);
    if (!node) return nullptr;
    if (!desc.isTable()) {
        debugTrace(2, "Missing new child description.");
        return nullptr;
    }
    return buildChild(node, desc);
}

// A node is linked as it is; any other table is a description.
GameNode* luaAddChild(GameNode* self, const LuaVar& arg) {
    if (GameNode* node = asNode(arg)) return self->addChild(node);
    if (!arg.isTable()) return nullptr;
    return buildChild(self, arg);
}

// "getChild" / "child": a name searches the whole subtree, {name, false} the direct children
// only, anything else gives the first child.
GameNode* luaGetChild(const LuaVar& self, const LuaVar& arg) {
    GameNode* node = selfNode(self);
    if (!node) return nullptr;
    if (arg.isString()) return node->findChild(arg.toString(), true);
    if (arg.isTable()) {
        LuaVar first = arg.getIndex(1);
        if (first.isString()) {
            bool recursive = arg.length() < 2 || arg.getIndex(2).toBool();
            return node->findChild(first.toString(), recursive);
        }
    }
    return node->getFirstChild();
}

GameNode* luaFirstChild(const LuaVar& self) {
    GameNode* node = selfNode(self);
    return node ? node->getFirstChild() : nullptr;
}

void luaSetLocation(const LuaVar& self, const LuaVar& point) {
    if (GameNode* node = selfNode(self)) {
        const Point_t<float> p = LuaArgument<Point_t<float>>::from(point);
        node->setPosition(p.x, p.y);
    }
}

LuaVar luaGetLocation(const LuaVar& self) {
    GameNode* node = selfNode(self);
    return node ? pointTable(self, node->getPosition()) : LuaVar();
}

LuaVar luaGetScreenLocation(const LuaVar& self) {
    GameNode* node = selfNode(self);
    return node ? pointTable(self, node->getScreenLocation()) : LuaVar();
}

// The four point conversions take self and both coordinates or nothing at all.
template <Point_t<float> (GameNode::*convert)(float, float) const>
LuaVar luaConvertPoint(const LuaVar& self, float px, float py) {
    GameNode* node = selfNode(self);
    return node ? pointTable(self, (node->*convert)(px, py)) : LuaVar();
}

// Marks the node only: the purge unlinks and releases it after the frame's walks.
void luaRemove(const LuaVar& self) {
    if (GameNode* node = selfNode(self)) node->setObsolete(true);
}

void luaBecomeChildOf(const LuaVar& self, const LuaVar& parentArg) {
    GameNode* node = selfNode(self);
    if (!node) return;
    GameNode* newParent = asNode(parentArg);
    if (!newParent) {
        debugTrace(2, "Missing 'parent'.");
        return;
    }
    GameNode::reparentKeepScreenPosition(newParent, node, false);
}

// The node's parent, reported when there is none.
GameNode* parentToReorderIn(GameNode* node) {
    GameNode* parent = node->getParent();
    if (!parent) debugTrace(1, "This node doesn't have a parent.");
    return parent;
}

void luaBringToFront(const LuaVar& self) {
    GameNode* node = selfNode(self);
    if (!node) return;
    if (GameNode* parent = parentToReorderIn(node)) GameNode::appendChild(parent, node);
}

void luaSendToBack(const LuaVar& self) {
    GameNode* node = selfNode(self);
    if (!node) return;
    if (GameNode* parent = parentToReorderIn(node)) GameNode::prependChild(parent, node);
}

// The sibling argument, reported when it is not a node.
GameNode* siblingArgument(const LuaVar& arg) {
    GameNode* sibling = asNode(arg);
    if (!sibling) debugTrace(2, "Missing 'sibling'.");
    return sibling;
}

void luaMoveBehind(const LuaVar& self, const LuaVar& siblingArg) {
    GameNode* node = selfNode(self);
    if (!node) return;
    if (GameNode* sibling = siblingArgument(siblingArg)) GameNode::insertBefore(sibling, node);
}

void luaMoveInFrontOf(const LuaVar& self, const LuaVar& siblingArg) {
    GameNode* node = selfNode(self);
    if (!node) return;
    if (GameNode* sibling = siblingArgument(siblingArg)) GameNode::insertAfter(sibling, node);
}

// Read as a property the root is absent, and the walk covers the whole tree.
GameNode* luaGetNext(GameNode* self, const LuaVar& root) { return GameNode::getNext(self, asNode(root)); }

}  // namespace

void GameNode::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "GameNode", "LuaObject");
    if (!cls.isTable()) {
        log("GameNode: the engine scripts did not create the Lua class \"GameNode\"\n");
        return;
    }
    bindSetupKeys(cls, {"name", "x", "y", "suspended", "visible", "tag", "children", "onTick"});

    // The properties that scripts may not assign (a tooltip, the links) run the engine's
    // do-nothing function, whichever one it holds now.
    LuaVar ignored = state->getGlobals().getField("QV").getField("errorFunction");

    bindSetter(cls, "setX", "x", boundMethod(state, &GameNode::setX));
    bindSetter(cls, "setY", "y", boundMethod(state, &GameNode::setY));
    bindSetter(cls, "setName", "name", boundMethod(state, &GameNode::setName));
    bindSetter(cls, "setLocation", "location", boundFunction(state, &luaSetLocation));
    bindSetter(cls, "setSuspended", "suspended", boundMethod(state, &GameNode::setSuspended));
    bindSetter(cls, "setVisible", "visible", boundMethod(state, &GameNode::setVisible));
    bindSetter(cls, "setTag", "tag", boundMethod(state, &GameNode::setTag));
    bindSetter(cls, "setTooltip", "tooltip", ignored);
    bindSetter(cls, "setSibling", "sibling", ignored);
    bindSetter(cls, "setChild", "child", ignored);
    bindSetter(cls, "setParent", "parent", ignored);
    bindSetter(cls, "setOnTick", "onTick", boundMethod(state, &GameNode::setOnTick));
    bindSetter(cls, "setObsolete", "obsolete", boundMethod(state, &GameNode::setObsolete));

    bindGetter(cls, "getX", "x", boundMethod(state, &GameNode::getX));
    bindGetter(cls, "getY", "y", boundMethod(state, &GameNode::getY));
    bindGetter(cls, "getName", "name", boundMethod(state, &GameNode::getName));
    bindGetter(cls, "getParentX", "parentX", boundMethod(state, &GameNode::getParentX));
    bindGetter(cls, "getParentY", "parentY", boundMethod(state, &GameNode::getParentY));
    bindGetter(cls, "getScreenX", "screenX", boundMethod(state, &GameNode::getScreenX));
    bindGetter(cls, "getScreenY", "screenY", boundMethod(state, &GameNode::getScreenY));
    bindGetter(cls, "getLocation", "location", boundFunction(state, &luaGetLocation));
    bindGetter(cls, "getScreenLocation", "screenLocation", boundFunction(state, &luaGetScreenLocation));
    bindGetter(cls, "isSuspended", "suspended", boundMethod(state, &GameNode::isSuspended));
    bindGetter(cls, "isVisible", "visible", boundMethod(state, &GameNode::isVisible));
    bindGetter(cls, "getTag", "tag", boundMethod(state, &GameNode::getTag));
    bindGetter(cls, "getParent", "parent", boundMethod(state, &GameNode::getParent));
    bindGetter(cls, "getSibling", "sibling", boundMethod(state, &GameNode::getSibling));
    bindGetter(cls, "getNext", "next", boundFunction(state, &luaGetNext));
    bindGetter(cls, "getTooltip", "tooltip", boundFunction(state, +[](GameNode*) {}));
    bindGetter(cls, "isObsolete", "obsolete", boundMethod(state, &GameNode::isObsolete));

    cls["__tostring"] = boundFunction(state, &LuaObject::luaToString);
    cls["reset"] = boundMethod(state, &GameNode::reset);
    cls["setup"] = boundMethod(state, &GameNode::setup);
    cls["tick"] = boundMethod(state, &GameNode::tick);
    cls["releaseChildren"] = boundFunction(state, +[](GameNode* self) { GameNode::releaseChildren(self); });
    LuaVar removeFunction = boundFunction(state, &luaRemove);
    cls["remove"] = removeFunction;
    cls["removeFromParent"] = removeFunction;
    cls["newChild"] = boundFunction(state, &luaNewChild);
    cls["addChild"] = boundFunction(state, &luaAddChild);
    cls["becomeChildOf"] = boundFunction(state, &luaBecomeChildOf);
    cls["bringToFront"] = boundFunction(state, &luaBringToFront);
    cls["sendToBack"] = boundFunction(state, &luaSendToBack);
    cls["moveBehind"] = boundFunction(state, &luaMoveBehind);
    cls["moveInFrontOf"] = boundFunction(state, &luaMoveInFrontOf);
    cls["toNodeLocal"] = boundFunction(state, &luaConvertPoint<&GameNode::toLocalPoint>);
    cls["toLocal"] = boundFunction(state, &luaConvertPoint<&GameNode::toLocal>);
    cls["toNodeGlobal"] = boundFunction(state, &luaConvertPoint<&GameNode::toGlobalPoint>);
    cls["toGlobal"] = boundFunction(state, &luaConvertPoint<&GameNode::toGlobal>);
    cls["isInside"] = boundMethod(state, &GameNode::isInside);
    LuaVar child = boundFunction(state, &luaGetChild);
    cls["getChild"] = child;
    cls["child"] = child;
    cls["firstChild"] = boundFunction(state, &luaFirstChild);
    cls["removeAllModifiers"] = boundMethod(state, &GameNode::removeAllModifiers);
    if (LuaClassBinder bindAnimationCalls = getNodeAnimationBinder()) bindAnimationCalls(state, cls);
}

}  // namespace QV
