/*
 * Narrows the level's searches to shop types by dynamic_cast, answering null or zero for a null
 * level.
 */
#include "game/shop/ShopQueries.h"

#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/shop/Character.h"
#include "game/shop/Queue.h"
#include "game/shop/QueueStation.h"
#include "game/shop/iShopShift.h"

iShopShift* getShopShift() { return dynamic_cast<iShopShift*>(Level::getCurrent()); }

Character* getCharacter(const Level* level, const QV::utf8string& name) {
    return level ? Level::findChildOfType<Character>(level->getGameLayer(), name, true) : nullptr;
}

int32_t collectCharacters(const Level* level, QV::QVVector<Character*>& out) {
    if (!level) return 0;
    QV::QVVector<Object*> objects;
    // Characters are picked out of every object the level collects; out is appended to, not
    // cleared, so the count is only this call's additions.
    level->collectObjects(objects);
    int32_t found = 0;
    for (Object* object : objects) {
        if (auto* character = dynamic_cast<Character*>(object)) {
            out.push_back(character);
            ++found;
        }
    }
    return found;
}

Character* getHeroCharacter(const Level* level) {
    return level ? dynamic_cast<Character*>(level->getHero()) : nullptr;
}

QueueStation* findQueueStationOf(const Level* level, const QueuePosition* position) {
    if (!level || !position || !level->getGameLayer()) return nullptr;
    // Only direct children of the game layer are walked, and obsolete ones are skipped; a queue
    // station nested deeper is not found.
    for (QV::GameNode::SiblingIterator it(level->getGameLayer()); *it; it.next()) {
        auto* station = dynamic_cast<QueueStation*>(*it);
        if (!station || (*it)->isObsolete()) continue;
        // containsPosition compares addresses across every line of the queue.
        if (Queue* queue = station->getQueue(); queue && queue->containsPosition(position)) return station;
    }
    return nullptr;
}
