/*
 * Checks the image loader end to end: files built in memory are mounted as archives, served
 * through an archive manager the fixture installs by accessor, and read by path. Each test opens
 * or sizes a file, decodes it, and then copies a rectangle into MemoryImage or reads one channel;
 * before a decode, both of those calls fail. Target buffers start filled with kUntouched, so any
 * pixel written outside the asked rectangle shows in the comparison. Other tests cover the alpha
 * companion named with a trailing underscore, .pkm headers, source identity, damaged files and
 * reset.
 */
#include "engine/resources/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "engine/files/Archive.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/OpenFile.h"
#include "engine/render/ImageData.h"
#include "platform/system/Log.h"
#include "support/TempDir.h"
#include "tests/engine/files/PackageTestWriter.h"
#include "tests/engine/files/ZipTestWriter.h"
#include "tests/engine/resources/ImageFixtures.h"

namespace QV {
namespace {

using test::Bytes;
using test::JpegFixture;
using test::JpegHeader;
using test::PngFixture;

// Marks every texel the loader has not written, so a comparison shows stray or missing writes.
constexpr uint32_t kUntouched = 0x5A5A5A5Au;

// Image data in memory with a texture exactly its rows: a write outside it is a heap overflow.
class MemoryImage : public ImageData {
public:
    // The texture defaults to the image's size, and the pixel vector holds exactly the texture.
    // Any write past it falls outside the vector.
    MemoryImage(int32_t w, int32_t h, int32_t tw = 0, int32_t th = 0)
        : ImageData(nullptr, "memory", w, h, tw ? tw : w, th ? th : h),
          pixels(size_t(textureWidth) * textureHeight, kUntouched) {}
    // Bits exist only while locked, so copyTo has to lock first. noBits makes a lock succeed with
    // no buffer, which is the case that logs an error.
    uint8_t* getBits() override { return lockCount > 0 && !noBits ? reinterpret_cast<uint8_t*>(pixels.data()) : nullptr; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * textureWidth + x]; }
    // The image's own rectangle, row after row.
    std::vector<uint32_t> image() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(at(x, y));
        return out;
    }

    std::vector<uint32_t> pixels;
    bool failLock = false;
    bool noBits = false;

protected:
    // The pitch is the texture width times 4 bytes, one uint32_t texel each; failLock makes the
    // lock itself fail.
    bool doLock(int32_t) override {
        pitch = textureWidth * 4;
        return !failLock;
    }
    bool doUnlock() override { return true; }
};

ArchiveManager* installedManager = nullptr;
// The accessor is a plain function, so the manager it returns is kept in this global. Tests
// repoint installedManager to serve files from another manager.
ArchiveManager* currentManager() { return installedManager; }

// Files are served from an archive manager of the test's own, as the program serves them.
class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        installedManager = manager.get();
        // Keeps the previous accessor so TearDown can put it back for the tests that follow.
        savedAccessor = setArchiveManagerAccessor(&currentManager);
    }
    void TearDown() override {
        setArchiveManagerAccessor(savedAccessor);
        installedManager = nullptr;
    }

    // A fresh manager whose first archive is a zip in memory holding just these files (stored, so
    // damaged bytes stay as they are).
    std::shared_ptr<Archive> mount(const std::map<std::string, Bytes>& files) {
        test::ZipTestWriter writer;
        for (const auto& [name, bytes] : files) writer.add(name, bytes, 0);
        // The 0 passed to add above stores each entry uncompressed, so damaged bytes reach the
        // loader as written.
        const std::string zip = writer.build().str();
        std::shared_ptr<Archive> archive = Archive::fromMemory(Archive::kZip, "test", zip.data(), zip.size(), false);
        // Replacing the manager destroys the old one, so installedManager is repointed at once;
        // otherwise the accessor would hand out a deleted manager.
        manager = std::make_unique<ArchiveManager>();
        manager->addArchive(archive);
        installedManager = manager.get();
        // The archive is returned so tests can count the files it still has open.
        return archive;
    }

    std::unique_ptr<ArchiveManager> manager = std::make_unique<ArchiveManager>();
    ArchiveManagerAccessor savedAccessor = nullptr;
};

// Opens, decodes and copies the whole image into fresh image data.
std::vector<uint32_t> decodeAll(ImageLoader& loader, int32_t width, int32_t height) {
    // The target has exactly the image's size. With extension off and alpha-only off, the colour
    // 0xFFFFFF plays no part in the copy.
    MemoryImage target(width, height);
    // EXPECT rather than ASSERT, so a failed decode still returns the unwritten target, whose
    // kUntouched pixels fail the caller's comparison.
    EXPECT_TRUE(loader.decode());
    EXPECT_TRUE(loader.copyTo(0, 0, width, height, &target, 0, 0, false, false, 0xFFFFFF));
    return target.image();
}

