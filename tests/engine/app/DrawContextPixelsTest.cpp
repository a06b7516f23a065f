// What the draw context's styles put into pixels on GL under a display: sprites drawn by the
// render task's walk, the back buffer grabbed and compared with what the geometry says, each
// frame also written to <build>/test-frames/ as a PNG for inspection.
//
// One unit is one pixel here; pixel (i, j) is the unit square from the point (i, j). Reference
// shapes are computed here from first principles (turned corners,
// distances to edges), not through the engine's matrices or clipper. Rasterisation rules and
// linear filtering make a pixel whose centre lies within about a pixel of an edge either way,
// so those pixels are left out of the coverage checks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/TaskRender.h"
#include "engine/core/Matrix3x3.h"
#include "engine/render/AnchorValue.h"
#include "engine/render/Fans.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageFrame.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "tests/engine/app/GlFrameSupport.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

using QV::GameTree;
using QV::GraphicsSettings;
using QV::ImageData;
using QV::ImageFrame;
using QV::SmartPtr;
using QV::Sprite;

// 4:3, so the units fill the window without bars at the default aspect limits.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr uint32_t kBackground = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr double kPi = 3.14159265358979323846;

using testsupport::hex;

// Every channel within tolerance.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

using testsupport::writePng;

// ---- Reference geometry

struct PointD {
    double x, y;
};
using ConvexPolygon = std::vector<PointD>;

// The renderer's projection makes unit coordinates and GL's window coordinates the same, so
// pixel (x, y) is the unit square from (x, y) and its centre is half a unit further.
PointD centreOf(int32_t x, int32_t y) { return {x + 0.5, y + 0.5}; }

// The corners of a w × h rectangle centred on (cx, cy), turned by angle radians about its centre
// in the engine's sense: (x, y) ↦ (x cos − y sin, x sin + y cos), clockwise on a y-down screen.
ConvexPolygon turnedRect(double cx, double cy, double w, double h, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    ConvexPolygon corners;
    for (PointD d : {PointD{-w / 2, -h / 2}, PointD{w / 2, -h / 2}, PointD{w / 2, h / 2}, PointD{-w / 2, h / 2}}) {
        corners.push_back({cx + d.x * c - d.y * s, cy + d.x * s + d.y * c});
    }
    return corners;
}

// The least signed distance from p to the polygon's edge lines, positive inside. Inside, that
// is the distance to the boundary; outside, the boundary is at least -result away.
double insideDistance(const ConvexPolygon& polygon, PointD p) {
    PointD centre{0, 0};
    for (const PointD& q : polygon) {
        centre.x += q.x / double(polygon.size());
        centre.y += q.y / double(polygon.size());
    }
    double least = 1e30;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const PointD& a = polygon[i];
        const PointD& b = polygon[(i + 1) % polygon.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        auto side = [&](PointD q) { return ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / len; };
        const double d = side(p) * (side(centre) < 0 ? -1.0 : 1.0);
        least = std::min(least, d);
    }
    return least;
}

// The same for the intersection of several convex polygons.
double insideDistance(const std::vector<ConvexPolygon>& all, PointD p) {
    double least = 1e30;
    for (const ConvexPolygon& polygon : all) least = std::min(least, insideDistance(polygon, p));
    return least;
}

// A frame's pixels against a region (the intersection of convex polygons): pixels whose centre
// lies more than a pixel inside must pass covered, more than a pixel outside must not.
struct Coverage {
    int inside = 0;   // pixels surely inside
    int outside = 0;  // pixels surely outside
    int missing = 0;  // surely inside, not covered
    int extra = 0;    // surely outside, covered
    std::string firstFaults;
};

template <typename Covered>
Coverage checkCoverage(const std::vector<uint32_t>& pixels, const std::vector<ConvexPolygon>& region,
                       Covered covered, double margin = 1.0) {
    Coverage c;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const double d = insideDistance(region, centreOf(x, y));
            const uint32_t p = pixels[size_t(y) * kWidth + x];
            const bool isIn = d >= margin;
            const bool isOut = d <= -margin;
            if (isIn) ++c.inside;
            if (isOut) ++c.outside;
            const bool fault = (isIn && !covered(p)) || (isOut && covered(p));
            if (!fault) continue;
            (isIn ? c.missing : c.extra)++;
            if (c.missing + c.extra <= 5) {
                c.firstFaults += " (" + std::to_string(x) + ", " + std::to_string(y) + ") " + hex(p) +
                                 (isIn ? " should be covered;" : " should not be covered;");
            }
        }
    }
    return c;
}

