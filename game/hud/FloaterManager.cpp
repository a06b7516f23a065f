/*
 * Runs the level's reward floaters. add lists each one and attaches it to the current level's fade
 * layer. Each update then moves a listed floater from waiting to running through start, drives it
 * with update, and hands it to remove once finished; remove calls onRemove, marks the node
 * obsolete and unlists it. The one star floater lights its indicator at start and finishes at its
 * first update.
 */
#include "game/hud/FloaterManager.h"

#include <string>

#include "engine/scene/Sprite.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"

FloaterEarnStar::FloaterEarnStar(int32_t star, QV::Sprite* indicator) : star(star), indicator(indicator) {
    // Star 2 is named "star2" here; add then appends its list position, giving for example
    // "star2:0".
    setName("star" + std::to_string(star));
}

FloaterEarnStar::~FloaterEarnStar() = default;

void FloaterEarnStar::start() {
    QV::SmartPtr<QV::GameNode> node = indicator.lock();
    // The weak link yields null once the indicator is gone, and the cast yields null for a node
    // that is no Sprite; in either case nothing is lit.
    if (auto* sprite = dynamic_cast<QV::Sprite*>(node.get())) sprite->setFrame(1);
}

// Finishing at the first update lets the manager remove it within that same update pass.
void FloaterEarnStar::update(int32_t /*dt*/) { setState(FloaterState::finished); }

FloaterManager::FloaterManager() { setLuaClass(kClassName); }

FloaterManager::~FloaterManager() = default;

void FloaterManager::add(const QV::SmartPtr<FloaterBase>& floater) {
    if (!floater) return;
    // A floater named "star1" added while two are listed becomes "star1:2".
    floater->setName(floater->getName() + ":" + std::to_string(floaters.size()));
    floaters.push_back(floater);
    Level* level = Level::getCurrent();
    // The floater stays listed and is still updated when there is no level or fade layer to attach
    // it to.
    if (level && level->fadeLayer) level->fadeLayer->addChild(floater.get());
}

void FloaterManager::addStarFloater(int32_t star, QV::Sprite* indicator) {
    add(QV::SmartPtr<FloaterBase>(new FloaterEarnStar(star, indicator)));
}

void FloaterManager::update(int32_t dt) {
    // Backwards, so a removal never skips a floater still to be visited; the floater is held,
    // since its own start or update may have the list let go of it.
    for (int i = floaters.size() - 1; i >= 0; --i) {
        // An earlier step of this loop may have shrunk the list below i through a removal.
        if (i >= floaters.size()) continue;
        const QV::SmartPtr<FloaterBase> floater = floaters[i];
        switch (floater->getState()) {
            case FloaterState::waiting:
                floater->start();
                // The state is set on whatever entry now sits at i, and only while the list still
                // reaches i.
                if (i < floaters.size()) floaters[i]->setState(FloaterState::running);
                break;
            case FloaterState::running:
                floater->update(dt);
                // The entry is read again after update, since the hook may have changed the list.
                if (i < floaters.size() && floaters[i]->getState() == FloaterState::finished) remove(floaters[i]);
                break;
            case FloaterState::finished:
                remove(floater);
                break;
        }
    }
}

void FloaterManager::remove(const QV::SmartPtr<FloaterBase>& floater) {
    if (!floater) return;
    const QV::SmartPtr<FloaterBase> keep = floater;  // the argument may be the list's own entry
    keep->onRemove();
    keep->setObsolete(true);
    for (int i = 0; i < floaters.size(); ++i) {
        // Entries are compared by pointer; the loop stops at the first match, so only one entry is
        // taken out.
        if (floaters[i] == keep) {
            floaters.erase(floaters.begin() + i);
            break;
        }
    }
}
