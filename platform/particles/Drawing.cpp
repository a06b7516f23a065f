/*
 * Turns an emitter run's live particles into coloured, textured quads and sends them to the
 * library's device. drawRun builds a Batch over the library's vertex buffer and scratch vector.
 * drawLayers then walks each layer: it sets render state and blend mode, draws particles oldest or
 * newest first, and recurses into nested runs after the layer's quads are sent. drawParticle takes
 * size, colour and texture from the layer's curves and shape frame, and writes four rotated
 * corners into the batch. A mesh particle goes in a batch of its own because it needs its own
 * transform.
 */
#include <cmath>
#include <cstring>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Library.h"
#include "platform/particles/Simulation.h"

namespace platform::particles::detail {
namespace {

// Quad size of a particle whose layer has no usable shape.
constexpr float kPlainQuad = 64;

uint32_t channel(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(v * 255 + 0.5f);
}

// Example: red 1, alpha 0.5 gives r 255, a 128, packed as 0x800000FF in ABGR order and 0x80FF0000
// in ARGB order.
uint32_t pack(const Colour& c, bool abgr) {
    const uint32_t r = channel(c.red), g = channel(c.green), b = channel(c.blue), a = channel(c.alpha);
    return abgr ? a << 24 | b << 16 | g << 8 | r : a << 24 | r << 16 | g << 8 | b;
}

// Collects quads in the library's scratch and hands them to the device in batches that always
// start at offset 0 of its buffer.
class Batch {
public:
    Batch(Library& library, iDevice& device)
        : device(device), buffer(*library.vertexBuffer()), scratch(library.scratch()) {
        // Sizes the shared scratch once per draw, so nextQuad can hand out slots by index without
        // growing it.
        scratch.resize(kBatchVertices);
    }

