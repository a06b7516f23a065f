// Sprites showing image files of a mounted folder ("imageFile"), decoded by the device renderer of
// the null system: a strip of four frames stepped through and past its end, an odd 15 × 9 image
// whose centred anchor rounds down, and files that do not load, which leave the image as it was.
// The PNG files are written by the test.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/ArchiveManager.h"
#include "engine/files/OpenFile.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/scene/Sprite.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

using QV::SmartPtr;
using QV::Sprite;
using testsupport::hex;
using Point = QV::Point_t<float>;

// The frame colours, left to right along the strip; each starts with 0xFF, so none equals the 0
// that shownPixel answers when there is no frame.
constexpr uint32_t kStripColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

// The engine reaches the archives and the renderer through accessor functions; these two answer
// the globals that SetUp fills and TearDown clears.
QV::ArchiveManager* gArchives = nullptr;
QV::ArchiveManager* currentArchives() { return gArchives; }
QV::Renderer* gRenderer = nullptr;
QV::Renderer* currentRenderer() { return gRenderer; }

// The top-left pixel of the frame the sprite shows, read from its texture; 0 without a frame.
uint32_t shownPixel(const Sprite& sprite) {
    // Answers 0 when there is no frame or no pixel data, so any sprite can be read.
    if (!sprite.imageFrame || !sprite.imageFrame->getImageData()) return 0;
    QV::ImageData& data = *sprite.imageFrame->getImageData();
    // Pixels are read only while the data is locked for reading; a failed lock also answers 0.
    if (!data.lock(QV::Lockable::kRead)) return 0;
    uint32_t word = 0;
    // Four bytes are copied instead of read through a cast pointer, so the pixel's address needs
    // no particular alignment.
    std::memcpy(&word, sprite.imageFrame->firstPixel(), 4);
    data.unlock();
    return word;
}

class SpriteImageFiles : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        testsupport::loadCoreScript(state);
        Sprite::registerLuaClass(&state);
        window.setClientSize(800, 600);
        renderer.reset(new QV::test::HandleRenderer(&window, nullptr, 1));
        renderer->setSystemOpener(QV::test::nullSystemOpener());
        // init must succeed before the renderer is handed to the engine through its accessor.
        ASSERT_EQ(renderer->init(), 0);
        gRenderer = renderer.get();
        savedRenderer = QV::setApplicationRendererAccessor(&currentRenderer);
        // Mounts the temp directory as "fixtures"; the image files are written into it below,
        // after the mount.
        ASSERT_TRUE(archives.registerArchive("fixtures", dir.path(), false));
        gArchives = &archives;
        // The previous accessors are kept so that TearDown can put them back.
        savedArchives = QV::setArchiveManagerAccessor(&currentArchives);

        // Four frames of 8 × 6 side by side, each a flat colour.
        std::vector<uint32_t> stripPixels(32 * 6);
        // Column x belongs to frame x / 8: columns 0 .. 7 carry the first frame's colour and 24 ..
        // 31 the last frame's.
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 32; ++x) stripPixels[size_t(y) * 32 + x] = kStripColours[x / 8];
        }
        ASSERT_TRUE(testsupport::writePng(dir.path() + "/strip.png", stripPixels, 32, 6));
        ASSERT_TRUE(testsupport::writePng(dir.path() + "/odd.png", std::vector<uint32_t>(15 * 9, 0xFF808000), 15, 9));
        // Starts like a PNG file but holds no image, so it cannot be decoded.
        std::ofstream(dir.path() + "/broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    }
    void TearDown() override {
        // The accessors are restored and the globals cleared before the renderer is dropped, so no
        // accessor ever answers a renderer that has already been released.
        QV::setArchiveManagerAccessor(savedArchives);
        gArchives = nullptr;
        QV::setApplicationRendererAccessor(savedRenderer);
        gRenderer = nullptr;
        renderer.reset();
    }

    testsupport::TempDir dir{"qv-sprite-files"};
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
    QV::ArchiveManager archives;
    QV::RendererAccessor savedRenderer = nullptr;
    QV::ArchiveManagerAccessor savedArchives = nullptr;
};

