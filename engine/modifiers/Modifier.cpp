// The modifier base: the run of one list per frame, attaching, removal with splicing, the purge
// and client handling.
#include "engine/modifiers/Modifier.h"

#include <cstdlib>
#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/scene/GameNode.h"

namespace QV {
namespace {

// A Lua result that is a number, or a string that reads wholly as one (as Lua's own
// conversion takes it: surrounding blanks allowed).
bool resultAsNumber(const LuaVar& result, double& out) {
    if (result.isNumber()) {
        out = result.toNumber();
        return true;
    }
    if (!result.isString()) return false;
    const utf8string text = result.toString();
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r' || *end == '\f' || *end == '\v') ++end;
    if (*end != '\0') return false;
    out = value;
    return true;
}

}  // namespace

Modifier::Modifier() { setLuaClass("Modifier"); }

Modifier::~Modifier() = default;

int32_t Modifier::update(int32_t dt) {
    if (!hasOnTick) return dt;
    LuaVar onTick = table.isTable() ? table.getField("onTick") : LuaVar();
    if (onTick.isNil()) {
        hasOnTick = false;
        return dt;
    }
    // A failing call yields nil, which keeps the modifier running.
    LuaVar result = onTick.call(table, static_cast<double>(dt));
    double number = 0;
    if (resultAsNumber(result, number)) return luaNumberToInteger<int32_t>(number);
    if (result.isBoolean() && !result.toBool()) finish();
    return dt;
}

int32_t Modifier::updateChildren(int32_t dt, int32_t key) {
    if (children.empty()) return dt;
    return runModifierList(children, dt, key);
}

bool Modifier::isDone() const { return removed || (state & kFinished) != 0; }

void Modifier::setClient(GameNode* node) { client = node; }

SmartPtr<GameNode> Modifier::getClient() const { return client.lock(); }

void Modifier::makeClientObsolete() {
    if (SmartPtr<GameNode> node = client.lock()) node->setObsolete(true);
}

void Modifier::start() {
    if (client.lock()) return;
    SmartPtr<GameNode> inherited = getInheritedClient();
    if (inherited) setClient(inherited.get());
}

void Modifier::onNodeRemoved(GameNode* node) {
    // Compared by weak block: the node is being destroyed and no longer locks.
    if (node && !(client == WeakPtr<GameNode>()) && client == WeakPtr<GameNode>(node)) {
        clearClient();
        setRemoved(true);
    }
    QVVector<ModifierPtr> list(children);
    for (const ModifierPtr& child : list) child->onNodeRemoved(node);
}

SmartPtr<GameNode> Modifier::getInheritedClient() const {
    ModifierPtr owner = parent.lock();
    return owner ? owner->getInheritedClient() : SmartPtr<GameNode>();
}

ModifierPtr Modifier::findByName(const utf8string& wanted) {
    QVVector<ModifierPtr> list(children);
    for (const ModifierPtr& child : list) {
        if (ModifierPtr found = child->findByName(wanted)) return found;
    }
    return ModifierPtr();
}

bool Modifier::removeChild(const Modifier* m) { return removeFromList(children, m, self()); }

bool Modifier::insertAfter(const Modifier* sibling, const ModifierPtr& m) {
    return insertAfterIn(children, sibling, m);
}

void Modifier::setup(const LuaVar& desc) {
    LuaObject::setup(desc);
    if (desc.isTable()) {
        GameNode* node = nullptr;
        if (desc.getField("client").toObject(node) && node) setClient(node);
        LuaVar value = desc.getField("name");
        if (value.isString()) name = value.toString();
    }
    hasOnTick = true;
    if (!desc.isTable()) return;
    LuaVar onTick = desc.getField("onTick");
    if (onTick.isCallable() && table.isTable()) table.setNamedField("onTick", onTick);
}

bool Modifier::isSelfOrParent(const Modifier* m) const {
    for (const Modifier* p = this; p;) {
        if (p == m) return true;
        ModifierPtr next = p->parent.lock();
        p = next.get();  // still owned by its own parent, or by whoever holds this chain
    }
    return false;
}

bool Modifier::prepareAttach(const ModifierPtr& m) {
    if (!m) return false;
    if (isSelfOrParent(m.get())) {
        log("Modifier: " + m->toString() + " cannot be attached to itself or below itself\n");
        return false;
    }
    if (ModifierPtr oldParent = m->parent.lock()) {
        // A moved modifier takes its continuations along: they are kept out of the old
        // parent's splice and so are never listed in two places.
        QVVector<ModifierPtr> own;
        own.swap(m->children);
        oldParent->removeChild(m.get());
        own.swap(m->children);
    }
    return true;
}

void Modifier::finishAttach(const ModifierPtr& m) {
    shareTree(m);
    ModifierPtr owningTree = getTree();
    m->generation = owningTree ? owningTree->generation : 0;
}

ModifierPtr Modifier::atEnd(const ModifierPtr& m) {
    if (!prepareAttach(m)) return m;
    m->parent = self();
    children.push_back(m);
    finishAttach(m);
    return m;
}

ModifierPtr Modifier::also(const ModifierPtr& m) {
    if (!prepareAttach(m)) return m;
    m->parent = parent;
    if (ModifierPtr owner = parent.lock()) owner->insertAfter(this, m);
    finishAttach(m);
    return m;
}

ModifierPtr Modifier::getTree() const {
    if (ModifierPtr owningTree = tree.lock()) return owningTree;
    AnimTree* application = getApplicationAnimTree();
    if (!application) return ModifierPtr();
    return boost::static_pointer_cast<Modifier>(application->sharedFromThis());
}

void Modifier::setTree(const ModifierPtr& newTree) {
    tree = newTree;
    QVVector<ModifierPtr> list(children);
    for (const ModifierPtr& child : list) child->setTree(newTree);
}

void Modifier::shareTree(const ModifierPtr& other) {
    if (!other) return;
    ModifierPtr mine = tree.lock();
    ModifierPtr theirs = other->tree.lock();
    if (mine && !theirs) {
        other->setTree(mine);
    } else if (!mine && theirs) {
        setTree(theirs);
    }
}

void Modifier::removeDescendants() {
    QVVector<ModifierPtr> list(children);
    for (const ModifierPtr& child : list) {
        child->setRemoved(true);
        child->removeDescendants();
    }
}

void Modifier::detach() {
    if (ModifierPtr owner = parent.lock()) owner->removeChild(this);
    parent.reset();
    // Released after the list is empty, so a continuation's destructor never sees it half-cut.
    QVVector<ModifierPtr> dropped;
    dropped.swap(children);
}

void Modifier::setOnTick(const LuaVar& value) {
    hasOnTick = !value.isNil();
    if (table.isTable()) table.setNamedField("onTick", value);
}

ModifierPtr Modifier::getChild(int index) const {
    if (index < 0 || index >= children.size()) return ModifierPtr();
    return children[index];
}

bool Modifier::removeFromList(QVVector<ModifierPtr>& list, const Modifier* m, const ModifierPtr& newParent) {
    int index = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].get() == m) {
            index = i;
            break;
        }
    }
    if (index < 0) return false;
    ModifierPtr held = list[index];  // m stays alive until the list is settled
    QVVector<ModifierPtr> spliced(held->children);
    for (const ModifierPtr& child : spliced) child->parent = newParent;
    list.insert(list.begin() + index, spliced.begin(), spliced.end());
    list.erase(list.begin() + index + spliced.size());
    return true;
}

