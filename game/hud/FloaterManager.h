#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaObject.h"
#include "game/hud/FloaterBase.h"

namespace QV {
class LuaState;
class Sprite;
}  // namespace QV

// A star reached: the floater that lights the score bar's indicator of star 1, 2 or 3. So far it
// lights the indicator (its frame 1) as it starts and is finished at its first update; the
// star's flight to the indicator, the burst and the fade come later.
class FloaterEarnStar : public FloaterBase {
public:
    // star: 1, 2 or 3; indicator: the sprite to light (may be null), held weakly.
    FloaterEarnStar(int32_t star, QV::Sprite* indicator);
    ~FloaterEarnStar() override;

    void start() override;
    void update(int32_t dt) override;

    int32_t getStar() const { return star; }

private:
    int32_t star;
    QV::WeakPtr<QV::GameNode> indicator;
};

// The level's owner of reward floaters (a star reached, a heart, an unlocked garment): it
// attaches each one to the level's fade layer, starts it at its next update, updates it while it
// runs and removes it once its chain has finished it. The shop level makes one at initialisation
// and updates it every frame. Registered as "FloaterManager" (base "LuaObject"), without members:
// only native code adds floaters. Owned through a shared pointer by the level; holds one
// reference to each listed floater. Main thread only.
class FloaterManager : public QV::BaseObject, public QV::LuaObject {
public:
    static constexpr const char* kClassName = "FloaterManager";

    FloaterManager();
    // Lets go of the listed floaters without their onRemove.
    ~FloaterManager() override;

    // The floater (null is ignored) is renamed "<its name>:<floaters listed before it>", listed
    // and attached as the last child of the current level's fade layer (listed only, without a
    // level or fade layer). It starts at the next update. A star floater comes in this way.
    void add(const QV::SmartPtr<FloaterBase>& floater);
    // A new star floater for star 1, 2 or 3, lighting that indicator, added as above.
    void addStarFloater(int32_t star, QV::Sprite* indicator);
    // Once a frame (dt in ms), from the last floater to the first: a waiting one starts and then
    // runs, a running one is updated and removed once finished, a finished one is removed.
    // Floaters added meanwhile are first seen at the next update.
    void update(int32_t dt);
    // onRemove, the node marked obsolete, and its first entry taken out of the list (when it is
    // listed). Null is ignored.
    void remove(const QV::SmartPtr<FloaterBase>& floater);

    const QV::QVVector<QV::SmartPtr<FloaterBase>>& getFloaters() const { return floaters; }

    // The Lua class "FloaterManager" (base "LuaObject"), in FloaterManagerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::QVVector<QV::SmartPtr<FloaterBase>> floaters;  // in the order they were added
};
