// The GPU resources over the layer's null device: clear's extra row and column, the nested lock
// rules as the device sees them, the lock flags of both image kinds, render textures drawn into
// and read back, and the frame buffers' locks and formats.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/BufferD3D.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageDataBufferD3D.h"
#include "engine/render/ImageDataD3D.h"
#include "engine/render/IndexBufferD3D.h"
#include "engine/render/VertexBufferD3D.h"
#include "platform/gfx/Buffers.h"
#include "platform/gfx/Surface.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

namespace gfx = platform::gfx;
using QV::ImageData;
using QV::ImageDataBufferD3D;
using QV::ImageDataD3D;
using QV::Lockable;
using QV::test::NullRendererFixture;
using QV::test::pixelsOf;

constexpr uint32_t kSentinel = 0xDEADBEEF;
constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

// Pixels of the whole texture in memory; pitch is the texture's row.
class MemoryImage : public ImageData {
public:
    MemoryImage(int32_t w, int32_t h, int32_t tw, int32_t th)
        : ImageData(nullptr, "memory", w, h, tw, th), words(size_t(tw) * size_t(th), kSentinel) {}
    uint8_t* getBits() override { return lockCount > 0 ? reinterpret_cast<uint8_t*>(words.data()) : nullptr; }
    uint32_t at(int32_t x, int32_t y) const { return words[size_t(y) * textureWidth + x]; }

    std::vector<uint32_t> words;
    std::vector<int32_t> modes;
    bool failLock = false;

protected:
    bool doLock(int32_t mode) override {
        modes.push_back(mode);
        pitch = textureWidth * 4;
        return !failLock;
    }
    bool doUnlock() override { return true; }
};

TEST(ImageDataClear, WritesOneExtraRowAndColumnInsideALargerTexture) {
    struct Case {
        const char* name;
        int32_t w, h, tw, th;
        int32_t rows, columns;  // what becomes transparent white
    };
    const Case cases[] = {
        {"100 x 50 in 128 x 64", 100, 50, 128, 64, 51, 101},
        {"exactly the texture", 128, 64, 128, 64, 64, 128},
        {"wider texture only", 100, 64, 128, 64, 64, 101},
        {"higher texture only", 128, 50, 128, 64, 51, 128},
        {"empty image", 0, 0, 4, 4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(c.w, c.h, c.tw, c.th);
        image.clear();
        EXPECT_EQ(image.modes, std::vector<int32_t>{Lockable::kWrite | Lockable::kDiscard});
        EXPECT_EQ(image.lockCount, 0);
        int32_t cleared = 0;
        for (int32_t y = 0; y < c.th; ++y) {
            for (int32_t x = 0; x < c.tw; ++x) {
                const bool inside = y < c.rows && x < c.columns;
                EXPECT_EQ(image.at(x, y), inside ? kTransparentWhite : kSentinel) << x << "," << y;
                cleared += inside ? 1 : 0;
                if (::testing::Test::HasFailure()) return;
            }
        }
        EXPECT_EQ(cleared, c.rows * c.columns);
    }
    MemoryImage refused(4, 4, 8, 8);
    refused.failLock = true;
    refused.clear();
    EXPECT_EQ(refused.at(0, 0), kSentinel);
}

class GpuResource : public NullRendererFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(start(), 0);
        device().setCallLog(&log);
    }
    void TearDown() override {
        if (renderer && renderer->getDevice()) device().setCallLog(nullptr);
    }
    // The lines of the log about locks, without the serial numbers.
    std::string locks() {
        std::string text;
        for (const std::string& line : log) {
            if (line.find("ock") == std::string::npos) continue;
            std::string shortened = line;
            const size_t hash = shortened.find(" #");
            if (hash != std::string::npos) {
                const size_t end = shortened.find(' ', hash + 2);
                shortened.erase(hash, end == std::string::npos ? std::string::npos : end - hash);
            }
            text += (text.empty() ? "" : " | ") + shortened;
        }
        log.clear();
        return text;
    }

    std::vector<std::string> log;
};

