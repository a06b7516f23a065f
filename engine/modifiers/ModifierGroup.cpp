// The modifier group: contents side by side, then the continuations with what they left.
#include "engine/modifiers/ModifierGroup.h"

#include "engine/scene/GameNode.h"

namespace QV {

ModifierGroup::ModifierGroup(const utf8string& groupName) {
    name = groupName;
    setLuaClass("ModifierGroup");
}

ModifierGroup::~ModifierGroup() {
    // Released before the base lets go of the continuations, as a member of the contents may
    // still look at its (weak) parent while it goes.
    QVVector<ModifierPtr> dropped;
    dropped.swap(contents);
}

int32_t ModifierGroup::updateChildren(int32_t dt, int32_t key) {
    int32_t left = dt;
    if (!removed && !contents.empty()) left = runModifierList(contents, dt, key);
    if (left >= 0) left = Modifier::updateChildren(left, key);
    return left;
}

void ModifierGroup::onNodeRemoved(GameNode* node) {
    Modifier::onNodeRemoved(node);
    const ModifierListCopy list(contents);
    for (const ModifierPtr& member : list) member->onNodeRemoved(node);
}

SmartPtr<GameNode> ModifierGroup::getInheritedClient() const {
    if (SmartPtr<GameNode> own = client.lock()) return own;
    return Modifier::getInheritedClient();
}

ModifierPtr ModifierGroup::add(const ModifierPtr& m) { return appendTo(contents, m); }

ModifierPtr ModifierGroup::findByName(const utf8string& wanted) {
    if (!removed) {
        if (name == wanted) {
            if (ModifierPtr me = self()) return me;
        }
        const ModifierListCopy list(contents);
        for (const ModifierPtr& member : list) {
            if (ModifierPtr found = member->findByName(wanted)) return found;
        }
    }
    return Modifier::findByName(wanted);
}

bool ModifierGroup::removeChild(const Modifier* m) {
    if (removeFromList(contents, m, self())) return true;
    return Modifier::removeChild(m);
}

bool ModifierGroup::insertAfter(const Modifier* sibling, const ModifierPtr& m) {
    if (insertAfterIn(contents, sibling, m)) return true;
    return Modifier::insertAfter(sibling, m);
}

ModifierPtr ModifierGroup::getContent(int index) const {
    if (index < 0 || index >= contents.size()) return ModifierPtr();
    return contents[index];
}

void ModifierGroup::removeContents() {
    QVVector<ModifierPtr> dropped;
    dropped.swap(contents);
}

}  // namespace QV
