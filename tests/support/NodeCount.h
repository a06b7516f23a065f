#pragma once
// The size of a node tree, for the tests and benches that check a run leaves no nodes behind.
#include <cstddef>

#include "engine/scene/GameNode.h"

namespace testsupport {

// `node` and every node below it. With `skipObsolete`, nodes already on their way out (and what
// hangs below them) are not counted, since they only wait for the purge.
inline size_t countNodes(const QV::GameNode* node, bool skipObsolete = false) {
    size_t total = 1;
    for (QV::GameNode::SiblingIterator child(node); *child; child.next()) {
        if (!skipObsolete || !child->isObsolete()) total += countNodes(*child, skipObsolete);
    }
    return total;
}

}  // namespace testsupport
