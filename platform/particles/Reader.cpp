/*
 * Reads a particle file into ParticleData. readParticleData bounds an Input by the stream's
 * current position and its end, and Reader walks the sections in file order: bitmaps, materials,
 * objects, nodes, shapes, emitters, then a trailer. Identifiers are resolved against sections
 * already read, so a record can only point back, and an unmatched one becomes -1. Short data
 * throws ReaderError; a bad magic, version or structure throws ParticleError.
 */
#include "platform/particles/Reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/particles/Errors.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Simulation.h"

namespace platform::particles {
namespace {

// Reads little-endian values from the stream and keeps count of the bytes that are left, so that
// no count or length taken from the file is trusted further than the file's own size.
class Input {
public:
    // Position and length are absolute stream offsets: where reading began and where the stream
    // ends.
    Input(iFileStream& stream, int64_t position, int64_t length)
        : stream(stream), position(position), length(length) {}

    uint64_t left() const { return position < length ? static_cast<uint64_t>(length - position) : 0; }

    void bytes(void* out, uint64_t n) {
        if (n == 0) return;
        // Refused before anything is read or allocated; the text is the one a short read gives.
        if (n > left()) throw ReaderError(shortReadText(n, left()));
        // After the check, n is at most the stream's length, which came from an int, so the cast
        // cannot overflow.
        const int got = stream.read(out, static_cast<int>(n));
        // Only what was delivered advances the position; a negative answer counts as nothing read.
        if (got > 0) position += got;
        if (got != static_cast<int>(n)) throw ReaderError(shortReadText(n, got > 0 ? got : 0));
    }

    uint32_t u32() {
        uint8_t b[4];
        bytes(b, 4);
        // Little-endian whatever the host: bytes 01 02 00 00 give 0x201, that is 513.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    float f32() {
        const uint32_t word = u32();
        float value;
        std::memcpy(&value, &word, 4);
        return value;
    }
    bool flag() { return u32() != 0; }
    uint8_t byte() {
        uint8_t b;
        bytes(&b, 1);
        return b;
    }

    // Length prefix of one byte, or 0xFF and a u16, or 0xFF, 0xFFFE/0xFFFF and a u32. The text
    // ends at the first zero byte; all of its bytes are consumed.
    std::string string() {
        // A first byte of 5 means five bytes follow; 0xFF then 0x0100 means 256; 0xFF then 0xFFFE
        // or 0xFFFF means a u32 length follows.
        uint64_t n = byte();
        if (n == 0xFF) {
            uint8_t b[2];
            bytes(b, 2);
            n = uint32_t(b[0]) | uint32_t(b[1]) << 8;
            if (n >= 0xFFFE) n = u32();
        }
        std::vector<uint8_t> raw = block(n);
        // Bytes after the first zero are read but dropped, so "ab", 0, "c" gives "ab".
        const auto end = std::find(raw.begin(), raw.end(), uint8_t(0));
        return std::string(raw.begin(), end);
    }

    std::vector<uint8_t> block(uint64_t n) {
        // Checked before the vector is made, so a length taken from the file never allocates more
        // than the file still holds.
        if (n > left()) throw ReaderError(shortReadText(n, left()));
        std::vector<uint8_t> data(static_cast<size_t>(n));
        bytes(data.data(), n);
        return data;
    }

