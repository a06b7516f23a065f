/*
 * Reads a painter's Lua description, resolves its named images lazily for the current section, and
 * makes blank renderer images for backgrounds. A new "images" list or a new section marks the
 * resolved frames stale, so the next getImage reloads all of them; a new section also sets
 * needsPaint. The frames stay index-aligned with the names, and a name that does not resolve keeps
 * an empty slot.
 */
#include "engine/ui/AbstractPainter.h"

#include <cmath>
#include <limits>

#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/ReadField.h"
#include "engine/window/GameWindow.h"

namespace QV {

AbstractPainter::AbstractPainter() = default;

AbstractPainter::~AbstractPainter() = default;

void AbstractPainter::readDescription(const LuaVar& description) {
    if (!description.isTable()) return;
    readStringField(description, "section", this, &AbstractPainter::setSection);
    const LuaVar names = description.getField("images");
    if (names.isTable()) {
        imageNames.clear();
        for (const auto& entry : names) imageNames.push_back(entry.value().toString());
        // Frames resolved for the old names would stand at the wrong indices.
        imagesLoaded = false;
    }
    description.readBoolField("clearImageOnLock", this, &AbstractPainter::setClearImageOnLock);
}

void AbstractPainter::setSection(const utf8string& value) {
    section = value;
    needsPaint = true;
    imagesLoaded = false;
}

boost::shared_ptr<Image> AbstractPainter::createBackground(float width, float height) {
    return createImage(width, height);
}

boost::shared_ptr<ImageFrame> AbstractPainter::getImage(int32_t index) {
    if (!imagesLoaded) loadImages();
    // Out-of-range indices, negative ones included, give an empty frame.
    if (index < 0 || index >= images.size()) return {};
    return images[index];
}

void AbstractPainter::loadImages() {
    images.clear();
    ResourceManager* resources = getApplicationResourceManager();
    for (const utf8string& name : imageNames) {
        boost::shared_ptr<ImageFrame> frame;
        // Looks up "name:section"; an empty name or no resource manager leaves an empty slot, so
        // the indices still match the names.
        if (!name.empty() && resources) frame = firstSharedElement(resources->getImage(name + ":" + section));
        images.push_back(frame);
    }
    imagesLoaded = true;
}

boost::shared_ptr<Image> AbstractPainter::createImage(float width, float height) {
    Renderer* renderer = getApplicationRenderer();
    // Sizes beyond any texture (or NaN) never reach the integer conversion.
    constexpr float kLargest = static_cast<float>(std::numeric_limits<int32_t>::max() / 2);
    if (!renderer || !(width > 0.0f) || !(height > 0.0f) || width > kLargest || height > kLargest) return {};
    // Sizes round up: 10.2 by 3.0 makes an 11 by 3 image.
    const auto w = static_cast<int32_t>(std::ceil(width));
    const auto h = static_cast<int32_t>(std::ceil(height));
    return renderer->createImage("Painter background", 0, w, h, 1, 1, false, true);
}

float AbstractPainter::builtForScale() {
    Renderer* renderer = getApplicationRenderer();
    const GameWindow* window = renderer ? renderer->getWindow() : nullptr;
    // Without a renderer or a window the scale is 1.
    const float scale = window ? window->getBuiltForScale() : 1.0f;
    // A window whose built-for size is not known yet answers 0: the background would vanish.
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

}  // namespace QV
