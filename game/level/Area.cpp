/*
 * Area takes its entrance and exit points from a description table after the sprite's own set-up.
 * It answers the first of each, and falls back to (0, 0) when a list is empty.
 */
#include "game/level/Area.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"

namespace {

void appendPoints(const QV::LuaVar& list, const char* key, QV::QVVector<QV::Point_t<float>>& points) {
    if (!list.isTable()) return;
    // The reservation counts every entry, so skipped entries only leave spare capacity.
    points.reserve(points.size() + list.countEntries());
    for (const auto& entry : list) {
        // Entries that are not tables are logged and skipped, so the points that remain keep their
        // relative order.
        if (!entry.value().isTable()) {
            QV::logf("Area: an entry of \"%s\" is no point; it is skipped\n", key);
            continue;
        }
        QV::Point_t<float> point;
        QV::setFromLua(point, entry.value());
        points.push_back(point);
    }
}

}  // namespace

Area::Area() { setLuaClass(kClassName); }

Area::~Area() = default;

void Area::setup(const QV::LuaVar& desc) {
    QV::Sprite::setup(desc);
    // The sprite's set-up has already run before a description that is not a table is rejected.
    if (!desc.isTable()) return;
    appendPoints(desc.getField("entranceList"), "entranceList", entrances);
    appendPoints(desc.getField("exitList"), "exitList", exits);
}

QV::Point_t<float> Area::firstExit() const { return exits.empty() ? QV::Point_t<float>() : exits[0]; }

QV::Point_t<float> Area::firstEntrance() const { return entrances.empty() ? QV::Point_t<float>() : entrances[0]; }
