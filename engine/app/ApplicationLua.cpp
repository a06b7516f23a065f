// The application's Lua face: the functions and values it stores in the table "QV".
#include <boost/function.hpp>
#include <boost/weak_ptr.hpp>

#include <string>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/files/FileSystem.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/NumberFormat.h"
#include "engine/saves/PlayerManager.h"
#include "engine/window/GameWindow.h"

namespace QV {

// Walks the text one code point at a time; for each it multiplies the running hash by the prime
// and then XORs in only the low 8 bits of the code point. Code points that share their low byte
// therefore take the same step: 'A' (0x41) and U+0141 both mix in 0x41. An empty text returns the
// starting value 2166136261 unchanged.
uint32_t hashPositive(const utf8string& text) {
    uint32_t hash = 2166136261u;
    const std::string& bytes = text.str();
    size_t at = 0;
    while (at < bytes.size()) {
        int taken = 0;
        const uint32_t codePoint = decodeUtf8(bytes.data() + at, bytes.size() - at, &taken);
        // Moves on by at least one byte when decodeUtf8 reports nothing taken, so a malformed or
        // cut-off sequence still lets the loop end.
        at += taken > 0 ? static_cast<size_t>(taken) : 1;
        hash *= 16777619u;
        hash ^= codePoint & 0xFFu;
    }
    return hash;
}

// Stores the functions in the engine table and leaves it untouched when that is not a table. The
// file-name helpers and hashPositive are bound as free functions, the rest as closures.
void Application::bindEngineFunctions() {
    LuaState* lua = luaState.get();
    LuaVar engine = lua->getEngineTable();
    if (!engine.isTable()) return;
    // The closures that hold `this` cannot outlive the application: its Lua state is closed by
    // releaseComponents at the latest.
    bindFunction(lua, engine, "getSavedDataDir", &QV::getSavedDataDir);
    bindFunction(lua, engine, "getTempDir", &QV::getTempDir);
    bindFunction(lua, engine, "exitApp", boost::function<void()>([this] { setRunning(false); }));
    bindFunction(lua, engine, "getFileNameOnly", &QV::getFileNameOnly);
    bindFunction(lua, engine, "getFileNameOnlyWithoutExtension", &QV::getFileNameOnlyWithoutExtension);
    // Only web addresses are opened: shellOpen refuses everything else with a log line.
    bindFunction(lua, engine, "openInBrowser", boost::function<void(const LuaVar&)>([this](const LuaVar& address) {
                     shellOpen(gameWindow.get(), address.toString());
                 }));
    bindFunction(lua, engine, "savePlayer", boost::function<void()>([this] {
                     // With no player manager the Lua call does nothing.
                     if (playerManager) playerManager->save(true);
                 }));
    bindFunction(lua, engine, "hashPositive", &QV::hashPositive);
}

void Application::bindWindowFunctions() {
    LuaState* lua = luaState.get();
    // Without an open state or a window nothing is bound, so getUnitWidth and getUnitHeight exist
    // in Lua only once this runs with a window.
    if (!lua || !lua->isOpen() || !gameWindow) return;
    LuaVar engine = lua->getEngineTable();
    if (!engine.isTable()) return;
    // Weak: the Lua state outlives the window during the release; the answer is then 0.
    boost::weak_ptr<GameWindow> weak = gameWindow;
    bindFunction(lua, engine, "getUnitWidth", boost::function<float()>([weak] {
                     boost::shared_ptr<GameWindow> window = weak.lock();
                     return window ? window->getUnitWidth() : 0.0f;
                 }));
    bindFunction(lua, engine, "getUnitHeight", boost::function<float()>([weak] {
                     boost::shared_ptr<GameWindow> window = weak.lock();
                     return window ? window->getUnitHeight() : 0.0f;
                 }));
}

void Application::bindTextFunctions() {
    LuaState* lua = luaState.get();
    if (!lua || !lua->isOpen()) return;
    LuaVar engine = lua->getEngineTable();
    if (!engine.isTable()) return;
    // The data manager, when there is one, binds its own functions before the number formatter is
    // added.
    if (dataManager) dataManager->bindLuaFunctions();
    bindFunction(lua, engine, "toNumberString", &QV::toNumberString);
    // Stored as a plain string read once here, not as a function, so Lua sees the name as it was
    // at binding time.
    engine["computerName"] = LuaVar::fromString(lua, getComputerName());
}

}  // namespace QV
