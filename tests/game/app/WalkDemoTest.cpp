// The open shop's hero walking as a player makes it walk, in-process with frames of a fixed 16 ms
// and input pushed through the window: a click on the rack sends it round the counter along the
// searched and smoothed route, on which it stands on every frame; it faces the way it goes but
// for the carpet, where it slows to half its pace and keeps to the runner's axis; its walk frames
// last as long as a stride takes at its speed; it ends beside the rack facing it. The route drawn
// by the walk into a render texture reads back as black lines with white ones beside them. A
// click on the floor sends it home, and at the end of the day everyone walks out of the door.
#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageDataBufferD3D.h"
#include "engine/render/Renderer.h"
#include "game/level/Grid.h"
#include "game/level/TaskSystem.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/WalkToTask.h"
#include "platform/system/Log.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tests/support/PngWriter.h"
#include "tools/images/HeroImages.h"

namespace {

using Point = QV::Point_t<float>;

// The day's places, in the level's design units: the hero's home by the door, where it stands
// beside the rack, and the door everyone leaves by.
constexpr Point kHome{1760.0f, 1376.0f};
constexpr Point kAtRack{480.0f, 1248.0f};
constexpr Point kDoor{2000.0f, 1400.0f};
// The hero's walk speed (the day's "heroWalkSpeed") and its strides (the shop's "characterTypes").
constexpr float kSpeed = 400.0f;
constexpr float kStrideSideways = 24.0f;
constexpr float kStrideUpDown = 16.0f;
constexpr int32_t kFrameMs = 16;
constexpr int32_t kSlowUpDown = WalkToTask::kSlowUpDownCell;
constexpr int32_t kSlowLeftRight = WalkToTask::kSlowLeftRightCell;

// "x,y" at full precision, for exact comparisons that read well when they fail.
std::string text(const Point& p) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g,%.9g", double(p.x), double(p.y));
    return buffer;
}

float distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// How far p lies from the polyline.
float offRoute(const Point& p, const Path& route) {
    float best = route.empty() ? INFINITY : distance(p, route[0]);
    for (int32_t i = 0; i + 1 < route.size(); ++i) {
        const Point& a = route[i];
        const Point& b = route[i + 1];
        const float length2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        float t = length2 > 0.0f ? ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / length2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        best = std::min(best, distance(p, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}));
    }
    return best;
}

// The facing the walk gives a step d taken from a cell with these flags, or -1 for "as before".
int32_t facingFor(Point d, int32_t flags) {
    const int32_t slow = flags & (kSlowUpDown | kSlowLeftRight);
    if (slow == (kSlowUpDown | kSlowLeftRight)) return -1;
    if (slow == kSlowLeftRight) d.y = 0.0f;
    if (slow == kSlowUpDown) d.x = 0.0f;
    if (d.x == 0.0f && d.y == 0.0f) return -1;
    if (std::abs(d.x) > std::abs(d.y)) return d.x >= 0.0f ? Character::kRight : Character::kLeft;
    return d.y >= 0.0f ? Character::kDown : Character::kUp;
}

class WalkDemo : public gamedemo::OpenShopTest {
protected:
    // The walk the character runs now, or null.
    WalkToTask* runningWalk(Character* character) {
        TaskSystem* tasks = level()->getTaskSystem();
        for (const boost::shared_ptr<Task>& task : tasks->getRunning()) {
            if (task->getActor() == static_cast<Actor*>(character)) return dynamic_cast<WalkToTask*>(task.get());
        }
        return nullptr;
    }
    // The flags of the walk grid's cell under p.
    int32_t flagsAt(const Point& p) {
        const GridNode* node = level()->getGrid()->getNodeAtPoint(p);
        return node ? node->flags : 0;
    }
    static Point at(const Character& c) { return {c.getX(), c.getY()}; }
};

