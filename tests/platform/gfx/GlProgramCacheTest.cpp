// Shader programs kept between runs: the file's checks, and devices that load a kept program
// instead of compiling it, draw the same, and build anew from a file the driver refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/System.h"
#include "platform/gfx/gl/GlProgramCache.h"
#include "platform/system/Log.h"
#include "platform/window/Video.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace platform::gfx {
namespace {

// Reads a whole file as raw bytes, so tests can compare the stored layout or change single bytes
// in it.
std::vector<uint8_t> fileBytes(const std::string& path) {
    const std::string text = testsupport::readFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Replaces the file's contents with exactly these bytes, which is how the damaged and refused
// files below are planted.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Tests the cache file functions alone, with no GL context. Each test gets a fresh temporary
// folder. The payload ends in 250, so a byte above 127 must survive the round trip unchanged.
class ProgramFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.made()); }
    testsupport::TempDir dir{"qv-programs"};
    const std::vector<uint8_t> binary{1, 2, 3, 4, 5, 250};
    // The tests below show that changing any of the three texts changes this key, and so does
    // moving characters from one text to the next.
    const uint64_t key = gl::programKey("vertex", "fragment", "driver");
};

TEST_F(ProgramFileTest, WrittenProgramsReadBackOnlyUnderTheirKey) {
    // The folder is made on the first write.
    const std::string path = gl::programCacheFile(dir.path() + "/shaders", 2);
    // The format value is stored beside the program and must come back exactly as written.
    ASSERT_TRUE(gl::writeCachedProgram(path, key, 0x87FF, binary));
    uint32_t format = 0;
    std::vector<uint8_t> read;
    ASSERT_TRUE(gl::readCachedProgram(path, key, format, read));
    EXPECT_EQ(format, 0x87FFu);
    EXPECT_EQ(read, binary);
    // A successful write leaves no file with the .new suffix next to the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    // Every text the key stands for changes it, and the split between them counts.
    for (const uint64_t other : {gl::programKey("vertex", "fragment", "driver 2"),
                                 gl::programKey("vertex2", "fragment", "driver"),
                                 gl::programKey("vertexf", "ragment", "driver")}) {
        // The third key joins to the same "vertexfragment" as the fixture's key, so this check
        // proves the key keeps the texts apart.
        EXPECT_NE(other, key);
        // A key mismatch is a failed read and leaves the output vector empty.
        EXPECT_FALSE(gl::readCachedProgram(path, other, format, read));
        EXPECT_TRUE(read.empty());
    }
    // A file that does not exist is a plain false, not an error.
    EXPECT_FALSE(gl::readCachedProgram(dir.path() + "/missing.bin", key, format, read));
}

TEST_F(ProgramFileTest, DamagedFilesAreNotRead) {
    const std::string path = gl::programCacheFile(dir.path(), 1);
    ASSERT_TRUE(gl::writeCachedProgram(path, key, 1, binary));
    const std::vector<uint8_t> good = fileBytes(path);
    // The layout is a 24-byte header followed by the program bytes, with nothing after them. Here
    // that is 24 + 6 = 30 bytes.
    ASSERT_EQ(good.size(), 24 + binary.size());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 24)});
    cases.push_back({"half a header", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // A read needs the exact length, so a file longer than header plus stated length is refused
    // too.
    cases.push_back({"a byte too many", longer});
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    cases.push_back({"another magic", magic});
    std::vector<uint8_t> huge = good;
    // Bytes 20 to 23 hold the length with byte 23 most significant. The stored 6 becomes
    // 0x7F000006, which is 2130706438 bytes.
    huge[23] = 0x7F;  // a length of about 2 GB
    cases.push_back({"a length beyond any program", huge});
    std::vector<uint8_t> empty = good;
    empty.resize(24);
    // The length is 0 and the file holds only the header. Header and file size agree, yet the read
    // must still fail.
    empty[20] = empty[21] = empty[22] = empty[23] = 0;
    cases.push_back({"a length of 0", empty});
    cases.push_back({"empty file", {}});

    // Every case overwrites the same path. Each read must return false and leave read empty.
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        uint32_t format = 0;
        std::vector<uint8_t> read;
        EXPECT_FALSE(gl::readCachedProgram(path, key, format, read)) << c.what;
        EXPECT_TRUE(read.empty()) << c.what;
    }
}

