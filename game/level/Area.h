#pragma once
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// A region of the level with the points through which characters come into it (entrances) and
// leave it (exits), each list in description order. The level makes its areas from the
// description's "areas" and keeps them in a list; the shop shift sends characters home to the
// first exit of its first area. Registered as "Area" (base "Sprite"). Owned through its reference
// count (the level's list, and a layer when one holds it). Main thread only.
class Area : public QV::Sprite {
public:
    static constexpr const char* kClassName = "Area";

    Area();
    ~Area() override;

    // ---- LuaObject and GraphicsSettings: the sprite's keys, then the points of
    // "entranceList" and "exitList" (tables of points {x, y} or {x = , y = }) appended to what
    // the lists hold; a value that is no table is ignored.
    void setup(const QV::LuaVar& desc) override;

    // ---- Area
    // The first exit, or (0, 0) without one.
    QV::Point_t<float> firstExit() const;
    // The first entrance, or (0, 0) without one.
    QV::Point_t<float> firstEntrance() const;

    // The Lua class "Area" (base "Sprite"), in AreaLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::QVVector<QV::Point_t<float>> entrances;
    QV::QVVector<QV::Point_t<float>> exits;
};