// ---- Textures

// 16 × 16, quadrants of 8 × 8: red top left, green top right, blue bottom left, yellow bottom
// right.
uint32_t quadrantTexel(int32_t x, int32_t y) {
    if (y < 8) return x < 8 ? kRed : kGreen;
    return x < 8 ? kBlue : kYellow;
}

// 16 × 16, every texel different: red by column, green by row, blue a checker that jumps at
// every texel edge, so a texture shifted by a fraction of a texel shows. Never black.
uint32_t detailTexel(int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(x * 16 + 8) << 16 | uint32_t(y * 16 + 8) << 8 | ((x + y) % 2 ? 0xF0u : 0x30u);
}

class DrawContextPixels : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = apptest::glSkipReason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(apptest::openGlWindow("draw context pixels", kWidth, kHeight, windowId, window, renderer));
    }
    void TearDown() override {
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    template <typename F>
    boost::shared_ptr<ImageData> texture(const char* name, F texel) {
        auto image = renderer->createImageData(name, 0, 16, 16, false, true);
        EXPECT_TRUE(image);
        if (image) {
            EXPECT_TRUE(QV::test::fillImage(*image, texel));
        }
        return image;
    }

    // A tree of a black background and nothing else yet.
    static SmartPtr<GameTree> scene() {
        SmartPtr<GameTree> root(new GameTree(nullptr));
        auto* background = new Sprite(0, 0, kWidth, kHeight);
        background->drawStyle = GraphicsSettings::kDrawColor;
        background->setColorARGB(kBackground);
        root->addChild(background);
        return root;
    }

    // One frame of the render task over the tree, grabbed and written to test-frames/<name>.png.
    std::vector<uint32_t> frame(const SmartPtr<GameTree>& root, const std::string& name) {
        std::vector<uint32_t> pixels = apptest::renderTreeFrame(*renderer, root, kWidth, kHeight, name, kBackground);
        EXPECT_EQ(renderer->getBackBufferGraphics()->getUsedRecords(), 0);
        return pixels;
    }

    uint32_t windowId = 0;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
};

// A textured sprite of w × h centred on (cx, cy) and turned by angle about its centre.
Sprite* texturedSprite(const boost::shared_ptr<ImageData>& image, double cx, double cy, float w, float h,
                       double angle) {
    auto* sprite = new Sprite(float(cx), float(cy));
    sprite->setImageFrame(boost::make_shared<ImageFrame>(image, QV::Rectangle_t<int32_t>{}, 0, 0, 0, 0, 0, 0));
    sprite->setSize(w, h);
    sprite->setAnchorKind(QV::AnchorValue::kCenter);  // the pivot follows
    sprite->setRotation(float(angle));
    return sprite;
}

// A w × h square clip shape centred on (cx, cy) and turned by angle, in the parent's space.
boost::shared_ptr<QV::ClipShape> turnedClip(double cx, double cy, float w, float h, double angle) {
    auto shape = boost::make_shared<QV::ClipShape>();
    shape->setRect({-w / 2, -h / 2, w, h});
    // Unturned, the matrix has no rotation terms and the shape keeps its rectangle.
    QV::Matrix3x3 m;
    m.setTransform(float(cx), float(cy), 0, 0, float(angle), 1, 1, 0, 0);
    shape->transform(m);
    return shape;
}

