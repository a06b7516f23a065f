// The modifier base: the run of one list per frame, attaching, removal with splicing, the purge
// and client handling.
#include "engine/modifiers/Modifier.h"

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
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

// Storage of the list copies, one per nesting depth of the passes. Boxed, so that a nested pass
// growing the pool leaves the outer passes' storage where it is.
std::vector<std::unique_ptr<QVVector<ModifierPtr>>>& listCopyPool() {
    static std::vector<std::unique_ptr<QVVector<ModifierPtr>>> pool;
    return pool;
}
size_t listCopyDepth = 0;

// Which modifiers were given a node as client, by the node's weak block: destroying a node then
// tells those modifiers instead of walking the whole tree. Entries go stale (the modifier is
// gone or has another client, the block is freed and reused) and are checked on use; a node's
// entries are dropped once it has been reported, and a list is swept whenever it doubles.
struct ClientEntries {
    std::vector<boost::weak_ptr<Modifier>> modifiers;
    size_t sweepAt = 8;
};
std::unordered_map<const WeakBlock*, ClientEntries>& clientIndex() {
    static std::unordered_map<const WeakBlock*, ClientEntries> index;
    return index;
}

}  // namespace

void Modifier::indexClient(GameNode& node, Modifier& m) {
    ModifierPtr owned = m.self();
    if (!owned) return;  // not yet owned: such a client is only found by the walk
    ClientEntries& entries = clientIndex()[node.getWeakBlock()];
    entries.modifiers.push_back(owned);
    if (entries.modifiers.size() < entries.sweepAt) return;
    const WeakPtr<GameNode> probe(&node);
    std::erase_if(entries.modifiers, [&probe](const boost::weak_ptr<Modifier>& weak) {
        ModifierPtr held = weak.lock();
        return !held || !clientEquals(*held, probe);
    });
    entries.sweepAt = std::max<size_t>(8, entries.modifiers.size() * 2);
}

bool Modifier::clientEquals(const Modifier& m, const WeakPtr<GameNode>& probe) {
    return !(m.client == WeakPtr<GameNode>()) && m.client == probe;
}

bool Modifier::isListedBelow(const Modifier* root) const {
    for (const Modifier* m = this; m != root;) {
        ModifierPtr owner = m->parent.lock();
        if (!owner) return false;
        bool listed = false;
        for (const ModifierPtr& entry : owner->children) listed = listed || entry.get() == m;
        if (!listed) {
            if (auto* group = dynamic_cast<const ModifierGroup*>(owner.get())) {
                for (const ModifierPtr& entry : group->getContents()) listed = listed || entry.get() == m;
            }
        }
        if (!listed) return false;
        m = owner.get();  // held by its own parent's list, checked on the next turn
    }
    return true;
}

void Modifier::notifyNodeRemoved(Modifier& root, GameNode* node) {
    if (!node) {
        root.onNodeRemoved(node);
        return;
    }
    auto& index = clientIndex();
    const WeakBlock* block = node->getWeakBlock();
    // Read before any WeakPtr of ours adds to it: the node itself holds one count.
    const int32_t observers = block->count - 1;
    auto found = index.find(block);
    if (observers == 0) {
        // Nothing observes the node, so nothing below root can react to it.
        if (found != index.end()) index.erase(found);
        return;
    }
    if (found == index.end()) {
        root.onNodeRemoved(node);
        return;
    }
    std::vector<boost::weak_ptr<Modifier>> entries;
    entries.swap(found->second.modifiers);
    index.erase(found);

    const WeakPtr<GameNode> probe(node);
    std::vector<ModifierPtr> clients;  // held until every one has been told
    for (const auto& weak : entries) {
        ModifierPtr m = weak.lock();
        if (!m || !clientEquals(*m, probe)) continue;
        if (std::find(clients.begin(), clients.end(), m) == clients.end()) clients.push_back(std::move(m));
    }
    if (static_cast<int32_t>(clients.size()) != observers) {
        // Someone else observes the node too (another kind of reference, or a client set before
        // the modifier was owned): only the walk finds every modifier that may react.
        root.onNodeRemoved(node);
        return;
    }
    std::vector<ModifierPtr> listed;
    for (ModifierPtr& m : clients) {
        if (m->isListedBelow(&root)) listed.push_back(m);
    }
    for (const ModifierPtr& m : listed) {
        // One reached through a listed parent is told by that parent's own call.
        bool toldByParent = false;
        for (ModifierPtr p = m.get() == &root ? ModifierPtr() : m->getParent(); p && !toldByParent;
             p = p.get() == &root ? ModifierPtr() : p->getParent()) {
            toldByParent = std::find(listed.begin(), listed.end(), p) != listed.end();
        }
        if (!toldByParent) m->onNodeRemoved(node);
    }
}

