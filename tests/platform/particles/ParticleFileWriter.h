/*
 * Describes a particle file as plain records, a File holding bitmaps, materials, objects, nodes,
 * shapes and emitters, with emitters holding layers and layers holding nested emitters, and turns
 * them into bytes with writeFile. writeFile walks the sections in a fixed order and appends every
 * field little-endian through one Bytes buffer, recursing through write::emitter and write::layer.
 * Curves live in maps keyed by the ec and lc slot numbers, and each run of slots is written in
 * full, so a slot left out of a map still takes its place as an empty curve.
 */
#pragma once
// Writes particle files for tests, fuzz seeds and the demo data, from the format's tables alone.
// Deliberately shares nothing with the library's reader: its own records, its own field order,
// its own byte packing, so that one misreading of the format cannot hide in both.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace particle_fixture {

// Little-endian byte packing.
class Bytes {
public:
    Bytes& u8(uint8_t v) {
        out.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    // Built from u16 halves, low first: 0x24000 becomes 00 40 02 00.
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    // Bit copy, so the float's exact bits reach the file, NaN and negative zero included.
    Bytes& f32(float v) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return u32(w);
    }
    Bytes& raw(const std::vector<uint8_t>& b) {
        out.insert(out.end(), b.begin(), b.end());
        return *this;
    }
    // Shortest length prefix: one byte below 0xFF, else 0xFF and a u16 below 0xFFFE, else
    // 0xFF 0xFFFF and a u32.
    Bytes& text(const std::string& s) {
        const size_t n = s.size();
        if (n < 0xFF) {
            u8(uint8_t(n));
        } else if (n < 0xFFFE) {
            u8(0xFF).u16(uint16_t(n));
        } else {
            u8(0xFF).u16(0xFFFF).u32(uint32_t(n));
        }
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
    std::vector<uint8_t> out;
};

// Curve slots of an emitter (file order) and of a layer (file order), by meaning.
namespace ec {
// Values are file positions: write::emitter writes inclusive ranges of them, so moving or
// inserting a name shifts every curve after it.
enum { life, size, rate, spin, velocity, visibility, wander, direction, spread, weight, sizeFactor, shapeAngle,
       shapeSize, colourMix, drift, birthValue, orbit, pull, meshSpin };
}
namespace lc {
// Same rule for layers; the unusedNN names still count as slots and are written as empty curves by
// the ranges spanning them.
enum { life, size, spin, velocity, rate, visibility, wander, lifeVar, sizeVar, rateVar, wanderVar, velocityVar,
       sizeOverLife, wanderOverLife, velocityOverLife, spinOverLife, weight, weightOverLife, weightVar, drift,
       driftVar, driftOverLife, visibilityOverLife, birthValue, birthValueVar, unused26, elevationA, elevationB,
       orbit, pull, unused31, unused32, orbitOverLife, pullOverLife, spinVar, meshSpin, meshSpinVar,
       meshSpinOverLife };
}

struct Key {
    float time = 0, value = 0;
};
struct Curve {
    std::vector<Key> keys;
    bool smooth = false;
};
// One key at time 0, not smooth.
inline Curve constant(float v) { return {{{0, v}}, false}; }

struct ColourKey {
    float time = 0, r = 1, g = 1, b = 1, a = 1;
};
struct Gradient {
    std::vector<ColourKey> keys;
    uint32_t repeat = 0;
    bool random = false;
};

struct Frame {
    std::vector<uint8_t> image;
    float width = 16, height = 16;
};
// reverse and pingPong are written as single bytes, unlike the other flags, which take a word
// each.
struct Shape {
    uint32_t id = 1;
    std::string name = "shape";
    std::vector<Frame> frames;
    uint32_t loops = 0;
    float frameRate = 10;
    uint8_t reverse = 0, pingPong = 0;
};

struct Bitmap {
    uint32_t id = 1;
    std::string name = "bitmap";
    std::vector<uint8_t> image;
};
struct MapRef {
    uint32_t bitmapId = 1;
};
struct Material {
    uint32_t id = 1;
    std::vector<MapRef> maps;  // at most two are written
};
struct Channel {
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<uint32_t, 3>> faces;
};
struct Object {
    uint32_t kind = 1;
    uint32_t id = 1;
    std::string name = "object";
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<Channel> channels;
    uint32_t materialId = 0;
};
struct Node {
    uint32_t id = 1, objectId = 1;
    float scale[3] = {1, 1, 1};
};
struct MeshUse {
    uint32_t nodeId = 1, weight = 1;
    float scale = 1;
    bool randomOrientation = false;
};

// Declared ahead because Layer holds a vector of Emitter and Emitter a vector of Layer.
struct Emitter;

// hasShape decides whether shapeId is written at all; when it is false the name follows the flag
// directly.
struct Layer {
    bool hasShape = false;
    uint32_t shapeId = 0;
    std::string name = "layer";
    bool additive = false;  // destination blend flag
    uint32_t rotationMode = 2;
    int32_t rotationDegrees = 0;
    bool flipH = false, flipV = false;
    uint32_t flags = 0;
    Gradient colour;
    std::map<int, Curve> curves;  // by lc slot; missing slots are written without keys
    float attachment = 0;
    bool newestFirst = false;
    std::vector<Emitter> nested;
    uint32_t orientation = 0;
    float rotation[3] = {0, 0, 0};
    std::vector<MeshUse> meshes;
    bool sourceAlpha = true;  // source blend flag
    uint32_t burstCount = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
};

struct Emitter {
    std::map<int, Curve> curves;  // by ec slot
    float driftX = 0, driftY = 0;
    std::vector<Layer> layers;
    std::string name = "emitter";
    float colour[4] = {1, 1, 1, 1};
    bool evenSpacing = false;
    uint32_t perBirth = 1;
    bool twoSidedA = false, twoSidedB = false;
    uint32_t birthShape = 0;
    bool threeD = false;
    uint32_t spawnMode = 0;
    float valueF = 100;
};

// version 0x24000 is written as 00 40 02 00, the same bytes as the golden test's header.
struct File {
    uint32_t magic = 0x4f525950, version = 0x24000;
    std::vector<Bitmap> bitmaps;
    std::vector<Material> materials;
    std::vector<Object> objects;
    std::vector<Node> nodes;
    std::vector<Shape> shapes;
    std::vector<Emitter> emitters;
};

namespace write {

// Each key takes 28 bytes: time, value and five zero words; with the count and the smooth flag,
// one key is 36 bytes and an empty curve 8.
inline void curve(Bytes& b, const Curve& c) {
    b.u32(uint32_t(c.keys.size()));
    for (const Key& k : c.keys) {
        b.f32(k.time).f32(k.value);
        for (int i = 0; i < 5; ++i) b.u32(0);  // further values
    }
    b.u32(c.smooth ? 1 : 0);
}

// Inclusive range; a slot absent from the map is written as an empty curve, so the record length
// never depends on which slots are set.
inline void curves(Bytes& b, const std::map<int, Curve>& all, int from, int to) {
    for (int i = from; i <= to; ++i) {
        auto it = all.find(i);
        curve(b, it == all.end() ? Curve{} : it->second);
    }
}

inline void emitter(Bytes& b, const Emitter& e);

inline void layer(Bytes& b, const Layer& l) {
    b.u32(l.hasShape);
    if (l.hasShape) b.u32(l.shapeId);
    // A negative rotation wraps to its unsigned word: -90 is written as 0xFFFFFFA6.
    b.text(l.name).u32(l.additive).u32(l.rotationMode).u32(uint32_t(l.rotationDegrees)).u32(l.flipH).u32(l.flipV);
    b.u32(l.flags);
    b.u32(uint32_t(l.colour.keys.size()));
    for (const ColourKey& k : l.colour.keys) b.f32(k.time).f32(k.r).f32(k.g).f32(k.b).f32(k.a);
    b.u32(l.colour.repeat).u32(l.colour.random);
    // Slots 0 to 22; attachment and newest-first sit between this run and the next, so the runs
    // must stay split at these slots.
    curves(b, l.curves, lc::life, lc::visibilityOverLife);
    b.f32(l.attachment).u32(l.newestFirst);
    curves(b, l.curves, lc::birthValue, lc::unused26);
    b.u32(uint32_t(l.nested.size()));
    // Nested emitters are written inline and in full with no depth limit, which is what lets
    // nestedFile build any depth.
    for (const Emitter& n : l.nested) emitter(b, n);
    b.u32(l.orientation).f32(l.rotation[0]).f32(l.rotation[1]).f32(l.rotation[2]);
    // Slots 26 to 34, 9 curves; 698 covers 35 to 37.
    curves(b, l.curves, lc::elevationA, lc::spinVar);
    b.u32(uint32_t(l.meshes.size()));
    for (const MeshUse& m : l.meshes) b.u32(m.nodeId).u32(m.weight).f32(m.scale).u32(m.randomOrientation);
    b.u32(l.sourceAlpha).u32(l.burstCount);
    curves(b, l.curves, lc::meshSpin, lc::meshSpinOverLife);
    b.f32(l.pivotX).f32(l.pivotY);
}

inline void emitter(Bytes& b, const Emitter& e) {
    // Slots 0 to 14, then the drift pair, then slot 15 alone.
    curves(b, e.curves, ec::life, ec::drift);
    b.f32(e.driftX).f32(e.driftY);
    curves(b, e.curves, ec::birthValue, ec::birthValue);
    b.u32(uint32_t(e.layers.size()));
    for (const Layer& l : e.layers) layer(b, l);
    b.text(e.name);
    for (float c : e.colour) b.f32(c);
    b.u32(e.evenSpacing).u32(e.perBirth).u32(e.twoSidedA).u32(e.twoSidedB).u32(e.birthShape).u32(e.threeD);
    curves(b, e.curves, ec::orbit, ec::meshSpin);
    b.u32(e.spawnMode).f32(e.valueF);
}

}  // namespace write

inline std::vector<uint8_t> writeFile(const File& f) {
    Bytes b;
    b.u32(f.magic).u32(f.version);
    b.u32(uint32_t(f.bitmaps.size()));
    for (const Bitmap& m : f.bitmaps) b.u32(m.id).text(m.name).u32(uint32_t(m.image.size())).raw(m.image);
    b.u32(uint32_t(f.materials.size()));
    for (const Material& m : f.materials) {
        b.u32(m.id);
        for (int i = 0; i < 13; ++i) b.f32(0.5f);
        // Two map slots, each led by a presence word; a present slot adds five zero words and the
        // bitmap id. Maps beyond the second are dropped.
        for (size_t i = 0; i < 2; ++i) {
            b.u32(i < m.maps.size());
            if (i < m.maps.size()) {
                for (int k = 0; k < 5; ++k) b.u32(0);
                b.u32(m.maps[i].bitmapId);
            }
        }
    }
    b.u32(uint32_t(f.objects.size()));
    for (const Object& o : f.objects) {
        b.u32(o.kind).u32(o.id).text(o.name);
        // 1 at i = 0, 5 and 10: rows (1,0,0,0), (0,1,0,0), (0,0,1,0).
        for (int i = 0; i < 12; ++i) b.f32(i % 5 == 0 ? 1.0f : 0.0f);  // identity rows of four
        b.u32(uint32_t(o.vertices.size()));
        for (const auto& v : o.vertices) b.f32(v[0]).f32(v[1]).f32(v[2]);
        b.u32(uint32_t(o.faces.size()));
        for (const auto& t : o.faces) b.u32(t[0]).u32(t[1]).u32(t[2]);
        b.u32(uint32_t(o.channels.size()));
        for (const Channel& c : o.channels) {
            b.u32(uint32_t(c.uvs.size()));
            for (const auto& uv : c.uvs) b.f32(uv[0]).f32(uv[1]);
            b.u32(uint32_t(c.faces.size()));
            for (const auto& t : c.faces) b.u32(t[0]).u32(t[1]).u32(t[2]);
        }
        b.u32(o.materialId);
    }
    b.u32(uint32_t(f.nodes.size()));
    for (const Node& n : f.nodes) b.u32(n.id).u32(n.objectId).f32(n.scale[0]).f32(n.scale[1]).f32(n.scale[2]);
    b.u32(uint32_t(f.shapes.size()));
    for (const Shape& s : f.shapes) {
        // Frame count comes before name and id here, unlike the bitmap record, which starts with
        // its id.
        b.u32(uint32_t(s.frames.size())).text(s.name).u32(s.id);
        for (const Frame& fr : s.frames) b.u32(uint32_t(fr.image.size())).raw(fr.image).f32(fr.width).f32(fr.height);
        b.u32(s.loops).f32(s.frameRate).u8(s.reverse).u8(s.pingPong);
    }
    b.u32(uint32_t(f.emitters.size()));
    for (const Emitter& e : f.emitters) write::emitter(b, e);
    // This word plus twelve more make the thirteen-word trailer the golden test writes too.
    b.u32(0);
    for (int i = 0; i < 12; ++i) b.u32(0);
    return std::move(b.out);
}

}  // namespace particle_fixture
