#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gfx/Backend.h"

namespace platform::gfx {

// The backend of NullSystem's devices: render targets and the back buffer are pixel arrays in
// memory. Clears, fills, uploads and read-backs change them as the card would; draws change
// nothing.
class NullBackend : public Backend {
public:
    // The back-buffer size used when the present parameters give 0.
    NullBackend(int32_t defaultWidth, int32_t defaultHeight);

    // Backend
    const char* name() const override { return "null"; }
    Result setupBackBuffer(const PresentParams& params, int32_t& width, int32_t& height) override;
    GpuId createTexture(const GpuTextureDesc& desc, Result& result) override;
    void destroyTexture(GpuId texture) override;
    GpuId createBuffer(int32_t bytes, bool indices, Result& result) override;
    void destroyBuffer(GpuId buffer) override;
    void uploadBuffer(GpuId buffer, int32_t offset, const uint8_t* data, int32_t size, bool orphan) override;
    bool uploadTexture(GpuId texture, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) override;
    bool readTarget(GpuId target, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) override;
    void fillTarget(GpuId target, const Rect& rect, uint32_t argb) override;
    void clearTarget(GpuId target, uint32_t flags, uint32_t argb, float z) override;
    void draw(GpuId target, const StateBlock& states, const DrawCall& call) override;
    Result present() override;
    int32_t objectCount() const override;

private:
    struct Image {
        int32_t width = 0;
        int32_t height = 0;
        bool opaque = false;  // x8r8g8b8: alpha always reads 255
        std::vector<uint8_t> pixels;
    };
    Image* find(GpuId target);

    int32_t defaultWidth = 1;
    int32_t defaultHeight = 1;
    Image backBuffer;
    std::map<GpuId, Image> textures;
    std::map<GpuId, int32_t> buffers;
    GpuId nextId = 1;
};

}  // namespace platform::gfx
