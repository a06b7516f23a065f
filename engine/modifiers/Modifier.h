#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/ToStringable.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class GameNode;
class LuaState;
class Modifier;
class ModifierGroup;

using ModifierPtr = boost::shared_ptr<Modifier>;
using ModifierGroupPtr = boost::shared_ptr<ModifierGroup>;

// One time-driven effect in a tree of effects: acts on a client node, is advanced once per
// frame, and when it has finished hands the time it did not use to its continuations (its
// children), which start in the same frame. Always owned by boost::shared_ptr: a list holds its
// members strongly, a member holds its parent and its tree weakly and its client through the
// node's weak block. Mirrored by a Lua table of class "Modifier". Main thread only.
class Modifier : public BaseObject, public LuaObject, public ToStringable {
public:
    // Bits of `state`.
    static constexpr uint32_t kStarted = 0x1;
    static constexpr uint32_t kFinished = 0x2;

    Modifier();
    // Releases the continuations, the references and the Lua table.
    ~Modifier() override;
    Modifier(const Modifier&) = delete;
    Modifier& operator=(const Modifier&) = delete;

    // Modifier, in the order subclasses override them.
    // One step of dt milliseconds: the table's "onTick"(self, dt) when it has one. Returns the
    // time not used, or a negative number while the modifier is still running; the value only
    // matters once the modifier is done after the call.
    virtual int32_t update(int32_t dt);
    // Runs the continuations; dt when there are none.
    virtual int32_t updateChildren(int32_t dt, int32_t key);
    // Removed or finished: the run goes on to the continuations.
    virtual bool isDone() const;
    virtual void setRemoved(bool value) { removed = value; }
    virtual void setClient(GameNode* node);
    virtual void clearClient() { client.reset(); }
    virtual void makeClientObsolete();
    // Once, right before the first update: a modifier without a live client takes the one its
    // enclosing group supplies.
    virtual void start();
    // Sets the finished bit; derived classes apply their end value here.
    virtual void finish() { state |= kFinished; }
    virtual bool hasContents() const { return false; }
    virtual bool isFinished() const { return (state & kFinished) != 0; }
    // A modifier whose client is node loses it and is removed; then each continuation is asked.
    virtual void onNodeRemoved(GameNode* node);
    virtual SmartPtr<GameNode> getInheritedClient() const;
    // Appends m to the continuations (atEnd); groups take it into their contents.
    virtual ModifierPtr add(const ModifierPtr& m) { return atEnd(m); }
    // The first root or group of that name below this one; plain modifiers never match.
    virtual ModifierPtr findByName(const utf8string& wanted);
    // Takes m out of the continuations, its own continuations taking its place.
    virtual bool removeChild(const Modifier* m);
    // m right after sibling in the continuations; false when sibling is not there.
    virtual bool insertAfter(const Modifier* sibling, const ModifierPtr& m);

    // LuaObject: the base's setup, then "client" (a node), "name" (a string) and a callable
    // "onTick".
    void setup(const LuaVar& desc) override;

    // Attaching. Both first take m out of the list it is in. atEnd makes m a continuation of
    // this modifier; also puts m right after this one in this one's parent list, so that both
    // run side by side (without a live parent m is in no list). m is stamped with the tree's
    // current generation, so a modifier attached during a frame first runs in the next one.
    // Attaching a modifier to itself or below itself is refused. Return m.
    ModifierPtr also(const ModifierPtr& m);
    ModifierPtr atEnd(const ModifierPtr& m);
    // A new group of that name, attached with add, also or atEnd; returned.
    ModifierGroupPtr addGroup(const utf8string& groupName);
    ModifierGroupPtr alsoGroup(const utf8string& groupName);
    ModifierGroupPtr atEndGroup(const utf8string& groupName);
    // The first group going up from this modifier itself through its parents; empty when none.
    ModifierGroupPtr getEnclosingGroup();

    // Strong references, empty when gone.
    SmartPtr<GameNode> getClient() const;
    ModifierPtr getParent() const { return parent.lock(); }
    // The owning tree, else the application's animation tree; empty when there is neither.
    ModifierPtr getTree() const;
    // Sets the tree of this modifier and of all its continuations.
    void setTree(const ModifierPtr& tree);
    // When exactly one of the two has a live tree, the other gets it too.
    void shareTree(const ModifierPtr& other);
    // Removes every continuation, recursively.
    void removeDescendants();
    // Leaves the parent's list (its continuations taking its place there) and drops its own.
    void detach();
    // Lua "onTick": stored as the table's own field; anything but nil arms the lookup.
    void setOnTick(const LuaVar& value);

    const utf8string& getName() const { return name; }
    void setName(const utf8string& value) { name = value; }
    uint32_t getOptions() const { return options; }
    void setOptions(uint32_t value) { options = value; }
    uint32_t getState() const { return state; }
    void setStatus(uint32_t bits) { state |= bits; }
    void clearStatus(uint32_t bits) { state &= ~bits; }
    int32_t getGeneration() const { return generation; }
    bool isRemoved() const { return removed; }
    // A paused modifier holds itself and everything after it; its list reports it as running.
    bool isPaused() const { return paused; }
    void setPaused(bool value) { paused = value; }
    const QVVector<ModifierPtr>& getChildren() const { return children; }
    // Empty for an index outside the list.
    ModifierPtr getChild(int index) const;
    // False once the table was found without "onTick"; setOnTick and setup arm it again.
    bool getHasOnTick() const { return hasOnTick; }

