// The modifiers that act once: a new child, a command, a native callback, obsolete, visibility.
#include "engine/modifiers/ModifierOneShot.h"

#include <boost/make_shared.hpp>

#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

namespace QV {

ModifierLuaNewChild::ModifierLuaNewChild(const LuaVar& description) : description(description) {}

// The finished-bit check makes later calls do nothing, so at most one child is ever built. The bit
// is set before the work, so an early return below still counts as finished.
void ModifierLuaNewChild::finish() {
    if (state & kFinished) return;
    state |= kFinished;
    SmartPtr<GameNode> parentNode = getClient();
    if (!parentNode) return;
    // With no client or no registry, nothing is built.
    ObjectFactory* registry = getNodeFactory();
    if (!registry) return;
    SmartPtr<GameNode> child = registry->createFromDescription(description);
    // Only a Sprite result is attached to the client. Any other result, or null, is not added.
    if (dynamic_cast<Sprite*>(child.get())) parentNode->addChild(child.get());
}

ModifierSendCommand::ModifierSendCommand(const utf8string& command, GameNode* sender)
    : sender(sender), command(command) {}

void ModifierSendCommand::finish() {
    if (state & kFinished) return;
    state |= kFinished;
    if (SmartPtr<GameNode> target = getClient()) {
        // The sender is held weakly. Once it is gone, lock yields null and handleCommand receives
        // a null sender.
        SmartPtr<GameNode> from = sender.lock();
        target->handleCommand(command, from.get());
    }
    // The client and the sender are released even when there was no client, so the finished step
    // holds neither.
    clearClient();
    sender.reset();
}

ModifierFunction::ModifierFunction(std::function<void()> callback) : callback(std::move(callback)) {}

boost::shared_ptr<ModifierFunction> ModifierFunction::create(std::function<void()> callback) {
    return boost::make_shared<ModifierFunction>(std::move(callback));
}

void ModifierFunction::finish() {
    if (state & kFinished) return;
    state |= kFinished;
    // Calling an empty std::function would throw bad_function_call, so an empty callback is logged
    // instead.
    if (callback) {
        callback();
    } else {
        log("ModifierFunction: " + toString() + " has no callback\n");
    }
}

boost::shared_ptr<ModifierFunction> makeModifierFunction(GameNode* node, std::function<void()> callback) {
    auto m = ModifierFunction::create(std::move(callback));
    if (node) m->setClient(node);
    return m;
}

// Appends the step to chain and returns whatever append gives back.
ModifierPtr makeFunctionStep(ModifierSequence& chain, GameNode* client, std::function<void()> callback) {
    return chain.append(makeModifierFunction(client, std::move(callback)));
}

boost::shared_ptr<ModifierObsolete> ModifierObsolete::create(GameNode* node) {
    auto m = boost::make_shared<ModifierObsolete>();
    if (node) m->setClient(node);
    return m;
}

// There is no finished-bit check, so every call to finish marks the client obsolete again.
void ModifierObsolete::finish() {
    state |= kFinished;
    if (SmartPtr<GameNode> target = getClient()) target->setObsolete(true);
}

ModifierVisible::ModifierVisible(int32_t mode) : mode(mode) {}

void ModifierVisible::finish() {
    // There is no finished-bit check, so in toggle mode each further call to finish flips the
    // visibility again.
    state |= kFinished;
    SmartPtr<GameNode> target = getClient();
    if (!target) return;
    if (mode == kHide) {
        target->setVisible(false);
    } else if (mode == kShow) {
        target->setVisible(true);
    } else {
        // Any mode that is not kHide or kShow toggles, for example 2 or 7.
        target->setVisible(!target->isVisible());
    }
}

}  // namespace QV
