#include "engine/render/ImageFrame.h"

#include <cmath>

#include "engine/render/ImageData.h"

namespace QV {

ImageFrame::ImageFrame(const boost::shared_ptr<ImageData>& data, const Rectangle_t<int32_t>& frameRect,
                       int32_t fullW, int32_t fullH, int32_t offsetX, int32_t offsetY, int32_t sizeW, int32_t sizeH)
    : imageData(data) {
    Rectangle_t<int32_t> r = frameRect;
    if (data) {
        if (r.width == 0) r.width = data->width;
        if (r.height == 0) r.height = data->height;
    }
    setRects(r, fullW, fullH, offsetX, offsetY, sizeW, sizeH);
}

ImageFrame::~ImageFrame() = default;

void ImageFrame::setRects(const Rectangle_t<int32_t>& frameRect, int32_t fullW, int32_t fullH, int32_t offsetX,
                          int32_t offsetY, int32_t sizeW, int32_t sizeH) {
    rect = frameRect;
    offsetLeft = offsetX;
    offsetTop = offsetY;
    width = sizeW != 0 ? sizeW : rect.width + offsetLeft;
    height = sizeH != 0 ? sizeH : offsetTop + rect.height;
    fullWidth = fullW != 0 ? fullW : width;
    fullHeight = fullH != 0 ? fullH : height;
    updateTextureCoordinates();
}

void ImageFrame::setImageData(const boost::shared_ptr<ImageData>& data) {
    imageData = data;
    updateTextureCoordinates();
}

void ImageFrame::setFullSize(int32_t w, int32_t h) {
    fullWidth = w != 0 ? w : width;
    fullHeight = h != 0 ? h : height;
}

void ImageFrame::scale(float s) {
    auto scaled = [s](int32_t value) { return static_cast<int32_t>(static_cast<float>(value) * s); };
    fullWidth = scaled(fullWidth);
    fullHeight = scaled(fullHeight);
    width = scaled(width);
    height = scaled(height);
    offsetLeft = scaled(offsetLeft);
    offsetTop = scaled(offsetTop);
}

bool ImageFrame::spansTextureHorizontally() const { return std::fabs(u) <= 0.001f && std::fabs(uSize - 1.0f) <= 0.001f; }

bool ImageFrame::spansTextureVertically() const { return std::fabs(v) <= 0.001f && std::fabs(vSize - 1.0f) <= 0.001f; }

void ImageFrame::updateTextureCoordinates() {
    if (!imageData || imageData->textureWidth < 1 || imageData->textureHeight < 1) return;
    const auto tw = static_cast<float>(imageData->textureWidth);
    const auto th = static_cast<float>(imageData->textureHeight);
    u = static_cast<float>(rect.x) / tw;
    v = static_cast<float>(rect.y) / th;
    uSize = static_cast<float>(rect.width) / tw;
    vSize = static_cast<float>(rect.height) / th;
}

}  // namespace QV
