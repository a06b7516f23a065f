// The open shop's objects as a player meets them, in-process with frames of a fixed 16 ms and
// input pushed through the window: pointing at the counter lights the counter and the rack of its
// group (the image added over itself) under the hand cursor, with a blip from where each stands;
// a click sells a dress off the rack and counts it at the counter, whose tag shows the new count
// with its tone; the bell, alone in its group, blips from the right. What the kit mixes is
// rendered and held against the same sounds played at the pans the objects' screen x gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Cursors.h"
#include "game/level/Object.h"
#include "game/shift/KavLevel.h"
#include "platform/sound/SoundSystem.h"
#include "platform/system/Log.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/DemoImages.h"
#include "tools/images/StockImages.h"

namespace {

using demoapp::mouse;
using Kind = platform::window::WindowEvent::Kind;

// How loud each side of the mix was: the sums of the samples' sizes.
struct Heard {
    double left = 0;
    double right = 0;
};

// c + c × a per channel, saturating: an image added over itself at alpha a.
uint32_t added(uint32_t c, float a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float v = float((c >> shift) & 0xFF) * (1.0f + a);
        out |= uint32_t(std::min(255.0f, v + 0.5f)) << shift;
    }
    return out;
}

class ObjectDemo : public gamedemo::OpenShopTest {
protected:
    void moveTo(float x, float y) { deliver(mouse(Kind::mouseMotion, clientPixel(x, y), false)); }
    int32_t cursorId() { return window()->getCursors().getCurrentCursorId(); }

    // ---- What the kit plays, rendered by the test while the device is held.
    platform::sound::SoundSystem& kit() { return QV::SoundManager::instance()->getKit(); }
    Heard listen(int frames = 4096) {
        std::vector<int16_t> out(size_t(frames) * 2);
        kit().render(out.data(), frames);
        Heard heard;
        for (int i = 0; i < frames; ++i) {
            heard.left += std::abs(int(out[size_t(i) * 2]));
            heard.right += std::abs(int(out[size_t(i) * 2 + 1]));
        }
        return heard;
    }
    // Plays everything still sounding to its end.
    void drain() {
        for (int i = 0; i < 20; ++i) listen(8820);
    }
    // The pan of a sound at a screen x: -0.85 at the left edge of the 1024 units, +0.85 at the right.
    static float panAt(float screenX) { return 0.85f * (2.0f * std::clamp(screenX / 1024.0f, 0.0f, 1.0f) - 1.0f); }
    // The same sounds played at the pans the objects' screen x gives, as heard.
    Heard reference(const std::vector<std::pair<std::string, const Object*>>& sounds) {
        drain();
        for (const auto& [sound, object] : sounds)
            SpriteExt::playSample(sound, 1.0f, panAt(object->getScreenX()), 1.0f);
        const Heard heard = listen();
        drain();
        return heard;
    }
    static testing::AssertionResult sameMix(const Heard& heard, const Heard& expected) {
        const auto near = [](double a, double b) { return std::abs(a - b) <= 0.005 * std::max(1.0, b); };
        if (expected.left > 0 && expected.right > 0 && near(heard.left, expected.left) &&
            near(heard.right, expected.right)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "heard left " << heard.left << ", right " << heard.right
                                           << "; expected left " << expected.left << ", right " << expected.right;
    }
};

TEST_F(ObjectDemo, PointerAndStock) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Ola");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    auto* counter = dynamic_cast<Object*>(shop->getSpriteExt("counter"));
    auto* rack = dynamic_cast<Object*>(shop->getSpriteExt("rack"));
    auto* bell = dynamic_cast<Object*>(shop->getSpriteExt("bell"));
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(bell, nullptr);
    ASSERT_EQ(counter->getController(), rack->getController()) << "one group";
    ASSERT_NE(counter->stockIndicator, nullptr);
    ASSERT_NE(rack->stockIndicator, nullptr);

    // The music (started on the scene's next frames, and fading in) is silenced and the device
    // held, so that the test hears only the objects.
    ASSERT_TRUE(framesUntil([shop] { return shop->playingMusic == "shop"; }, 10));
    const bool withSound = QV::SoundManager::isSoundAvailable();
    QV::SoundManager* sounds = QV::SoundManager::instance();
    const float musicVolume = sounds ? sounds->getMusicVolume() : 1.0f;
    if (withSound) {
        sounds->setMusicVolume(0.0f);
        sounds->silenceStreams();
        kit().setOutputPaused(true);
        drain();
    }

