#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Object.h"

class ParallaxLayer;

namespace QV {
class LuaState;
}

// A scrolling street scene: a level object that loads its bands (ParallaxLayer) from a settings
// script "script/parallax/" + "settingsFile" and moves each by speed × its multiplier every
// frame, calling a band's "trigger" whenever it wraps. The settings give "layers", the clip
// window "width" × "height" at the object's position, "init" (called with the object) and
// "start" (ms the scene is advanced at once). Registered as "ParallaxObject" (base "Object").
// Owned like Object; the layers are also its children. Main thread only.
class ParallaxObject : public Object {
public:
    static constexpr const char* kClassName = "ParallaxObject";
    // The folder the settings scripts live in.
    static constexpr const char* kSettingsFolder = "script/parallax/";
    // The longest pre-run: an hour of scene time in ticks of 100 ms.
    static constexpr int32_t kMaxStartTicks = 36000;

    ParallaxObject();
    ~ParallaxObject() override;

    // Object's setup, then the settings named by "settingsFile".
    void setup(const QV::LuaVar& desc) override;
    // Object's tick, then each layer's scroll and its trigger at a wrap.
    void tick(int32_t elapsedMs) override;

    // Runs the settings script of that name (refused, and logged, unless it is a plain relative
    // name of a file the mounted archives or folders hold) and builds the scene from its result.
    void load(const QV::utf8string& name);

    // The layer at index (from 0, in settings order); null outside the range.
    ParallaxLayer* getLayer(int32_t index) const;
    int32_t getLayerCount() const { return layers.size(); }
    const QV::LuaVar& getSettings() const { return settings; }

    // The number of 100 ms ticks a "start" value asks for: cut towards zero after clamping (NaN
    // and negative values give 0), at most kMaxStartTicks.
    static int32_t startTicks(double start);

    // The Lua class "ParallaxObject" (base "Object"), in ParallaxObjectLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    float speed = 100.0f;

private:
    QV::LuaVar settings;
    QV::QVVector<QV::SmartPtr<ParallaxLayer>> layers;
};