    // Capacity for count records of at least minBytes each, bounded by what is left.
    template <class V>
    void reserve(V& records, uint64_t count, uint64_t minBytes) {
        // With 1,000,000 records of at least 12 bytes and 120 bytes left, only 10 are reserved. An
        // inflated count still fails later, at the read itself.
        records.reserve(static_cast<size_t>(std::min<uint64_t>(count, left() / minBytes)));
    }

private:
    iFileStream& stream;
    int64_t position;
    int64_t length;
};

[[noreturn]] void corrupted() { throw ParticleError(errors::corrupted); }

template <class Records>
int findId(const Records& records, uint32_t id) {
    // A linear scan: with duplicate ids the first record wins, and no match gives -1.
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

template <size_t N>
std::array<float, N> floats(Input& in) {
    std::array<float, N> values;
    for (float& v : values) v = in.f32();
    return values;
}

class Reader {
public:
    Reader(Input& in) : in(in) {}

    ParticleData read() {
        // Magic and version are checked before any section, so a wrong file costs eight bytes of
        // reading.
        if (in.u32() != kFileMagic) throw ParticleError(errors::badMagic);
        const uint32_t version = in.u32();
        if (version < kFileVersion) throw ParticleError(errors::oldVersion);
        if (version > kFileVersion) throw ParticleError(errors::newVersion);

        uint32_t n = in.u32();
        // Each count goes to reserve with the least size one record can take; 9 for a bitmap
        // covers its id, a one-byte name length and its data length.
        in.reserve(data.bitmaps, n, 9);
        for (uint32_t i = 0; i < n; ++i) data.bitmaps.push_back(bitmap());
        n = in.u32();
        in.reserve(data.materials, n, 60);
        for (uint32_t i = 0; i < n; ++i) data.materials.push_back(material());
        n = in.u32();
        in.reserve(data.objects, n, 80);
        for (uint32_t i = 0; i < n; ++i) {
            if (in.u32() != 1) corrupted();  // the only object kind there is
            data.objects.push_back(object());
        }
        n = in.u32();
        in.reserve(data.nodes, n, 20);
        for (uint32_t i = 0; i < n; ++i) data.nodes.push_back(node());

        n = in.u32();
        in.reserve(data.shapes, n, 18);
        for (uint32_t i = 0; i < n; ++i) data.shapes.push_back(shape());
        n = in.u32();
        // Emitters come after every other record, so their layers can find shapes and nodes by id.
        // Top-level emitters are depth 1.
        for (uint32_t i = 0; i < n; ++i) data.emitters.push_back(emitter(1));

        data.trailerWord = in.u32();
        for (uint32_t& word : data.trailer) word = in.u32();
        // Moves the records out of the Reader rather than copying them.
        return std::move(data);
    }

private:
    EmbeddedBitmap bitmap() {
        EmbeddedBitmap b;
        b.id = in.u32();
        in.string();
        b.data = in.block(in.u32());
        return b;
    }

    Material material() {
        Material m;
        m.id = in.u32();
        for (uint32_t& v : m.values) v = in.u32();
        for (auto& map : m.maps) {
            if (!in.flag()) continue;
            TextureMap t;
            for (uint32_t& v : t.values) v = in.u32();
            t.bitmapId = in.u32();
            // Bitmaps are read first, so this lookup sees every bitmap in the file.
            t.bitmap = findId(data.bitmaps, t.bitmapId);
            map = t;
        }
        return m;
    }

    GeometryObject object() {
        GeometryObject o;
        o.id = in.u32();
        in.string();
        o.transform = floats<12>(in);
        uint32_t n = in.u32();
        in.reserve(o.vertices, n, 12);
        for (uint32_t i = 0; i < n; ++i) o.vertices.push_back(floats<3>(in));
        n = in.u32();
        in.reserve(o.faces, n, 12);
        // Vertices precede faces, so each face index is checked against the full vertex count.
        for (uint32_t i = 0; i < n; ++i) o.faces.push_back(indices(o.vertices.size()));
        const uint32_t channels = in.u32();
        if (channels > kMaxChannels) corrupted();
        for (uint32_t c = 0; c < channels; ++c) {
            TextureChannel channel;
            n = in.u32();
            in.reserve(channel.vertices, n, 8);
            for (uint32_t i = 0; i < n; ++i) channel.vertices.push_back(floats<2>(in));
            n = in.u32();
            in.reserve(channel.faces, n, 12);
            for (uint32_t i = 0; i < n; ++i) channel.faces.push_back(indices(channel.vertices.size()));
            o.channels.push_back(std::move(channel));
        }
        // Drawing reads channel 0 parallel to the faces: it must exist and be long enough.
        if (!o.faces.empty() && (o.channels.empty() || o.channels[0].faces.size() < o.faces.size())) corrupted();
        o.materialId = in.u32();
        // An id of 0 means no material and is not looked up, so material stays -1 even if some
        // material has id 0.
        if (o.materialId != 0) o.material = findId(data.materials, o.materialId);
        return o;
    }

    std::array<uint32_t, 3> indices(size_t count) {
        std::array<uint32_t, 3> face;
        for (uint32_t& index : face) {
            index = in.u32();
            // With 3 vertices, indices 0 to 2 pass and 3 is refused.
            if (index >= count) corrupted();
        }
        return face;
    }

    GeometryNode node() {
        GeometryNode n;
        n.id = in.u32();
        n.objectId = in.u32();
        n.object = findId(data.objects, n.objectId);
        n.scale = floats<3>(in);
        return n;
    }

    Shape shape() {
        Shape s;
        // The frame count comes before the name and the id in the file.
        const uint32_t frames = in.u32();
        in.string();
        s.id = in.u32();
        in.reserve(s.frames, frames, 12);
        for (uint32_t i = 0; i < frames; ++i) {
            ShapeFrame f;
            // Frame data may be empty: a length of 0 reads nothing.
            f.data = in.block(in.u32());
            f.width = in.f32();
            f.height = in.f32();
            s.frames.push_back(std::move(f));
        }
        s.loops = in.u32();
        s.frameRate = in.f32();
        // These two are single bytes, not u32 words like the other flags.
        s.reverse = in.byte() != 0;
        s.pingPong = in.byte() != 0;
        return s;
    }

    Curve curve() {
        Curve c;
        const uint32_t n = in.u32();
        // A key takes 28 bytes (time, value and five more floats), which is the bound given to
        // reserve.
        in.reserve(c.keys, n, 28);
        for (uint32_t i = 0; i < n; ++i) {
            CurveKey k;
            k.time = in.f32();
            k.value = in.f32();
            k.further = floats<5>(in);
            c.keys.push_back(k);
        }
        c.smooth = in.flag();
        return c;
    }

    Gradient gradient() {
        Gradient g;
        const uint32_t n = in.u32();
        in.reserve(g.keys, n, 20);
        for (uint32_t i = 0; i < n; ++i) {
            const auto v = floats<5>(in);
            // Five floats per key, in the order time, red, green, blue, alpha.
            g.keys.push_back({v[0], v[1], v[2], v[3], v[4]});
        }
        g.repeat = in.u32();
        g.random = in.flag();
        return g;
    }

    std::unique_ptr<EmitterTemplate> emitter(int depth) {
        // Nesting is recursive in the file; a bound keeps a hostile file from exhausting the stack.
        if (depth > kMaxNesting) corrupted();
        auto e = std::make_unique<EmitterTemplate>();
        // The curves come in runs between other fields: eLife to eDrift (15 curves), eBirthValue
        // after the drift, and eOrbit to eMeshSpin near the end.
        for (int i = eLife; i <= eDrift; ++i) e->curves[i] = curve();
        e->driftX = in.f32();
        e->driftY = in.f32();
        e->curves[eBirthValue] = curve();
        const uint32_t layers = in.u32();
        in.reserve(e->layers, layers, 200);
        for (uint32_t i = 0; i < layers; ++i) e->layers.push_back(layer(depth));
        e->name = in.string();
        e->colour = floats<4>(in);
        e->evenSpacing = in.flag();
        e->perBirth = in.u32();
        // More than an instance may keep could never be born together; each one tried costs.
        if (e->perBirth > static_cast<uint32_t>(detail::kMaxParticles)) corrupted();
        e->twoSidedA = in.flag();
        e->twoSidedB = in.flag();
        e->birthShape = in.u32();
        e->threeDimensional = in.flag();
        for (int i = eOrbit; i <= eMeshSpin; ++i) e->curves[i] = curve();
        e->spawnMode = in.u32();
        e->valueF = in.f32();
        return e;
    }

    LayerTemplate layer(int depth) {
        LayerTemplate l;
        // A flag says whether a shape id follows; shapes precede emitters, so every shape can be
        // found.
        if (in.flag()) l.shape = findId(data.shapes, in.u32());
        in.string();
        l.destinationBlend = in.flag();
        l.rotationMode = in.u32();
        // The word's bits are taken as two's complement, so 0xFFFFFFFF gives -1 degree.
        l.rotationAngle = static_cast<int32_t>(in.u32());
        l.flipHorizontal = in.flag();
        l.flipVertical = in.flag();
        l.flags = in.u32();
        l.colour = gradient();
        // Layer curves also come in runs: lLife to lVisibilityOverLife (23), lBirthValue to
        // lUnused26 (3), lElevationA to lSpinVariation (9) and lMeshSpin to lMeshSpinOverLife (3),
        // 38 in all.
        for (int i = lLife; i <= lVisibilityOverLife; ++i) l.curves[i] = curve();
        l.attachment = in.f32();
        l.newestFirst = in.flag();
        for (int i = lBirthValue; i <= lUnused26; ++i) l.curves[i] = curve();
        const uint32_t nested = in.u32();
        // Each nested emitter is one level deeper, which the check at the top of emitter bounds.
        for (uint32_t i = 0; i < nested; ++i) l.nested.push_back(emitter(depth + 1));
        l.orientationMode = in.u32();
        l.rotation = floats<3>(in);
        for (int i = lElevationA; i <= lSpinVariation; ++i) l.curves[i] = curve();
        const uint32_t meshes = in.u32();
        in.reserve(l.meshes, meshes, 16);
        for (uint32_t i = 0; i < meshes; ++i) {
            MeshEntry m;
            m.nodeId = in.u32();
            // Nodes are read before emitters, so every node can be found.
            m.node = findId(data.nodes, m.nodeId);
            m.weight = in.u32();
            m.scale = in.f32();
            m.randomOrientation = in.flag();
            l.meshes.push_back(m);
        }
        l.sourceBlend = in.flag();
        l.burstCount = in.u32();
        for (int i = lMeshSpin; i <= lMeshSpinOverLife; ++i) l.curves[i] = curve();
        l.pivotX = in.f32();
        l.pivotY = in.f32();
        return l;
    }

    Input& in;
    ParticleData data;
};

}  // namespace

int64_t streamLength(iFileStream& stream) {
    // Restores the absolute position taken before seeking to the end. Only tell's answers are
    // used; seek's return is ignored.
    const int here = stream.tell();
    stream.seek(0, 2);
    const int end = stream.tell();
    stream.seek(here, 0);
    return here < 0 || end < 0 ? -1 : end;
}

ParticleData readParticleData(iFileStream& stream) {
    // The file may begin anywhere in the stream; reading starts where the stream stands.
    const int start = stream.tell();
    const int64_t length = streamLength(stream);
    // A stream that cannot report its positions is refused as corrupted.
    if (start < 0 || length < 0) throw ParticleError(errors::corrupted);
    Input in(stream, start, length);
    return Reader(in).read();
}

}  // namespace platform::particles