ModifierListCopy::ModifierListCopy(const QVVector<ModifierPtr>& list) {
    auto& pool = listCopyPool();
    if (listCopyDepth == pool.size()) pool.push_back(std::make_unique<QVVector<ModifierPtr>>());
    items = pool[listCopyDepth].get();
    items->clear();  // left over only when an earlier copy ran out of memory half-way
    items->reserve(list.size());
    for (const ModifierPtr& m : list) items->push_back(m);
    ++listCopyDepth;
}

ModifierListCopy::~ModifierListCopy() {
    // Still counted as in use while the members go: a destructor running now may start a pass.
    items->clear();
    --listCopyDepth;
}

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

void Modifier::setClient(GameNode* node) {
    client = node;
    if (node) indexClient(*node, *this);
}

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
    if (children.empty()) return;
    const ModifierListCopy list(children);
    for (const ModifierPtr& child : list) child->onNodeRemoved(node);
}

SmartPtr<GameNode> Modifier::getInheritedClient() const {
    ModifierPtr owner = parent.lock();
    return owner ? owner->getInheritedClient() : SmartPtr<GameNode>();
}

ModifierPtr Modifier::findByName(const utf8string& wanted) {
    const ModifierListCopy list(children);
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
    // Only a modifier with continuations or contents can be above this one, so a fresh one (the
    // usual case, and a long chain built step by step) skips the walk up the chain.
    const bool mayBeAbove = m.get() == this || !m->children.empty() || m->hasContents();
    if (mayBeAbove && isSelfOrParent(m.get())) {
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

ModifierPtr Modifier::appendTo(QVVector<ModifierPtr>& list, const ModifierPtr& m) {
    if (!prepareAttach(m)) return m;
    m->parent = self();
    list.push_back(m);
    finishAttach(m);
    return m;
}

ModifierPtr Modifier::atEnd(const ModifierPtr& m) { return appendTo(children, m); }

ModifierPtr Modifier::also(const ModifierPtr& m) {
    if (!prepareAttach(m)) return m;
    m->parent = parent;
    if (ModifierPtr owner = parent.lock()) owner->insertAfter(this, m);
    finishAttach(m);
    return m;
}

ModifierGroupPtr Modifier::addGroup(const utf8string& groupName) {
    auto group = boost::make_shared<ModifierGroup>(groupName);
    add(group);
    return group;
}

ModifierGroupPtr Modifier::alsoGroup(const utf8string& groupName) {
    auto group = boost::make_shared<ModifierGroup>(groupName);
    also(group);
    return group;
}

ModifierGroupPtr Modifier::atEndGroup(const utf8string& groupName) {
    auto group = boost::make_shared<ModifierGroup>(groupName);
    atEnd(group);
    return group;
}

ModifierGroupPtr Modifier::getEnclosingGroup() {
    for (ModifierPtr m = self(); m; m = m->getParent()) {
        if (auto group = boost::dynamic_pointer_cast<ModifierGroup>(m)) return group;
    }
    return ModifierGroupPtr();
}

ModifierPtr Modifier::modifierFromLua(const LuaVar& value) {
    Modifier* object = nullptr;
    if (value.toObject(object) && object) {
        // Unowned only while its own constructor runs; a script cannot reach it then.
        if (ModifierPtr owned = object->self()) return owned;
    }
    if (value.isTable()) {
        ObjectFactory* registry = getNodeFactory();
        utf8string className;
        if (registry && value.tryGetStringField("class", className)) {
            if (auto built = boost::dynamic_pointer_cast<Modifier>(registry->createSharedFromDescription(value))) {
                return built;
            }
        }
    }
    if (value.isCallable()) {
        auto plain = boost::make_shared<Modifier>();
        plain->setOnTick(value);
        return plain;
    }
    return ModifierDelay::create(0);
}

ModifierPtr ModifierSequence::append(const ModifierPtr& m) {
    if (!m) return m;
    if (last) last->add(m);
    last = m;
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
    const ModifierListCopy list(children);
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
    const ModifierListCopy list(children);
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
    const ModifierListCopy copy(list);  // members may come and go during the pass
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
    if (m->hasContents()) {
        if (auto* group = dynamic_cast<ModifierGroup*>(m.get())) {
            const ModifierListCopy contents(group->getContents());
            for (const ModifierPtr& member : contents) purgeModifier(member);
        }
    }
    if (m->getChildren().empty()) return;
    const ModifierListCopy list(m->getChildren());
    for (const ModifierPtr& child : list) purgeModifier(child);
}

}  // namespace QV
