// The custom cursor's image: the renderer hands the device the pixels of the frame the cursor
// shows, its own rectangle only, and the next frame once the animation steps.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/window/Cursors.h"
#include "platform/gfx/null/NullBackend.h"
#include "platform/gfx/null/NullSystem.h"
#include "support/Pixels.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace QV {
namespace {

namespace gfx = platform::gfx;

// One call of setCursorImage as the device received it: size, hot spot and the pixels in row
// order.
struct CursorShot {
    int32_t width, height, hotX, hotY;
    std::vector<uint32_t> pixels;
};

class CursorBackend : public gfx::NullBackend {
public:
    CursorBackend(int32_t w, int32_t h, std::vector<CursorShot>& shots) : NullBackend(w, h), shots(shots) {}
    void setCursorImage(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t hotX,
                        int32_t hotY) override {
        CursorShot shot{width, height, hotX, hotY, {}};
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint32_t word;
                // Rows are pitch bytes apart and pixels are 4 bytes each. memcpy reads each word
                // without assuming the source is aligned, and the copy lets the shot keep the
                // pixels after the call returns.
                std::memcpy(&word, pixels + y * pitch + x * 4, 4);
                shot.pixels.push_back(word);
            }
        }
        shots.push_back(shot);
    }
    // Refers to the test's vector, which must outlive the backend.
    std::vector<CursorShot>& shots;
};

class CursorSystem : public gfx::NullSystem {
public:
    explicit CursorSystem(std::vector<CursorShot>& shots) : shots(shots) {}

protected:
    std::unique_ptr<gfx::Backend> doCreateBackend(int32_t, const gfx::PresentParams& params, int32_t& width,
                                                  int32_t& height, gfx::Result& result) override {
        // Every backend this system opens reports into the same vector, whatever size the renderer
        // asks for.
        auto backend = std::make_unique<CursorBackend>(1024, 768, shots);
        result = backend->setupBackBuffer(params, width, height);
        return backend;
    }
    std::vector<CursorShot>& shots;
};

TEST(CursorImage, EachFrameOfACustomCursorReachesTheDeviceInTurn) {
    std::vector<CursorShot> shots;
    GameWindowWin32 window(nullptr);
    window.setClientSize(800, 600);
    auto renderer = boost::shared_ptr<test::HandleRenderer>(new test::HandleRenderer(&window, nullptr, 1));
    renderer->setSystemOpener(
        [&shots](gfx::OpenError&) { return std::unique_ptr<gfx::System>(std::make_unique<CursorSystem>(shots)); });
    ASSERT_EQ(renderer->init(), 0);

    // Two frames of 2 x 2 side by side: left red and green, right blue and white.
    auto data = test::memoryImage(4, 2);
    // Each pixel is its frame's colour plus its row. Top-left (pixel 0) is the colour itself and
    // bottom-right (pixel 3) is the colour plus 1.
    const uint32_t colours[2] = {0xFFFF0000, 0xFF0000FF};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) data->at(x, y) = x < 2 ? colours[0] + uint32_t(y) : colours[1] + uint32_t(y);
    auto image = boost::make_shared<Image>(data, 2, 2);

    WindowCursors& cursors = window.getCursors();
    // Reports the mouse as inside the window, which the shown check below relies on.
    cursors.setMouseInside([] { return true; });
    // The hot spot {1, 0} is what hotX is checked against below.
    ASSERT_TRUE(setCustomCursor(cursors, 1000, image, {1, 0}, 100));
    cursors.pushCursor(1000, nullptr);
    cursors.updateCursor();
    ASSERT_TRUE(cursors.isCustomCursorShown());
    // The renderer is updated once before and once after stepping by 100, so each update should
    // send the frame current at that moment.
    renderer->updateCursor();
    cursors.stepCustomCursor(100);
    renderer->updateCursor();

    ASSERT_EQ(shots.size(), 2u);
    for (int frame = 0; frame < 2; ++frame) {
        const CursorShot& shot = shots[frame];
        // Two, not four: only the frame's own 2 × 2 rectangle is sent, not the whole 4 × 2 image.
        EXPECT_EQ(shot.width, 2) << "the frame's own rectangle";
        EXPECT_EQ(shot.height, 2);
        EXPECT_EQ(shot.hotX, 1);
        EXPECT_EQ(testsupport::hex(shot.pixels[0]), testsupport::hex(colours[frame])) << "frame " << frame;
        EXPECT_EQ(testsupport::hex(shot.pixels[3]), testsupport::hex(colours[frame] + 1)) << "frame " << frame;
    }
    // Releases the custom cursors while the window and renderer still exist.
    cursors.releaseCustomCursors();
}

}  // namespace
}  // namespace QV