// ---- PNG: every colour type and depth ends as 8-bit ARGB

struct PngCase {
    const char* name;
    PngFixture file;
    std::vector<uint32_t> argb;
    std::vector<uint8_t> channel;  // readChannel: alpha for files with an alpha channel, else grey or red
};

PngFixture png(int w, int h, int type, int depth, std::vector<uint8_t> samples) {
    PngFixture f{w, h, type, depth};
    f.samples = std::move(samples);
    return f;
}

PngFixture withPalette(PngFixture f, std::vector<png_color> palette, std::vector<uint8_t> alpha = {}) {
    f.palette = std::move(palette);
    f.paletteAlpha = std::move(alpha);
    return f;
}

// A 5 × 3 RGBA picture whose every pixel differs, interlaced so each Adam7 pass carries some.
PngCase interlacedCase() {
    PngCase c{"interlaced RGBA", png(5, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}), {}, {}};
    c.file.interlaced = true;
    for (int i = 0; i < 15; ++i) {
        // For i = 14: r = 140, g = 241, b = 42, a = 238, giving ARGB 0xEE8CF12A.
        const uint8_t r = uint8_t(10 * i), g = uint8_t(255 - i), b = uint8_t(3 * i), a = uint8_t(17 * i);
        c.file.samples.insert(c.file.samples.end(), {r, g, b, a});
        c.argb.push_back(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        c.channel.push_back(a);
    }
    return c;
}

std::vector<PngCase> pngCases() {
    const std::vector<png_color> two = {{10, 20, 30}, {200, 100, 50}};
    // A grey-image transparency key of 77: pixels of exactly that value take alpha 0.
    static const png_color_16 grey77{0, 0, 0, 0, 77};
    // 16-bit samples keep their high byte. For example, alpha 0x8001 becomes 0x80 and red 0xAB12
    // becomes 0xAB, giving 0x80AB34CD. 1-bit grey 1 becomes 255.
    std::vector<PngCase> cases = {
        {"palette", withPalette(png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0}), two),
         {0xFF0A141E, 0xFFC86432, 0xFFC86432, 0xFF0A141E}, {10, 200, 200, 10}},
        // The transparency chunk becomes alpha; the channel stays the palette entry's red.
        {"palette with tRNS", withPalette(png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0}), two, {0, 128}),
         {0x000A141E, 0x80C86432, 0x80C86432, 0x000A141E}, {10, 200, 200, 10}},
        {"4-bit palette", withPalette(png(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20}), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
         {0xFF010203, 0xFF040506, 0xFF070809}, {1, 4, 7}},
        {"grey", png(2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 77, 128, 255}),
         {0xFF000000, 0xFF4D4D4D, 0xFF808080, 0xFFFFFFFF}, {0, 77, 128, 255}},
        {"grey with alpha", png(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 0, 60, 255, 70, 128, 80, 1}),
         {0x00323232, 0xFF3C3C3C, 0x80464646, 0x01505050}, {0, 255, 128, 1}},
        {"RGB", png(2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252}),
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFFFAFBFC}, {1, 4, 7, 250}},
        {"RGBA", png(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 0, 4, 5, 6, 64, 7, 8, 9, 128, 10, 11, 12, 255}),
         {0x00010203, 0x40040506, 0x80070809, 0xFF0A0B0C}, {0, 64, 128, 255}},
        {"16-bit RGBA", png(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0xAB, 0x12, 0x34, 0x56, 0xCD, 0xEF, 0x80, 0x01,  //
                                                                 0x00, 0xFF, 0xFF, 0x00, 0x7F, 0x7F, 0xFF, 0xFF}),
         {0x80AB34CD, 0xFF00FF7F}, {0x80, 0xFF}},
        {"16-bit grey", png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xFE, 0xDC}), {0xFF121212, 0xFFFEFEFE}, {0x12, 0xFE}},
        // Ten pixels cross a byte boundary: 1011001110.
        {"1-bit grey", png(10, 1, PNG_COLOR_TYPE_GRAY, 1, {0b10110011, 0b10000000}),
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
          0xFF000000},
         {255, 0, 255, 255, 0, 0, 255, 255, 255, 0}},
        interlacedCase(),
    };
    // Only the pixel equal to the key loses its alpha; the channel still reports grey 77 and 78.
    PngCase keyed{"grey with a transparent grey", png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {77, 78}), {0x004D4D4D, 0xFF4E4E4E}, {77, 78}};
    keyed.file.transparentColour = &grey77;
    cases.push_back(keyed);
    return cases;
}