    // A Lua value as a modifier, never empty: a modifier object itself; a description table
    // built through the object-factory registry when that gives a modifier; a callable as the
    // "onTick" of a new plain modifier; anything else a delay of 0 ms.
    static ModifierPtr modifierFromLua(const LuaVar& value);

    // Tells the modifiers below root (root included) that node is going away, with the result
    // of root.onNodeRemoved(node). When the node's only observers (WeakPtrs) are the clients
    // that setClient recorded, only those modifiers are told and root's lists are not walked.
    // So an override of onNodeRemoved must react only to nodes it holds through a WeakPtr.
    static void notifyNodeRemoved(Modifier& root, GameNode* node);

    // The Lua class "Modifier" (base "LuaObject"), in ModifierLua.cpp.
    static void registerLuaClass(LuaState* state);

protected:
    // The update of the modifiers that act at once: finish(), and the whole step goes on to the
    // continuations in the same frame.
    int32_t finishAtOnce(int32_t dt) {
        finish();
        return dt;
    }
    // An owner of this modifier; empty while no shared pointer owns it.
    ModifierPtr self() { return boost::static_pointer_cast<Modifier>(sharedFromThis()); }
    // Whether m is this modifier or one of its parents.
    bool isSelfOrParent(const Modifier* m) const;
    // Whether this modifier is root, or listed below it through every parent up.
    bool isListedBelow(const Modifier* root) const;
    // Records m as a client of node for notifyNodeRemoved.
    static void indexClient(GameNode& node, Modifier& m);
    static bool clientEquals(const Modifier& m, const WeakPtr<GameNode>& probe);
    // The attaching steps shared by atEnd, also and a group's add. prepareAttach refuses m
    // (false, one log line) when it is empty or would end up below itself, and otherwise takes
    // it out of the list it is in, together with its continuations; finishAttach shares the tree
    // and stamps m with the tree's generation.
    bool prepareAttach(const ModifierPtr& m);
    void finishAttach(const ModifierPtr& m);
    // atEnd's steps with list as the list m joins at its end (a group passes its contents).
    ModifierPtr appendTo(QVVector<ModifierPtr>& list, const ModifierPtr& m);
    static bool removeFromList(QVVector<ModifierPtr>& list, const Modifier* m, const ModifierPtr& newParent);
    static bool insertAfterIn(QVVector<ModifierPtr>& list, const Modifier* sibling, const ModifierPtr& m);

    utf8string name;
    WeakPtr<GameNode> client;
    uint32_t options = 0;
    uint32_t state = 0;
    int32_t generation = -1;
    bool removed = false;
    bool paused = false;
    boost::weak_ptr<Modifier> tree;
    boost::weak_ptr<Modifier> parent;
    QVVector<ModifierPtr> children;
    bool hasOnTick = true;
};

// A copy of a modifier list for the length of one pass (run, purge, completion, node removal):
// holds every member strongly until the pass ends, so the list itself may change meanwhile. The
// storage is reused by later passes (nested passes get their own), so a frame allocates nothing
// once the lists stop growing. Scoped use on the main thread only.
class ModifierListCopy {
public:
    explicit ModifierListCopy(const QVVector<ModifierPtr>& list);
    // Releases the members; keeps the storage for the next pass at this depth.
    ~ModifierListCopy();
    ModifierListCopy(const ModifierListCopy&) = delete;
    ModifierListCopy& operator=(const ModifierListCopy&) = delete;

    const ModifierPtr* begin() const { return items->begin(); }
    const ModifierPtr* end() const { return items->end(); }

private:
    QVVector<ModifierPtr>* items;
};

// One frame of one list. key is the generation of the frame: members stamped with it (attached
// during this frame) and paused members are held. Iterates a copy of the list, so members may be
// attached or removed meanwhile. Returns -1 while anything in the list is unfinished, held or
// skipped, else the smallest time left over among its branches (dt for an empty list).
int32_t runModifierList(const QVVector<ModifierPtr>& list, int32_t dt, int32_t key);

// The purge, depth first: a removed or finished modifier leaves its parent's list, its
// continuations taking its place. Roots stay until they are removed.
void purgeModifier(const ModifierPtr& entry);
void purgeModifierChildren(const ModifierPtr& m);

// Builds a sequence step after step: each appended modifier becomes the continuation (add) of
// the previous one. The first append on an empty sequence only remembers its modifier. Holds the
// last step strongly. Main thread only.
class ModifierSequence {
public:
    explicit ModifierSequence(ModifierPtr first = {}) : last(std::move(first)) {}
    // Returns m; an empty m changes nothing.
    ModifierPtr append(const ModifierPtr& m);
    const ModifierPtr& getLast() const { return last; }

private:
    ModifierPtr last;
};

// Appends to chain a step that runs callback once when it is reached; client, when not null,
// becomes its client. Returns the step.
ModifierPtr makeFunctionStep(ModifierSequence& chain, GameNode* client, std::function<void()> callback);

}  // namespace QV
