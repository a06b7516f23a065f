// Image resources over the device renderer of the null system: entries, the load and its
// errors, textures shared by file name, the last image taken back, and failed image data.
#include "engine/resources/ResourceImage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/resources/ImageFixtures.h"

namespace QV {
namespace {

using testsupport::hex;

// What the renderer's image-data creation does in a test: count, and give nothing or image
// data that will not lock.
class ProbeRenderer : public test::HandleRenderer {
public:
    using HandleRenderer::HandleRenderer;
    // Answers for the base creator only when one of the two switches is set; otherwise the call
    // goes through unchanged, so sharing by file name keeps working.
    boost::shared_ptr<ImageData> createImageData(const utf8string& name, int32_t option, int32_t width,
                                                 int32_t height, bool clear, bool registerIt) override {
        ++requests;
        lastOption = option;
        // An empty pointer is how the attempt test makes the image resource ask again.
        if (giveNone) return {};
        if (giveUnlockable) {
            auto data = boost::make_shared<test::MemoryImageData>(width, height, 0, name.c_str());
            data->failLocks = true;
            // Registered under its name like any created data, so the failed-copy test can check
            // that the load takes it back out.
            registerImageData(data);
            return data;
        }
        return HandleRenderer::createImageData(name, option, width, height, clear, registerIt);
    }
    // Counts every call, including those answered with nothing or with unlockable data.
    int requests = 0;
    // -1 until the first call records the option it was given.
    int32_t lastOption = -1;
    bool giveNone = false;
    bool giveUnlockable = false;
};

class ResourceImageTest : public testsupport::LuaStateFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        // Each test runs inside the temporary folder, so the relative file names resolve there;
        // the old folder is kept so it can be restored.
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        window.setClientSize(800, 600);
        renderer = boost::shared_ptr<ProbeRenderer>(new ProbeRenderer(&window, nullptr, 1));
        renderer->setSystemOpener(test::nullSystemOpener());
        // A nonzero result stops the test before any resource is built.
        ASSERT_EQ(renderer->init(), 0);
        // 4 x 2: a red, green, blue and half-transparent white row over a black one.
        pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
        // Written before every test, so each test can load sheet.png without writing it itself.
        testsupport::writeFile("sheet.png", test::encodeArgbPng(4, 2, pixels));
    }
    void TearDown() override {
        renderer.reset();
        // Restoring the working folder keeps later tests from running inside the temporary one.
        std::filesystem::current_path(saved);
    }
    // Builds a resource from Lua table text, the way a resource-list entry is read, through
    // readDescription on the evaluated table.
    boost::shared_ptr<ResourceImage> entry(const std::string& text) {
        auto resource = boost::make_shared<ResourceImage>(renderer.get());
        resource->readDescription(eval(text));
        return resource;
    }

    testsupport::TempDir dir{"qv-images"};
    std::filesystem::path saved;
    GameWindowWin32 window{nullptr};
    boost::shared_ptr<ProbeRenderer> renderer;
    std::vector<uint32_t> pixels;
};

TEST_F(ResourceImageTest, LoadsTheFileIntoATextureCutIntoTheEntrysFrames) {
    auto resource = entry("{id = 'sheet', file = './sheet.png', cols = 2, buffer = 'software', hitMask = 'm'}");
    // The leading "./" is dropped from the stored name.
    EXPECT_EQ(resource->getFile(), "sheet.png");
    EXPECT_EQ(resource->getBufferMode(), ResourceImage::kBufferSoftware);
    EXPECT_EQ(resource->getHitMaskName(), "m");
    resource->load(nullptr);
    ASSERT_EQ(resource->getError(), -1);
    ASSERT_TRUE(resource->isLoaded());
    // The buffer mode reaches the renderer as its option argument.
    EXPECT_EQ(renderer->lastOption, ResourceImage::kBufferSoftware);
    EXPECT_FALSE(resource->getLoader()) << "released after the copy";
    boost::shared_ptr<Image> image = lockImage(*resource);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 2);
    const ImageFrame& second = *image->getFrame(1);
    // cols = 2 over a 4-pixel-wide sheet gives frames 2 pixels wide, so frame 1 starts at x = 2
    // and spans the full height of 2.
    EXPECT_EQ(second.rect, (Rectangle_t<int32_t>{2, 0, 2, 2}));
    ASSERT_TRUE(second.imageData->lock(Lockable::kRead));
    const uint8_t* first = second.firstPixel();
    uint32_t word;
    // firstPixel points at (2, 0), and 4 bytes further on is (3, 0), the fourth source pixel, so
    // the compare is with pixels[3].
    std::memcpy(&word, first + 4, 4);
    second.imageData->unlock();
    EXPECT_EQ(hex(word), hex(pixels[3])) << "the decoded pixel, alpha included";
    EXPECT_EQ(resource->getTemplate()->getFrame(0)->imageData, nullptr) << "the template stays bare";
}