TEST_F(WalkDemo, HeroAroundCounter) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Ida");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    auto* hero = dynamic_cast<Character*>(shop->getHero());
    ASSERT_NE(hero, nullptr) << "the level's hero is a character";
    EXPECT_EQ(hero->getName().str(), "hero");
    EXPECT_EQ(text(at(*hero)), text(kHome));
    EXPECT_EQ(hero->getDirection(), Character::kDown);
    EXPECT_EQ(hero->animationFull.str(), "hero_idle_down");
    ASSERT_NE(shop->getGrid(), nullptr);

    // A click on the rack above the counter, as a player makes it.
    click(clientPixel(120, 500));
    WalkToTask* walk = runningWalk(hero);
    ASSERT_NE(walk, nullptr) << "the hero walks";
    EXPECT_EQ(text(walk->destination), text(kAtRack));
    EXPECT_EQ(text(walk->startPoint), text(kHome));
    const Path route = walk->path;

    // The route: from home to the rack, past the counter's end to behind it, smoothed (arcs, not a
    // staircase of cells), and nowhere over a cell the counter or the rack stands on.
    ASSERT_GE(route.size(), 4);
    EXPECT_EQ(text(route.front()), text(kHome));
    EXPECT_EQ(text(route.back()), text(kAtRack));
    int32_t slanted = 0;
    for (int32_t i = 0; i + 1 < route.size(); ++i) {
        const Point& a = route[i];
        const Point& b = route[i + 1];
        if (a.x != b.x && a.y != b.y) ++slanted;
        const int32_t samples = int32_t(distance(a, b) / 4.0f) + 1;
        for (int32_t s = 0; s <= samples; ++s) {
            const float t = float(s) / float(samples);
            const Point p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            ASSERT_EQ(flagsAt(p) & 0x01, 0) << "over an obstacle at " << text(p);
        }
    }
    EXPECT_GT(slanted, 2) << "smoothed";
    // A searched route, not the straight line: it bends away from it by more than a cell.
    Path chord;
    chord.push_back(kHome);
    chord.push_back(kAtRack);
    float bend = 0.0f;
    for (const Point& p : route) bend = std::max(bend, offRoute(p, chord));
    EXPECT_GT(bend, 64.0f);

    // Frame by frame to the rack: on the route each time, each step its speed's length (half on
    // the carpet), the facing the way it goes except on the carpet, and the walk strip of the
    // facing with its stride's frame time.
    std::vector<int32_t> facings{hero->getDirection()};
    int32_t slowFrames = 0;
    int32_t turnsOnCarpet = 0;
    int32_t frame = 0;
    bool drawn = false;
    for (; walk == runningWalk(hero) && frame < 1000; ++frame) {
        const Point before = at(*hero);
        const int32_t flags = flagsAt(before);
        const int32_t facedBefore = hero->getDirection();
        app->getTaskManager()->updateTasks(kFrameMs);
        const Point now = at(*hero);
        SCOPED_TRACE("frame " + std::to_string(frame) + " at " + text(now));
        ASSERT_LT(offRoute(now, route), 0.01f);
        const bool slow = (flags & (kSlowUpDown | kSlowLeftRight)) != 0;
        if (slow) ++slowFrames;
        const float step = kSpeed * kFrameMs / 1000.0f * (slow ? 0.5f : 1.0f);
        const float moved = distance(before, now);
        EXPECT_LE(moved, step + 0.01f);
        if (now != kAtRack) {
            EXPECT_GE(moved, step * 0.9f) << "flags " << flags;
        }
        const int32_t expected = facingFor({now.x - before.x, now.y - before.y}, flags);
        EXPECT_EQ(hero->getDirection(), expected < 0 ? facedBefore : expected) << "flags " << flags;
        if (slow && hero->getDirection() != facings.back()) ++turnsOnCarpet;
        if (hero->getDirection() != facings.back()) facings.push_back(hero->getDirection());
        if (now == kAtRack) continue;
        const bool sideways = hero->getDirection() == Character::kLeft || hero->getDirection() == Character::kRight;
        EXPECT_EQ(hero->animationFull.str(),
                  std::string("hero_walk_") + hero_demo::kFacingNames[hero->getDirection()]);
        EXPECT_EQ(hero->getAnimationFrameTime("walk"),
                  int32_t((sideways ? kStrideSideways : kStrideUpDown) * 1000.0f / kSpeed));

        // Halfway: the hero's walk frame on the screen, and the route as the walk draws it.
        if (!drawn && distance(now, kHome) > distance(now, kAtRack)) {
            drawn = true;
            const std::vector<uint32_t> screen = grab("walk-demo-halfway");
            const int32_t shown = hero->getFrame();
            EXPECT_TRUE(shows(screen, now.x / 2.0f, (now.y - 96.0f) / 2.0f,
                              hero_demo::kWalkColours[hero->getDirection()][shown]))
                << "walk frame " << shown;

            // Into a render texture over the route's box, on grey: each segment a black line
            // and a white one a unit down and right.
            constexpr int32_t kLeftEdge = 400, kTopEdge = 1100, kWidth = 1440, kHeight = 360;
            boost::shared_ptr<QV::ImageData> texture =
                app->getRenderer()->createRenderTexture("walk-demo-path", kWidth, kHeight, false, true, false);
            auto target = boost::dynamic_pointer_cast<QV::ImageDataBufferD3D>(texture);
            ASSERT_NE(target, nullptr);
            boost::shared_ptr<QV::Graphics> graphics = target->createGraphics();
            ASSERT_TRUE(graphics->begin());
            graphics->setColorARGB(0xFF808080u);
            graphics->fillRect({0.0f, 0.0f, float(kWidth), float(kHeight)});
            graphics->pushTranslation(-float(kLeftEdge), -float(kTopEdge));
            walk->drawPath(*graphics);
            graphics->popTransform();
            ASSERT_TRUE(graphics->end());
            const std::vector<uint32_t> pixels = QV::test::pixelsOf(*texture);
            ASSERT_EQ(pixels.size(), size_t(kWidth) * size_t(kHeight));
            const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                                               "test-frames" / "walk-demo-path.png";
            testsupport::writePng(file, pixels, kWidth, kHeight);
            // Whether a pixel of the colour lies within one pixel of the point.
            auto near = [&](float x, float y, uint32_t colour) {
                const int32_t px = int32_t(std::floor(x)) - kLeftEdge;
                const int32_t py = int32_t(std::floor(y)) - kTopEdge;
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t qx = px + dx, qy = py + dy;
                        if (qx < 0 || qy < 0 || qx >= kWidth || qy >= kHeight) continue;
                        if ((pixels[size_t(qy) * kWidth + size_t(qx)] & 0xFFFFFF) == colour) return true;
                    }
                }
                return false;
            };
            int32_t checked = 0;
            for (int32_t i = 0; i + 1 < route.size(); ++i) {
                const Point& a = route[i];
                const Point& b = route[i + 1];
                if (distance(a, b) < 8.0f) continue;  // short arc pieces: their ends lie on the others
                for (float t : {0.25f, 0.5f, 0.75f}) {
                    const Point p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                    EXPECT_TRUE(near(p.x, p.y, 0x000000)) << "black on segment " << i << " at " << p.x << "," << p.y;
                    EXPECT_TRUE(near(p.x + 1.0f, p.y + 1.0f, 0xFFFFFF)) << "white beside segment " << i;
                    ++checked;
                }
            }
            EXPECT_GT(checked, 6);
            int32_t grey = 0;
            for (uint32_t pixel : pixels) grey += (pixel & 0xFFFFFF) == 0x808080;
            EXPECT_GT(grey, int32_t(pixels.size() * 9 / 10)) << "lines only";
        }
    }
    ASSERT_LT(frame, 1000) << "the walk ended";
    EXPECT_TRUE(drawn);
    EXPECT_GT(slowFrames, 10) << "part of the way lies on the carpet";
    // Home is on the carpet's cross runner, which lets it face only sideways: it leaves going up
    // still facing down, faces up once off it, then left to the rack; crossing the upright runner
    // it keeps facing left. It never turns on the carpet.
    EXPECT_EQ(turnsOnCarpet, 0);
    EXPECT_EQ(facings, (std::vector<int32_t>{Character::kDown, Character::kUp, Character::kLeft}));

    // Arrived: exactly at its place beside the rack, facing it, standing.
    EXPECT_EQ(text(at(*hero)), text(kAtRack));
    EXPECT_EQ(hero->getDirection(), Character::kLeft);
    EXPECT_EQ(hero->animationFull.str(), "hero_idle_left");
    std::vector<uint32_t> screen = framesThenGrab(2, kFrameMs, "walk-demo-at-rack");
    EXPECT_TRUE(shows(screen, kAtRack.x / 2.0f, (kAtRack.y - 96.0f) / 2.0f, hero_demo::kIdleColours[Character::kLeft]));

    // A click on the bare floor sends it home, where it stands facing into the shop.
    click(clientPixel(500, 500));
    walk = runningWalk(hero);
    ASSERT_NE(walk, nullptr) << "the walk home";
    EXPECT_EQ(text(walk->destination), text(kHome));
    ASSERT_TRUE(framesUntil([&] { return !runningWalk(hero); }, 1000));
    EXPECT_EQ(text(at(*hero)), text(kHome));
    EXPECT_EQ(hero->getDirection(), Character::kDown);

    // The day ends with everyone sent out: whatever the day shows first, the hero and the clerk
    // walk to the door before it is over.
    std::vector<QV::SmartPtr<Character>> leaving;
    for (const char* name : {"hero", "clerk"}) {
        auto* character = dynamic_cast<Character*>(shop->getSpriteExt(name));
        ASSERT_NE(character, nullptr) << name;
        leaving.emplace_back(character);
    }
    const QV::SmartPtr<KavLevel> held(shop);  // the scene lets the level go once the day is over
    shop->exitAllCharactersRequested = true;
    click(clientPixel(630, 430));  // LOSE
    ASSERT_TRUE(framesUntil([&] { return shop->shiftState == ShiftState::ShiftFinished; }, 3000))
        << "everyone went out";
    for (const QV::SmartPtr<Character>& character : leaving) {
        EXPECT_EQ(text(at(*character)), text(kDoor)) << character->getName().str();
    }
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
