/*
 * The library draws through this device: it creates vertex buffers and fills them with copyData,
 * turns decoded pixels into bitmaps and textures, sets blend factors and a texture, then calls
 * drawParticles, which reads the buffer as ParticleVertex quads and rasterizes them into a float
 * RGBA frame. Blend factors and the texture pointer persist across draws until set again, and the
 * frame accumulates until clear(). Tests read the result through alphaAt and pixels(). Render
 * states, transforms and index buffers are accepted or refused with no effect on the frame.
 */
#pragma once
// A particle device that draws into memory on the CPU: textured, coloured triangles with the
// blend factors the library asks for, so that tests can look at real pixels without a GPU.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/particles/Device.h"

namespace particle_test {

class RasterDevice : public platform::particles::iDevice {
public:
    struct Texture : platform::particles::DeviceTexture {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;  // 0xAABBGGRR
    };
    struct Buffer : platform::particles::DeviceVertexBuffer {
        std::vector<uint8_t> bytes;
        int copyData(const void* source, int offset, int size, bool) override {
            // Checked in size_t so offset plus size cannot wrap: with 64 bytes, offset 60 and size
            // 8 reach 68 and fail with -1.
            if (offset < 0 || size < 0 || size_t(offset) + size_t(size) > bytes.size()) return -1;
            std::memcpy(bytes.data() + offset, source, size_t(size));
            return 0;
        }
    };

    // Frame of width × height; particle point (0, 0) lands on pixel (originX, originY).
    RasterDevice(int width, int height, float originX, float originY)
        : width(width), height(height), originX(originX), originY(originY), colour(size_t(width) * height * 4, 0.0f) {}

    void clear() { std::fill(colour.begin(), colour.end(), 0.0f); }
    // Opacity of a pixel, 0..1.
    float alphaAt(int x, int y) const { return colour[(size_t(y) * width + x) * 4 + 3]; }
    // The frame as 0xAABBGGRR words over black, for writing out.
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out(size_t(width) * height);
        for (size_t i = 0; i < out.size(); ++i) {
            uint32_t word = 0xFF000000u;
            // Each channel is clamped, scaled and truncated: 0.5 gives 127.
            for (int c = 0; c < 3; ++c) word |= uint32_t(std::clamp(colour[i * 4 + c], 0.0f, 1.0f) * 255) << (8 * c);
            out[i] = word;
        }
        return out;
    }

    int setRenderState(int, int) override { return 1; }
    // Only these two values matter to triangle(): source 4 scales colour by source alpha and any
    // other uses 1; destination 1 keeps the frame as it is, any other scales it by 1 minus source
    // alpha.
    int setBlendMode(int s, int d) override {
        source = s;
        destination = d;
        return 1;
    }
    int createVertexBuffer(std::unique_ptr<platform::particles::DeviceVertexBuffer>& out, int count, int stride,
                           uint32_t, uint32_t) override {
        // A count of zero or below fails with 0 and leaves out untouched; otherwise the buffer
        // holds count × stride zeroed bytes.
        if (count <= 0) return 0;
        auto b = std::make_unique<Buffer>();
        b->bytes.resize(size_t(count) * size_t(stride));
        out = std::move(b);
        return 1;
    }
    int createIndexBuffer(std::unique_ptr<platform::particles::DeviceIndexBuffer>&, int, uint32_t, uint32_t) override {
        return 0;
    }
    int createTexture(const std::string&, std::unique_ptr<platform::particles::DeviceTexture>& out,
                      const platform::particles::DeviceBitmap* bitmap, uint32_t) override {
        // Pixels are copied, so the texture no longer depends on the bitmap's array.
        if (!bitmap || !bitmap->pixels) return 0;
        auto t = std::make_unique<Texture>();
        t->width = bitmap->width;
        t->height = bitmap->height;
        t->pixels.assign(bitmap->pixels, bitmap->pixels + size_t(bitmap->width) * bitmap->height);
        out = std::move(t);
        return 1;
    }
    bool needsTextureData(const std::string&) override { return true; }
    int createBitmap(const std::string&, std::unique_ptr<platform::particles::DeviceBitmap>& out,
                     const uint32_t* pixels, int w, int h, int flag) override {
        // Keeps the caller's pixel pointer without copying, so that array must stay alive until
        // createTexture copies it.
        out = std::make_unique<platform::particles::DeviceBitmap>(platform::particles::DeviceBitmap{pixels, w, h, flag});
        return 1;
    }
    int setTransform(const platform::particles::MeshTransform&) override { return 1; }
    // The stage is ignored and the texture is taken to be one of this device's; null turns
    // texturing off for later draws.
    int setTexture(int, platform::particles::DeviceTexture* t) override {
        texture = static_cast<Texture*>(t);
        return 1;
    }
    // Reads from the start of the buffer, four vertices per quad, split into triangles 0-1-2 and
    // 0-2-3; the second argument is not used.
    int drawParticles(platform::particles::DeviceVertexBuffer& buffer, int, int quads, uint32_t) override {
        const auto* v = reinterpret_cast<const platform::particles::ParticleVertex*>(static_cast<Buffer&>(buffer).bytes.data());
        for (int q = 0; q < quads; ++q) {
            triangle(v[q * 4], v[q * 4 + 1], v[q * 4 + 2]);
            triangle(v[q * 4], v[q * 4 + 2], v[q * 4 + 3]);
        }
        return 1;
    }
    bool isColorOrderABGR() override { return true; }

private:
    // c = 0 is red and 3 alpha: 0x80 gives 128/255, about 0.5.
    static float channel(uint32_t word, int c) { return float((word >> (8 * c)) & 0xFF) / 255; }

