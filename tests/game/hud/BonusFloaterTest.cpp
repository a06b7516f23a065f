// The score lines of a floater sequence and the sequence itself: which sound of a series a line
// takes and how the step grows, what a line shows and credits, the lines of a floater table, the
// rise once started and the scheduled removal, and the checkout floaters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/LuaVar.h"
#include "engine/lua/NumberFormat.h"
#include "engine/modifiers/ModifierGroup.h"
#include "game/hud/BonusFloater.h"
#include "game/hud/FloaterSequence.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "tests/game/hud/HudTestSupport.h"

namespace {

// Adds only joined to the level fixture; level, lua and frame come from its base.
class BonusFloaterTest : public hudtest::FadeLayerLevelTest {
protected:
    // Joins names with commas and gives "" for none: {"b", "c"} gives "b,c".
    static std::string joined(const QV::QVVector<QV::utf8string>& names) {
        std::string text;
        for (const QV::utf8string& name : names) text += (text.empty() ? "" : ",") + name.str();
        return text;
    }
};

// Step n picks the nth entry of sounds, clamped to 1 and to the list's length, and then rises by
// one: with two sounds, step 3 gives the last, "b", and becomes 4. With no step pointer the first
// entry plays and the caller's 7 stays; with no sounds the step stays as well.
TEST_F(BonusFloaterTest, EachLineTakesTheSoundItsStepNamesClampedToTheListAndRaisesTheStep) {
    struct Case {
        const char* name;
        const char* sounds;  // the description's "sounds" (Lua), "nil" for none
        int32_t step;
        bool withStep;
        const char* played;  // the names chosen, comma-separated
        int32_t stepAfter;
    };
    const Case cases[] = {
        {"the first of two", "{ 'a', 'b' }", 1, true, "a", 2},
        {"the second of two", "{ 'a', 'b' }", 2, true, "b", 3},
        {"past the end: the last", "{ 'a', 'b' }", 3, true, "b", 4},
        {"below 1: the first", "{ 'a', 'b' }", 0, true, "a", 1},
        {"an entry of several names plays them all", "{ 'a', { 'b', 'c' } }", 2, true, "b,c", 3},
        {"no step given: the first, nothing raised", "{ 'a', 'b' }", 7, false, "a", 7},
        {"no sounds: the step stays", "nil", 2, true, "", 2},
        {"an empty list: the step stays", "{}", 2, true, "", 2},
    };
    for (const Case& c : cases) {
        int32_t step = c.step;
        // A fresh description for each case, with the case's Lua text as its sounds.
        QV::LuaVar desc = lua(std::string("return { sounds = ") + c.sounds + " }");
        QV::SmartPtr<BonusFloater> line =
            BonusFloater::build(desc, level.get(), {5}, c.withStep ? &step : nullptr, -1, -1);
        ASSERT_NE(line, nullptr) << c.name;
        EXPECT_EQ(joined(line->getSoundNames()), c.played) << c.name;
        EXPECT_EQ(step, c.stepAfter) << c.name;
    }
}

// Both values, 20 and 1500, appear in the text, the second with the locale's grouping symbol after
// its thousands digit; the chain length of 3 passed in comes back unchanged.
TEST_F(BonusFloaterTest, ALineShowsItsValuesAndCreditsTheLastOneUnitByUnit) {
    int32_t step = 1;
    QV::SmartPtr<BonusFloater> line =
        BonusFloater::build(lua("return { text = 'ignored' }"), level.get(), {20, 1500}, &step, 3, -1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getText(), "20 1" + QV::getNumberSymbol("DIGIT_GROUPING_SYMBOL") + "500");
    EXPECT_EQ(line->getChainLength(), 3);
    EXPECT_TRUE(line->isFloating());
    EXPECT_EQ(line->getScale().x, 2.0f);
    // The last value counts: the score and the shown score both grow by it, nothing pending.
    EXPECT_EQ(level->score, 1500);
    EXPECT_EQ(level->displayScore, 1500);
    EXPECT_TRUE(level->getPendingScoreChanges().empty());

    // Another target, nothing, a negative value or no level: shown only.
    struct Case {
        const char* name;
        const char* desc;
        QV::QVVector<int32_t> values;
        bool withLevel;
    };
    const Case cases[] = {
        {"target inspiration", "{ target = 'inspiration' }", {40}, true},
        {"no values", "{}", {}, true},
        {"a negative value", "{}", {-30}, true},
        {"no level", "{}", {40}, false},
    };
    // Each case builds another line on the same level; the 1500 left by the first line must not
    // move.
    for (const Case& c : cases) {
        QV::SmartPtr<BonusFloater> shown =
            BonusFloater::build(lua(std::string("return ") + c.desc), c.withLevel ? level.get() : nullptr, c.values,
                                &step, -1, -1);
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(level->score, 1500) << c.name;
        EXPECT_EQ(level->displayScore, 1500) << c.name;
    }
}

TEST_F(BonusFloaterTest, AFloaterTableGivesScoreValuesAndRow) {
    struct Case {
        const char* name;
        const char* table;
        const char* text;
        int32_t tag;
        int32_t credited;
    };
    const Case cases[] = {
        {"a list of bonuses and a score", "{ score = 10, bonusScores = { 1, 2.9 }, tag = 4 }", "10 1 2", 4, 12},
        {"one bonus", "{ bonusScore = 7 }", "7", 0, 7},
        {"the list wins over one bonus", "{ bonusScores = { 3 }, bonusScore = 7 }", "3", 0, 3},
        {"no numbers at all", "{ score = 'ten', bonusScores = { 'x' }, tag = 'row' }", "", 0, 0},
    };
    for (const Case& c : cases) {
        // The score grows across the cases, so each case measures from its own starting value.
        const int32_t before = level->score;
        QV::SmartPtr<FloaterSequence> sequence = FloaterSequence::create(lua("return {}"));
        int32_t step = 1;
        QV::SmartPtr<BonusFloater> line =
            BonusFloater::buildFromTable(sequence.get(), lua(std::string("return ") + c.table), level.get(), &step);
        ASSERT_NE(line, nullptr) << c.name;
        EXPECT_EQ(line->getText(), c.text) << c.name;
        EXPECT_EQ(line->getTag(), c.tag) << c.name;
        EXPECT_EQ(line->getParent(), sequence.get()) << c.name;
        ASSERT_EQ(sequence->getFloaters().size(), 1) << c.name;
        EXPECT_EQ(level->score - before, c.credited) << c.name;
    }
}

TEST_F(BonusFloaterTest, ASequenceRisesOnceStartedAndLeavesAfterTheRemovalDelay) {
    // Sets a removal delay of 100 ms; the six 20 ms frames further down, 120 ms in all, pass it.
    lua("FloaterSequence_removeDelay = 100");
    QV::SmartPtr<FloaterSequence> sequence = FloaterSequence::create(lua("return { ySpeed = 50, x = 3 }"));
    EXPECT_EQ(sequence->getX(), 3.0f);
    EXPECT_EQ(sequence->getLuaTable().getField("ySpeed").toNumber(), 50.0);
    level->fadeLayer->addChild(sequence.get());
    int32_t step = 1;
    QV::SmartPtr<BonusFloater> line = BonusFloater::build(lua("return {}"), level.get(), {1}, &step, -1, -1);
    line->setPosition(0.0f, 100.0f);
    // addFloater gives the line the tag 2, and the null floater added next is dropped, leaving one
    // floater.
    sequence->addFloater(line, 2);
    sequence->addFloater(nullptr, 3);
    ASSERT_EQ(sequence->getFloaters().size(), 1);
    EXPECT_EQ(line->getTag(), 2);

    // Not started: no rise.
    sequence->tick(20);
    EXPECT_EQ(line->getY(), 100.0f);

    // Scheduling alone does not start the sequence; the next frame does.
    sequence->scheduleRemove(level->getAnimationRoot());
    EXPECT_FALSE(sequence->isStarted());
    frame(20);
    EXPECT_TRUE(sequence->isStarted());
    const float before = line->getY();
    sequence->tick(20);
    EXPECT_FLOAT_EQ(line->getY(), before - 1.0f);  // 50 units a second for 20 ms
    EXPECT_FALSE(sequence->isObsolete());
    for (int i = 0; i < 6; ++i) frame(20);
    EXPECT_LT(line->getY(), before - 1.0f);  // the frames tick it too
    EXPECT_EQ(sequence->getParent(), nullptr) << "marked obsolete and purged";
}

// With no current level and no root, scheduleRemove starts the sequence at once and leaves it
// alive; with no ySpeed in its table, even a floating line does not move.
TEST_F(BonusFloaterTest, ASequenceWithoutARootStartsAtOnceAndStaysWithItsLayer) {
    Level::unloadCurrent();
    QV::SmartPtr<FloaterSequence> sequence = FloaterSequence::create(QV::LuaVar());
    sequence->scheduleRemove(nullptr);
    EXPECT_TRUE(sequence->isStarted());
    EXPECT_FALSE(sequence->isObsolete());
    // No ySpeed: nothing rises.
    QV::SmartPtr<BonusFloater> line(new BonusFloater(nullptr));
    line->startFloating();
    sequence->addFloater(line, 0);
    sequence->tick(20);
    EXPECT_EQ(line->getY(), 0.0f);
}

// 25 is the payment and 10 the combo bonus, so the score gets 25 + 10 = 35. The last argument, 50,
// plus the combo table's offsetY of 40 gives the combo line's y of 90.
TEST_F(BonusFloaterTest, CheckoutFloatersShowThePaymentAndAComboLineBelowIt) {
    lua("checkoutSequence = { checkout = { sounds = { 'pay1', 'pay2', 'pay3' } }, "
        "checkoutCombo = { offsetY = 40, sounds = { 'c1', 'c2', 'c3' } } }");
    QV::SmartPtr<FloaterSequence> sequence =
        FloaterSequence::buildCheckoutSequence(level.get(), level->getAnimationRoot(), 25, 10, 2, 100.0f, 50.0f);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->getParent(), level->fadeLayer.get());
    ASSERT_EQ(sequence->getFloaters().size(), 2);
    QV::SmartPtr<BonusFloater> payment = sequence->getFloaters()[0].lock();
    QV::SmartPtr<BonusFloater> combo = sequence->getFloaters()[1].lock();
    EXPECT_EQ(payment->getText(), "25");
    EXPECT_EQ(payment->getTag(), 0);
    EXPECT_EQ(joined(payment->getSoundNames()), "pay2");  // the combo count starts the series
    EXPECT_EQ(combo->getText(), "10");
    EXPECT_EQ(combo->getTag(), -1);
    // c3 is one entry further along its own list than pay2 is in the payment's list.
    EXPECT_EQ(joined(combo->getSoundNames()), "c3");
    EXPECT_EQ(combo->getY(), 90.0f);
    EXPECT_EQ(level->score, 35);

    // No combo bonus: one line.
    sequence = FloaterSequence::buildCheckoutSequence(level.get(), level->getAnimationRoot(), 5, 0, 0, 0.0f, 0.0f);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->getFloaters().size(), 1);

    // Without its table: nothing.
    lua("checkoutSequence = nil");
    // Without the checkoutSequence table, or without a level, no sequence is built.
    EXPECT_EQ(FloaterSequence::buildCheckoutSequence(level.get(), level->getAnimationRoot(), 5, 0, 0, 0.0f, 0.0f),
              nullptr);
    EXPECT_EQ(FloaterSequence::buildCheckoutSequence(nullptr, nullptr, 5, 0, 0, 0.0f, 0.0f), nullptr);
}

}  // namespace
