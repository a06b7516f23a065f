// The balloon frame builder: the nine images with their suffix loaded once into the caller's list,
// the pointer of each style (a balloon's own for style 5, else style 1's), the sizes rounded up,
// the pointer centred for placement 0, and what it reports back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/resources/ResourceManager.h"
#include "game/hud/BalloonDialog.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

class BalloonFrameTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<looks::ImageSpec> images;
        for (const char* name : BalloonDialog::kFrameImageNames) {
            images.push_back({name, "gamescene", 1, 20, 20});
            images.push_back({std::string(name) + "_gold", "gamescene", 1, 20, 20});
        }
        images.push_back({"balloon_pointer1", "gamescene", 1, 30, 20});
        images.push_back({"balloon_pointer2", "gamescene", 1, 30, 25});
        images.push_back({"balloon_bubble", "gamescene", 1, 30, 40});
        images.push_back({"own_pointer", "gamescene", 1, 30, 50});
        ASSERT_NE(start(images), nullptr);
    }
};

TEST_F(BalloonFrameTest, TheListThePointerAndTheReportedSizes) {
    QV::SmartPtr<QV::Sprite> target(new QV::Sprite());
    QV::QVVector<boost::shared_ptr<QV::Image>> images;
    int32_t body = -1;
    QV::Point_t<float> tip;
    BalloonDialog::buildFrame(target.get(), images, 100.2f, 80.5f, 1, 0, false, &body, &tip, 0.0f, "_gold");
    ASSERT_EQ(images.size(), 9);
    EXPECT_EQ(images[0], app->getResourceManager()->getImage("balloon_topleft_gold"));
    EXPECT_EQ(images[8], app->getResourceManager()->getImage("balloon_bottomright_gold"));
    EXPECT_EQ(body, 81) << "rounded up";
    EXPECT_EQ(tip.x, 50.5f) << "the middle of a body 101 wide";
    EXPECT_EQ(tip.y, 101.0f) << "the body and a pointer of 20";

    // The list is kept: another suffix changes nothing once it is filled.
    const boost::shared_ptr<QV::Image> first = images[0];
    BalloonDialog::buildFrame(target.get(), images, 100.0f, 80.0f, 1, 0, false, nullptr, nullptr, 0.0f, "");
    EXPECT_EQ(images[0], first);

    struct Case {
        int32_t style;
        bool ownPointer;
        float tipY;
    };
    const Case cases[] = {{2, false, 105.0f}, {3, false, 80.0f}, {4, false, 120.0f}, {5, false, 100.0f},
                          {5, true, 130.0f},  {0, false, 100.0f}, {9, false, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.ownPointer ? " own" : ""));
        QV::SmartPtr<BalloonDialog> balloon(new BalloonDialog());
        if (c.ownPointer) balloon->pointerImage = app->getResourceManager()->getImage("own_pointer");
        QV::QVVector<boost::shared_ptr<QV::Image>> list;
        BalloonDialog::buildFrame(balloon.get(), list, 100.0f, 80.0f, c.style, 30, false, &body, &tip, 0.0f, "");
        EXPECT_EQ(tip.y, c.tipY) << "style 3 has no picture here, so no pointer; unknown styles take style 1";
        EXPECT_EQ(tip.x, 30.0f) << "placed from the left edge";
    }
    // Missing images leave their parts out; nothing without a target.
    QV::QVVector<boost::shared_ptr<QV::Image>> none;
    BalloonDialog::buildFrame(target.get(), none, 10.0f, 10.0f, 1, 0, false, &body, nullptr, 0.0f, "_missing");
    EXPECT_EQ(none.size(), 9);
    EXPECT_EQ(none[0], nullptr);
    BalloonDialog::buildFrame(nullptr, none, 10.0f, 10.0f, 1, 0, false, &body, nullptr, 0.0f, "");
}

}  // namespace