TEST_F(ImageLoaderTest, PngsOfEveryKindBecomeArgbAndGiveTheirOwnChannel) {
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        mount({{"image.png", encodePng(c.file)}});
        ImageLoader loader("image.png");
        EXPECT_EQ(ImageLoader::detectFormat("image.png"), ImageLoader::Format::kPng);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(loader.getSize(w, h));
        EXPECT_EQ(w, c.file.width);
        EXPECT_EQ(h, c.file.height);
        EXPECT_EQ(decodeAll(loader, w, h), c.argb);

        // Two extra bytes of 0xEE sit past the w × h bytes that readChannel should fill, so any
        // overrun shows.
        std::vector<uint8_t> channel(c.channel.size() + 2, 0xEE);
        ASSERT_TRUE(loader.readChannel(0, 0, w, h, channel.data(), 0));
        EXPECT_EQ(std::vector<uint8_t>(channel.begin(), channel.begin() + w * h), c.channel);
        EXPECT_EQ(channel[w * h], 0xEE) << "nothing past the rectangle";

        // Alpha only: the given colour everywhere, alpha from the same channel.
        MemoryImage alpha(w, h);
        // Alpha-only copies use the given colour for every pixel and take the alpha from the same
        // channel readChannel gives.
        ASSERT_TRUE(loader.copyTo(0, 0, w, h, &alpha, 0, 0, false, true, 0x123456));
        std::vector<uint32_t> expected;
        for (uint8_t a : c.channel) expected.push_back(uint32_t(a) << 24 | 0x123456);
        EXPECT_EQ(alpha.image(), expected);
    }
}

TEST_F(ImageLoaderTest, ReadChannelTakesARectangleAndSkipsAfterEachRow) {
    mount({{"grey.png", test::encodeGreyPng(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})}});
    ImageLoader loader("grey.png");
    std::vector<uint8_t> out(6, 0);
    EXPECT_FALSE(loader.readChannel(0, 0, 1, 1, out.data(), 0)) << "not decoded yet";
    ASSERT_TRUE(loader.decode());
    // Rectangle (1,1) 2×2 of 1..9, with one byte skipped after each row. Rows 5 6 and 8 9 land at
    // offsets 0–1 and 3–4, and the skipped bytes keep their 0.
    ASSERT_TRUE(loader.readChannel(1, 1, 2, 2, out.data(), 1));
    EXPECT_EQ(out, (std::vector<uint8_t>{5, 6, 0, 8, 9, 0}));
    // x = 2 with width 2 reaches column 3 of a 3-wide image.
    EXPECT_FALSE(loader.readChannel(2, 2, 2, 1, out.data(), 0)) << "past the right edge";
    EXPECT_FALSE(loader.readChannel(-1, 0, 1, 1, out.data(), 0));
}

// ---- JPEG

struct JpegCase {
    const char* name;
    Bytes file;
    ImageLoader::Format detected;
    bool opens;
    uint32_t colour = 0;  // every pixel, give or take kTolerance per channel
};

// JPEG is lossy, so decoded channels may stray this far from the encoded colour.
constexpr int kTolerance = 3;

// Compares all four bytes, alpha included, each within kTolerance.
bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kTolerance) return false;
    }
    return true;
}

std::vector<JpegCase> jpegCases() {
    JpegFixture grey{5, 3, JCS_GRAYSCALE};
    grey.samples.assign(15, 100);
    JpegFixture cmyk{4, 4, JCS_CMYK};
    cmyk.samples.assign(64, 30);
    cmyk.header = JpegHeader::kExif;
    JpegFixture progressive{9, 9, JCS_RGB};
    for (int i = 0; i < 81; ++i) progressive.samples.insert(progressive.samples.end(), {200, 30, 90});
    progressive.progressive = true;
    // Detection needs a JFIF or Exif marker right after the start of the image; kOther and kNone
    // come out unknown. CMYK is detected but does not open.
    return {
        {"JFIF", test::encodeFlatJpeg(6, 5, 0x3366CC), ImageLoader::Format::kJpeg, true, 0xFF3366CC},
        {"Exif", test::encodeFlatJpeg(6, 5, 0x3366CC, JpegHeader::kExif), ImageLoader::Format::kJpeg, true, 0xFF3366CC},
        {"progressive", test::encodeJpeg(progressive), ImageLoader::Format::kJpeg, true, 0xFFC81E5A},
        // Decoded through RGB: one grey value three times, and no read past a row of 5.
        {"greyscale", test::encodeJpeg(grey), ImageLoader::Format::kJpeg, true, 0xFF646464},
        {"another APP marker", test::encodeFlatJpeg(4, 4, 0x3366CC, JpegHeader::kOther), ImageLoader::Format::kUnknown,
         false},
        {"no APP marker", test::encodeFlatJpeg(4, 4, 0x3366CC, JpegHeader::kNone), ImageLoader::Format::kUnknown, false},
        {"CMYK", test::encodeJpeg(cmyk), ImageLoader::Format::kJpeg, false},
    };
}

