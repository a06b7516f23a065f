// KavApp's Lua face: the game's functions of the table "QV". The closures hold the application,
// whose Lua state is closed before it goes.
#include <boost/function.hpp>

#include "engine/core/Platform.h"
#include "engine/core/Point.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/app/KavApp.h"

void KavApp::bindGameFunctions() {
    QV::LuaState* lua = getLuaState();
    // Without an open Lua state or an engine table, none of the three functions is bound.
    if (!lua || !lua->isOpen()) return;
    QV::LuaVar engine = lua->getEngineTable();
    if (!engine.isTable()) return;
    QV::bindFunction(lua, engine, "showQuitMessage", boost::function<void()>([this] { showQuitMessage(); }));
    // Each call builds a new table with fields x and y, the cursor position that getCursorPosition
    // gives for the game window.
    QV::bindFunction(lua, engine, "getMouseCursorPos", boost::function<QV::LuaVar()>([this, lua] {
                         const QV::Point_t<float> at = QV::getCursorPosition(getGameWindow());
                         QV::LuaVar position = lua->newTable();
                         position["x"] = QV::LuaVar::fromNumber(lua, at.x);
                         position["y"] = QV::LuaVar::fromNumber(lua, at.y);
                         return position;
                     }));
    // Captures only the Lua state, since shiftFiles is static.
    QV::bindFunction(lua, engine, "getShiftFiles",
                     boost::function<QV::LuaVar(const QV::utf8string&, const QV::utf8string&)>(
                         [lua](const QV::utf8string& prefix, const QV::utf8string& folder) {
                             // A refused or unreadable folder still gives Lua an empty table.
                             QV::LuaVar list = lua->newTable();
                             for (const QV::utf8string& path : shiftFiles(prefix, folder)) {
                                 // The paths are appended in the order shiftFiles returns them, so
                                 // Lua sees the file system's order.
                                 list.appendValue(QV::LuaVar::fromString(lua, path));
                             }
                             return list;
                         }));
}
