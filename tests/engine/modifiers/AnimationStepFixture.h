#pragma once
// What the animation step tests share: a Lua state with the engine scripts and the node, sprite
// and modifier classes; an animation tree that is the application's (which installs the step
// builders) with an animation begun in a scene root; frames run with the purge; and a short name
// for the class of each modifier a step makes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierBlinkColor.h"
#include "engine/modifiers/ModifierClipRect.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFollow.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocationLine.h"
#include "engine/modifiers/ModifierLocationPolygonicPath.h"
#include "engine/modifiers/ModifierLocationWave.h"
#include "engine/modifiers/ModifierLuaFunction.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSkew.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "support/LuaFixture.h"

namespace steps {

inline QV::AnimTree*& treeSlot() {
    static QV::AnimTree* slot = nullptr;
    return slot;
}
inline QV::AnimTree* currentTree() { return treeSlot(); }

// The class of a modifier in a word; subclasses are tested before their bases.
inline std::string kindOf(const QV::Modifier* m) {
    using namespace QV;
    if (!m) return "none";
    if (dynamic_cast<const ModifierLocationLine*>(m)) return "line";
    if (dynamic_cast<const ModifierLocationPolygonicPath*>(m)) return "path";
    if (dynamic_cast<const ModifierLocationWave*>(m)) return "wave";
    if (dynamic_cast<const ModifierFollow*>(m)) return "follow";
    if (dynamic_cast<const ModifierObsolete*>(m)) return "obsolete";
    if (dynamic_cast<const ModifierVisible*>(m)) return "visible";
    if (dynamic_cast<const ModifierSound*>(m)) return "sound";
    if (dynamic_cast<const ModifierParticles*>(m)) return "particles";
    if (dynamic_cast<const ModifierLuaNewChild*>(m)) return "newChild";
    if (dynamic_cast<const ModifierLuaFunctionDelay*>(m)) return "luaDelay";
    if (dynamic_cast<const ModifierLuaFunction*>(m)) return "call";
    if (dynamic_cast<const ModifierSendCommand*>(m)) return "command";
    if (dynamic_cast<const ModifierDelay*>(m)) return "delay";
    if (dynamic_cast<const ModifierFunction*>(m)) return "now";
    if (dynamic_cast<const ModifierAlpha*>(m)) return "alpha";
    if (dynamic_cast<const ModifierColor*>(m)) return "color";
    if (dynamic_cast<const ModifierRotation*>(m)) return "rotation";
    if (dynamic_cast<const ModifierScale*>(m)) return "scale";
    if (dynamic_cast<const ModifierSkew*>(m)) return "skew";
    if (dynamic_cast<const ModifierFrame*>(m)) return "frame";
    if (dynamic_cast<const ModifierBlink*>(m)) return "blink";
    if (dynamic_cast<const ModifierBlinkColor*>(m)) return "blinkColor";
    if (dynamic_cast<const ModifierClipRect*>(m)) return "clip";
    if (dynamic_cast<const ModifierGroup*>(m)) return "group";
    return "other";
}

inline std::string kindsOf(const QV::QVVector<QV::ModifierPtr>& list) {
    std::string text;
    for (const QV::ModifierPtr& m : list) text += (text.empty() ? "" : " ") + kindOf(m.get());
    return text;
}

class StepFixture : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        tree = boost::make_shared<QV::AnimTree>(&state);
        tree->setTree(tree);
        savedTree = treeSlot();
        treeSlot() = tree.get();
        // Before the classes: the node's class gets its animation calls from what this installs.
        previousAccessor = QV::setApplicationAnimTreeAccessor(&currentTree);
        QV::GameNode::registerLuaClass(&state);
        QV::Sprite::registerLuaClass(&state);
        QV::AnimTree::registerLuaClass(&state);
        QV::ModifierGroup::registerLuaClass(&state);
        scene = boost::make_shared<QV::ModifierRoot>("Scene");
        tree->atEnd(scene);
        beginAnimation();
    }
    void TearDown() override {
        QV::setApplicationAnimTreeAccessor(previousAccessor);
        treeSlot() = savedTree;
    }

    // A new animation in the scene root: a finished one is purged with its group.
    void beginAnimation() { group = tree->beginAnimation(scene, ""); }
    // The step table written in Lua, built for node as a step of duration ms.
    QV::ModifierPtr build(QV::GameNode* node, const std::string& table, int32_t duration) {
        QV::LuaVar step = eval(table);
        return node->createAnimationStep(tree.get(), step, duration);
    }
    // The length a simultaneous block gets from that one step: what later steps wait for.
    int32_t blockTimeOf(QV::GameNode* node, const std::string& table, int32_t duration) {
        tree->beginSimultaneousAnimation();
        build(node, table, duration);
        const int32_t time = tree->getBlockDuration();
        tree->endSimultaneousAnimation(nullptr);
        return time;
    }
    // The modifiers of the animation's first step.
    std::string made() const { return kindsOf(group->getContents()); }
    // Frames of dt ms, each followed by the purge, as the application runs them.
    void frames(int count, int32_t dt) {
        for (int i = 0; i < count; ++i) {
            tree->update(dt);
            QV::purgeModifierChildren(tree);
        }
    }

    boost::shared_ptr<QV::AnimTree> tree;
    QV::ModifierPtr scene;
    QV::ModifierGroupPtr group;

private:
    QV::AnimTree* savedTree = nullptr;
    QV::AnimTreeAccessor previousAccessor = nullptr;
};

}  // namespace steps
