#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/utf8string.h"

namespace QV {
class GameWindowWin32;
class LuaState;
class LuaVar;
class MessageSender;

// The component "GameWindow": reads its entry, fits the window into the work area and opens it.
// Used by the application's component list during start-up, on the main thread.

// Everything the entry decides, before any window exists.
struct GameWindowSetup {
    int32_t width = 0;
    int32_t height = 0;
    float unitWidth = 0.0f;
    float unitHeight = 0.0f;
    float minAspectRatio = 4.0f / 3.0f;
    float maxAspectRatio = 16.0f / 9.0f;
    int32_t builtForWidth = 0;
    int32_t builtForHeight = 0;
    bool fullScreen = true;
    utf8string title;
};

// Shrinks a client size that does not fit the available area, keeping its aspect: first to the
// available width (height truncated), then to the available height (width rounded up).
void fitIntoAvailableArea(int32_t& width, int32_t& height, int32_t availableWidth, int32_t availableHeight);

// The client area available in the work area: less the frame on both sides and the caption
// (fixed values until the system can tell).
void getAvailableClientArea(int32_t& availableWidth, int32_t& availableHeight);

// Reads the entry. builtFor*: the application's built-for size (both 0: taken from the entry).
// settingsFullscreen: the settings' "fullscreen" when the settings exist, else null (the entry's
// optional "fullScreen" decides, default true). The title is the text "GAME_TITLE" of the Lua
// table "texts", else "Orlumen Application". The size is fitted into the work area.
GameWindowSetup readGameWindowSetup(const LuaVar& entry, LuaState* lua, int32_t builtForWidth,
                                    int32_t builtForHeight, const bool* settingsFullscreen);

// Opens the window of a setup (windowed; the application applies fullScreen after its
// component list) with its aspect limits. Never null.
boost::shared_ptr<GameWindowWin32> createGameWindow(const GameWindowSetup& setup, MessageSender* sender);

}  // namespace QV
