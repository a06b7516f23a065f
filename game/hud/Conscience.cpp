/*
 * Creates the angel or devil adviser with a sound node chosen by its kind. It plays that sound on
 * arrival and restarts it on leaving, then retires the adviser after a delay through the current
 * scene's animations.
 */
#include "game/hud/Conscience.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/app/Application.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundNode.h"
#include "engine/ui/Scene.h"

namespace {

// The sound of that name while the application can play sounds; empty otherwise or when missing.
boost::shared_ptr<QV::Sound> playableSound(const QV::utf8string& name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    // Without an application, a resource manager and a sound manager, no sound is fetched, and the
    // node is made with an empty sound.
    if (!QV::Application::instance() || !resources || !QV::SoundManager::instance()) return {};
    return resources->getSound(name);
}

}  // namespace

Conscience::Conscience(const QV::utf8string& name, const QV::utf8string& adviserKind,
                       const QV::Point_t<float>& position)
    : kind(adviserKind) {
    setLuaClass(kClassName);
    setName(name);
    sound = new QV::SoundNode(playableSound(isDevil() ? "devil_disappear:sound" : "angel_disappear:sound"));
    setPosition(position.x, position.y);
    sound->play(false);
}

Conscience::~Conscience() = default;

void Conscience::disappear() {
    QV::SmartPtr<QV::GameNode> keep(this);
    // Stopping before playing restarts the sound from its start.
    sound->stop(true);
    sound->play(false);
    boost::shared_ptr<QV::ModifierGroup> group = QV::addCurrentSceneAnimation({});
    if (!group) {
        // No scene runs animations: leave at once rather than never.
        setObsolete(true);
        return;
    }
    QV::ModifierPtr wait = group->add(QV::ModifierDelay::create(kLeaveDelayMs));
    // The obsolete mark is a child of the 600 ms delay, so it fires only after the wait.
    wait->add(QV::ModifierObsolete::create(this));
}

void Conscience::removeSpawnEffect() { sound->stop(true); }