TEST_F(ImageLoaderTest, JpegsNeedJfifOrExifAndAColourSpaceThatBecomesRgb) {
    for (const JpegCase& c : jpegCases()) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Archive> archive = mount({{"photo.jpg", c.file}});
        EXPECT_EQ(ImageLoader::detectFormat("photo.jpg"), c.detected);
        ImageLoader loader("photo.jpg");
        int32_t w = -1, h = -1;
        ASSERT_EQ(loader.getSize(w, h), c.opens);
        // A file that fails to open sets the width to 0, forgets its format and leaves no file
        // open in the archive.
        if (!c.opens) {
            EXPECT_EQ(w, 0);
            EXPECT_FALSE(loader.decode());
            EXPECT_EQ(loader.getFormat(), ImageLoader::Format::kUnknown);
            EXPECT_EQ(archive->getOpenFileCount(), 0) << "the file is let go";
            continue;
        }
        for (uint32_t p : decodeAll(loader, w, h)) ASSERT_PRED2(near, p, c.colour);
        uint8_t channel = 0;
        EXPECT_FALSE(loader.readChannel(0, 0, 1, 1, &channel, 0)) << "PNG files only";
        // Alpha only takes the red.
        MemoryImage alpha(w, h);
        ASSERT_TRUE(loader.copyTo(0, 0, w, h, &alpha, 0, 0, false, true, 0x010203));
        // Shifting the expected colour left by 8 and masking the top byte moves red into alpha.
        // For 0xFF3366CC this gives 0x33000000 | 0x010203.
        ASSERT_PRED2(near, alpha.at(w - 1, h - 1), (c.colour << 8 & 0xFF000000) | 0x010203);
    }
}

// ---- Where the files come from

TEST_F(ImageLoaderTest, EveryKindOfArchiveFileDecodesTheSame) {
    // Larger than one 4096-byte JPEG block, with an Exif marker the decoder skips over.
    JpegFixture noisy{64, 64, JCS_RGB};
    noisy.header = JpegHeader::kExif;
    // A multiplicative pattern mod 251, so neighbouring pixels differ and the JPEG stays large.
    for (int i = 0; i < 64 * 64 * 3; ++i) noisy.samples.push_back(uint8_t(i * 7919 % 251));
    const Bytes jpegBytes = test::encodeJpeg(noisy);
    ASSERT_GT(jpegBytes.size(), 4096u);
    std::vector<uint32_t> pngPixels;
    // Multiplying by 2654435761 spreads the index over all 32 bits, alpha included, so every pixel
    // has a different ARGB.
    for (int i = 0; i < 48 * 40; ++i) pngPixels.push_back(uint32_t(i) * 2654435761u);
    const Bytes pngBytes = test::encodeArgbPng(48, 40, pngPixels);

    // The reference: both decoded from a stored zip entry, held in memory.
    mount({{"a.png", pngBytes}, {"a.jpg", jpegBytes}});
    ImageLoader referencePng("a.png");
    ImageLoader referenceJpeg("a.jpg");
    ASSERT_EQ(decodeAll(referencePng, 48, 40), pngPixels);
    const std::vector<uint32_t> jpegPixels = decodeAll(referenceJpeg, 64, 64);

    testsupport::TempDir dir("qv-images");
    ASSERT_TRUE(dir.made());
    testsupport::writeFile(dir.path() + "/a.png", pngBytes);
    testsupport::writeFile(dir.path() + "/a.jpg", jpegBytes);
    const std::string package =
        test::PackageTestWriter().file("a.png", pngBytes).file("a.jpg", jpegBytes).build();
    struct Source {
        const char* name;
        std::function<void(ArchiveManager&)> add;
    };
    const Source sources[] = {
        {"folder on disk", [&](ArchiveManager& m) { ASSERT_TRUE(m.registerArchive("disk", utf8string(dir.path()), false)); }},
        {"package", [&](ArchiveManager& m) {
             m.addArchive(Archive::fromMemory(Archive::kPackage, "pkg", package.data(), package.size(), false));
         }},
        {"deflated zip", [&](ArchiveManager& m) {
             // This add has no third argument, unlike mount's stored entries, and the source is
             // named deflated.
             const std::string zip = test::ZipTestWriter().add("a.png", pngBytes).add("a.jpg", jpegBytes).build().str();
             m.addArchive(Archive::fromMemory(Archive::kZip, "zip", zip.data(), zip.size(), false));
         }},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        // Each source gets a manager of its own. installedManager points at it only while the two
        // loaders decode, and is put back before own goes out of scope.
        ArchiveManager own;
        s.add(own);
        installedManager = &own;
        ImageLoader pngLoader("a.png");
        ImageLoader jpegLoader("a.jpg");
        EXPECT_EQ(decodeAll(pngLoader, 48, 40), pngPixels);
        EXPECT_EQ(decodeAll(jpegLoader, 64, 64), jpegPixels);
        installedManager = manager.get();
    }
}

