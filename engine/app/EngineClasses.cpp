// The engine's class registrations, phase one: every class that descriptions can name from the
// start, in the fixed order of the engine's registration table.
#include "engine/app/EngineClasses.h"

#include <boost/make_shared.hpp>

#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/particles/ResourceParticle.h"
#include "engine/resources/ResourceMask.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/sound/SoundNode.h"
#include "engine/ui/BorderSprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonURL.h"
#include "engine/ui/DialogPainter.h"
#include "engine/ui/InputLabel.h"
#include "engine/ui/KavPainter.h"
#include "engine/ui/Label.h"
#include "engine/ui/LabelLetters.h"
#include "engine/ui/Layer.h"
#include "engine/ui/SartPainter.h"
#include "engine/ui/ScrollPanel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Switch.h"
#include "engine/ui/ToolTipLabel.h"
#include "engine/video/TheoraVideo.h"

namespace QV {

// Hands each name to one of two registry calls. registerSharedFactory takes factories whose create
// returns a boost::shared_ptr<BaseObject>. registerFactory takes those returning a
// SmartPtr<GameNode>. Each factory is made once here with make_shared and kept by the registry.
void registerEngineClasses(ObjectFactory& registry, LuaState* state) {
    // AnimTree's factory is the only one here given the Lua state, and makeWithService passes it
    // to the AnimTree constructor. Every ScriptableFactory below has Service void and builds with
    // new T().
    registry.registerSharedFactory("AnimTree", boost::make_shared<ScriptableFactory<AnimTree, LuaState>>(state));
    // Descriptions name these resources "Mask" and "Pyro", not by their class names ResourceMask
    // and ResourceParticle.
    registry.registerSharedFactory("Mask", boost::make_shared<ResourceFactory<ResourceMask>>());
    registry.registerSharedFactory("Pyro", boost::make_shared<ResourceFactory<ResourceParticle>>());
    // Painters are built with no arguments and then read the description themselves through
    // readDescription; they get no setup or layout call.
    registry.registerSharedFactory("DialogPainter", boost::make_shared<DescribedFactory<DialogPainter>>());
    registry.registerSharedFactory("KavPainter", boost::make_shared<DescribedFactory<KavPainter>>());
    registry.registerSharedFactory("SartPainter", boost::make_shared<DescribedFactory<SartPainter>>());
    // Each modifier is owned by a shared pointer first, then gets setup(desc) and layout() through
    // its LuaObject part, in that order.
    registry.registerSharedFactory("Modifier", boost::make_shared<ScriptableFactory<Modifier>>());
    registry.registerSharedFactory("ModifierGroup", boost::make_shared<ScriptableFactory<ModifierGroup>>());
    registry.registerSharedFactory("ModifierAlpha", boost::make_shared<ScriptableFactory<ModifierAlpha>>());
    registry.registerSharedFactory("ModifierFraction", boost::make_shared<ScriptableFactory<ModifierFraction>>());
    registry.registerSharedFactory("ModifierFrame", boost::make_shared<ScriptableFactory<ModifierFrame>>());
    registry.registerSharedFactory("ModifierDelay", boost::make_shared<ScriptableFactory<ModifierDelay>>());
    // This name builds a plain fraction modifier (the timing of a spinner, without its label).
    registry.registerSharedFactory("ModifierNumberSpinner",
                                   boost::make_shared<ScriptableFactory<ModifierFraction>>());
    // Scene nodes from here on: NodeFactory keeps the new node in a SmartPtr through setup and
    // layout and returns it as a SmartPtr<GameNode>.
    registry.registerFactory("Layer", boost::make_shared<NodeFactory<Layer>>());
    registry.registerFactory("GameNode", boost::make_shared<NodeFactory<GameNode>>());
    registry.registerFactory("SoundNode", boost::make_shared<NodeFactory<SoundNode>>());
    registry.registerFactory("Sprite", boost::make_shared<NodeFactory<Sprite>>());
    // These classes bring their own nested factory types, so each class decides how it is built
    // from a description, not the templates in EngineClasses.h.
    registry.registerFactory("BorderSprite", boost::make_shared<BorderSprite::BorderSpriteFactory>());
    registry.registerFactory("Button", boost::make_shared<Button::ButtonFactory>());
    registry.registerFactory("ButtonURL", boost::make_shared<ButtonURL::ButtonURLFactory>());
    registry.registerFactory("Label", boost::make_shared<Label::LabelFactory>());
    registry.registerFactory("InputLabel", boost::make_shared<InputLabel::InputLabelFactory>());
    registry.registerFactory("LabelLetters", boost::make_shared<LabelLetters::LabelLettersFactory>());
    registry.registerFactory("ParticleEffect", boost::make_shared<ParticleEffect::ParticleEffectFactory>());
    registry.registerFactory("ScrollPanel", boost::make_shared<ScrollPanel::ScrollPanelFactory>());
    registry.registerFactory("Slider", boost::make_shared<Slider::SliderFactory>());
    registry.registerFactory("Switch", boost::make_shared<Switch::SwitchFactory>());
    registry.registerFactory("ToolTipLabel", boost::make_shared<ToolTipLabel::ToolTipLabelFactory>());
    // TheoraVideo uses the generic node factory with no service, so it is built with new
    // TheoraVideo().
    registry.registerFactory("TheoraVideo", boost::make_shared<NodeFactory<TheoraVideo>>());
}

}  // namespace QV