TEST_F(DrawContextPixels, ATurnedSpriteInATurnedClipShapeCoversTheIntersectionOnly) {
    const double spriteAngle = 30 * kPi / 180, clipAngle = -15 * kPi / 180;
    SmartPtr<GameTree> root = scene();
    Sprite* sprite = texturedSprite(texture("quadrants", quadrantTexel), 128, 128, 150, 90, spriteAngle);
    sprite->clipShape = turnedClip(160, 100, 110, 110, clipAngle);
    root->addChild(sprite);
    const std::vector<uint32_t> pixels = frame(root, "draw_context_turned_clip");
    ASSERT_EQ(pixels.size(), size_t(kHeight) * kWidth);

    const ConvexPolygon spriteShape = turnedRect(128, 128, 150, 90, spriteAngle);
    const ConvexPolygon clipShape = turnedRect(160, 100, 110, 110, clipAngle);
    auto covered = [](uint32_t p) { return p != kBackground; };
    const Coverage both = checkCoverage(pixels, {spriteShape, clipShape}, covered);
    EXPECT_EQ(both.missing, 0) << both.firstFaults;
    EXPECT_EQ(both.extra, 0) << both.firstFaults;
    EXPECT_GT(both.inside, 3000) << "the intersection is a sizeable area";

    // The scene is only a test of clipping when both shapes cut: parts of the sprite outside the
    // clip, and parts of the clip outside the sprite, are background.
    int spriteCut = 0, clipUnused = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const PointD p = centreOf(x, y);
            spriteCut += insideDistance(spriteShape, p) >= 1 && insideDistance(clipShape, p) <= -1;
            clipUnused += insideDistance(clipShape, p) >= 1 && insideDistance(spriteShape, p) <= -1;
        }
    }
    EXPECT_GT(spriteCut, 1000);
    EXPECT_GT(clipUnused, 1000);
}

TEST_F(DrawContextPixels, TileRectsAndFlipsShowTheExpectedTexels) {
    auto image = texture("quadrants", quadrantTexel);
    const auto whole = boost::make_shared<ImageFrame>(image, QV::Rectangle_t<int32_t>{}, 0, 0, 0, 0, 0, 0);
    // The right half of the texture, as an atlas frame: green over yellow.
    const auto rightHalf =
        boost::make_shared<ImageFrame>(image, QV::Rectangle_t<int32_t>{8, 0, 8, 16}, 0, 0, 0, 0, 0, 0);
    const QV::Rectangle_t<float> all{0, 0, 1, 1};
    constexpr uint32_t kH = GraphicsSettings::kFlipHorizontal, kV = GraphicsSettings::kFlipVertical;
    struct Case {
        const char* name;
        boost::shared_ptr<ImageFrame> frame;
        QV::Rectangle_t<float> tileRect;
        uint32_t flip;
        uint32_t expected[4];  // at the quarter points: top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {"plain", whole, all, 0, {kRed, kGreen, kBlue, kYellow}},
        {"flipped horizontally", whole, all, kH, {kGreen, kRed, kYellow, kBlue}},
        {"flipped vertically", whole, all, kV, {kBlue, kYellow, kRed, kGreen}},
        {"flipped both ways", whole, all, kH | kV, {kYellow, kBlue, kGreen, kRed}},
        {"tile of the top right quadrant", whole, {0.5f, 0, 0.5f, 0.5f}, 0, {kGreen, kGreen, kGreen, kGreen}},
        {"tile of the bottom half, flipped horizontally", whole, {0, 0.5f, 1, 0.5f}, kH, {kYellow, kBlue, kYellow, kBlue}},
        {"tile of the top half, flipped vertically", whole, {0, 0, 1, 0.5f}, kV, {kRed, kGreen, kRed, kGreen}},
        {"atlas frame", rightHalf, all, 0, {kGreen, kGreen, kYellow, kYellow}},
        {"atlas frame flipped vertically", rightHalf, all, kV, {kYellow, kYellow, kGreen, kGreen}},
        {"tile of an atlas frame: its bottom half", rightHalf, {0, 0.5f, 1, 0.5f}, 0, {kYellow, kYellow, kYellow, kYellow}},
    };
    constexpr int kColumns = 4, kSpacing = 64, kSide = 56;
    SmartPtr<GameTree> root = scene();
    int index = 0;
    for (const Case& c : cases) {
        auto* sprite = new Sprite(float(index % kColumns * kSpacing + 4), float(index / kColumns * kSpacing + 4));
        sprite->setImageFrame(c.frame);
        sprite->setSize(kSide, kSide);
        sprite->setTileRect(c.tileRect);
        sprite->flip = c.flip;
        root->addChild(sprite);
        ++index;
    }
    const std::vector<uint32_t> pixels = frame(root, "draw_context_tiles_and_flips");
    ASSERT_EQ(pixels.size(), size_t(kHeight) * kWidth);

    index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t x0 = index % kColumns * kSpacing + 4, y0 = index / kColumns * kSpacing + 4;
        const int32_t q1 = kSide / 4, q3 = kSide * 3 / 4;
        const int32_t points[4][2] = {{x0 + q1, y0 + q1}, {x0 + q3, y0 + q1}, {x0 + q1, y0 + q3}, {x0 + q3, y0 + q3}};
        for (int k = 0; k < 4; ++k) {
            const uint32_t p = pixels[size_t(points[k][1]) * kWidth + points[k][0]];
            EXPECT_TRUE(near(p, c.expected[k], 2)) << "quarter point " << k << ": " << hex(p) << ", expected "
                                                   << hex(c.expected[k]);
        }
        ++index;
    }
}