TEST_F(GpuResource, NestedLocksOnAManagedTexture) {
    auto image = renderer->createImageData("m", 0, 4, 4, false, false);
    ASSERT_TRUE(image);
    log.clear();

    // Read, then read and write: refused; the read lock stays.
    ASSERT_TRUE(image->lock(Lockable::kRead));
    EXPECT_FALSE(image->lock(Lockable::kRead | Lockable::kWrite));
    EXPECT_EQ(image->lockCount, 1);
    EXPECT_NE(image->getBits(), nullptr);
    EXPECT_EQ(image->pitch, 16);
    EXPECT_TRUE(image->unlock());
    EXPECT_EQ(image->getBits(), nullptr);
    // Reading neither uploads nor marks the texture changed: read-only, no dirty update (1 | 8).
    EXPECT_EQ(locks(), "lockTexture 9 | unlockTexture");

    // Write, then read: one device lock, and it ends with the second unlock only.
    ASSERT_TRUE(image->lock(Lockable::kWrite));
    ASSERT_TRUE(image->lock(Lockable::kRead));
    EXPECT_EQ(image->lockCount, 2);
    EXPECT_TRUE(image->unlock());
    EXPECT_EQ(locks(), "lockTexture 0");
    EXPECT_TRUE(image->unlock());
    EXPECT_EQ(locks(), "unlockTexture");
    EXPECT_TRUE(image->unlock()) << "not locked: nothing to do";
    EXPECT_EQ(locks(), "");
    EXPECT_FALSE(image->lock(0));

    // A released texture cannot be locked.
    image->releaseTexture();
    EXPECT_FALSE(image->lock(Lockable::kRead));
}

TEST_F(GpuResource, RenderTextureLocksWorkOnTheSystemMemoryCopy) {
    auto image = renderer->createRenderTexture("r", 4, 4, true, false, false);
    ASSERT_TRUE(image);
    struct Case {
        int32_t mode;
        const char* flags;
    };
    // Read-only with no dirty update (9); discard (2) with discard or writing without reading.
    const Case cases[] = {{Lockable::kRead, "9"},
                          {Lockable::kWrite, "2"},
                          {Lockable::kRead | Lockable::kWrite, "0"},
                          {Lockable::kWrite | Lockable::kDiscard, "2"},
                          {Lockable::kRead | Lockable::kDiscard, "11"}};
    for (const Case& c : cases) {
        log.clear();
        ASSERT_TRUE(image->lock(c.mode)) << c.mode;
        ASSERT_TRUE(image->unlock());
        // Writes go on to the card copy at once.
        const bool uploaded = std::any_of(log.begin(), log.end(),
                                          [](const std::string& line) { return line.rfind("updateSurface", 0) == 0; });
        EXPECT_EQ(uploaded, (c.mode & Lockable::kWrite) != 0) << c.mode;
        const std::string text = locks();
        EXPECT_EQ(text.substr(0, text.find(" |")), std::string("lockSurface ") + c.flags) << c.mode;
    }
}

TEST_F(GpuResource, DrawingIntoARenderTextureReachesItsLastingCopy) {
    struct Case {
        bool alpha;
        uint32_t fill, read;
    };
    // An opaque texture reads alpha 1 whatever was drawn.
    for (const Case& c : {Case{true, 0x80336699, 0x80336699}, Case{false, 0x80336699, 0xFF336699}}) {
        SCOPED_TRACE(c.alpha);
        auto image = renderer->createRenderTexture("r", 6, 3, c.alpha, true, true);
        ASSERT_TRUE(image);
        auto target = boost::dynamic_pointer_cast<ImageDataBufferD3D>(image);
        EXPECT_EQ(pixelsOf(*image), std::vector<uint32_t>(18, kTransparentWhite)) << "cleared";
        ASSERT_TRUE(target->isReady());
        renderer->setRenderTarget(target);
        renderer->beginScene();
        target->beginDraw();
        renderer->clear(QV::Color(((c.fill >> 24) & 255) / 255.0f, 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f), 1);
        ASSERT_TRUE(renderer->endScene());
        target->endDraw();
        EXPECT_EQ(pixelsOf(*image), std::vector<uint32_t>(18, c.read));
        renderer->setRenderTarget(renderer->backBufferTarget);
    }
}

