// The component "GameWindow": its entry, the fit into the work area and the Lua functions.
#include "engine/window/GameWindowComponent.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/window/Video.h"

namespace QV {

namespace {

// Frame and caption of a decorated window where the system does not tell them before a
// window exists: a sizing frame on each side, the caption and bottom frame below the minimum.
constexpr int32_t kFrameWidth = 4;
constexpr int32_t kMinimumWindowHeight = 34;

constexpr const char* kDefaultTitle = "Orlumen Application";

// The integer part of a number field; fallback when the field is not a number.
int32_t integerField(const LuaVar& entry, const char* key, int32_t fallback) {
    LuaVar value = entry.getField(key);
    if (!value.isNumber()) return fallback;
    const double number = value.toNumber();
    if (!(number > -2147483648.0 && number < 2147483648.0)) return fallback;  // NaN or out of range
    return static_cast<int32_t>(number);
}

float numberField(const LuaVar& entry, const char* key, float fallback) {
    LuaVar value = entry.getField(key);
    return value.isNumber() ? static_cast<float>(value.toNumber()) : fallback;
}

}  // namespace

void fitIntoAvailableArea(int32_t& width, int32_t& height, int32_t availableWidth, int32_t availableHeight) {
    if (availableWidth <= 0 || availableHeight <= 0) return;  // nothing known to fit into
    if (width > availableWidth) {
        height = static_cast<int32_t>(static_cast<int64_t>(height) * availableWidth / width);
        width = availableWidth;
    }
    if (height > availableHeight && height > 0) {
        width = static_cast<int32_t>((static_cast<int64_t>(availableHeight) * width + height - 1) / height);
        height = availableHeight;
    }
}

void getAvailableClientArea(int32_t& availableWidth, int32_t& availableHeight) {
    const WorkArea area = getWorkArea();
    availableWidth = area.width - 2 * kFrameWidth;
    availableHeight = area.height - kMinimumWindowHeight;
}

GameWindowSetup readGameWindowSetup(const LuaVar& entry, LuaState* lua, int32_t builtForWidth,
                                    int32_t builtForHeight, const bool* settingsFullscreen) {
    GameWindowSetup setup;
    setup.width = integerField(entry, "width", 0);
    setup.height = integerField(entry, "height", 0);
    setup.unitWidth = static_cast<float>(integerField(entry, "unitWidth", setup.width));
    setup.unitHeight = static_cast<float>(integerField(entry, "unitHeight", setup.height));
    setup.minAspectRatio = numberField(entry, "minAspectRatio", setup.minAspectRatio);
    setup.maxAspectRatio = numberField(entry, "maxAspectRatio", setup.maxAspectRatio);
    setup.builtForWidth = builtForWidth;
    setup.builtForHeight = builtForHeight;
    if (builtForWidth == 0 && builtForHeight == 0) {
        setup.builtForWidth = integerField(entry, "builtForWidth", setup.width);
        setup.builtForHeight = integerField(entry, "builtForHeight", setup.height);
    }
    if (settingsFullscreen) {
        setup.fullScreen = *settingsFullscreen;
    } else {
        LuaVar option = entry.getField("fullScreen");
        if (option.isBoolean()) setup.fullScreen = option.toBool();
    }

    int32_t availableWidth = 0, availableHeight = 0;
    getAvailableClientArea(availableWidth, availableHeight);
    fitIntoAvailableArea(setup.width, setup.height, availableWidth, availableHeight);

    setup.title = kDefaultTitle;
    if (lua) {
        LuaVar title = lua->getGlobals().getField("texts").getField("GAME_TITLE");
        if (title.isString()) setup.title = title.toString();
    }
    return setup;
}

boost::shared_ptr<GameWindowWin32> createGameWindow(const GameWindowSetup& setup, MessageSender* sender) {
    // Normally started by the application already; the screen queries need it before the window.
    platform::window::initVideo();
    boost::shared_ptr<GameWindowWin32> window =
        GameWindowWin32::create(sender, setup.title, setup.width, setup.height, setup.unitWidth, setup.unitHeight,
                                setup.builtForWidth, setup.builtForHeight);
    window->setAspectRatios(setup.minAspectRatio, setup.maxAspectRatio);
    return window;
}

}  // namespace QV