TEST_F(DrawContextPixels, AClippedTexturedQuadKeepsItsTextureMapping) {
    struct Case {
        const char* name;
        double spriteAngle;
        double clipAngle;  // the clip shape is a 100 × 70 rectangle centred on (150, 110)
    };
    const Case cases[] = {
        {"upright_in_rect", 0, 0},  // the plain-rectangle cut
        {"upright_in_turned", 0, 25 * kPi / 180},
        {"turned_in_rect", 30 * kPi / 180, 0},
    };
    auto image = texture("detail", detailTexel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same sprite without and with the clip shape: inside the clip the pixels agree.
        std::vector<uint32_t> frames[2];
        for (int clipped = 0; clipped < 2; ++clipped) {
            SmartPtr<GameTree> root = scene();
            Sprite* sprite = texturedSprite(image, 128, 128, 144, 144, c.spriteAngle);
            if (clipped) sprite->clipShape = turnedClip(150, 110, 100, 70, c.clipAngle);
            root->addChild(sprite);
            frames[clipped] = frame(root, std::string("draw_context_mapping_") + c.name + (clipped ? "_clipped" : ""));
            ASSERT_EQ(frames[clipped].size(), size_t(kHeight) * kWidth);
        }
        const ConvexPolygon spriteShape = turnedRect(128, 128, 144, 144, c.spriteAngle);
        const ConvexPolygon clipShape = turnedRect(150, 110, 100, 70, c.clipAngle);
        int compared = 0, differing = 0, leaked = 0;
        std::string faults;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const PointD p = centreOf(x, y);
                const size_t at = size_t(y) * kWidth + x;
                const double d = std::min(insideDistance(spriteShape, p), insideDistance(clipShape, p));
                if (d >= 1) {
                    ++compared;
                    if (!near(frames[1][at], frames[0][at], 6)) {
                        if (++differing <= 5) {
                            faults += " (" + std::to_string(x) + ", " + std::to_string(y) + ") " + hex(frames[1][at]) +
                                      " unclipped " + hex(frames[0][at]) + ";";
                        }
                    }
                } else if (d <= -1 && frames[1][at] != kBackground) {
                    ++leaked;
                }
            }
        }
        EXPECT_GT(compared, 3000);
        EXPECT_EQ(differing, 0) << faults;
        EXPECT_EQ(leaked, 0);
        // The mapping itself, in the visible part: the upright sprite spans 144 pixels from
        // (56, 56), 9 a texel, so a pixel centre at a texel's centre shows that texel as it is.
        if (c.spriteAngle == 0) {
            for (auto [tx, ty] : {std::pair{10, 5}, std::pair{8, 6}, std::pair{12, 4}}) {
                const int32_t x = 56 + tx * 9 + 4, y = 56 + ty * 9 + 4;
                ASSERT_GE(insideDistance(clipShape, centreOf(x, y)), 1.0) << tx << ", " << ty;
                const uint32_t p = frames[1][size_t(y) * kWidth + x];
                EXPECT_TRUE(near(p, detailTexel(tx, ty), 2))
                    << "texel " << tx << ", " << ty << ": " << hex(p) << ", expected " << hex(detailTexel(tx, ty));
            }
        }
    }
}

