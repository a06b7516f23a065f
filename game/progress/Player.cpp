// The game's basic profile class and its registration.
#include "game/progress/Player.h"

#include <boost/make_shared.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"

Player::Player(const QV::utf8string& name) : QV::AbstractPlayer(name) { setLuaClass(kClassName); }

Player::~Player() = default;

void Player::save(QV::LuaVar& table) {
    QV::AbstractPlayer::save(table);
    if (table.isTable()) table.setNamedField("class", QV::LuaVar::fromString(table.getState(), kClassName));
}

void Player::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "AbstractPlayer")) QV::AbstractPlayer::registerLuaClass(state);
    if (!QV::createCppClass(state, kClassName, "AbstractPlayer").isTable()) {
        QV::log("Player: the engine scripts did not create the Lua class \"Player\"\n");
    }
}

void Player::registerFactory(QV::ObjectFactory& registry) {
    registry.registerSharedFactory(kClassName, boost::make_shared<QV::PlayerFactory<Player>>());
}