TEST_F(ProgramFileTest, AFolderThatCannotBeMadeIsLoggedAndLeavesNothing) {
    // A plain file stands where the folder would go.
    writeBytes(dir.path() + "/taken", {1});
    // Collects what is logged while it lives, so the message about the failed write can be
    // checked.
    platform::sys::ScopedLogCapture log;
    EXPECT_FALSE(gl::writeCachedProgram(dir.path() + "/taken/program-1.bin", key, 1, binary));
    EXPECT_NE(log.text().find("could not be kept"), std::string::npos) << log.text();
    // Nothing to keep is no write at all.
    EXPECT_FALSE(gl::writeCachedProgram(dir.path() + "/program-1.bin", key, 1, {}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/program-1.bin"));
}

// Devices of one system in turn, each with the programs' folder set.
class GlKeptProgramTest : public ::testing::Test {
protected:
    // Skips when there is no display. The cache folder is set before the system is opened, so
    // every device made in the test uses it.
    void SetUp() override {
        if (!platform::window::initVideo()) GTEST_SKIP() << "no display";
        ASSERT_TRUE(dir.made());
        setProgramCacheFolder(folder());
        OpenError error = OpenError::none;
        system = openGlSystem(error);
        ASSERT_NE(system, nullptr) << "open error " << static_cast<int>(error);
    }
    // Clears the cache folder so that later tests in the same process neither read nor write here.
    void TearDown() override {
        setProgramCacheFolder("");
        system.reset();
    }
    std::string folder() const { return dir.path() + "/shaders"; }
    // The path where the devices' program file is expected; the tests read, spoil and check this
    // file directly.
    std::string file() const { return gl::programCacheFile(folder(), 1); }

    // objects shows whether a device compiled its shaders or loaded a kept program. pixels shows
    // that both ways draw the same.
    struct Made {
        int32_t objects = 0;  // the backend's GL names right after creation
        std::vector<uint32_t> pixels;
    };
    // A device whose first draw is a textured quad of a 4 x 4 checker (texel x colour) into a
    // render texture, read back.
    Made makeAndDraw() {
        Made made;
        PresentParams params;
        params.backBufferWidth = 8;
        params.backBufferHeight = 8;
        params.swapInterval = 0;
        std::shared_ptr<Device> device;
        EXPECT_EQ(system->createDevice(0, params, device), Result::ok);
        // If creation fails, the result is left empty. Callers catch this through their pixel
        // comparisons.
        if (!device) return made;
        // Counted before any texture exists, so the number reflects only what creation made,
        // including its shader objects.
        made.objects = device->liveObjects().backendObjects;
        std::shared_ptr<Texture> texture, target;
        std::shared_ptr<Surface> surface;
        EXPECT_EQ(device->createTexture(4, 4, 0, Format::a8r8g8b8, Pool::managed, texture), Result::ok);
        EXPECT_EQ(device->createTexture(8, 8, usageRenderTarget, Format::a8r8g8b8, Pool::deviceDefault, target),
                  Result::ok);
        // Any failure here returns with pixels empty.
        if (!texture || !target || target->getSurface(surface) != Result::ok) return made;
        test::fill(*texture, 4, 4, testsupport::checker);
        EXPECT_EQ(device->setRenderTarget(surface), Result::ok);
        // Texture is modulated by diffuse in both colour and alpha. The result therefore depends
        // on the program combining the checker with the quad's vertex colour.
        device->setTransform(TransformKind::projection, test::projection(8, 8));
        device->setTexture(0, texture);
        device->setStageState(0, StageState::colorOp, opModulate);
        device->setStageState(0, StageState::colorArg1, argTexture);
        device->setStageState(0, StageState::colorArg2, argDiffuse);
        device->setStageState(0, StageState::alphaOp, opModulate);
        device->setStageState(0, StageState::alphaArg1, argTexture);
        device->setStageState(0, StageState::alphaArg2, argDiffuse);
        {
            test::Frame frame(*device);
            EXPECT_EQ(device->beginScene(), Result::ok);
            EXPECT_EQ(device->clear(clearTarget, 0xFF000000, 1.0f), Result::ok);
            // The quad covers the whole 8 x 8 target.
            EXPECT_EQ(frame.quad(0, 0, 8, 8, 0xFF80FF80), Result::ok);
            EXPECT_EQ(device->endScene(), Result::ok);
            made.pixels = test::readBack(*device, *surface);
        }
        device->setTexture(0, nullptr);
        device->setRenderTarget(nullptr);
        return made;
    }

    testsupport::TempDir dir{"qv-kept-programs"};
    std::unique_ptr<System> system;
};

TEST_F(GlKeptProgramTest, ALaterDeviceLoadsTheKeptProgramAndDrawsTheSame) {
    const Made first = makeAndDraw();
    ASSERT_TRUE(std::filesystem::exists(file()));
    ASSERT_FALSE(first.pixels.empty());
    // Saved so the second run can show that the file was left untouched.
    const std::vector<uint8_t> kept = fileBytes(file());

    // Loaded: neither the vertex nor the fragment shader was made.
    const Made second = makeAndDraw();
    EXPECT_EQ(second.objects, first.objects - 2);
    EXPECT_EQ(second.pixels, first.pixels);
    EXPECT_EQ(fileBytes(file()), kept) << "a loaded program is not written again";
}

TEST_F(GlKeptProgramTest, AFileTheDriverRefusesIsBuiltAnewAndReplaced) {
    const Made first = makeAndDraw();
    std::vector<uint8_t> bytes = fileBytes(file());
    // Checks that the file has driver bytes past the 24-byte header to spoil.
    ASSERT_GT(bytes.size(), 64u);
    // The header stays (same key), the driver's own bytes are spoilt.
    for (size_t i = 24; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(bytes[i] ^ 0x5A);
    writeBytes(file(), bytes);

    const Made rebuilt = makeAndDraw();
    // The full count means both shaders were compiled again rather than loaded.
    EXPECT_EQ(rebuilt.objects, first.objects) << "compiled from the sources";
    EXPECT_EQ(rebuilt.pixels, first.pixels);
    EXPECT_NE(fileBytes(file()), bytes) << "the refused file was replaced";

    // Without a folder nothing is read or written.
    setProgramCacheFolder("");
    // Removing the folder means the check below can only pass if nothing creates it again.
    std::filesystem::remove_all(folder());
    const Made without = makeAndDraw();
    EXPECT_EQ(without.objects, first.objects);
    EXPECT_EQ(without.pixels, first.pixels);
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

}  // namespace
}  // namespace platform::gfx