TEST_F(ResourceImageTest, ErrorsStopTheLoad) {
    // broken.png keeps only the first 60 bytes of a valid file; wide.png is a single row 5000
    // pixels wide.
    testsupport::writeFile("broken.png", test::encodeArgbPng(4, 2, pixels).substr(0, 60));
    testsupport::writeFile("wide.png", test::encodeArgbPng(5000, 1, std::vector<uint32_t>(5000, 0xFF000000)));
    struct Case {
        const char* file;
        bool withRenderer;
        int32_t error;
    };
    // Each case expects its own error code: an empty file name, no renderer, a missing file, the
    // wide image and the cut-off file.
    const Case cases[] = {
        {"", true, 4}, {"sheet.png", false, 2}, {"missing.png", true, 0}, {"wide.png", true, 7}, {"broken.png", true, 0},
    };
    for (const Case& c : cases) {
        ResourceImage resource(c.withRenderer ? renderer.get() : nullptr, c.file, 1, 1);
        resource.load(nullptr);
        EXPECT_EQ(resource.getError(), c.error) << c.file;
        EXPECT_FALSE(resource.isLoaded()) << c.file;
        // Even a failed load leaves no loader on the resource.
        EXPECT_FALSE(resource.getLoader()) << c.file;
    }
}

TEST_F(ResourceImageTest, OneTextureServesEveryLoadOfAFileAndHeldImagesComeBack) {
    auto a = entry("{file = 'sheet.png'}");
    auto b = entry("{file = 'sheet.png', cols = 4}");
    a->load(nullptr);
    // Requests made by the first load set the baseline; b asks for the same file with other cols.
    const int afterFirst = renderer->requests;
    b->load(nullptr);
    EXPECT_EQ(renderer->requests, afterFirst) << "found under the file name, not made again";
    // Both resources cut their frames from one and the same image data.
    EXPECT_EQ(lockImage(*a)->getFrame(0)->imageData, lockImage(*b)->getFrame(0)->imageData);
    EXPECT_TRUE(a->isSameFile(*b));

    boost::shared_ptr<Image> held = lockImage(*a);
    // Unloading while an image is still held elsewhere keeps that image reachable.
    a->unload();
    EXPECT_TRUE(a->isLoaded()) << "the last image still lives";
    EXPECT_EQ(lockImage(*a), held);
    a->load(nullptr);
    EXPECT_EQ(lockImage(*a), held) << "taken back, not rebuilt";
    held.reset();
    a->unload();
    // Once no holder is left, unloading really drops the image.
    EXPECT_FALSE(lockImage(*a));
    EXPECT_FALSE(a->isLoaded());
}

TEST_F(ResourceImageTest, NoImageDataAfterNinetyNineRequestsIsNoErrorAndTriesAgain) {
    renderer->giveNone = true;
    ResourceImage resource(renderer.get(), "sheet.png", 1, 1);
    resource.load(nullptr);
    // Each attempt asks the renderer once, so the request count equals the attempt limit.
    EXPECT_EQ(renderer->requests, ResourceImage::kCreateAttempts);
    // -1 is also what a successful load reports in the first test, so running out of attempts is
    // not recorded as an error.
    EXPECT_EQ(resource.getError(), -1);
    EXPECT_FALSE(resource.isLoaded());
    renderer->giveNone = false;
    resource.load(nullptr);
    EXPECT_TRUE(resource.isLoaded());
}

TEST_F(ResourceImageTest, AFailedCopyIsAnErrorAndLeavesNoTextureBehind) {
    renderer->giveUnlockable = true;
    ResourceImage resource(renderer.get(), "sheet.png", 1, 1);
    resource.load(nullptr);
    // The created data refuses every lock, so copying the pixels in fails and the load ends with
    // error 0.
    EXPECT_EQ(resource.getError(), 0);
    EXPECT_FALSE(resource.isLoaded());
    EXPECT_FALSE(renderer->findImageData("sheet.png")) << "no picture-less texture to share";
}

TEST_F(ResourceImageTest, TheRendererWrapsNewImageDataInAGrid) {
    boost::shared_ptr<Image> image = renderer->createImage("made", 0, 64, 32, 2, 2, true, true);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 4);
    // 64 x 32 split 2 by 2 gives 32 x 16 cells; cell 3 sits at (32, 16) whether cells are counted
    // by rows or by columns.
    EXPECT_EQ(image->getFrame(3)->rect, (Rectangle_t<int32_t>{32, 16, 32, 16}));
    // The new data is registered under its name, as createImageData was asked to do.
    EXPECT_EQ(renderer->findImageData("made"), image->getFrame(0)->imageData);
}

}  // namespace
}  // namespace QV