    // Makes texture current for the quads that follow (null: untextured).
    void useTexture(DeviceTexture* texture) {
        // newLayer clears textureSet, so the first texture of every layer is set on the device
        // even when it equals the last one.
        if (textureSet && texture == current) return;
        flush();
        device.setTexture(0, texture);
        current = texture;
        textureSet = true;
    }
    void newLayer() {
        flush();
        textureSet = false;
    }
    ParticleVertex* nextQuad() {
        // A full batch is sent before the next slot is handed out, so the slot index never runs
        // past the scratch.
        if (quads == kBatchQuads) flush();
        return &scratch[static_cast<size_t>(quads++) * 4];
    }
    void flush() {
        if (quads == 0) return;
        const int count = quads;
        // The count is reset before the copy, so the next quad starts at slot 0 whether or not the
        // copy succeeds.
        quads = 0;
        // A refused copy loses this batch for this frame only.
        if (buffer.copyData(scratch.data(), 0, count * kQuadBytes, true) < 0) return;
        device.drawParticles(buffer, 0, count, 0);
    }
    iDevice& device;

private:
    DeviceVertexBuffer& buffer;
    std::vector<ParticleVertex>& scratch;
    int quads = 0;
    DeviceTexture* current = nullptr;
    bool textureSet = false;
};

struct Drawing {
    const EffectFile& file;
    Batch& batch;
    bool abgr;
};

// Rotation about a unit axis, scaled, then moved to the particle: three rows of four.
MeshTransform meshTransform(const Particle& p, float scaleX, float scaleY, float scaleZ) {
    const float x = p.meshAxis[0], y = p.meshAxis[1], z = p.meshAxis[2];
    const float c = std::cos(p.meshAngle), s = std::sin(p.meshAngle), k = 1 - c;
    return {(x * x * k + c) * scaleX, (x * y * k - z * s) * scaleY, (x * z * k + y * s) * scaleZ, p.x,
            (y * x * k + z * s) * scaleX, (y * y * k + c) * scaleY, (y * z * k - x * s) * scaleZ, p.y,
            (z * x * k - y * s) * scaleX, (z * y * k + x * s) * scaleY, (z * z * k + c) * scaleZ, p.z};
}

void drawParticle(Drawing& d, const EmitterRun& run, const LayerTemplate& l, const Shape* shape, const Particle& p) {
    if (!p.alive) return;
    // f is passed to every over-life curve of the layer and to its colour gradient.
    const float f = lifeFraction(l, p);
    const float visibility = p.visibility * layerValue(l, lVisibilityOverLife, f);
    // Particles at 1% visibility or less, and NaN visibility, use no batch slot.
    if (!(visibility > 0.01f)) return;

    float w = kPlainQuad, h = kPlainQuad;
    DeviceTexture* texture = nullptr;
    if (shape) {
        // The frame chosen by age gives both the quad's base size and its texture; without a shape
        // the quad is 64 by 64 and untextured.
        const int frame = shapeFrame(*shape, p.age);
        w = shape->frames[frame].width;
        h = shape->frames[frame].height;
        texture = d.file.frameTexture(l.shape, frame);
    }
    // Example: size 0.5, curve value 2, factor 1 gives a factor of 1, so a 64 by 64 frame stays 64
    // by 64.
    const float size = p.size * layerValue(l, lSizeOverLife, f) * p.sizeFactor;
    w *= size;
    h *= size;

    Colour c = l.colour.random ? p.colour : sampleGradient(l.colour, f);
    const auto& e = run.emitter->colour;
    const float m = p.colourMix;
    // colourMix blends toward the emitter colour: red 0.2 with emitter red 1.0 and m 0.5 gives
    // 0.6.
    c = {c.red + (e[0] - c.red) * m, c.green + (e[1] - c.green) * m, c.blue + (e[2] - c.blue) * m,
         c.alpha + (e[3] - c.alpha) * m};
    c.alpha *= visibility;
    const uint32_t colour = pack(c, d.abgr);

    const bool mesh = p.mesh >= 0 && l.meshes[p.mesh].node >= 0;
    // The texture is set before the mesh flush, so quads drawn under the previous texture are sent
    // first.
    d.batch.useTexture(texture);
    if (mesh) {
        // The transform belongs to this particle alone: it is drawn in a batch of its own.
        d.batch.flush();
        const MeshEntry& entry = l.meshes[p.mesh];
        const auto& scale = d.file.data().nodes[entry.node].scale;
        const float s = entry.scale * size;
        // Each axis is node scale times entry scale times particle size, e.g. 2 * 0.5 * 3 = 3.
        d.batch.device.setTransform(meshTransform(p, scale[0] * s, scale[1] * s, scale[2] * s));
    }

    // The pivot places the particle within the quad: pivotX 0.5 with w 64 gives x0 -32 and x1 32,
    // a centred quad.
    const float x0 = -l.pivotX * w, x1 = x0 + w;
    const float y0 = -l.pivotY * h, y1 = y0 + h;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (l.flipHorizontal) std::swap(u0, u1);
    // V is flipped when exactly one of flipVertical and threeDimensional holds.
    if (l.flipVertical != run.threeDimensional) std::swap(v0, v1);
    const float cs = std::cos(p.angle), sn = std::sin(p.angle);
    const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    ParticleVertex* quad = d.batch.nextQuad();
    for (int i = 0; i < 4; ++i) {
        const float* k = corners[i];
        // Each corner is rotated by the particle's angle about its position; z is not rotated.
        quad[i] = {p.x + k[0] * cs - k[1] * sn, p.y + k[0] * sn + k[1] * cs, p.z, 1.0f, colour, k[2], k[3]};
    }
    // Sending at once keeps this mesh quad the only one drawn under its transform.
    if (mesh) d.batch.flush();
}

void drawLayers(Drawing& d, const EmitterRun& run) {
    const auto& shapes = d.file.data().shapes;
    for (const LayerRun& layerRun : run.layers) {
        const LayerTemplate& l = *layerRun.layer;
        // Quads pending from the previous layer are sent before this layer's state and blend mode
        // take effect.
        d.batch.newLayer();
        d.batch.device.setRenderState(0, 1);
        d.batch.device.setBlendMode(l.sourceBlend ? 4 : 1, l.destinationBlend ? 1 : 5);
        // A shape without frames counts as none (its frame could not be chosen).
        const Shape* shape = l.shape >= 0 && !shapes[l.shape].frames.empty() ? &shapes[l.shape] : nullptr;
        const auto& particles = layerRun.particles;
        // Layers with destination blending always draw oldest first, whatever newestFirst says.
        const bool newestFirst = !l.destinationBlend && l.newestFirst;
        if (newestFirst) {
            for (auto it = particles.rbegin(); it != particles.rend(); ++it) drawParticle(d, run, l, shape, *it);
        } else {
            for (const Particle& p : particles) drawParticle(d, run, l, shape, p);
        }
        // Sends the rest of the layer before any nested run changes state or texture.
        d.batch.flush();
        for (const Particle& p : particles) {
            // Nested runs draw after all of the layer's particles, each layer with its own state,
            // blend mode and texture.
            for (const NestedRun& n : p.nested) drawLayers(d, *n.run);
        }
    }
}

}  // namespace

void drawRun(const EmitterRun& run, const EffectFile& file) {
    Library& library = file.owner();
    iDevice* device = library.device();
    // Nothing is drawn without a device or the library's vertex buffer.
    if (!device || !library.vertexBuffer()) return;
    Batch batch(library, *device);
    Drawing d{file, batch, device->isColorOrderABGR()};
    drawLayers(d, run);
    // Sends whatever the last layer drawn left; with nothing pending this does nothing.
    batch.flush();
}

}  // namespace platform::particles::detail
