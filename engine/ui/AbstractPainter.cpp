#include "engine/ui/AbstractPainter.h"

#include <cmath>
#include <limits>

#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace QV {

boost::shared_ptr<Image> AbstractPainter::createBackground(float width, float height) {
    return createImage(width, height);
}

boost::shared_ptr<Image> AbstractPainter::createImage(float width, float height) {
    Renderer* renderer = getApplicationRenderer();
    // Sizes beyond any texture (or NaN) never reach the integer conversion.
    constexpr float kLargest = static_cast<float>(std::numeric_limits<int32_t>::max() / 2);
    if (!renderer || !(width > 0.0f) || !(height > 0.0f) || width > kLargest || height > kLargest) return {};
    const auto w = static_cast<int32_t>(std::ceil(width));
    const auto h = static_cast<int32_t>(std::ceil(height));
    return renderer->createImage("Painter background", 0, w, h, 1, 1, false, true);
}

void AbstractPainter::registerLuaClass(LuaState* state) {
    LuaVar cls = createCppClass(state, "AbstractPainter", "");
    if (!cls.isTable()) log("AbstractPainter: the engine scripts did not create the Lua class \"AbstractPainter\"\n");
}

}  // namespace QV