TEST_F(SpriteImageFiles, AStripIsSteppedFrameByFrameAndPastItsEndShowsNothing) {
    SmartPtr<Sprite> s(new Sprite());
    // currentFrame 1 shows the second colour, so frames count from 0; the 32-pixel strip split
    // four ways gives one frame of 8 × 6.
    s->setup(eval("{ imageFile = 'strip.png', fileFrames = 4, currentFrame = 1 }"));
    ASSERT_TRUE(s->getImage());
    EXPECT_EQ(s->getFrameCount(), 4);
    EXPECT_EQ(s->getSize(), (Point{8, 6})) << "one frame's size";
    EXPECT_EQ(hex(shownPixel(*s)), hex(kStripColours[1]));

    struct Step {
        const char* what;
        void (*act)(Sprite&);
        int32_t frame;
        bool shown;
    };
    // A frame number out of range is kept as set but shows no frame, and stepping back inside
    // shows a frame again.
    const Step steps[] = {
        {"showLastFrame", [](Sprite& x) { x.showLastFrame(); }, 3, true},
        {"past the end", [](Sprite& x) { x.setFrame(9); }, 9, false},
        {"back inside", [](Sprite& x) { x.setFrame(2); }, 2, true},
        {"before the start", [](Sprite& x) { x.setFrame(-1); }, -1, false},
        {"showFirstFrame", [](Sprite& x) { x.showFirstFrame(); }, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*s);
        EXPECT_EQ(s->getFrame(), step.frame);
        EXPECT_EQ(bool(s->imageFrame), step.shown);
        EXPECT_EQ(s->getSize(), step.shown ? (Point{8, 6}) : (Point{0, 0})) << "autoSize follows the frame";
        if (step.shown) {
            EXPECT_EQ(hex(shownPixel(*s)), hex(kStripColours[step.frame]));
        }
    }
}

// Placed at (100, 50). The anchor "center" resolves to (15 / 2, 9 / 2) rounded down, (7, 4), so
// the box starts at (93, 46) and ends before (108, 55), which is why x = 108 misses.
TEST_F(SpriteImageFiles, AnOddImagesCentreRoundsDownAndFollowsTheFile) {
    SmartPtr<Sprite> s(new Sprite(100, 50));
    s->setup(eval("{ imageFile = 'odd.png', anchor = 'center' }"));
    EXPECT_EQ(s->getSize(), (Point{15, 9}));
    EXPECT_EQ(s->anchor.getPoint(), (Point{7, 4})) << "given before the image, resolved against its size";
    EXPECT_EQ(s->getTopLeft(), (Point{93, 46}));
    EXPECT_TRUE(s->isInside(93, 46));
    EXPECT_TRUE(s->isInside(107.9f, 54.9f));
    EXPECT_FALSE(s->isInside(108, 50));
    // The same file by a second sprite shares the texture.
    SmartPtr<Sprite> twin(new Sprite());
    twin->setup(eval("{ imageFile = 'odd.png' }"));
    // Both sprites' frames are backed by the same image data.
    EXPECT_EQ(twin->imageFrame->getImageData(), s->imageFrame->getImageData());
}

TEST_F(SpriteImageFiles, AFileThatDoesNotLoadKeepsTheImageAndSaysSo) {
    SmartPtr<Sprite> s(new Sprite());
    s->setup(eval("{ imageFile = 'odd.png' }"));
    const boost::shared_ptr<QV::Image> before = s->getImage();
    ASSERT_TRUE(before);
    // A file that cannot be decoded, then a missing one given with an image name beside it. After
    // each, the earlier image and its 15 × 9 size remain, and the log says the file did not load.
    for (const char* desc : {"{ imageFile = 'broken.png' }", "{ imageFile = 'missing.png', image = 'odd' }"}) {
        SCOPED_TRACE(desc);
        // Captures the log for this case only.
        platform::sys::ScopedLogCapture capture;
        s->setup(eval(desc));
        EXPECT_EQ(s->getImage(), before);
        EXPECT_EQ(s->getSize(), (Point{15, 9}));
        EXPECT_NE(capture.text().find("did not load"), std::string::npos) << capture.text();
    }
}

}  // namespace
