// The demo emitters simulated with a fixed seed and drawn on the CPU; each writes a strip of
// frames to <build>/test-frames/particles-<name>.png for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Library.h"
#include "tests/platform/particles/RasterDevice.h"
#include "tools/particles/DemoParticles.h"

namespace {

using namespace platform::particles;
namespace fx = particle_fixture;

// Each frame is 256 pixels square, and a strip lays 6 frames side by side (1536 x 256).
constexpr int kFrame = 256;
constexpr int kFrames = 6;
constexpr float kFrameGap = 0.15f;  // seconds between the frames of a strip

// The frames go beside the build's bin folder, found through /proc/self/exe. When that link cannot
// be read, they go in the temporary folder instead.
std::filesystem::path framesFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The test program lives in <build>/bin.
    return (error ? std::filesystem::temp_directory_path() : exe.parent_path().parent_path()) / "test-frames";
}

TEST(Drawing, DemoEmittersStayWithinTheirReach) {
    for (const auto& demo : particle_demo::demos()) {
        SCOPED_TRACE(demo.name);
        // The device's centre is at (128, 128), which the distance checks below measure from.
        particle_test::RasterDevice device(kFrame, kFrame, kFrame / 2.0f, kFrame / 2.0f);
        Library library(kLibraryVersion, 2024);
        library.attachDevice(device);
        const auto bytes = fx::writeFile(demo.file);
        MemoryStream stream(bytes);
        auto file = library.loadFromStream(stream);
        file->createTextures("data/particles/" + demo.name + ".pyro");
        auto emitter = file->createEmitter(demo.name);

        // The strip is 1536 pixels wide and 256 high, filled frame by frame.
        fx::Picture strip{kFrame * kFrames, kFrame, std::vector<uint32_t>(size_t(kFrame) * kFrame * kFrames)};
        float time = 0;
        for (int f = 0; f < kFrames; ++f) {
            // 0.15 / 0.01 + 0.5 = 15.5, which truncates to 15 steps of 0.01 s per frame.
            for (int step = 0; step < int(kFrameGap / 0.01f + 0.5f); ++step) {
                emitter->emit(time, 0.01f, 0, 0, 0, true);
                emitter->move(time, 0.01f);
                time += 0.01f;
            }
            device.clear();
            emitter->render();
            int lit = 0, litNear = 0, outside = 0;
            for (int y = 0; y < kFrame; ++y) {
                for (int x = 0; x < kFrame; ++x) {
                    // A pixel counts as lit only above alpha 0.02.
                    if (device.alphaAt(x, y) <= 0.02f) continue;
                    ++lit;
                    const float d = std::hypot(x + 0.5f - kFrame / 2.0f, y + 0.5f - kFrame / 2.0f);
                    // Every lit pixel must lie within the demo's reach plus one pixel of the
                    // centre.
                    if (d > demo.reach + 1) ++outside;
                    // At least one lit pixel must lie within half the reach, so the effect is not
                    // only far from its centre.
                    if (d < demo.reach / 2) ++litNear;
                }
            }
            EXPECT_GT(lit, 20) << "frame " << f;
            EXPECT_GT(litNear, 0) << "frame " << f;
            EXPECT_EQ(outside, 0) << "frame " << f << ": pixels beyond " << demo.reach;
            const auto frame = device.pixels();
            for (int y = 0; y < kFrame; ++y) {
                // Copies row y of this frame into the strip, offset by f * 256 columns.
                std::copy_n(&frame[size_t(y) * kFrame], kFrame, &strip.pixels[size_t(y) * strip.width + size_t(f) * kFrame]);
            }
        }
        // After 6 * 15 * 0.01 = 0.9 s the emitter must still have particles alive.
        EXPECT_TRUE(emitter->hasParticles());
        std::error_code error;
        // Errors from making the folder and writing the PNG are not asserted; the strip is for a
        // person to look at.
        std::filesystem::create_directories(framesFolder(), error);
        const auto png = fx::encodePng(strip);
        std::ofstream(framesFolder() / ("particles-" + demo.name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        emitter.reset();
        file.reset();
    }
}

// The generated files on disk are what the generator's code writes (when the build made them).
TEST(Drawing, GeneratedFilesMatchTheirDefinitions) {
    for (const auto& demo : particle_demo::demos()) {
        const auto path = std::filesystem::path(QV_SOURCE_DIR) / "data/particles" / (demo.name + ".pyro");
        // A skip ends the whole test, so later demos are not compared either.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not generated in this tree";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file on disk must equal, byte for byte, what the demo's definition writes now.
        EXPECT_EQ(onDisk, fx::writeFile(demo.file)) << demo.name;
    }
}

}  // namespace