    void triangle(const platform::particles::ParticleVertex& a, const platform::particles::ParticleVertex& b,
                  const platform::particles::ParticleVertex& c) {
        const float ax = a.x + originX, ay = a.y + originY, bx = b.x + originX, by = b.y + originY;
        const float cx = c.x + originX, cy = c.y + originY;
        // Twice the signed area; the weights divide by it, so either winding gives non-negative
        // weights inside the triangle.
        const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        // Degenerate or non-finite triangles would divide by zero or spread NaN, so they are
        // skipped.
        if (!std::isfinite(area) || area == 0) return;
        const float minX = std::max(0.0f, std::floor(std::min({ax, bx, cx})));
        const float maxX = std::min(float(width - 1), std::ceil(std::max({ax, bx, cx})));
        const float minY = std::max(0.0f, std::floor(std::min({ay, by, cy})));
        const float maxY = std::min(float(height - 1), std::ceil(std::max({ay, by, cy})));
        if (!(minX <= maxX && minY <= maxY)) return;
        for (int y = int(minY); y <= int(maxY); ++y) {
            for (int x = int(minX); x <= int(maxX); ++x) {
                // Pixels are tested at their centres.
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                const float wa = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / area;
                const float wb = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / area;
                const float wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                float s[4];
                for (int k = 0; k < 4; ++k) s[k] = channel(a.colour, k);  // flat: one colour per quad
                if (texture && texture->width > 0 && texture->height > 0) {
                    const float u = wa * a.u + wb * b.u + wc * c.u, v = wa * a.v + wb * b.v + wc * c.v;
                    // Nearest texel; u = 1 would index one past the edge and is clamped to the
                    // last column.
                    const int tx = std::clamp(int(u * float(texture->width)), 0, texture->width - 1);
                    const int ty = std::clamp(int(v * float(texture->height)), 0, texture->height - 1);
                    const uint32_t t = texture->pixels[size_t(ty) * texture->width + tx];
                    for (int k = 0; k < 4; ++k) s[k] *= channel(t, k);
                }
                float* d = &colour[(size_t(y) * width + x) * 4];
                const float sf = source == 4 ? s[3] : 1;
                for (int k = 0; k < 4; ++k) {
                    const float df = destination == 1 ? 1 : 1 - s[3];
                    // Alpha adds without the source factor, and every channel caps at 1. With
                    // source 4, destination not 1, source red 1, alpha 0.5 and frame red 0.4: 1 ×
                    // 0.5 + 0.4 × 0.5 = 0.7.
                    d[k] = std::min(1.0f, s[k] * (k == 3 ? 1 : sf) + d[k] * df);
                }
            }
        }
    }

    int width, height;
    float originX, originY;
    std::vector<float> colour;  // RGBA per pixel
    int source = 4, destination = 5;
    // Not owned; set by setTexture and used by every draw after it.
    Texture* texture = nullptr;
};

}  // namespace particle_test
