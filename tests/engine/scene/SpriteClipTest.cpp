// The sprite's clip rectangle: the rectangle as given with the fan of its area, replacement,
// removal, and the bounds a clip tween starts from.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "engine/scene/Sprite.h"

namespace {

using QV::Sprite;
using Point = QV::Point_t<float>;
using Rect = QV::Rectangle_t<float>;

// Returns the points of the shape's single fan. Zero or several fans give an empty vector, so a
// comparison against one expected fan fails.
std::vector<Point> fanOf(const Sprite& s) {
    const auto& fans = s.clipShape->getFans();
    if (fans.size() != 1) return {};
    return std::vector<Point>(fans[0].begin(), fans[0].end());
}

TEST(SpriteClip, TheRectangleIsKeptAsGivenAndTheFanSpansItsArea) {
    struct Case {
        Rect rect;
        std::vector<Point> fan;
    };
    // The stored rectangle keeps negative sizes, but the fan is normalised and lists its corners
    // top-left, top-right, bottom-right, bottom-left. For example, {10,10,-4,6} spans x from 6 to
    // 10 and y from 10 to 16. A zero-size rectangle collapses to four equal points.
    const Case cases[] = {
        {{10, 10, -4, 6}, {{6, 10}, {10, 10}, {10, 16}, {6, 16}}},
        {{10, 10, 4, -6}, {{10, 4}, {14, 4}, {14, 10}, {10, 10}}},
        {{1, 2, 3, 4}, {{1, 2}, {4, 2}, {4, 6}, {1, 6}}},
        {{5, 5, 0, 0}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<float>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}));
        QV::SmartPtr<Sprite> s(new Sprite(0, 0, 20, 20));
        s->setClipRect(c.rect);
        ASSERT_TRUE(s->hasClipShape());
        ASSERT_NE(s->clipShape->getRect(), nullptr);
        EXPECT_EQ(*s->clipShape->getRect(), c.rect);
        EXPECT_EQ(s->getClipBounds(), c.rect);
        EXPECT_EQ(fanOf(*s), c.fan);
        EXPECT_EQ(s->getClipShape(), s->clipShape);
    }
}

TEST(SpriteClip, ASecondRectangleReplacesTheFirstInPlace) {
    QV::SmartPtr<Sprite> s(new Sprite(0, 0, 20, 20));
    s->setClipRect({0, 0, 5, 5});
    // This adds a second fan, so the shape now has two. After the new rectangle is set, fanOf
    // finds a single fan again and the shape object is the same one, so the rectangle replaced the
    // fans in place.
    s->clipShape->addFan().push_back({99, 99});
    const QV::ClipShape* shape = s->clipShape.get();
    s->setClipRect({2, 3, 4, 5});
    EXPECT_EQ(s->clipShape.get(), shape);
    EXPECT_EQ(s->getClipBounds(), (Rect{2, 3, 4, 5}));
    EXPECT_EQ(fanOf(*s), (std::vector<Point>{{2, 3}, {6, 3}, {6, 8}, {2, 8}}));

    // Removing the shape leaves no shape, and the bounds fall back to an all-zero rectangle.
    s->removeClipShape();
    EXPECT_FALSE(s->hasClipShape());
    EXPECT_FALSE(s->getClipShape());
    EXPECT_EQ(s->getClipBounds(), (Rect{0, 0, 0, 0}));
}

TEST(SpriteClip, AShapeOfFansOnlyIsBoundedByItsPoints) {
    QV::SmartPtr<Sprite> s(new Sprite(0, 0, 20, 20));
    s->clipShape = boost::make_shared<QV::ClipShape>();
    EXPECT_EQ(s->getClipBounds(), (Rect{0, 0, 0, 0})) << "no points";
    auto& first = s->clipShape->addFan();
    first.push_back({3, 8});
    first.push_back({7, 2});
    first.push_back({5, 9});
    auto& second = s->clipShape->addFan();
    second.push_back({-1, 4});
    // The bounds cover the points of every fan: x runs from -1 to 7 (width 8) and y from 2 to 9
    // (height 7).
    EXPECT_EQ(s->getClipBounds(), (Rect{-1, 2, 8, 7}));
}

}  // namespace
