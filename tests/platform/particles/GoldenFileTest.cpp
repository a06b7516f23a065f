// Particle files written byte by byte, without the fixture writer, so that the reader and the
// writer cannot share one misreading of the format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Errors.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Library.h"
#include "tests/platform/particles/RecordingDevice.h"

namespace {

using namespace platform::particles;
using Bytes = std::vector<uint8_t>;

void add(Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
// Little-endian, low byte first: 300 (0x12C) becomes 2C 01 00 00, the order the string-length
// cases below also rely on.
void addWord(Bytes& b, uint32_t v) { add(b, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
// Appends the float's bit pattern as one little-endian word, so 0.5f lands as the four bytes of
// 0x3F000000.
void addFloat(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    addWord(b, v);
}
// Each empty curve is eight bytes, the same as emptyCurve().
void addEmptyCurves(Bytes& b, int n) {
    for (int i = 0; i < n; ++i) addWord(b, 0), addWord(b, 0);  // no keys, not smooth
}

// Magic, then the version word 00 40 02 00, which reads little-endian as 0x24000, the value the
// fixture writer puts in File::version.
const Bytes kHeader = {'P', 'Y', 'R', 'O', 0x00, 0x40, 0x02, 0x00};

// Header, four empty geometry counts, no shapes; the emitter count comes next.
Bytes beforeEmitters() {
    Bytes b = kHeader;
    // Counts in reader order: bitmaps, materials, objects, nodes, shapes.
    for (int i = 0; i < 5; ++i) addWord(b, 0);
    return b;
}

void addTrailer(Bytes& b) {
    // Thirteen zero words, 52 bytes, matching the thirteen the fixture writer appends after the
    // emitters; a single byte past them makes the load fail.
    for (int i = 0; i < 13; ++i) addWord(b, 0);
}

// One emitter without layers; `e1` replaces the first curve and `name` is the name's bytes with
// their length prefix. Colour (0.25, 0.5, 0.75, 1) and value F 42 follow, so a misread length
// shows up as wrong values or a wrong end.
Bytes oneEmitter(const Bytes& e1, const Bytes& name) {
    Bytes b = beforeEmitters();
    addWord(b, 1);
    b.insert(b.end(), e1.begin(), e1.end());
    // Fourteen more empty curves make fifteen with e1, the slots before the drift pair; e1 is read
    // back as the life curve.
    addEmptyCurves(b, 14);
    addFloat(b, 0), addFloat(b, 0);  // drift
    addEmptyCurves(b, 1);            // E16
    addWord(b, 0);                   // layers
    b.insert(b.end(), name.begin(), name.end());
    for (float c : {0.25f, 0.5f, 0.75f, 1.0f}) addFloat(b, c);
    for (int i = 0; i < 6; ++i) addWord(b, 0);  // spacing, per birth, two-sided twice, shape, 3-D
    addEmptyCurves(b, 3);                       // E17-E19
    addWord(b, 1);                              // spawn mode
    addFloat(b, 42);
    addTrailer(b);
    return b;
}

// Eight zero bytes: key count 0 and smooth flag 0.
Bytes emptyCurve() { return {0, 0, 0, 0, 0, 0, 0, 0}; }

// One result per load: file stays null and error holds the message on failure, while error stays
// empty on success; each load gets its own Library built with kLibraryVersion.
struct Loaded {
    std::unique_ptr<Library> library = std::make_unique<Library>(kLibraryVersion);
    std::unique_ptr<EffectFile> file;
    std::string error;
};

// ReaderError is caught before ParticleError and prefixed, so an exception of that type leaving
// loadFromStream shows up in the compared text instead of passing as an ordinary load error.
Loaded load(const Bytes& bytes) {
    Loaded l;
    MemoryStream stream(bytes);
    try {
        l.file = l.library->loadFromStream(stream);
    } catch (const ReaderError& e) {
        l.error = std::string("reader error escaped: ") + e.what();
    } catch (const ParticleError& e) {
        l.error = e.what();
    }
    return l;
}

TEST(GoldenFile, SizesAroundTheSmallestFile) {
    // Eight bytes: magic and version, then the bitmap count cannot be read.
    Loaded eight = load(kHeader);
    // After the eight header bytes the stream is empty, so the first count read, four bytes, finds
    // none.
    EXPECT_EQ(eight.error, "Archive serialization error: Cannot read 4 bytes, 0 read");
    EXPECT_FALSE(eight.file);

    Bytes smallest = beforeEmitters();
    addWord(smallest, 0);
    addTrailer(smallest);
    // 84 = 8 header bytes + 5 counts × 4 + emitter count 4 + 13 trailer words × 4.
    ASSERT_EQ(smallest.size(), 84u);
    Loaded ok = load(smallest);
    EXPECT_EQ(ok.error, "");
    ASSERT_TRUE(ok.file);
    EXPECT_EQ(ok.file->emitterCount(), 0);

    Bytes longer = smallest;
    // One byte past the trailer must fail the whole load, so the reader checks that nothing is
    // left over.
    longer.push_back(0);
    Loaded extra = load(longer);
    EXPECT_EQ(extra.error, "Invalid or corrupted .pyro file ");
    EXPECT_FALSE(extra.file);
}

TEST(GoldenFile, MagicAndVersions) {
    struct Case {
        const char* name;
        Bytes header;
        const char* error;
    };
    // older is FF 3F 02 00 = 0x23FFF, one below 0x24000, and newer is 0x24001, one above, so both
    // version bounds are pinned exactly.
    const Case cases[] = {
        {"wrong magic", {'P', 'Y', 'R', 'A', 0x00, 0x40, 0x02, 0x00}, "Invalid .pyro file ID"},
        {"older", {'P', 'Y', 'R', 'O', 0xFF, 0x3F, 0x02, 0x00}, errors::oldVersion},
        {"newer", {'P', 'Y', 'R', 'O', 0x01, 0x40, 0x02, 0x00}, errors::newVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = c.header;
        // Five counts plus an emitter count of zero, then the trailer: only the header differs
        // from the valid 84-byte file.
        for (int i = 0; i < 6; ++i) addWord(b, 0);
        addTrailer(b);
        EXPECT_EQ(load(b).error, c.error);
    }
    EXPECT_STREQ(errors::oldVersion, "File was saved using old Pyro editor. Please, update this .pyro file.");
    EXPECT_STREQ(errors::newVersion,
                 "File was saved using new Pyro editor. Please, make sure your are using SDK from the same distribution.");
}

TEST(GoldenFile, OneKeyCurveIs36Bytes) {
    Bytes curve;
    addWord(curve, 1);
    addFloat(curve, 3), addFloat(curve, 7.5f);
    for (int i = 0; i < 5; ++i) addFloat(curve, 99);  // further values, unused
    addWord(curve, 1);                                // smooth
    // 36 = count 4 + time and value 8 + five further floats 20 + smooth flag 4.
    ASSERT_EQ(curve.size(), 36u);
    Loaded l = load(oneEmitter(curve, {1, 'e'}));
    ASSERT_TRUE(l.file) << l.error;
    const EmitterTemplate* e = l.file->emitterAt(0);
    ASSERT_EQ(e->curves[eLife].keys.size(), 1u);
    EXPECT_EQ(e->curves[eLife].keys[0].time, 3);
    EXPECT_EQ(e->curves[eLife].keys[0].value, 7.5f);
    EXPECT_TRUE(e->curves[eLife].smooth);
    EXPECT_EQ(e->name, "e");
    EXPECT_EQ(e->colour[2], 0.75f);
    EXPECT_EQ(e->valueF, 42);
}

TEST(GoldenFile, StringLengthForms) {
    struct Case {
        const char* name;
        Bytes prefix;
        size_t length;
    };
    // 0xFF as the first byte escapes to a u16 length, and a u16 of 0xFFFE or 0xFFFF escapes again
    // to a u32; 255 itself must take the u16 form because the one-byte form reserves 0xFF.
    const Case cases[] = {
        {"254 in one byte", {0xFE}, 254},
        {"255 needs the u16 form", {0xFF, 0xFF, 0x00}, 255},
        {"u16 form", {0xFF, 0x2C, 0x01}, 300},
        {"u32 form after 0xFFFE", {0xFF, 0xFE, 0xFF, 0x10, 0x00, 0x00, 0x00}, 16},
        {"u32 form after 0xFFFF", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}, 65536},
        {"empty", {0x00}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes name = c.prefix;
        std::string text;
        // Letters cycle a to z so that a read starting or stopping at the wrong byte yields a
        // different string.
        for (size_t i = 0; i < c.length; ++i) text.push_back(char('a' + i % 26));
        name.insert(name.end(), text.begin(), text.end());
        Loaded l = load(oneEmitter(emptyCurve(), name));
        ASSERT_TRUE(l.file) << l.error;
        EXPECT_EQ(l.file->emitterName(0), text);
        // Colour and value F come after the name and catch a reader that consumed more or fewer
        // bytes than the prefix states.
        EXPECT_EQ(l.file->emitterAt(0)->colour[0], 0.25f);
        EXPECT_EQ(l.file->emitterAt(0)->valueF, 42);
    }
}

TEST(GoldenFile, InnerZeroEndsTheTextButNotTheString) {
    // Length 6 covers f i r 0 e x: the name ends at the zero, yet all six bytes are skipped, as
    // value F still reading 42 shows.
    Loaded l = load(oneEmitter(emptyCurve(), {6, 'f', 'i', 'r', 0, 'e', 'x'}));
    ASSERT_TRUE(l.file) << l.error;
    EXPECT_EQ(l.file->emitterName(0), "fir");
    EXPECT_TRUE(l.file->findEmitter("fir"));
    EXPECT_FALSE(l.file->findEmitter("firex"));
    EXPECT_EQ(l.file->emitterAt(0)->valueF, 42);
}

TEST(GoldenFile, LayerWithoutShapeReadsNoShapeId) {
    // A layer whose has-shape flag is zero: the next field is its name, not an id.
    Bytes b = beforeEmitters();
    addWord(b, 1);
    // Fifteen emitter curves, then the drift pair and one more curve, as in oneEmitter.
    addEmptyCurves(b, 15);
    addFloat(b, 0), addFloat(b, 0);
    addEmptyCurves(b, 1);
    addWord(b, 1);                       // one layer
    addWord(b, 0);                       // has shape: no
    add(b, {2, 'L', '1'});               // name
    addWord(b, 1);                       // destination blend
    addWord(b, 2), addWord(b, 45);       // rotation mode, angle
    addWord(b, 0), addWord(b, 1);        // flips
    addWord(b, 3);                       // flags
    addWord(b, 0), addWord(b, 0), addWord(b, 0);  // empty gradient, repeat, random
    // 23 curves, layer slots life through visibilityOverLife.
    addEmptyCurves(b, 23);
    addFloat(b, 0.5f);                   // attachment
    addWord(b, 1);                       // newest first
    // 3 curves: birthValue, birthValueVar and the unused slot after them.
    addEmptyCurves(b, 3);
    addWord(b, 0);                       // nested emitters
    addWord(b, 2);                       // orientation
    addFloat(b, 0), addFloat(b, 0), addFloat(b, 0);
    // 9 curves, elevationA through spinVar.
    addEmptyCurves(b, 9);
    addWord(b, 0);                       // meshes
    addWord(b, 1), addWord(b, 77);       // source blend, burst count
    // 3 curves, meshSpin through meshSpinOverLife; pivot X and Y follow.
    addEmptyCurves(b, 3);
    addFloat(b, 0.25f), addFloat(b, 0.75f);
    // The emitter's tail: name E, colour, six words, three curves, spawn mode 0 and value F 1.
    add(b, {1, 'E'});
    for (int i = 0; i < 4; ++i) addFloat(b, 1);
    for (int i = 0; i < 6; ++i) addWord(b, 0);
    addEmptyCurves(b, 3);
    addWord(b, 0), addFloat(b, 1);
    addTrailer(b);
    Loaded l = load(b);
    ASSERT_TRUE(l.file) << l.error;
    const LayerTemplate& layer = l.file->emitterAt(0)->layers.at(0);
    // With has-shape zero no id was read, and the layer reports -1.
    EXPECT_EQ(layer.shape, -1);
    EXPECT_TRUE(layer.destinationBlend);
    EXPECT_EQ(layer.rotationAngle, 45);
    EXPECT_TRUE(layer.flipVertical);
    EXPECT_EQ(layer.flags, 3u);
    EXPECT_EQ(layer.attachment, 0.5f);
    EXPECT_EQ(layer.orientationMode, 2u);
    EXPECT_EQ(layer.burstCount, 77u);
    EXPECT_EQ(layer.pivotY, 0.75f);
    EXPECT_EQ(l.file->emitterName(0), "E");
}

}  // namespace
