// Hit masks: masks from frames and files, their bit layout, and the mix-in's test against a mask
// or the node's own frame.
#include "engine/resources/HitMask.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/resources/ImageFixtures.h"

namespace QV {
namespace {

using test::memoryImage;

// A node part that shows one frame.
class FrameNode : public iHitMask {
public:
    explicit FrameNode(boost::shared_ptr<ImageFrame> shown) : frame(std::move(shown)) {}
    // The mix-in reads this frame only while no mask is set. A null frame leaves hitTest at 2, as
    // the node named none shows.
    boost::shared_ptr<ImageFrame> getHitMaskImage() override { return frame; }
    boost::shared_ptr<ImageFrame> frame;
};

// The frame spans the whole data with an empty rectangle and zero offsets. A test that needs a
// trimmed frame sets its rectangles afterwards with setRects.
boost::shared_ptr<ImageFrame> frameOver(const boost::shared_ptr<test::MemoryImageData>& data) {
    return boost::make_shared<ImageFrame>(data, Rectangle_t<int32_t>{}, 0, 0, 0, 0, 0, 0);
}

TEST(HitMask, TheNodesFrameIsTestedAtTheThresholdOfTheFirstTest) {
    auto data = memoryImage(3, 1);
    data->at(0, 0) = 0x7F000000;
    data->at(1, 0) = 0x80000000;
    data->at(2, 0) = 0x40000000;
    auto frame = frameOver(data);

    FrameNode fresh(frame);
    EXPECT_EQ(fresh.hitTest(0, 0), 2) << "threshold -1: nothing to test, the rectangle decides";
    FrameNode none(nullptr);
    none.setHitMaskThreshold(0.5f);
    EXPECT_EQ(none.hitTest(0, 0), 2) << "no frame";

    FrameNode half(frame);
    half.setHitMaskThreshold(0.5f);
    // At threshold 0.5, alpha 127 misses and alpha 128 hits, so the cut falls between those two
    // values.
    EXPECT_EQ(half.hitTest(0, 0), 0) << "alpha 127";
    EXPECT_EQ(half.hitTest(1, 0), 1) << "alpha 128";
    EXPECT_EQ(half.hitTest(3, 0), 0) << "outside";
    // The point 1.9 is read as pixel 1, which has alpha 128. Taken as pixel 2, it would meet alpha
    // 64, which misses at 0.5.
    EXPECT_TRUE(half.isHit(1.9f, 0.5f));

    // Two nodes sharing one frame: the first test decides the bits for both.
    auto shared = frameOver(data);
    // Both nodes get one new frame over the same data, so no bits exist yet. low's test at 0.2
    // builds them, and alpha 64 counts as set.
    FrameNode low(shared), high(shared);
    low.setHitMaskThreshold(0.2f);
    high.setHitMaskThreshold(0.8f);
    EXPECT_EQ(low.hitTest(2, 0), 1) << "alpha 64 at 0.2";
    EXPECT_EQ(high.hitTest(2, 0), 1) << "the bits built at 0.2 stay";
}

TEST(HitMask, ATrimmedMarginMisses) {
    auto frame = frameOver(memoryImage(4, 4, 0xFF000000));
    // Every stored pixel is opaque, yet node point (1,1) misses and (2,2) hits. So the stored 4×4
    // pixels begin two pixels in from the node's corner.
    frame->setRects({0, 0, 4, 4}, 8, 8, 2, 2, 0, 0);
    FrameNode node(frame);
    node.setHitMaskThreshold(0.5f);
    EXPECT_EQ(node.hitTest(1, 1), 0) << "inside the node, in the cut-away margin";
    EXPECT_EQ(node.hitTest(2, 2), 1);
}

TEST(HitMask, MasksFromFramesPackBitsMostSignificantFirst) {
    auto data = memoryImage(10, 2);
    data->at(9, 0) = 0xFF000000;
    data->at(0, 1) = 0xFF000000;
    // Bits run on across rows with no padding. 10×2 pixels need 20 bits, hence 3 bytes, and pixel
    // (0,1) is bit index 10, right after (9,0) at index 9.
    Mask bits(*frameOver(data), Mask::kBits, 0.5f);
    ASSERT_EQ(bits.getData().size(), 3u);
    EXPECT_EQ(bits.getData()[0], 0x00);
    EXPECT_EQ(bits.getData()[1], 0x40 | 0x20) << "pixel 9 is bit 6 of byte 1, pixel 10 bit 5";
    EXPECT_TRUE(bits.isSet(9, 0));
    EXPECT_FALSE(bits.isSet(8, 0));

    // A mode-0 mask is tested by its bytes against its own level.
    data->at(1, 0) = 0x64000000;  // 100
    data->at(2, 0) = 0xC8000000;  // 200
    // kBytes keeps one byte per pixel, 20 here, and hitTest compares each byte with the level
    // given at build time: 100 misses and 200 hits at 0.5.
    Mask bytes(*frameOver(data), Mask::kBytes, 0.5f);
    EXPECT_EQ(bytes.getData().size(), 20u);
    FrameNode node(nullptr);
    // The node has no frame, so the mask alone answers; x = 10 lies past the mask's width of 10.
    node.setMask(boost::make_shared<Mask>(*frameOver(data), Mask::kBytes, 0.5f));
    EXPECT_EQ(node.hitTest(1, 0), 0);
    EXPECT_EQ(node.hitTest(2, 0), 1);
    EXPECT_EQ(node.hitTest(10, 0), 0);

    auto locked = memoryImage(2, 2, 0xFF000000);
    locked->failLocks = true;
    Mask blank(*frameOver(locked), Mask::kBytes, 0.5f);
    EXPECT_EQ(blank.getData(), std::vector<uint8_t>(4, 0)) << "unlockable pixels read as 0";
}

class MaskFiles : public testsupport::LuaStateFixture {
protected:
    // Relative mask names resolve against the working directory, so each test runs inside its own
    // temporary directory. If the TempDir was not made, the test stops before the directory
    // changes.
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    // Restores the directory saved in SetUp, so later tests see the working directory as it was.
    void TearDown() override { std::filesystem::current_path(saved); }
    testsupport::TempDir dir{"qv-masks"};
    std::filesystem::path saved;
};

TEST_F(MaskFiles, LoadReadsTheFilesChannelAndReportsResourceCodes) {
    testsupport::writeFile("grey.png", test::encodeGreyPng(3, 1, {0, 127, 200}));
    testsupport::writeFile("photo.jpg", test::encodeFlatJpeg(4, 4, 0xFFFFFF));

    Mask bits("grey.png", Mask::kBits);
    // load returns -1 here, 0 for a missing file and 4 for an empty name. The grey samples 0, 127
    // and 200 at 0.5 leave pixel 1 clear and set pixel 2.
    EXPECT_EQ(bits.load(0.5f), -1);
    EXPECT_EQ(bits.getMode(), Mask::kBits);
    EXPECT_FALSE(bits.isSet(1, 0));
    EXPECT_TRUE(bits.isSet(2, 0));

    // A JPEG has no channel the mask reads: all clear, never uninitialised.
    Mask photo("photo.jpg", Mask::kBytes);
    EXPECT_EQ(photo.load(0.5f), -1);
    EXPECT_EQ(photo.getData(), std::vector<uint8_t>(16, 0));
    FrameNode node(nullptr);
    node.setMask(boost::make_shared<Mask>("photo.jpg", Mask::kBits));
    node.getMask()->load(0.5f);
    EXPECT_EQ(node.hitTest(1, 1), 0);

    EXPECT_EQ(Mask("", Mask::kBits).load(0.5f), 4);
    Mask missing("missing.png", Mask::kBits);
    EXPECT_EQ(missing.load(0.5f), 0);
    node.setMask(boost::make_shared<Mask>("missing.png", Mask::kBits));
    EXPECT_EQ(node.hitTest(0, 0), 0) << "a mask without data never hits";
}

TEST_F(MaskFiles, DescriptionsGiveMaskObjectsAndFramesAndWriteTheThreshold) {
    auto mask = boost::make_shared<Mask>(*frameOver(memoryImage(2, 2, 0xFF000000)), Mask::kBits, 0.5f);
    FrameNode node(nullptr);
    // The number 42 is no mask object, so no mask is set, but hitMaskFrame is still taken. With
    // neither mask nor frame, the result is 2.
    node.readDescription(eval("{ hitMask = 42, hitMaskFrame = 3 }"));
    EXPECT_FALSE(node.getMask());
    EXPECT_EQ(node.getMaskFrame(), 3);
    EXPECT_EQ(node.hitTest(0, 0), 2);

    expose("maskObject", LuaVar::fromPointer(&state, mask.get()));
    // This key is spelled hitmask, all lower case, and carries the mask's address as a Lua
    // pointer.
    node.readDescription(eval("{ hitmask = maskObject }"));
    EXPECT_EQ(node.getMask(), mask);
    EXPECT_EQ(node.getMaskFrame(), 0) << "a new mask tests its frame 0";
    EXPECT_EQ(node.hitTest(1, 1), 1);
    node.readDescription(eval("{ hitMaskFrame = 1 }"));
    EXPECT_EQ(node.hitTest(1, 1), 0) << "frame 1 lies below a one-frame mask";

    int notAMask = 0;
    expose("stray", LuaVar::fromPointer(&state, &notAMask));
    node.readDescription(eval("{ hitmask = stray }"));
    EXPECT_FALSE(node.getMask()) << "an address that holds no mask is not used";

    LuaVar out(&state);
    // While the threshold is still -1, writeDescription leaves hitMaskThreshold out of the table.
    node.writeDescription(out);
    EXPECT_FALSE(out.isTable() && out.getField("hitMaskThreshold").isNumber());
    node.setHitMaskThreshold(0.25f);
    node.writeDescription(out);
    EXPECT_EQ(out.getField("hitMaskThreshold").toNumber(), 0.25);
    node.reset();
    EXPECT_EQ(node.getHitMaskThreshold(), -1.0f);
}

}  // namespace
}  // namespace QV