    // Unlit, the tags at their first counts: the counter's empty, the rack's full.
    moveTo(800, 300);
    std::vector<uint32_t> frame = framesThenGrab(10, 16, "object-demo-unlit");
    EXPECT_EQ(cursorId(), 0) << "the arrow over the floor";
    EXPECT_TRUE(shows(frame, 120, 650, image_demo::kCounterColour));
    EXPECT_TRUE(shows(frame, 120, 520, image_demo::kRackColour));
    // The tags stand centred at (270, 30) from the counter's corner and (100, 20) from the rack's.
    EXPECT_TRUE(shows(frame, 290, 630, stock_demo::kCountColours[0])) << "the counter's tag";
    EXPECT_TRUE(shows(frame, 160, 490, stock_demo::kCountColours[9])) << "the rack's tag";

    // Pointing at the counter lights both members under the hand, each blipping where it stands.
    if (withSound) drain();
    moveTo(120, 650);
    EXPECT_EQ(counter->getMouseState(), Object::kMouseOver);
    EXPECT_EQ(rack->getMouseState(), Object::kMouseOver);
    EXPECT_EQ(cursorId(), Object::kDefaultCursor) << "the hand";
    if (withSound) {
        const Heard heard = listen();
        EXPECT_TRUE(sameMix(heard, reference({{"blip", counter}, {"blip", rack}})));
        EXPECT_GT(heard.left, heard.right * 2) << "both stand far to the left";
    }
    frame = framesThenGrab(8, 16, "object-demo-lit");
    EXPECT_FLOAT_EQ(counter->highlightAlpha, 0.5f);
    EXPECT_FLOAT_EQ(rack->highlightAlpha, 0.5f);
    EXPECT_TRUE(shows(frame, 120, 650, added(image_demo::kCounterColour, 0.5f))) << "the counter lit";
    EXPECT_TRUE(shows(frame, 120, 520, added(image_demo::kRackColour, 0.5f))) << "the rack lit with it";
    EXPECT_TRUE(shows(frame, 290, 630, stock_demo::kCountColours[0])) << "tags are not lit";

    // A click sells one: the counter counts it with its lowest tone, the rack's tag drops, and
    // the pointer over the group blips both again.
    if (withSound) drain();
    deliver(mouse(Kind::mouseDown, clientPixel(120, 650), true));
    EXPECT_EQ(counter->getMouseState(), Object::kMousePressed);
    if (withSound) {
        EXPECT_LT(listen().left, 1.0) << "a press is silent";
    }
    deliver(mouse(Kind::mouseUp, clientPixel(120, 650), false));
    EXPECT_EQ(counter->stock, 1);
    EXPECT_EQ(counter->displayStock, 1);
    EXPECT_EQ(rack->stock, 8);
    EXPECT_EQ(counter->stockIndicator->getFrame(), 1);
    EXPECT_EQ(rack->stockIndicator->getFrame(), 8);
    if (withSound) {
        const Heard heard = listen();
        EXPECT_TRUE(sameMix(heard, reference({{"stock_sounds1:sound", counter}, {"blip", counter}, {"blip", rack}})));
    }
    frame = framesThenGrab(2, 16, "object-demo-sold");
    EXPECT_TRUE(shows(frame, 290, 630, stock_demo::kCountColours[1])) << "the counter's tag follows";
    EXPECT_TRUE(shows(frame, 160, 490, stock_demo::kCountColours[8])) << "the rack's tag follows";

    // The bell is a group of its own, far to the right: the counter and the rack go dark.
    if (withSound) drain();
    moveTo(732, 592);
    EXPECT_EQ(counter->getMouseState(), Object::kMouseNone);
    EXPECT_EQ(bell->getMouseState(), Object::kMouseOver);
    if (withSound) {
        const Heard heard = listen();
        EXPECT_TRUE(sameMix(heard, reference({{"blip", bell}})));
        EXPECT_GT(heard.right, heard.left) << "the bell stands right of the middle";
    }
    frame = framesThenGrab(8, 16, "object-demo-bell");
    EXPECT_TRUE(shows(frame, 120, 650, image_demo::kCounterColour)) << "the counter dark again";
    EXPECT_TRUE(shows(frame, 720, 580, added(image_demo::kBellColour, 0.5f))) << "the bell lit";

    moveTo(800, 300);
    EXPECT_EQ(cursorId(), 0) << "the arrow again off the objects";
    if (withSound) {
        kit().setOutputPaused(false);
        sounds->setMusicVolume(musicVolume);
    }
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
    if (!withSound) GTEST_SKIP() << "no audio driver: the pans were not heard";
}

}  // namespace