TEST_F(DrawContextPixels, TheColorAndLinesStylesFillAndOutlineTheQuad) {
    SmartPtr<GameTree> root = scene();
    auto styled = [&root](float x, float y, float w, float h, int32_t style, uint32_t argb, double angle) {
        auto* sprite = new Sprite(x + w / 2, y + h / 2, w, h);
        sprite->setAnchorKind(QV::AnchorValue::kCenter);
        sprite->setRotation(float(angle));
        sprite->drawStyle = style;
        sprite->setColorARGB(argb);
        root->addChild(sprite);
    };
    const double angle = 30 * kPi / 180;
    styled(20, 20, 80, 50, GraphicsSettings::kDrawColor, kRed, 0);
    styled(130, 20, 80, 50, GraphicsSettings::kDrawLines, kGreen, 0);
    styled(28, 140, 90, 60, GraphicsSettings::kDrawColor, kBlue, angle);
    styled(140, 140, 90, 60, GraphicsSettings::kDrawLines, kYellow, angle);
    const std::vector<uint32_t> pixels = frame(root, "draw_context_color_and_lines");
    ASSERT_EQ(pixels.size(), size_t(kHeight) * kWidth);
    auto at = [&pixels](int32_t x, int32_t y) { return pixels[size_t(y) * kWidth + x]; };

    // Filled: the quad's pixels, upright and turned.
    for (const auto& filled : {std::pair{kRed, turnedRect(60, 45, 80, 50, 0)},
                               std::pair{kBlue, turnedRect(73, 170, 90, 60, angle)}}) {
        const uint32_t color = filled.first;
        const ConvexPolygon& shape = filled.second;
        SCOPED_TRACE(hex(color));
        const Coverage c = checkCoverage(pixels, {shape}, [color](uint32_t p) { return p == color; });
        EXPECT_GT(c.inside, 3000);
        EXPECT_EQ(c.missing, 0) << c.firstFaults;
        EXPECT_EQ(c.extra, 0) << c.firstFaults;
    }

    // Outlines: one-pixel lines along the edges and nothing else. The lines run on pixel
    // boundaries (the far edges moved a unit inwards), so which side of a boundary lights is the
    // rasteriser's choice (Mesa lights the pixel above or left of it, one pixel up and left of
    // the fill's border): every line pixel lies within a pixel and a half of an edge, and each
    // edge is drawn along its length, as many pixels as its longer axis spans.
    for (const auto& outlined : {std::pair{kGreen, turnedRect(170, 45, 80, 50, 0)},
                                 std::pair{kYellow, turnedRect(185, 170, 90, 60, angle)}}) {
        const uint32_t color = outlined.first;
        const ConvexPolygon& shape = outlined.second;
        SCOPED_TRACE(hex(color));
        int stray = 0, linePixels = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (at(x, y) != color) continue;
                ++linePixels;
                stray += std::fabs(insideDistance(shape, centreOf(x, y))) > 1.5;
            }
        }
        EXPECT_EQ(stray, 0) << "line pixels away from the edges";
        int span = 0;
        for (size_t e = 0; e < 4; ++e) {
            const PointD a = shape[e], b = shape[(e + 1) % 4];
            span += int(std::lround(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y))));
            int gaps = 0;
            for (double t = 0.05; t < 0.95; t += 0.02) {
                const auto x = int32_t(std::floor(a.x + (b.x - a.x) * t));
                const auto y = int32_t(std::floor(a.y + (b.y - a.y) * t));
                bool found = false;
                for (int32_t dy = -2; dy <= 2; ++dy) {
                    for (int32_t dx = -2; dx <= 2; ++dx) found = found || at(x + dx, y + dy) == color;
                }
                gaps += !found;
            }
            EXPECT_EQ(gaps, 0) << "edge " << e;
        }
        EXPECT_GE(linePixels, span - 8);
        EXPECT_LE(linePixels, span + 8);
    }
    // The upright one exactly: every column across it crosses two line pixels (top and bottom),
    // every row two (left and right); none inside.
    for (int32_t x = 133; x < 207; ++x) {
        int lit = 0;
        for (int32_t y = 10; y < 80; ++y) lit += at(x, y) == kGreen;
        EXPECT_EQ(lit, 2) << "column " << x;
    }
    for (int32_t y = 23; y < 67; ++y) {
        int lit = 0;
        for (int32_t x = 120; x < 220; ++x) lit += at(x, y) == kGreen;
        EXPECT_EQ(lit, 2) << "row " << y;
    }
}

}  // namespace
