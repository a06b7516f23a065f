// GameNode's Lua face: the class "GameNode" with its properties and methods. No behaviour lives
// here; every binding forwards to one node operation.
#include <boost/function.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"

namespace QV {
namespace {

// A node built from a description through the application's registry and linked last; null
// when the description builds nothing or the node cannot be linked there.
GameNode* newChild(GameNode* self, const LuaVar& desc) {
    if (!desc.isTable()) return nullptr;
    ObjectFactory* registry = getNodeFactory();
    if (!registry) return nullptr;
    SmartPtr<GameNode> child = registry->createFromDescription(desc);
    self->addChildShared(child);
    // A refused link (too deep) leaves the new node to this function's reference alone.
    return child && child->getParent() == self ? child.get() : nullptr;
}

// "getChild" / "child": a name searches the whole subtree, {name, false} the direct children
// only, anything else gives the first child.
GameNode* getChild(GameNode* self, const LuaVar& arg) {
    if (arg.isString()) return self->findChild(arg.toString(), true);
    if (arg.isTable()) {
        LuaVar first = arg.getIndex(1);
        if (first.isString()) {
            bool recursive = arg.length() < 2 || arg.getIndex(2).toBool();
            return self->findChild(first.toString(), recursive);
        }
    }
    return self->getFirstChild();
}

}  // namespace

void GameNode::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "GameNode", "LuaObject");
    if (!cls.isTable()) {
        log("GameNode: the engine scripts did not create the Lua class \"GameNode\"\n");
        return;
    }
    cls["__tostring"] = boundFunction(state, &LuaObject::luaToString);

    bindSetter(cls, "setX", "x", boundMethod(state, &GameNode::setX));
    bindSetter(cls, "setY", "y", boundMethod(state, &GameNode::setY));
    bindSetter(cls, "setName", "name", boundMethod(state, &GameNode::setName));
    bindSetter(cls, "setLocation", "location",
               boundFunction(state, +[](GameNode* self, Point_t<float> p) { self->setPosition(p.x, p.y); }));
    bindSetter(cls, "setSuspended", "suspended", boundMethod(state, &GameNode::setSuspended));
    bindSetter(cls, "setVisible", "visible", boundMethod(state, &GameNode::setVisible));
    bindSetter(cls, "setTag", "tag", boundMethod(state, &GameNode::setTag));
    bindSetter(cls, "setOnTick", "onTick", boundMethod(state, &GameNode::setOnTick));
    bindSetter(cls, "setObsolete", "obsolete", boundMethod(state, &GameNode::setObsolete));

    bindGetter(cls, "getX", "x", boundMethod(state, &GameNode::getX));
    bindGetter(cls, "getY", "y", boundMethod(state, &GameNode::getY));
    bindGetter(cls, "getName", "name", boundMethod(state, &GameNode::getName));
    bindGetter(cls, "getLocation", "location",
               boundFunction(state, +[](GameNode* self) { return self->getPosition(); }));
    bindGetter(cls, "isSuspended", "suspended", boundMethod(state, &GameNode::isSuspended));
    bindGetter(cls, "isVisible", "visible", boundMethod(state, &GameNode::isVisible));
    bindGetter(cls, "getTag", "tag", boundMethod(state, &GameNode::getTag));
    bindGetter(cls, "getParent", "parent", boundMethod(state, &GameNode::getParent));
    bindGetter(cls, "getSibling", "sibling", boundMethod(state, &GameNode::getSibling));
    bindGetter(cls, "isObsolete", "obsolete", boundMethod(state, &GameNode::isObsolete));

    cls["reset"] = boundMethod(state, &GameNode::reset);
    cls["tick"] = boundMethod(state, &GameNode::tick);
    cls["releaseChildren"] =
        boundFunction(state, +[](GameNode* self) { GameNode::releaseChildren(self); });
    // Marks the node only: the purge unlinks and releases it after the frame's walks.
    LuaVar remove = boundFunction(state, +[](GameNode* self) { self->setObsolete(true); });
    cls["remove"] = remove;
    cls["removeFromParent"] = remove;
    cls["firstChild"] = boundFunction(state, +[](GameNode* self) { return self->getFirstChild(); });
    cls["bringToFront"] = boundFunction(state, +[](GameNode* self) {
        if (self->getParent()) GameNode::appendChild(self->getParent(), self);
    });
    cls["sendToBack"] = boundFunction(state, +[](GameNode* self) {
        if (self->getParent()) GameNode::prependChild(self->getParent(), self);
    });
    cls["newChild"] = boundFunction(state, &newChild);
    // A node is linked as it is; any other table is a description.
    cls["addChild"] = boundFunction(state, +[](GameNode* self, const LuaVar& arg) -> GameNode* {
        GameNode* node = nullptr;
        if (arg.toObject(node) && node) return self->addChild(node);
        return newChild(self, arg);
    });
    LuaVar child = boundFunction(state, &getChild);
    cls["getChild"] = child;
    cls["child"] = child;
    cls["removeAllModifiers"] = boundMethod(state, &GameNode::removeAllModifiers);
}

}  // namespace QV
