#pragma once
#include "engine/saves/AbstractPlayer.h"

namespace QV {
class LuaState;
class LuaVar;
class ObjectFactory;
}  // namespace QV

// The game's basic profile class: what the engine's profile keeps, saved under the class name
// "Player" so that the profile store makes a Player again. The game's fuller profile derives
// from it. Owned by the profile store (shared pointer). Main thread only.
class Player : public QV::AbstractPlayer {
public:
    static constexpr const char* kClassName = "Player";

    explicit Player(const QV::utf8string& name = {});
    ~Player() override;

    // QV::AbstractPlayer: the base's keys, then "class".
    void save(QV::LuaVar& table) override;

    // The Lua class "Player" (base "AbstractPlayer"), its base first.
    static void registerLuaClass(QV::LuaState* state);
    // Registers the profile factory for "Player" with the registry.
    static void registerFactory(QV::ObjectFactory& registry);
};
