// The level's camera: where setCenter puts the layers and which centre it keeps, with and
// without clamping to the level's bounds, at other scales, for a level narrower than the
// viewport, and without the layers or the level it needs.
#include <gtest/gtest.h>

#include <string>

#include "game/level/LevelLayer.h"
#include "tests/game/level/LevelContentSupport.h"

namespace {

using leveltest::LevelContentTest;

// The shop shift's view: viewport (0, 0, 2048, 1536), the game, grid and balloon layers moved.
class ViewTest : public LevelContentTest {
protected:
    void SetUp() override {
        LevelContentTest::SetUp();
        if (HasFatalFailure()) return;
        level = laidOut();
        ASSERT_NE(level, nullptr);
        level->bounds = {0.0f, 0.0f, 4096.0f, 1536.0f};
        view = level->createView();
        ASSERT_NE(view, nullptr);
        view->viewport = {0.0f, 0.0f, 2048.0f, 1536.0f};
        for (int index : {kGame, kGrid, kBalloon}) view->addLayer(layer(index));
    }
    void TearDown() override {
        view = nullptr;
        LevelContentTest::TearDown();
    }
    LevelLayer* layer(int index) const { return level->getLayers()[index].get(); }
    static std::string text(QV::Point_t<float> p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }

    View* view = nullptr;
};

TEST_F(ViewTest, TheCentreShowsInTheMiddleWithoutTheLevelsEdgesComingIn) {
    struct Case {
        const char* name;
        float scale;
        bool clamp;
        float boundsWidth;
        QV::Point_t<float> at;
        const char* layers;
        const char* centre;
    };
    const Case cases[] = {
        {"inside", 1, true, 4096, {3000, 768}, "-1976,0", "3000,768"},
        {"near the left edge", 1, true, 4096, {500, 768}, "0,0", "1024,768"},
        {"near the right edge", 1, true, 4096, {4000, 768}, "-2048,0", "3072,768"},
        {"at scale 2", 2, true, 4096, {300, 400}, "0,-32", "512,400"},
        {"unclamped", 1, false, 4096, {-100, -100}, "1124,868", "-100,-100"},
        {"a level narrower than the viewport, at its left", 1, true, 1024, {0, 768}, "1024,0", "1024,768"},
        {"a level narrower than the viewport, past its right limit", 1, true, 1024, {1500, 768}, "1024,0", "0,768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer(kGame)->setScale(c.scale);
        view->clampToLevel = c.clamp;
        level->bounds.width = c.boundsWidth;
        view->setCenter(c.at.x, c.at.y);
        EXPECT_EQ(text(view->center), c.centre);
        // Every moved layer at the same place, whatever its own scale; the others stay.
        for (int index : {kGame, kGrid, kBalloon}) EXPECT_EQ(text(layer(index)->getPosition()), c.layers) << index;
        EXPECT_EQ(text(layer(kGui)->getPosition()), "0,0");
    }
}

TEST_F(ViewTest, WithoutAWorldScaleOnlyTheCentreIsKept) {
    layer(kGrid)->setPosition(5.0f, 5.0f);
    struct Case {
        const char* name;
        float scaleX, scaleY;
    };
    // A zero scale would divide by zero; the layers stay where they are.
    const Case cases[] = {{"scale 0", 0, 0}, {"x scale 0", 0, 1}, {"y scale 0", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer(kGame)->setScaleX(c.scaleX);
        layer(kGame)->setScaleY(c.scaleY);
        view->setCenter(3000.0f, -50.0f);
        EXPECT_EQ(text(view->center), "3000,-50");
        EXPECT_EQ(text(layer(kGrid)->getPosition()), "5,5");
    }

    // No layers at all: the same, and nothing is read of a layer.
    View* bare = level->createView();
    view = nullptr;  // replaced: the level held it alone
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(level->getView(), bare);
    EXPECT_EQ(bare->getLevel(), level.get());
    bare->viewport = {0.0f, 0.0f, 2048.0f, 1536.0f};
    bare->setCenter(-7.0f, 9.0f);
    EXPECT_EQ(text(bare->center), "-7,9");
}

TEST_F(ViewTest, LayersAndALevelThatWentAreLeftAlone) {
    // A first layer that went leaves no world scale: nothing moves.
    QV::SmartPtr<View> loose(new View());
    loose->viewport = {0.0f, 0.0f, 100.0f, 100.0f};
    {
        QV::SmartPtr<QV::Sprite> gone(new QV::Sprite());
        loose->addLayer(gone.get());
    }
    QV::SmartPtr<QV::Sprite> kept(new QV::Sprite());
    loose->addLayer(kept.get());
    loose->setCenter(10.0f, 10.0f);
    EXPECT_EQ(text(kept->getPosition()), "0,0") << "without its first layer the view moves nothing";

    // Without a level nothing is clamped.
    QV::SmartPtr<View> unbound(new View());
    unbound->viewport = {0.0f, 0.0f, 100.0f, 100.0f};
    unbound->addLayer(kept.get());
    unbound->setCenter(10.0f, 20.0f);
    EXPECT_EQ(text(unbound->center), "10,20");
    EXPECT_EQ(text(kept->getPosition()), "40,30");
}

}  // namespace
