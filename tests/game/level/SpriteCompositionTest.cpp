// Which image a level sprite shows for an animation request: the name its appearance parts
// compose to in its section, the mirrored "left", the cache of composed names, the image layers
// of "name=..." resources and the replay after an appearance change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/AnimationPartList.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

using looks::ImageSpec;
using looks::LooksTest;

// Counts the records it is asked to play, then plays them.
class CountingSprite : public SpriteExt {
public:
    void playAnimationRecord(const Animation& record) override {
        ++plays;
        SpriteExt::playAnimationRecord(record);
    }
    int plays = 0;
};

class CompositionTest : public LooksTest {
protected:
    // Every case's images, in section "s"; each case has a base of its own.
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<ImageSpec> images;
        for (const char* name :
             {"a", "a_walk", "b", "c", "c_c", "d", "d_walk", "d_walk_right", "e", "e_walk", "e_walk_right",
              "e_walk_left", "f", "f_walk_red", "f_red_walk", "g", "g_walk", "g_walk_bag", "h", "h_red_walk", "h_walk_red",
              "h_red", "i", "i_red", "m", "m_walk", "m_walk_hat=m_walk"}) {
            images.push_back({name, "s"});
        }
        images.push_back({"other_walk", "t"});
        start(images);
    }
};

TEST_F(CompositionTest, TheRequestShowsTheBestExistingCompositionOfItsParts) {
    struct Case {
        const char* name;
        const char* base;
        const char* arrange;  // Lua on the sprite s before the request
        const char* request;
        const char* shown;    // animationFull
        bool canPlay;
        bool mirrored;
    };
    const Case cases[] = {
        {"B_W over B", "a", "", "walk", "a_walk", true, false},
        // The existence test runs for an incomplete name: B shows, but W cannot be played.
        {"only B exists", "b", "", "walk", "b", false, false},
        {"W equal to the base adds no second part", "c", "", "c", "c", true, false},
        {"\"left\" drawn mirrored from \"right\"", "d",
         "s.allowAutoHorizontalFlip = true; s:setAppearance({ 'dir', 'left', 16 })", "walk", "d_walk_right", true,
         true},
        {"without the setting \"left\" is looked up as it is", "e", "s:setAppearance({ 'dir', 'left', 16 })", "walk",
         "e_walk_left", true, false},
        {"of two orderings of equal score the first met stays", "f", "s:setAppearance({ 'hat', 'red', 16 })", "walk",
         "f_walk_red", true, false},
        {"more parts of equal score replace fewer", "g", "s:setAppearance({ 'bag', 'bag', 0 })", "walk", "g_walk_bag",
         true, false},
        // Worth 8192 sorts ahead of the base; the search still starts at the base.
        {"a mandatory part worth more than the base", "h", "s:setAppearance({ 'hat', 'red', 'high', true })", "walk",
         "h_red_walk", true, false},
        // i_red lacks the mandatory walk, so the search never takes it: the base alone shows.
        {"a mandatory part that no image has leaves the name incomplete", "i",
         "s:setAppearance({ 'hat', 'red', 'high', true })", "walk", "i", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<SpriteExt> s = sprite("s", c.base);
        setGlobal("s", s.get());
        lua(c.arrange);
        s->playAnimation(c.request, -1, Animation::kStay, 100, false);
        EXPECT_EQ(s->animationFull.str(), c.shown);
        EXPECT_EQ(s->currentRecord.animation.str(), c.request);
        EXPECT_EQ(looks::shape(*s), "1x10x10") << "the image of the shown name";
        EXPECT_EQ(s->canPlayAnimation(c.request), c.canPlay);
        EXPECT_EQ((s->flip & QV::GraphicsSettings::kFlipHorizontal) != 0, c.mirrored);
        s->setObsolete(true);
    }
}

TEST_F(CompositionTest, AnEmptyBaseShowsNothingAndCanPlayNothing) {
    QV::SmartPtr<SpriteExt> s = sprite("s", "a");
    s->playAnimation("walk", -1, Animation::kStay, 100, false);
    ASSERT_NE(s->getImage(), nullptr);
    s->setBaseAnimation("");
    EXPECT_EQ(s->getImage(), nullptr);
    EXPECT_FALSE(s->canPlayAnimation("walk"));
    EXPECT_FALSE(s->canPlayAnimation(""));
    s->playAnimation("walk", 2, Animation::kStay, 100, false);
    EXPECT_EQ(s->getImage(), nullptr);
}

TEST_F(CompositionTest, AnUnresolvableRequestBecomesCurrentButChangesNothingElse) {
    QV::SmartPtr<SpriteExt> s = sprite("s", "b");
    const boost::shared_ptr<QV::Image> shown = s->getImage();
    ASSERT_NE(shown, nullptr);
    s->defaultSection = "nowhere";
    s->setBaseAnimation("a");
    s->playAnimation("walk", 3, Animation::kRewind, 70, true);
    EXPECT_EQ(s->currentRecord.animation.str(), "walk");
    EXPECT_EQ(s->currentRecord.cycles, 3);
    EXPECT_EQ(s->getImage(), shown);
    EXPECT_EQ(s->animationFull.str(), "b");
    // Once the section has the images, an appearance change plays the remembered request.
    s->defaultSection = "s";
    s->removeAppearance("nothing");
    EXPECT_EQ(s->animationFull.str(), "b") << "removing a part that is not there replays nothing";
    s->setAppearance("mood", "calm", 1);
    EXPECT_EQ(s->animationFull.str(), "a_walk");
    EXPECT_EQ(s->currentRecord.animation.str(), "walk");
    EXPECT_EQ(s->currentRecord.frameTime, 70);
}

TEST_F(CompositionTest, MirroringIsDecidedOncePerPartList) {
    QV::SmartPtr<SpriteExt> s = sprite("s", "d");
    s->allowAutoHorizontalFlip = true;
    AnimationPartList parts;
    parts.parts = {{"d", AppearancePart::kBaseFlags}, {"left", 16}, {"left", 8}};
    s->applyAutoMirroring(parts);
    EXPECT_EQ(parts.flipState, AnimationPartList::kMirrored);
    EXPECT_EQ(parts.parts[1].text, "right");
    EXPECT_EQ(parts.parts[2].text, "left") << "only the first";
    parts.parts[2].text = "left";
    s->applyAutoMirroring(parts);
    EXPECT_EQ(parts.parts[2].text, "left") << "a decided list is left alone";

    AnimationPartList plain;
    plain.parts = {{"d", AppearancePart::kBaseFlags}, {"up", 16}};
    s->applyAutoMirroring(plain);
    EXPECT_EQ(plain.flipState, AnimationPartList::kNotMirrored);
    s->allowAutoHorizontalFlip = false;
    AnimationPartList untouched;
    untouched.parts = {{"left", 16}};
    s->applyAutoMirroring(untouched);
    EXPECT_EQ(untouched.flipState, AnimationPartList::kUndecided);
    EXPECT_EQ(untouched.parts[0].text, "left");
}

TEST_F(CompositionTest, TheCacheAnswersByPartTextsWhateverTheSection) {
    QV::SmartPtr<SpriteExt> s = sprite("s", "a");
    AnimationPartList parts;
    parts.parts = {{"a", AppearancePart::kBaseFlags}, {"walk", animation_flags::kMandatory | 512u}};
    bool complete = false;
    EXPECT_EQ(s->composeAnimationName(parts, "s", complete), "a_walk");
    EXPECT_TRUE(complete);
    ASSERT_EQ(s->compositionCache.size(), 1);
    // Section "t" has no a_walk, and a_walk's parts with other flags are the same texts: a hit.
    parts.parts[1].flags = 1;
    complete = false;
    EXPECT_EQ(s->composeAnimationName(parts, "t", complete), "a_walk");
    EXPECT_TRUE(complete);
    EXPECT_EQ(s->compositionCache.size(), 1);
    // Other texts are searched and remembered too, also when nothing is found.
    parts.parts[1].text = "jump";
    parts.parts[1].flags = animation_flags::kMandatory | 512u;
    EXPECT_EQ(s->composeAnimationName(parts, "s", complete), "a");
    EXPECT_FALSE(complete);
    EXPECT_EQ(s->compositionCache.size(), 2);
    EXPECT_EQ(s->compositionCache[1].name, "a");
    EXPECT_FALSE(s->compositionCache[1].complete);
}

TEST_F(CompositionTest, AnAliasedNameDrawsItsImageAsALayerOverTheRest) {
    QV::SmartPtr<SpriteExt> s = sprite("s", "m");
    s->setAppearance("hat", "hat", 16);
    s->playAnimation("walk", -1, Animation::kStay, 100, false);
    // m_walk_hat stands for the layer "m_walk_hat=m_walk"; without the hat part m_walk is shown.
    EXPECT_EQ(s->animationFull.str(), "m_walk");
    ASSERT_EQ(s->imageLayers.size(), 1);
    EXPECT_NE(s->imageLayers[0], nullptr);
    EXPECT_EQ(s->imageLayers[0], app->getResourceManager()->getImage("m_walk_hat=m_walk:s"));
    // The next record starts without the layers.
    s->removeAppearance("hat");
    EXPECT_EQ(s->animationFull.str(), "m_walk");
    EXPECT_TRUE(s->imageLayers.empty());
    s->addImageLayer("missing:s");
    ASSERT_EQ(s->imageLayers.size(), 1);
    EXPECT_EQ(s->imageLayers[0], nullptr) << "a missing layer image is kept as an empty layer";
}

TEST_F(CompositionTest, AnAppearanceChangeReplaysOnlyWhenSomethingChanged) {
    QV::SmartPtr<CountingSprite> s(new CountingSprite());
    s->defaultSection = "s";
    level->getGameLayer()->addChild(s.get());
    s->setBaseAnimation("a");
    s->playAnimation("walk", -1, Animation::kStay, 100, false);
    struct Step {
        const char* name;
        const char* part;
        const char* value;
        uint32_t flags;
        int replays;
    };
    const Step steps[] = {
        {"a new part", "mood", "happy", 8, 1},
        {"the same value, flags 0", "mood", "happy", 0, 0},
        {"the same value and flags", "mood", "happy", 8, 0},
        {"the same value, other flags", "mood", "happy", 4, 1},
        {"another value", "mood", "sad", 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        s->plays = 0;
        s->setAppearance(step.part, step.value, step.flags);
        EXPECT_EQ(s->plays, step.replays);
    }
    EXPECT_EQ(s->getAppearance("mood"), "sad");
    EXPECT_EQ(s->appearance[1].flags, 4u);

    // The current record when it can be played, else the default one.
    s->defaultRecord.animation = "";
    s->plays = 0;
    s->setBaseAnimation("b");
    EXPECT_EQ(s->plays, 1);
    EXPECT_EQ(s->currentRecord.animation.str(), "") << "b_walk cannot be played: the default record played";
    EXPECT_EQ(s->animationFull.str(), "b");
}

TEST_F(CompositionTest, RemoveAllAppearancesKeepsExactlyTheLastingParts) {
    QV::SmartPtr<CountingSprite> s(new CountingSprite());
    for (const char* part : {"mood", "moody", "gender", "special", "specials", "hat", "Base"}) {
        s->appearance.push_back({part, "x", 1});
    }
    s->plays = 0;
    s->removeAllAppearances();
    std::string kept;
    for (const AppearancePart& part : s->appearance) kept += part.part.str() + " ";
    EXPECT_EQ(kept, "base mood gender special ");
    EXPECT_EQ(s->plays, 0) << "nothing is replayed";
}

}  // namespace
