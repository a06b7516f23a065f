#pragma once
#include <cstdint>

#include "engine/modifiers/Modifier.h"

namespace QV {
class GameNode;
class LuaState;

// Runs its contents side by side and, once all of them are done, its own continuations with the
// time the contents left over. It is finished (and purged, its continuations taking its place)
// as soon as its contents are empty. Its own client, when alive, is the one its members inherit.
// Shared-pointer owned like every modifier; holds its contents strongly. Main thread only.
class ModifierGroup : public Modifier {
public:
    explicit ModifierGroup(const utf8string& groupName = {});
    // Releases the contents, then the base.
    ~ModifierGroup() override;

    // Modifier
    // The contents (unless removed), then, when they are done, the continuations with what the
    // contents left.
    int32_t updateChildren(int32_t dt, int32_t key) override;
    // Always: the run goes on to updateChildren, where the contents decide.
    bool isDone() const override { return true; }
    bool hasContents() const override { return !contents.empty(); }
    bool isFinished() const override { return contents.empty(); }
    void onNodeRemoved(GameNode* node) override;
    SmartPtr<GameNode> getInheritedClient() const override;
    // Attaches m to the contents, as atEnd attaches to the continuations.
    ModifierPtr add(const ModifierPtr& m) override;
    // Unless removed: itself by name, then the contents; then the continuations.
    ModifierPtr findByName(const utf8string& wanted) override;
    // Looks in the contents first, then in the continuations.
    bool removeChild(const Modifier* m) override;
    bool insertAfter(const Modifier* sibling, const ModifierPtr& m) override;

    const QVVector<ModifierPtr>& getContents() const { return contents; }
    // Empty for an index outside the contents.
    ModifierPtr getContent(int index) const;
    // Drops every member at once (they are not detached); the group then counts as finished.
    void removeContents();

    // The Lua class "ModifierGroup" (base "Modifier"), in ModifierGroupLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    QVVector<ModifierPtr> contents;
};

}  // namespace QV
