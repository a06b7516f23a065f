/*
 * Tests the particle library's file reader, emitter lookup, device error reporting, image
 * recognition and decoding, and texture creation, using files built by the fixture and loaded from
 * memory. Loader tests go through load(), which makes a fresh Library, attaches a RecordingDevice
 * when one is given, and turns a thrown ParticleError into a string to compare with the errors
 * constants. The global operator new is replaced so the hostile-count test can read the largest
 * single request made since it reset the watermark. The recording device's log, buffers and
 * textures are how the tests see what the library asked of the device.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/Errors.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Images.h"
#include "platform/particles/Library.h"
#include "platform/particles/Simulation.h"
#include "tests/platform/particles/Fixtures.h"
#include "tests/platform/particles/FuzzFindings.h"
#include "tests/platform/particles/RecordingDevice.h"

// The largest single allocation made while a test watches: a hostile count must not turn into
// a large allocation before the bytes are there.
namespace {
// Set to zero by a test before a load and only ever raised by operator new, so after the load it
// holds the largest request since the reset.
std::atomic<size_t> largestAllocation{0};
}
// Replacing the global pair with malloc and free is what the warning is about; here it is the point.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    // Compare-exchange loop: a failed exchange reloads seen with the stored maximum, so the loop
    // ends once that maximum is at least n. Example: stored 100, racing requests of 64 and 4096
    // leave 4096.
    size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
    // malloc(0) may return null, which would look like running out of memory, so a zero-byte
    // request asks for one byte instead.
    if (void* p = std::malloc(n ? n : 1)) return p;
    // A replaced operator new must throw rather than return null when memory runs out.
    throw std::bad_alloc();
}
// Both forms of delete must release with free to match the malloc above; the sized form ignores
// its size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace platform::particles;
namespace fx = particle_fixture;
using particle_test::RecordingDevice;
using Bytes = std::vector<uint8_t>;

// Members are destroyed in reverse order, so library, declared first, outlives the file it
// produced; error stays empty when the load succeeded.
struct Loaded {
    std::unique_ptr<Library> library = std::make_unique<Library>(kLibraryVersion);
    std::unique_ptr<EffectFile> file;
    std::string error;
};

// Only ParticleError is caught, so any other exception fails the calling test. The device is
// attached before the load so that buffers made while reading reach its log.
Loaded load(const Bytes& bytes, RecordingDevice* device = nullptr) {
    Loaded l;
    if (device) l.library->attachDevice(*device);
    MemoryStream stream(bytes);
    try {
        l.file = l.library->loadFromStream(stream);
    } catch (const ParticleError& e) {
        l.error = e.what();
    }
    return l;
}

// The rich fixture links its records by id; after loading, each reference is expected as an index
// into its list, with -1 where no record carries the id.
TEST(Reader, RichFileResolvesItsReferences) {
    RecordingDevice device;
    Loaded l = load(fx::writeFile(fx::richFile()), &device);
    ASSERT_TRUE(l.file) << l.error;
    const ParticleData& d = l.file->data();
    ASSERT_EQ(d.bitmaps.size(), 1u);
    EXPECT_EQ(d.materials[0].maps[0]->bitmap, 0);
    EXPECT_EQ(d.materials[0].maps[1]->bitmap, -1);  // id 9 matches nothing
    EXPECT_EQ(d.objects[0].material, 0);
    EXPECT_EQ(d.nodes[0].object, 0);
    const LayerTemplate& layer = d.emitters[0]->layers[0];
    EXPECT_EQ(layer.shape, 0);
    ASSERT_EQ(layer.meshes.size(), 2u);
    EXPECT_EQ(layer.meshes[0].node, 0);
    EXPECT_EQ(layer.meshes[1].node, -1);
    ASSERT_EQ(layer.nested.size(), 2u);
    EXPECT_EQ(layer.nested[0]->spawnMode, kSpawnAtDeath);
    EXPECT_EQ(layer.colour.repeat, 2u);
    // Two emitters, so index 2 is past the end and -1 before the start: an empty name and a null
    // emitter, not an exception.
    EXPECT_EQ(l.file->emitterCount(), 2);
    EXPECT_EQ(l.file->emitterName(1), "second");
    EXPECT_EQ(l.file->emitterName(2), "");
    EXPECT_EQ(l.file->emitterAt(-1), nullptr);

    // The mesh: one face, three vertices of 24 bytes, white, channel-0 coordinates by texture face.
    ASSERT_EQ(device.meshBuffers.size(), 1u);
    EXPECT_EQ(device.lines("vertexBuffer 3x24").size(), 1u);
    // 72 bytes is three vertices of 24: position 12, colour 4 and texture coordinates 8, which is
    // the layout of struct V.
    const Bytes& bytes = device.meshBuffers[0]->bytes;
    ASSERT_EQ(bytes.size(), 72u);
    struct V {
        float x, y, z;
        uint32_t colour;
        float u, v;
    } v[3];
    std::memcpy(v, bytes.data(), 72);
    EXPECT_EQ(v[1].x, 1);
    EXPECT_EQ(v[2].y, 1);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].v, 1);  // texture face {2, 1, 0}: vertex 0 takes texture vertex 2 = (0, 1)
    // By the same texture face, vertex 2 takes texture vertex 0, which is (0, 0).
    EXPECT_EQ(v[2].u, 0);
    EXPECT_EQ(v[2].v, 0);
    EXPECT_NE(l.file->meshBuffer(0), nullptr);
}

// Every reference names an id that no record carries; each must resolve to -1 and the file must
// still load.
TEST(Reader, UnmatchedIdsLeaveReferencesEmpty) {
    fx::File f;
    f.bitmaps.push_back({1, "b", {}});
    f.materials.push_back({2, {fx::MapRef{8}}});
    f.objects.push_back(fx::triangle(3));
    f.objects[0].materialId = 7;
    f.nodes.push_back({4, 5});
    fx::Layer layer = fx::plainLayer(1, 1);
    layer.hasShape = true;
    layer.shapeId = 99;
    layer.meshes = {fx::MeshUse{6}};
    f.emitters.push_back(fx::namedEmitter("e", {layer}));
    RecordingDevice device;
    Loaded l = load(fx::writeFile(f), &device);
    ASSERT_TRUE(l.file) << l.error;
    const ParticleData& d = l.file->data();
    EXPECT_EQ(d.materials[0].maps[0]->bitmap, -1);
    EXPECT_EQ(d.objects[0].material, -1);
    EXPECT_EQ(d.nodes[0].object, -1);
    EXPECT_EQ(d.emitters[0]->layers[0].shape, -1);
    EXPECT_EQ(d.emitters[0]->layers[0].meshes[0].node, -1);
    EXPECT_TRUE(device.meshBuffers.empty());  // the node has no object
}

// Sixteen levels of nesting load and seventeen are refused as corrupted, so the limit lies exactly
// between them.
TEST(Reader, NestingDepth) {
    for (int depth : {4, 16}) {
        Loaded l = load(fx::writeFile(fx::nestedFile(depth)));
        EXPECT_TRUE(l.file) << depth << ": " << l.error;
    }
    Loaded deep = load(fx::writeFile(fx::nestedFile(17)));
    EXPECT_EQ(deep.error, errors::corrupted);
}

// Cuts the rich file at every length short of its end; each prefix must fail with a read error,
// never load or fail some other way. keepVertices off stops the shared device's log growing over
// all these loads.
TEST(Reader, EveryTruncationIsRejected) {
    const Bytes whole = fx::writeFile(fx::richFile());
    RecordingDevice device;
    device.keepVertices = false;
    for (size_t n = 0; n < whole.size(); ++n) {
        Loaded l = load(Bytes(whole.begin(), whole.begin() + long(n)), &device);
        ASSERT_FALSE(l.file) << "cut at " << n;
        // rfind with position 0 can only match at the start, so this is a starts-with check.
        ASSERT_EQ(l.error.rfind("Archive serialization error: Cannot read ", 0), 0u) << "cut at " << n << ": " << l.error;
    }
}

// Each case puts 0xFFFFFFFF where a different count is read; only 64 bytes follow, so the load
// must fail, and no single allocation may reach 1 MiB, which a reservation sized by the count
// would exceed.
TEST(Reader, HostileCountsAllocateNothingLarge) {
    // Each case: the bytes before a count, then the count 0xFFFFFFFF, then a little padding.
    auto words = [](std::initializer_list<uint32_t> ws) {
        fx::Bytes b;
        // Every case begins with the same two words; the zero words the cases add push the hostile
        // count one field further each time.
        b.u32(0x4f525950).u32(0x24000);
        for (uint32_t w : ws) b.u32(w);
        return b;
    };
    struct Case {
        const char* name;
        fx::Bytes before;
    };
    fx::Bytes objectVertices = words({0, 0, 1, 1, 1});
    objectVertices.u8(0);
    for (int i = 0; i < 12; ++i) objectVertices.f32(0);
    fx::Bytes bitmapName = words({1, 1});
    bitmapName.u8(0xFF).u16(0xFFFF);
    fx::Bytes shapeFrames = words({0, 0, 0, 0, 1});
    fx::Bytes curveKeys = words({0, 0, 0, 0, 0, 1});
    const Case cases[] = {
        {"bitmaps", words({})},
        {"materials", words({0})},
        {"objects", words({0, 0})},
        {"nodes", words({0, 0, 0})},
        {"shapes", words({0, 0, 0, 0})},
        {"emitters", words({0, 0, 0, 0, 0})},
        {"vertices", objectVertices},
        {"string length", bitmapName},
        {"frames", shapeFrames},
        {"curve keys", curveKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::Bytes b = c.before;
        b.u32(0xFFFFFFFF);
        for (int i = 0; i < 64; ++i) b.u8(0);
        // Reset per case so each measures only its own load.
        largestAllocation = 0;
        Loaded l = load(b.out);
        EXPECT_FALSE(l.file);
        EXPECT_FALSE(l.error.empty());
        EXPECT_LT(largestAllocation.load(), size_t(1) << 20);
    }
}

// Each case spoils one field of a one-triangle object; the load must be refused as corrupted
// before any mesh buffer is requested.
TEST(Reader, MalformedGeometryIsRejected) {
    struct Case {
        const char* name;
        void (*spoil)(fx::Object&);
    };
    const Case cases[] = {
        {"object kind 2", [](fx::Object& o) { o.kind = 2; }},
        {"129 channels", [](fx::Object& o) { o.channels.resize(129); }},
        {"faces without channel 0", [](fx::Object& o) { o.channels.clear(); }},
        {"fewer texture faces than faces", [](fx::Object& o) { o.faces.push_back({0, 1, 2}); }},
        {"face index out of range", [](fx::Object& o) { o.faces[0][2] = 3; }},
        {"texture face index out of range", [](fx::Object& o) { o.channels[0].faces[0][0] = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::File f;
        f.objects.push_back(fx::triangle(1));
        c.spoil(f.objects[0]);
        RecordingDevice device;
        EXPECT_EQ(load(fx::writeFile(f), &device).error, errors::corrupted);
        EXPECT_TRUE(device.meshBuffers.empty());
    }
    // 128 channels are allowed.
    fx::File f;
    f.objects.push_back(fx::triangle(1));
    f.objects[0].channels.resize(128);
    RecordingDevice device;
    EXPECT_TRUE(load(fx::writeFile(f), &device).file);
}

// The cap itself loads and one above it does not; 0xFFFFFFFF, the largest value the word holds,
// must be refused too.
TEST(Reader, PerBirthCountsAboveTheParticleCapAreRefused) {
    const uint32_t cap = detail::kMaxParticles;
    struct Case {
        uint32_t perBirth;
        bool loads;
    };
    for (const Case c : {Case{0, true}, Case{cap, true}, Case{cap + 1, false}, Case{0xFFFFFFFF, false}}) {
        SCOPED_TRACE(c.perBirth);
        fx::File f;
        f.emitters.push_back(fx::namedEmitter("ring", {fx::plainLayer(30, 1)}));
        f.emitters[0].perBirth = c.perBirth;
        Loaded l = load(fx::writeFile(f));
        EXPECT_EQ(bool(l.file), c.loads);
        EXPECT_EQ(l.error, c.loads ? "" : errors::corrupted);
    }
    // The files the fuzzer found ask for about 1.9 billion; at the cap the rest of them reads.
    for (const fx::FoundFile& found : fx::foundFiles()) {
        SCOPED_TRACE(found.name);
        // Confirms each recorded offset holds a count above the cap, so the refusal below comes
        // from that count.
        for (size_t at : found.perBirthAt) ASSERT_GT(fx::perBirthCount(found.bytes, at), cap) << at;
        EXPECT_EQ(load(found.bytes).error, errors::corrupted);
        // withPerBirth lowers those counts to the cap; the file must then load, showing the count
        // was its only fault.
        Loaded atCap = load(fx::withPerBirth(found, cap));
        ASSERT_TRUE(atCap.file) << atCap.error;
        EXPECT_EQ(atCap.file->emitterAt(0)->perBirth, cap);
    }
}

// An object with faces placed by a node needs a mesh buffer, so loading without a device fails
// with noDevice; once faces and channels are cleared no device call for the mesh is made.
TEST(Reader, MeshesNeedADeviceButFacelessObjectsDoNot) {
    fx::File f;
    f.objects.push_back(fx::triangle(1));
    f.nodes.push_back({1, 1});
    EXPECT_EQ(load(fx::writeFile(f)).error, errors::noDevice);

    f.objects[0].faces.clear();
    f.objects[0].channels.clear();
    RecordingDevice device;
    Loaded l = load(fx::writeFile(f), &device);
    ASSERT_TRUE(l.file) << l.error;
    EXPECT_TRUE(device.lines("vertexBuffer 0").empty());  // no zero-sized request
    EXPECT_EQ(device.lines("vertexBuffer").size(), 1u);   // only the particle buffer
    // The faceless object is given no mesh buffer.
    EXPECT_EQ(l.file->meshBuffer(0), nullptr);
}

// 0x1010A is accepted and 0x1010B refused; the expected message spells the two words as 1.1.10 and
// 1.1.11.
TEST(Library, VersionWordAndEmitterNames) {
    EXPECT_NO_THROW(Library(0x1010A));
    try {
        Library wrong(0x1010B);
        FAIL() << "another version word was accepted";
    } catch (const ParticleError& e) {
        EXPECT_STREQ(e.what(), "Incompatible particle library version (library = 1.1.10, caller = 1.1.11)");
    }
    Loaded l = load(fx::writeFile(fx::richFile()), nullptr);
    // No device: the rich file has a mesh.
    EXPECT_EQ(l.error, errors::noDevice);

    fx::File f;
    f.emitters = {fx::namedEmitter("Fire", {}), fx::namedEmitter("fire", {}), fx::namedEmitter("Fire", {})};
    Loaded names = load(fx::writeFile(f));
    ASSERT_TRUE(names.file);
    EXPECT_EQ(names.file->findEmitter("Fire"), names.file->emitterAt(0));  // first match
    EXPECT_EQ(names.file->findEmitter("fire"), names.file->emitterAt(1));  // case-sensitive
    // A prefix of a name is no match.
    EXPECT_EQ(names.file->findEmitter("Fir"), nullptr);
    try {
        names.file->createEmitter("smoke");
        FAIL() << "an unknown emitter was made";
    } catch (const ParticleError& e) {
        EXPECT_STREQ(e.what(), "Unable to find Pyro emitter 'smoke'");
    }
    // createEmitter finds its template by the same exact, case-sensitive name.
    EXPECT_EQ(names.file->createEmitter("fire")->name(), "fire");
}

// Each case makes one device call fail with its own code; the GraphicsError must carry that call's
// message and the device's code unchanged. Failures may come from loading or from createTextures,
// so both sit inside the try.
TEST(Library, DeviceFailuresThrowGraphicsErrors) {
    struct Case {
        const char* name;
        void (*arrange)(RecordingDevice&);
        bool meshOnly;  // the file has a mesh and a bitmap but no shape
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"mesh buffer", [](RecordingDevice& d) { d.meshBufferResult = -7; }, false,
         "Unable to create mesh vertex buffer", -7},
        {"mesh copy", [](RecordingDevice& d) { d.meshCopyResult = -2; }, false,
         "Can't copy buffer data to mesh vertex buffer", -2},
        {"shape bitmap", [](RecordingDevice& d) { d.bitmapResult = -3; }, false, "Can't create shape bitmap", -3},
        {"shape texture", [](RecordingDevice& d) { d.textureResult = -4; }, false, "Can't create shape texture", -4},
        {"mesh bitmap", [](RecordingDevice& d) { d.bitmapResult = -5; }, true, "Can't create mesh bitmap", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::File f = fx::richFile();
        // Without shapes no shape bitmap is made first, so the failing bitmap is the mesh's and
        // its message differs.
        if (c.meshOnly) f.shapes.clear();
        RecordingDevice device;
        c.arrange(device);
        Library library(kLibraryVersion);
        library.attachDevice(device);
        const Bytes bytes = fx::writeFile(f);
        MemoryStream stream(bytes);
        try {
            auto file = library.loadFromStream(stream);
            file->createTextures("fx");
            FAIL() << "no graphics error";
        } catch (const GraphicsError& e) {
            EXPECT_EQ(e.what(), std::string(c.text));
            EXPECT_EQ(e.code(), c.code);
        }
    }
    // attachDevice requests the particle vertex buffer at once, so its failure surfaces there and
    // the library keeps no device.
    RecordingDevice refusing;
    refusing.vertexBufferResult = -9;
    Library library(kLibraryVersion);
    try {
        library.attachDevice(refusing);
        FAIL() << "no graphics error";
    } catch (const GraphicsError& e) {
        EXPECT_STREQ(e.what(), "Can't particles vertex buffer");
        EXPECT_EQ(e.code(), -9);
    }
    EXPECT_EQ(library.device(), nullptr);
}

TEST(Images, Recognition) {
    const fx::Picture p = fx::spot(4, 0x123456);
    Bytes tgaHeader(18, 0);
    // Smallest TGA header: image type 2 at byte 2, width 1 at byte 12, height 1 at byte 14, depth
    // 24 at byte 16; the copies below spoil only the depth or the width.
    tgaHeader[2] = 2, tgaHeader[12] = 1, tgaHeader[14] = 1, tgaHeader[16] = 24;
    Bytes tgaBadDepth = tgaHeader;
    tgaBadDepth[16] = 15;
    Bytes tgaNoWidth = tgaHeader;
    tgaNoWidth[12] = 0;
    Bytes exif = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0, 0};
    const Bytes png = fx::encodePng(p);
    struct Case {
        const char* name;
        Bytes data;
        ImageFormat format;
    };
    const Case cases[] = {
        {"png", png, kImagePng},
        {"jpeg", fx::encodeJpeg(p), kImageJpeg},
        {"tga", fx::encodeTga(p), kImageTga},
        {"tga header alone", tgaHeader, kImageTga},
        {"psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0}, kImagePsd},
        {"dds", {'D', 'D', 'S', ' ', 0x7C, 0, 0, 0}, kImageDds},
        {"jpeg 2000", {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '}, kImageJpeg2000},
        {"exif jpeg", exif, kImageUnknown},
        {"tga of 15 bits", tgaBadDepth, kImageUnknown},
        {"tga of width 0", tgaNoWidth, kImageUnknown},
        {"seven bytes of png", Bytes(png.begin(), png.begin() + 7), kImageUnknown},
        {"nothing", {}, kImageUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recogniseImage(c.data), c.format);
    }
}

// Pixels are 0xAABBGGRR, so 0xFF0000FF is opaque red. The round trips cover PNG and TGA in
// bottom-first and top-first row order, with run-length packing and as 8-bit grey.
TEST(Images, DecodersGiveRedInTheLowByte) {
    fx::Picture p{3, 2, {0xFF0000FF, 0x8000FF00, 0x00FF0000, 0xFFFFFFFF, 0xFF000000, 0x40102030}};
    fx::Picture grey{2, 2, {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040}};
    struct Case {
        const char* name;
        Bytes data;
        const fx::Picture& expected;
    };
    const Case cases[] = {
        {"png", fx::encodePng(p), p},
        {"tga 32", fx::encodeTga(p, {32, false, false}), p},
        {"tga 32 top first", fx::encodeTga(p, {32, false, true}), p},
        {"tga 32 run-length", fx::encodeTga(p, {32, true, false}), p},
        {"tga 8 grey run-length top first", fx::encodeTga(grey, {8, true, true}), grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage out;
        std::string why;
        ASSERT_TRUE(decodeImage(c.data, out, why)) << why;
        EXPECT_EQ(out.width, c.expected.width);
        EXPECT_EQ(out.pixels, c.expected.pixels);
    }
    // 24-bit TGA and JPEG are opaque; JPEG is lossy, so only near.
    fx::Picture opaque = fx::solid(8, 8, 0xFF2080E0);
    DecodedImage out;
    std::string why;
    ASSERT_TRUE(decodeImage(fx::encodeTga(opaque, {24, true, false}), out, why)) << why;
    EXPECT_EQ(out.pixels, opaque.pixels);
    // Pixel 9 is row 1, column 1 of the 8x8 image. From 0xFF2080E0, red is 0xE0 in the low byte
    // and blue is 0x20 in bits 16 to 23, each allowed 4 either way for JPEG loss; alpha must be
    // exactly 0xFF.
    ASSERT_TRUE(decodeImage(fx::encodeJpeg(opaque), out, why)) << why;
    ASSERT_EQ(out.pixels.size(), 64u);
    EXPECT_NEAR(int(out.pixels[9] & 0xFF), 0xE0, 4);
    EXPECT_NEAR(int(out.pixels[9] >> 16 & 0xFF), 0x20, 4);
    EXPECT_EQ(out.pixels[9] >> 24, 0xFFu);
}

// Prefixes of 8, 15, 22, ... bytes of each encoding. A decoder may still succeed on some, but any
// failure must give a reason and leave no pixels.
TEST(Images, BrokenImagesFailCleanly) {
    const fx::Picture p = fx::spot(16, 0x336699);
    for (const Bytes& whole : {fx::encodePng(p), fx::encodeJpeg(p), fx::encodeTga(p, {32, true, false}),
                               fx::encodeTga(p, {24, false, false})}) {
        for (size_t n = 8; n < whole.size(); n += 7) {
            DecodedImage out;
            std::string why;
            Bytes cut(whole.begin(), whole.begin() + long(n));
            if (!decodeImage(cut, out, why)) {
                EXPECT_FALSE(why.empty());
                EXPECT_TRUE(out.pixels.empty());
            }
        }
    }
}

TEST(Textures, NamedDecodedOnlyWhenNeededAndRefusedFormatsSkipTheShape) {
    fx::File f;
    fx::Shape animated;
    animated.id = 1;
    animated.frames = {{fx::encodePng(fx::spot(4, 0xFF)), 4, 4}, {fx::encodeTga(fx::spot(2, 0xFF00)), 2, 2}};
    fx::Shape refused;
    refused.id = 2;
    refused.frames = {{fx::encodeTga(fx::spot(2, 0xFF00)), 2, 2},
                      {{'D', 'D', 'S', ' ', 1, 2, 3, 4, 5}, 2, 2},
                      {fx::encodePng(fx::spot(2, 0xFF)), 2, 2}};
    f.shapes = {animated, refused};
    f.bitmaps = {{1, "ok", fx::encodePng(fx::solid(2, 1, 0xFFFFFFFF))}, {2, "psd", {'8', 'B', 'P', 'S', 0, 0, 0, 0}}};
    RecordingDevice device;
    // The device claims this frame already, so its bitmap is made empty instead of being decoded.
    device.held.insert("fx, shape=0, frame=1");
    Loaded l = load(fx::writeFile(f), &device);
    ASSERT_TRUE(l.file) << l.error;
    testing::internal::CaptureStdout();
    l.file->createTextures("fx");
    const std::string printed = testing::internal::GetCapturedStdout();
    // One printed line for each refused image: the DDS frame of the second shape and the PSD
    // bitmap.
    EXPECT_EQ(printed, "Can only handle PNG & TGA, not Format #'4'\nCan only handle PNG & TGA, not Format #'5'\n");

    const std::vector<std::string> bitmaps = device.lines("bitmap");
    const std::vector<std::string> expected = {
        "bitmap fx, shape=0, frame=0 4x4",
        "bitmap fx, shape=0, frame=1 0x0 empty",  // held by the device: not decoded
        "bitmap fx, shape=1, frame=0 2x2",
        "bitmap fx, bitmap=0 2x1",
        "bitmap fx, bitmap=1 0x0 empty",  // refused format, handed over empty
    };
    EXPECT_EQ(bitmaps, expected);
    // After a frame of a shape is refused, later frames of that shape are not asked about.
    EXPECT_TRUE(device.lines("needs fx, shape=1, frame=2").empty());  // skipped after the refusal
    EXPECT_NE(l.file->frameTexture(0, 0), nullptr);
    EXPECT_NE(l.file->frameTexture(1, 0), nullptr);
    // The refused shape keeps its first frame's texture but has none for the refused frame or the
    // skipped one.
    EXPECT_EQ(l.file->frameTexture(1, 1), nullptr);
    EXPECT_EQ(l.file->frameTexture(1, 2), nullptr);
    // The first texture made holds the decoded PNG pixels unchanged.
    EXPECT_EQ(device.textures[0]->pixels, fx::spot(4, 0xFF).pixels);

    // Names count in lower-case hexadecimal.
    fx::File many;
    // Eleven shapes, so the last index is 10, which its name spells as "a".
    for (uint32_t i = 0; i < 11; ++i) many.shapes.push_back({i, "s", {{fx::encodeTga(fx::spot(2, 0xFF)), 2, 2}}});
    RecordingDevice hexDevice;
    Loaded h = load(fx::writeFile(many), &hexDevice);
    ASSERT_TRUE(h.file);
    h.file->createTextures("p");
    EXPECT_EQ(hexDevice.lines("bitmap p, shape=a, frame=0").size(), 1u);
    // After destroyTextures, frame lookups return null.
    h.file->destroyTextures();
    EXPECT_EQ(h.file->frameTexture(10, 0), nullptr);
}

}  // namespace
