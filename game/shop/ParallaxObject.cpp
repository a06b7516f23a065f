/*
 * Builds a scrolling scene from a Lua settings script and drives it every frame. setup passes
 * "settingsFile" to load, which checks the path, runs the script, makes one ParallaxLayer child
 * per usable "layers" entry, sets the clip rectangle, calls "init" and then pre-runs "start" in
 * 100 ms ticks. tick scrolls every layer by speed and calls the layer's Lua "trigger" on each
 * wrap. The settings table and the layer list are the state load fills and tick and getLayer read;
 * a second load appends more layers to the list.
 */
#include "game/shop/ParallaxObject.h"

#include <cmath>
#include <string>

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Rectangle.h"
#include "engine/scene/GameNode.h"
#include "game/level/Level.h"
#include "game/shop/ParallaxLayer.h"

namespace {

// A number of the settings, 0 when it is not a number.
float numberOr0(const QV::LuaVar& table, const char* key) {
    const QV::LuaVar value = table.getField(key);
    // A missing or non-numeric "width" or "height" gives 0, so the clip rectangle has zero size on
    // that axis.
    return value.isNumber() ? static_cast<float>(value.toNumber()) : 0.0f;
}

}  // namespace

ParallaxObject::ParallaxObject() { setLuaClass(kClassName); }

ParallaxObject::~ParallaxObject() {
    // The layer references and the settings table are released in the destructor body, before
    // Object's destructor runs.
    layers.clear();
    settings = QV::LuaVar();
}

int32_t ParallaxObject::startTicks(double start) {
    // Any comparison with NaN is false, so NaN takes this branch along with 0 and negative values.
    if (!(start > 0.0)) return 0;  // NaN and negative values run nothing
    // Example: start 2550.9 truncates to 2550 and gives 25.5, which the cast turns into 25 ticks;
    // 5000000 gives 50000, which the next line clamps to 36000.
    const double ticks = std::trunc(start) / 100.0;
    // Clamping before the cast keeps huge values and infinity out of the int conversion.
    if (ticks >= double(kMaxStartTicks)) return kMaxStartTicks;
    return static_cast<int32_t>(ticks);
}

void ParallaxObject::setup(const QV::LuaVar& desc) {
    Object::setup(desc);
    // A missing or non-string "settingsFile" becomes an empty name, which load ignores.
    const QV::LuaVar file = desc.getField("settingsFile");
    load(file.isString() ? file.toString() : QV::utf8string());
}

void ParallaxObject::load(const QV::utf8string& name) {
    if (name.empty()) return;
    // The name comes from a level description and picks a script to run: under the settings
    // folder, the data's own path rule keeps it inside the mounted data.
    const QV::utf8string path = QV::utf8string(kSettingsFolder) + name;
    // A non-null reason means the path is refused; nothing is run and no layers are made.
    if (const char* refusal = Level::dataPathRefusal(path)) {
        QV::logf("ParallaxObject: the settings \"%s\" are refused (%s)\n", name.c_str(), refusal);
        return;
    }
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state) return;
    settings = state->runFile(path, false, true);
    // A nil or false script result ends loading here: no layers, no clip rectangle, no init and no
    // pre-run.
    if (!settings.toBool()) return;

    const QV::LuaVar list = settings.getField("layers");
    if (list.isTable()) {
        QV::ObjectFactory* factory = QV::getNodeFactory();
        // A non-table entry, a missing factory, or a node that is not a ParallaxLayer is logged
        // and skipped, so getLayer indexes count only the layers kept.
        for (const auto& entry : list) {
            const QV::LuaVar description = entry.value();
            QV::SmartPtr<QV::GameNode> made =
                factory && description.isTable() ? factory->createFromDescription<QV::GameNode>(description) : nullptr;
            QV::SmartPtr<ParallaxLayer> layer(dynamic_cast<ParallaxLayer*>(made.get()));
            if (!layer) {
                QV::log("ParallaxObject: a \"layers\" entry makes no ParallaxLayer; it is skipped\n");
                continue;
            }
            layers.push_back(layer);
            // Each layer is held twice: in layers for tick and getLayer, and as a child of the
            // object.
            addChildShared(layer);
        }
    }
    setClipRect(QV::Rectangle_t<float>{getX(), getY(), numberOr0(settings, "width"), numberOr0(settings, "height")});

    const QV::LuaVar init = settings.getField("init");
    // init runs after the layers are built, so it can already reach them through the object.
    if (init.toBool()) init.call(getLuaTable());

    const QV::LuaVar start = settings.getField("start");
    if (start.isNumber()) {
        const int32_t ticks = startTicks(start.toNumber());
        // The log fires only when the request went past an hour: 3600000 ms gives exactly 36000
        // ticks and no line, 3600100 ms gives a line.
        if (ticks == kMaxStartTicks && start.toNumber() / 100.0 > kMaxStartTicks) {
            QV::logf("ParallaxObject: \"start\" of \"%s\" is cut to an hour\n", path.c_str());
        }
        // The pre-run ticks call triggers, which may release the object while the loop still runs.
        const QV::SmartPtr<ParallaxObject> keep(this);
        for (int32_t i = 0; i < ticks; ++i) tick(100);
    }
}

ParallaxLayer* ParallaxObject::getLayer(int32_t index) const {
    if (index < 0 || index >= layers.size()) return nullptr;
    return layers[index].get();
}

void ParallaxObject::tick(int32_t elapsedMs) {
    // A trigger may release the object or change its layers.
    const QV::SmartPtr<ParallaxObject> keep(this);
    Object::tick(elapsedMs);
    // The loop walks a copy, so a trigger that changes layers does not disturb it; layers removed
    // by a trigger are still scrolled this frame.
    const QV::QVVector<QV::SmartPtr<ParallaxLayer>> current = layers;
    for (const QV::SmartPtr<ParallaxLayer>& layer : current) {
        if (!layer->scroll(speed, elapsedMs)) continue;
        // The trigger is looked up on each wrap, so a script can replace it at any time; it gets
        // the object's table and the layer's table.
        const QV::LuaVar trigger = layer->getLuaTable().getField("trigger");
        if (trigger.isCallable()) trigger.call(getLuaTable(), layer->getLuaTable());
    }
}
