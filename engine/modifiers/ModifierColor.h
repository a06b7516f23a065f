#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/RenderStateTween.h"

namespace QV {
class iLayerColors;

// Tweens the colour of a node's render state from the colour it has when the tween starts to
// endColor: red, green and blue, and alpha too when withAlpha is set. A layer of 0 or more
// names a layer colour of a node drawn in layers (a text label, through iLayerColors): that
// colour is tweened instead, all four components; on a node without layers such a tween runs
// its time and writes nothing. Owned by boost::shared_ptr. Main thread only.
class ModifierColor : public RenderStateTween<ModifierFraction> {
public:
    ModifierColor(const Color& endColor, int32_t layer, int32_t duration, bool withAlpha);
    // The render state's own colour (layer -1).
    ModifierColor(const Color& endColor, int32_t duration, bool withAlpha);
    ~ModifierColor() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Captures the start colour (0x4) and nothing else: no inherited client, no duration scale.
    void start() override;
    void finish() override;

    const Color& getStartColor() const { return startColor; }
    void setStartColor(const Color& value) { startColor = value; }
    const Color& getEndColor() const { return endColor; }
    bool getWithAlpha() const { return withAlpha; }
    int32_t getLayer() const { return layer; }

    // The tween with node as its client.
    static boost::shared_ptr<ModifierColor> create(GameNode* node, const Color& endColor, int32_t layer,
                                                   int32_t duration, bool withAlpha);

private:
    void apply();
    // The target seen as a node with layer colours; null for any other node.
    iLayerColors* getLayerTarget() const;

    Color startColor;  // opaque white until captured
    Color endColor;
    bool withAlpha = false;
    int32_t layer = -1;
};

}  // namespace QV
