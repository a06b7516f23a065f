// The hero's carrying pose: the appearance part "tray" while its tray holds products, left out
// while a scripted animation holds the hero or the shift is ending, and the animation replayed
// only when the tray's state changes; the hero's copy and its Lua class.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/scene/Sprite.h"
#include "game/level/LevelLayer.h"
#include "tests/game/shop/HeroShiftSupport.h"

namespace {

// Counts the replays the tray's changes cause.
class CountingHero : public Hero {
public:
    void replayCurrentAnimation() override {
        ++replays;
        Hero::replayCurrentAnimation();
    }
    int replays = 0;
};

class HeroTest : public herotest::HeroShiftTest {
protected:
    void SetUp() override {
        HeroShiftTest::SetUp();
        if (HasFatalFailure()) return;
        hero = new CountingHero();
        hero->setName("hero");
        shift->getGameLayer()->addChild(hero.get());
        tray = addTray();
    }
    void TearDown() override {
        hero = nullptr;
        tray = nullptr;
        HeroShiftTest::TearDown();
    }

    void putOnTray(const char* name) {
        QV::SmartPtr<QV::Sprite> product(new QV::Sprite());
        product->setName(name);
        tray->appendProduct(product.get());
    }
    // Whether the hero's parts for an animation carry the tray.
    bool carries() {
        AnimationPartList parts;
        hero->collectAnimationParts("idle", parts);
        for (const AnimationPart& part : parts.parts) {
            if (part.text == Hero::kTrayPart) return part.flags == Hero::kTrayFlags;
        }
        return false;
    }

    QV::SmartPtr<CountingHero> hero;
    QV::SmartPtr<Tray> tray;
};

TEST_F(HeroTest, TheTrayPoseFollowsTheTrayOnTheNextTickAndReplaysOnlyOnAChange) {
    hero->tick(16);
    EXPECT_FALSE(hero->trayHasProducts);
    EXPECT_EQ(hero->replays, 0);
    putOnTray("#shirt");
    EXPECT_FALSE(carries()) << "not before the tick";
    hero->tick(16);
    EXPECT_TRUE(hero->trayHasProducts);
    EXPECT_TRUE(carries());
    EXPECT_EQ(hero->replays, 1);
    putOnTray("#hat");
    hero->tick(16);
    hero->tick(16);
    EXPECT_EQ(hero->replays, 1) << "still holding: no replay";
    tray->removeProduct(tray->getProducts()[0].get(), nullptr);
    tray->removeProduct(tray->getProducts()[0].get(), nullptr);
    hero->tick(16);
    EXPECT_FALSE(carries());
    EXPECT_EQ(hero->replays, 2);

    // Without a tray nothing changes.
    putOnTray("#shirt");
    shift->tray = nullptr;
    hero->tick(16);
    EXPECT_FALSE(hero->trayHasProducts);
    EXPECT_EQ(hero->replays, 2);
}

TEST_F(HeroTest, AScriptedAnimationOrTheShiftsEndHideTheTray) {
    putOnTray("#shirt");
    hero->tick(16);
    ASSERT_TRUE(carries());
    {
        ActorLockHandle held = hero->lockTasks();
        ASSERT_TRUE(held.isLocked());
        EXPECT_FALSE(carries()) << "locked by a scripted animation";
    }
    EXPECT_TRUE(carries());
    shift->finished = true;
    EXPECT_FALSE(carries()) << "the shift is ending";
    shift->finished = false;
    EXPECT_TRUE(carries());
}

TEST_F(HeroTest, TheCopyIsAHeroWithTheTrayFlagAndTheLuaClassIsHero) {
    putOnTray("#shirt");
    hero->tick(16);
    QV::SmartPtr<KavCharacter> copy = hero->cloneCharacter();
    auto* copied = dynamic_cast<Hero*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->trayHasProducts);
    setGlobal("hero", hero.get());
    EXPECT_TRUE(lua("return getmetatable(hero) == getClass('Hero')").toBool());
}

}  // namespace
