#pragma once
// The live hint requests of a manager as text, for the hero's guidance tests: each root
// "<id>@<target>" ("*" once shown, "-" for a target that is gone), its children in brackets, one
// space apart.
#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/scene/Sprite.h"
#include "game/feedback/HintManager.h"

namespace herotest {

inline std::string describeHint(const Hint* hint) {
    QV::SmartPtr<QV::Sprite> target = hint->target.lock();
    std::string text = hint->hintID.str() + (hint->isActive() ? "*" : "") + "@" +
                       (target ? target->getName().str() : std::string("-"));
    if (hint->children.empty()) return text;
    text += "[";
    for (size_t i = 0; i < hint->children.size(); ++i) text += (i ? " " : "") + describeHint(hint->children[i]);
    return text + "]";
}

inline std::string hintTree(const HintManager& hints) {
    std::string text;
    for (const Hint* root : hints.getRoots()) text += (text.empty() ? "" : " ") + describeHint(root);
    return text;
}

}  // namespace herotest