// ---- The alpha companion

TEST_F(ImageLoaderTest, ACompanionOfTheImagesSizeGivesTheAlpha) {
    const Bytes rgb = encodePng(png(2, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const std::vector<uint32_t> colours = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    const Bytes rgba = test::encodeArgbPng(2, 2, {0x11000000, 0x22000000, 0x33000000, 0x44000000});
    struct Case {
        const char* name;
        std::map<std::string, Bytes> files;
        std::vector<uint8_t> alpha;
    };
    // The companion for pics/a.png is pics/a_.png. A companion of another size, or one that does
    // not decode, leaves every pixel opaque, and pics/a.png_.png is not taken as a companion.
    const Case cases[] = {
        {"grey companion", {{"pics/a.png", rgb}, {"pics/a_.png", test::encodeGreyPng(2, 2, {0, 85, 170, 255})}},
         {0, 85, 170, 255}},
        {"RGBA companion: its alpha", {{"pics/a.png", rgb}, {"pics/a_.png", rgba}}, {0x11, 0x22, 0x33, 0x44}},
        {"companion of another size", {{"pics/a.png", rgb}, {"pics/a_.png", test::encodeGreyPng(3, 2, {})}},
         {255, 255, 255, 255}},
        {"companion that is no image", {{"pics/a.png", rgb}, {"pics/a_.png", "not a picture at all"}},
         {255, 255, 255, 255}},
        {"no companion", {{"pics/a.png", rgb}, {"pics/a.png_.png", test::encodeGreyPng(2, 2, {})}}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mount(c.files);
        ImageLoader loader("pics/a.png");
        ASSERT_TRUE(loader.decode());
        // In these cases a companion is in use exactly when the first alpha is not 255.
        EXPECT_EQ(loader.hasAlphaCompanion(), c.alpha[0] != 255);
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < 4; ++i) expected.push_back(uint32_t(c.alpha[i]) << 24 | colours[i]);
        MemoryImage target(2, 2);
        ASSERT_TRUE(loader.copyTo(0, 0, 2, 2, &target, 0, 0, false, false, 0));
        EXPECT_EQ(target.image(), expected);
        // A part of the image takes the companion's bytes at the same place.
        MemoryImage part(1, 1);
        // Copying the single pixel (1,1) takes the companion's byte at (1,1), which is
        // expected[3].
        ASSERT_TRUE(loader.copyTo(1, 1, 1, 1, &part, 0, 0, false, false, 0));
        EXPECT_EQ(part.at(0, 0), expected[3]);
    }
    // A JPEG has one too.
    mount({{"photo.jpg", test::encodeFlatJpeg(2, 1, 0x808080)}, {"photo_.png", test::encodeGreyPng(2, 1, {9, 200})}});
    ImageLoader jpeg("photo.jpg");
    const std::vector<uint32_t> pixels = decodeAll(jpeg, 2, 1);
    // The JPEG's alpha comes from its companion's grey samples 9 and 200.
    EXPECT_EQ(pixels[0] >> 24, 9u);
    EXPECT_EQ(pixels[1] >> 24, 200u);
}

// ---- ".pkm": the header only

TEST_F(ImageLoaderTest, PkmFilesGiveTheirHeadersSizeAndAClearedImage) {
    struct Case {
        const char* name;
        const char* file;
        Bytes bytes;
        bool opens;
        int32_t width, height;
    };
    // Byte 0 is not checked (9 opens). Byte 3 must be 0 or 1, the file must hold the four header
    // bytes, and the .pkm ending must be lower case.
    const Case cases[] = {
        {"header 0 64 128 0", "tex.pkm", test::pkmHeader(0, 64, 128, 0, 16), true, 128, 64},
        {"byte 3 is 1", "tex.pkm", test::pkmHeader(9, 4, 8, 1), true, 8, 4},
        {"byte 3 is 2", "tex.pkm", test::pkmHeader(0, 64, 128, 2), false, 0, 0},
        {"shorter than the header", "tex.pkm", Bytes("\0\x40\x80", 3), false, 0, 0},
        {"the name decides, case and all", "tex.PKM", test::pkmHeader(0, 64, 128, 0, 16), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mount({{c.file, c.bytes}});
        ImageLoader loader(c.file);
        int32_t w = -1, h = -1;
        EXPECT_EQ(loader.getSize(w, h), c.opens);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(loader.decode(), c.opens);
        if (!c.opens) continue;
        EXPECT_EQ(loader.getFormat(), ImageLoader::Format::kPkm);
        MemoryImage target(c.width, c.height);
        EXPECT_TRUE(loader.copyTo(0, 0, c.width, c.height, &target, 0, 0, false, false, 0xFFFFFF));
        // The last pixel comes out as the given colour with alpha 0; kUntouched would mean it was
        // never written.
        EXPECT_EQ(target.at(c.width - 1, c.height - 1), 0x00FFFFFFu) << "cleared, not left as it was";
        uint8_t channel = 0;
        EXPECT_FALSE(loader.readChannel(0, 0, 1, 1, &channel, 0));
    }
}

// ---- Sharing

TEST_F(ImageLoaderTest, SameSourceMeansAnImageLoaderOfTheSameNameByteForByte) {
    // This loader claims to match anything, but an ImageLoader still finds no match with it.
    class OtherLoader : public Loader {
        bool open() override { return true; }
        bool decode() override { return true; }
        void reset() override {}
        bool isSameSource(const Loader&) const override { return true; }
    };
    ImageLoader a("Pics/Hero.png");
    OtherLoader other;
    struct Case {
        const char* name;
        const Loader& other;
        bool same;
    };
    ImageLoader sameName("Pics/Hero.png");
    ImageLoader otherCase("pics/hero.png");
    ImageLoader otherName("Pics/Hero.jpg");
    // Names compare byte for byte, so a change in case alone makes another source.
    const Case cases[] = {{"same name", sameName, true},
                          {"itself", a, true},
                          {"names differing in case", otherCase, false},
                          {"another name", otherName, false},
                          {"another kind of loader", other, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.isSameSource(c.other), c.same);
    }
}

// ---- copyTo

TEST_F(ImageLoaderTest, CopyToWritesOnlyTheRectangleAndItsExtendedEdges) {
    // 3 × 2: A B C / D E F
    const std::vector<uint32_t> argb = {0xFF0000A0, 0xFF0000B0, 0xFF0000C0, 0xFF0000D0, 0xFF0000E0, 0xFF0000F0};
    mount({{"six.png", test::encodeArgbPng(3, 2, argb)}});
    ImageLoader loader("six.png");
    MemoryImage target(4, 4);
    EXPECT_FALSE(loader.copyTo(0, 0, 3, 2, &target, 0, 0, false, false, 0)) << "not decoded";
    ASSERT_TRUE(loader.decode());

    // Source is A B C / D E F. Copying 2×2 from (1,0) takes B C / E F.
    const uint32_t U = kUntouched, B = argb[1], C = argb[2], E = argb[4], F = argb[5];
    // Placed at (1,1) in a 4×4 texture, only texels (1..2, 1..2) change.
    ASSERT_TRUE(loader.copyTo(1, 0, 2, 2, &target, 1, 1, false, false, 0));
    EXPECT_EQ(target.pixels, (std::vector<uint32_t>{U, U, U, U, U, B, C, U, U, E, F, U, U, U, U, U}));

    MemoryImage extended(4, 4);
    ASSERT_TRUE(loader.copyTo(1, 0, 2, 2, &extended, 1, 1, true, false, 0));
    // With extension on, each edge pixel is repeated once outward on all four sides, but the
    // diagonal corners stay untouched.
    EXPECT_EQ(extended.pixels, (std::vector<uint32_t>{U, B, C, U, B, B, C, C, E, E, F, F, U, E, F, U}));

    // At the texture's corner the edges that have no room are left out.
    MemoryImage corner(2, 2);
    // A 2×2 texture has no room around the copy, so only the rectangle itself is written.
    ASSERT_TRUE(loader.copyTo(1, 0, 2, 2, &corner, 0, 0, true, false, 0));
    EXPECT_EQ(corner.pixels, (std::vector<uint32_t>{B, C, E, F}));
    // A texture larger than the image takes the extension on its padding.
    MemoryImage padded(2, 2, 3, 3);
    ASSERT_TRUE(loader.copyTo(1, 0, 2, 2, &padded, 0, 0, true, false, 0));
    // A 3×3 texture around a 2×2 image takes the right column and bottom row as repeats of C, F
    // and E, F. Its far corner stays untouched.
    EXPECT_EQ(padded.pixels, (std::vector<uint32_t>{B, C, C, E, F, F, E, F, U}));
}

TEST_F(ImageLoaderTest, CopyToRefusesWhatDoesNotFitOrDoesNotLock) {
    mount({{"six.png", test::encodeArgbPng(3, 2, std::vector<uint32_t>(6, 0xFF112233))}});
    ImageLoader loader("six.png");
    ASSERT_TRUE(loader.decode());
    struct Case {
        const char* name;
        int32_t sx, sy, w, h, tx, ty;
    };
    // Each case reaches outside the 3×2 source or the 4×3 target, or has a negative size. Every
    // one must fail before writing anything.
    const Case outside[] = {{"source past the right", 2, 0, 2, 1, 0, 0},
                            {"source past the bottom", 0, 1, 1, 2, 0, 0},
                            {"negative source", -1, 0, 1, 1, 0, 0},
                            {"target past the texture", 0, 0, 3, 2, 2, 0},
                            {"negative target", 0, 0, 1, 1, 0, -1},
                            {"negative size", 0, 0, -1, 1, 0, 0}};
    for (const Case& c : outside) {
        SCOPED_TRACE(c.name);
        MemoryImage target(4, 3);
        EXPECT_FALSE(loader.copyTo(c.sx, c.sy, c.w, c.h, &target, c.tx, c.ty, true, false, 0));
        EXPECT_EQ(target.pixels, std::vector<uint32_t>(12, kUntouched));
    }
    MemoryImage locked(3, 2);
    locked.failLock = true;
    EXPECT_FALSE(loader.copyTo(0, 0, 3, 2, &locked, 0, 0, false, false, 0));
    EXPECT_FALSE(loader.copyTo(0, 0, 3, 2, nullptr, 0, 0, false, false, 0));

    MemoryImage bitless(3, 2);
    bitless.noBits = true;
    platform::sys::ScopedLogCapture log;
    // The lock succeeds but yields no bits. copyTo logs one error line naming the file and unlocks
    // again.
    EXPECT_FALSE(loader.copyTo(0, 0, 3, 2, &bitless, 0, 0, false, false, 0));
    EXPECT_EQ(log.text(), "Error: no buffer for image 'six.png'.\n");
    EXPECT_FALSE(bitless.isLocked()) << "unlocked again";
}

// ---- Damaged files: the step fails and the loader starts over

struct DamageCase {
    std::string name;
    Bytes bytes;
    bool opens;
    bool decodes;
};

Bytes cut(const Bytes& b, size_t n) { return b.substr(0, n); }
Bytes flip(Bytes b, size_t at) {
    // XOR with 0x5A changes every bit pattern, so the byte always differs from its original.
    b[at] = char(b[at] ^ 0x5A);
    return b;
}

std::vector<DamageCase> damageCases() {
    std::vector<uint32_t> noise;
    for (int i = 0; i < 32 * 32; ++i) noise.push_back(uint32_t(i) * 2654435761u);
    const Bytes png = test::encodeArgbPng(32, 32, noise);
    // The offset of the IDAT chunk type, so cuts and flips land inside the compressed image data.
    const size_t idat = png.find("IDAT");
    JpegFixture photo{32, 32, JCS_RGB};
    for (int i = 0; i < 32 * 32 * 3; ++i) photo.samples.push_back(uint8_t(i * 31 % 256));
    const Bytes jpeg = test::encodeJpeg(photo);
    // Offsets of the baseline frame header and the start of scan; cuts at these offsets drop that
    // marker and what follows.
    const size_t sof = jpeg.find("\xFF\xC0");
    const size_t sos = jpeg.find("\xFF\xDA");
    // 20000 one-bit pixels pack into 2500 bytes a row, so the file is small but too wide for any
    // texture.
    PngFixture wide{20000, 1, PNG_COLOR_TYPE_GRAY, 1};
    return {
        {"PNG: empty", "", false, false},
        {"PNG: the signature only", cut(png, 8), false, false},
        {"PNG: inside the header chunk", cut(png, 20), false, false},
        {"PNG: the header chunk damaged", flip(png, 18), false, false},
        {"PNG: the image data cut", cut(png, idat + 100), true, false},
        {"PNG: the image data damaged", flip(png, idat + 50), true, false},
        {"PNG: no end chunk", cut(png, png.size() - 12), true, false},
        {"PNG: too wide for any texture", encodePng(wide), false, false},
        {"JPEG: the markers only", cut(jpeg, 11), false, false},
        {"JPEG: cut before the frame header", cut(jpeg, sof), false, false},
        {"JPEG: the frame header damaged", flip(jpeg, sof + 4), false, false},
        {"JPEG: no scan", cut(jpeg, sos), false, false},
        // An exhausted file reads as its end: the rows still missing come out grey.
        {"JPEG: the scan cut", cut(jpeg, sos + 200), true, true},
    };
}

TEST_F(ImageLoaderTest, DamagedFilesFailTheirStepAndResetTheLoader) {
    for (const DamageCase& c : damageCases()) {
        SCOPED_TRACE(c.name);
        // The case name's prefix picks the file ending, and the ending picks the decoder.
        const std::string name = c.name.starts_with("PNG") ? "bad.png" : "bad.jpg";
        std::shared_ptr<Archive> archive = mount({{name, c.bytes}});
        platform::sys::ScopedLogCapture log;
        ImageLoader loader(name);
        // Calling open before decode checks each step on its own. decode then reports the whole
        // result.
        EXPECT_EQ(loader.open(), c.opens);
        EXPECT_EQ(loader.decode(), c.decodes);
        EXPECT_EQ(loader.isDecoded(), c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(loader.getFormat(), ImageLoader::Format::kUnknown);
            EXPECT_EQ(archive->getOpenFileCount(), 0);
            // Each failure writes a line beginning ImageLoader: to the log.
            EXPECT_NE(log.text().find("ImageLoader: "), std::string::npos) << "a line says why";
            MemoryImage target(2, 2);
            EXPECT_FALSE(loader.copyTo(0, 0, 1, 1, &target, 0, 0, false, false, 0));
            // Asked again, it starts over and fails the same way.
            EXPECT_FALSE(loader.decode());
        }
        // reset must close the file in every case, including after a successful decode.
        loader.reset();
        EXPECT_EQ(archive->getOpenFileCount(), 0);
    }
}

TEST_F(ImageLoaderTest, MissingAndUnknownFilesDoNotOpen) {
    // One file is the eight-byte PNG signature with nothing after it; the other is plain text
    // under a .png name.
    mount({{"short.png", "\x89PNG\r\n\x1a\n"}, {"text.png", "hello, this is text"}});
    for (const char* name : {"missing.png", "short.png", "text.png"}) {
        SCOPED_TRACE(name);
        ImageLoader loader(name);
        int32_t w = -1, h = -1;
        EXPECT_FALSE(loader.getSize(w, h));
        EXPECT_EQ(w, 0);
        EXPECT_FALSE(loader.decode());
        EXPECT_EQ(ImageLoader::detectFormat(name), ImageLoader::Format::kUnknown);
    }
}

TEST_F(ImageLoaderTest, ResetLetsTheFileGoAndALaterDecodeStartsOver) {
    std::shared_ptr<Archive> archive =
        mount({{"img.png", test::encodeGreyPng(2, 1, {3, 4})}, {"img_.png", test::encodeGreyPng(2, 1, {5, 6})}});
    ImageLoader loader("img.png");
    ASSERT_TRUE(loader.decode());
    EXPECT_TRUE(loader.hasAlphaCompanion());
    // Decoding keeps one file open. After the decode, the companion's file is no longer open.
    EXPECT_EQ(archive->getOpenFileCount(), 1) << "the companion's file went with its loader";
    loader.reset();
    EXPECT_FALSE(loader.isDecoded());
    EXPECT_FALSE(loader.hasAlphaCompanion());
    EXPECT_EQ(archive->getOpenFileCount(), 0);
    // The second decode reads the companion again: alpha 5 and 6 over grey 3 and 4 gives
    // 0x05030303 and 0x06040404.
    EXPECT_EQ(decodeAll(loader, 2, 1), (std::vector<uint32_t>{0x05030303, 0x06040404}));
}

}  // namespace
}  // namespace QV