TEST_F(GpuResource, TargetsSurfacesAndDrawContexts) {
    // The back buffer's target: ready while it has its surface; its context draws into it.
    auto back = boost::dynamic_pointer_cast<QV::BufferD3D>(renderer->backBufferTarget);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isReady());
    EXPECT_EQ(back->width, 1024);
    EXPECT_TRUE(renderer->getBackBufferGraphics());
    back->releaseSurface();
    EXPECT_FALSE(back->isReady());
    EXPECT_EQ(back->getSurface(), nullptr) << "nothing rebuilds the back buffer's surface";

    // Not owned by a shared pointer: no draw context.
    QV::BufferD3D loose(renderer.get(), nullptr, 4, 4);
    EXPECT_EQ(loose.createGraphics(), nullptr);

    // A released render texture rebuilds when asked whether it can be drawn into.
    auto image = renderer->createRenderTexture("r", 5, 5, true, true, true);
    auto target = boost::dynamic_pointer_cast<ImageDataBufferD3D>(image);
    EXPECT_TRUE(target->createGraphics());
    target->releaseDeviceResources();
    EXPECT_FALSE(target->hasSurface());
    EXPECT_TRUE(target->isReady());
    EXPECT_TRUE(target->hasTexture());
    target->releaseSurface();
    EXPECT_TRUE(target->getSurface()) << "made on demand";
    // A failed rebuild leaves it released, to be tried again at the next request.
    target->releaseDeviceResources();
    device().failures().fail("createTexture", 1);
    EXPECT_FALSE(target->isReady());
    EXPECT_TRUE(target->isReady());
}

TEST_F(GpuResource, FrameBufferLocksAndFormats) {
    auto* d3d = renderer.get();
    QV::IndexBufferD3D wide(d3d, 4, 100);
    ASSERT_TRUE(wide.getBuffer());
    EXPECT_EQ(wide.getBuffer()->format(), gfx::IndexFormat::index32);
    EXPECT_EQ(wide.getBuffer()->capacity(), 100);
    QV::IndexBufferD3D narrow(d3d, 2, 100);
    EXPECT_EQ(narrow.getBuffer()->format(), gfx::IndexFormat::index16);
    QV::IndexBufferD3D odd(d3d, 3, 100);
    EXPECT_FALSE(odd.getBuffer());
    EXPECT_FALSE(odd.lock(Lockable::kWrite));

    // A discarding lock starts over even when the device refuses it.
    narrow.used = 30;
    device().failures().fail("lockIndexBuffer", 1);
    EXPECT_FALSE(narrow.lock(Lockable::kWrite | Lockable::kDiscard));
    EXPECT_EQ(narrow.used, 0);
    narrow.used = 30;
    ASSERT_TRUE(narrow.lock(Lockable::kWrite));
    EXPECT_EQ(narrow.used, 30);
    EXPECT_NE(narrow.getData(), nullptr);
    EXPECT_TRUE(narrow.unlock());
    EXPECT_EQ(narrow.getData(), nullptr);

    QV::VertexBufferD3D vertices(d3d, 24, 10);
    EXPECT_EQ(vertices.size, 240);
    // Released while locked: the lock ends and later locks fail.
    ASSERT_TRUE(vertices.lock(Lockable::kWrite));
    ASSERT_TRUE(vertices.lock(Lockable::kWrite));
    vertices.releaseBuffer();
    EXPECT_EQ(vertices.lockCount, 0);
    EXPECT_EQ(vertices.getData(), nullptr);
    EXPECT_FALSE(vertices.lock(Lockable::kWrite));
    EXPECT_FALSE(vertices.getBuffer());

    // Refused while the device is lost, and still started over.
    QV::VertexBufferD3D frame(d3d, 24, 10);
    frame.used = 5;
    device().setLossForced(true);
    EXPECT_FALSE(frame.lock(Lockable::kWrite | Lockable::kDiscard));
    EXPECT_EQ(frame.used, 0);
    EXPECT_TRUE(renderer->isLost());
}

}  // namespace