bool Modifier::insertAfterIn(QVVector<ModifierPtr>& list, const Modifier* sibling, const ModifierPtr& m) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].get() == sibling) {
            list.insert(list.begin() + i + 1, m);
            return true;
        }
    }
    return false;
}

int32_t runModifierList(const QVVector<ModifierPtr>& list, int32_t dt, int32_t key) {
    const QVVector<ModifierPtr> copy(list);  // members may come and go during the pass
    int32_t result = dt;
    for (const ModifierPtr& c : copy) {
        if (!c) continue;
        if (c->getGeneration() == key || c->isPaused()) {
            result = -1;
            continue;
        }
        int32_t left = dt;
        if (!c->isRemoved() && (c->getState() & Modifier::kFinished) == 0) {
            if ((c->getState() & Modifier::kStarted) == 0) {
                c->start();
                c->setStatus(Modifier::kStarted);
            }
            const int32_t unused = c->update(dt);
            if (unused < dt) left = unused;  // more than dt is capped at dt
        }
        if (left >= 0 && c->isDone()) {
            const int32_t childLeft = c->updateChildren(left, key);
            if (childLeft < result) result = childLeft;
        } else {
            result = -1;
        }
    }
    return result;
}

void purgeModifier(const ModifierPtr& entry) {
    if (!entry) return;
    ModifierPtr m = entry;  // the entry's list may drop it below
    purgeModifierChildren(m);
    if (!m->isRemoved() && !m->isFinished()) return;
    m->detach();
}

void purgeModifierChildren(const ModifierPtr& m) {
    if (!m) return;
    const QVVector<ModifierPtr> list(m->getChildren());
    for (const ModifierPtr& child : list) purgeModifier(child);
}

}  // namespace QV
