// The delivery floaters of the shop shift, against a recording line builder: the rows and lines a
// delivery's bonuses give, where each row stands, the sound series across lines, sequences never
// opened or switched mid-delivery, a missing description; the checkout floaters at a node; and
// the scripts' "createScoreFloater" with its merges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/ModifierGroup.h"
#include "game/hud/BonusFloater.h"
#include "game/hud/DeliverFloaterSequence.h"
#include "game/hud/FloaterSequence.h"
#include "game/level/LevelLayer.h"
#include "tests/game/level/LevelContentSupport.h"
#include "tests/game/shift/ShiftTestSupport.h"

namespace {

// "deliverSequence" with a name in each line description and a two-sound series on every line.
const char* const kDeliverSequence = R"(
deliverSequence = {
  ySpeed = 40,
  fullOrder = { name = 'full', sounds = { 's1', 's2' } },
  deliverCombo = { name = 'combo', sounds = { 's1', 's2' } },
  inspirationCombo = { name = 'inspiration', sounds = { 's1', 's2' } },
}
)";

// One line the level asked for.
struct Line {
    std::string description;  // its "name"
    std::vector<int32_t> values;
    int32_t stepBefore = 0;
    int32_t chainLength = 0;
    int32_t extra = 0;
    QV::SmartPtr<BonusFloater> floater;  // the real line, placed by the level after the call
};

class ShiftFloatersTest : public shifttest::WithShift<leveltest::LevelContentTest> {
protected:
    void SetUp() override {
        WithShift::SetUp();
        if (HasFatalFailure()) return;
        lua(kDeliverSequence);
        shift = shiftOf("name = 'shop'");
        ASSERT_NE(shift, nullptr);
        ASSERT_NE(shift->fadeLayer, nullptr);
        shift->bonusFloaterBuilder = [this](const QV::LuaVar& desc, Level* level, const QV::QVVector<int32_t>& values,
                                            int32_t* step, int32_t chainLength, int32_t extra) {
            Line line;
            line.description = desc.getField("name").toString().str();
            line.values.assign(values.begin(), values.end());
            line.stepBefore = step ? *step : 0;
            line.chainLength = chainLength;
            line.extra = extra;
            line.floater = BonusFloater::build(desc, level, values, step, chainLength, extra);
            lines.push_back(line);
            return line.floater;
        };
    }
    void TearDown() override {
        lines.clear();
        if (shift) dropShift(shift);
        WithShift::TearDown();
    }

    // A customer in the game layer at (x, y) whose overhead sits at (dx, dy) from it.
    QV::SmartPtr<Customer> customerAt(const char* name, float x, float y, float dx = 0.0f, float dy = -50.0f) {
        QV::SmartPtr<Customer> customer(new Customer());
        customer->setName(name);
        customer->setPosition(x, y);
        customer->setOverheadPositionX(dx);
        customer->setOverheadPositionY(dy);
        shift->gameLayer->addChild(customer.get());
        return customer;
    }
    // Where a point of the game layer shows in the fade layer.
    QV::Point_t<float> inFadeLayer(float x, float y) const {
        const QV::Point_t<float> screen = shift->gameLayer->toGlobal(x, y);
        return shift->fadeLayer->toLocal(screen.x, screen.y);
    }
    // The floater sequences in the fade layer, in order.
    std::vector<FloaterSequence*> sequences() const {
        std::vector<FloaterSequence*> found;
        for (QV::GameNode::SiblingIterator it(shift->fadeLayer.get()); *it; it.next()) {
            if (auto* sequence = dynamic_cast<FloaterSequence*>(*it)) found.push_back(sequence);
        }
        return found;
    }
    // "description:values/chain@row" of every line so far, then forgotten.
    std::string takeLines() {
        std::string text;
        for (const Line& line : lines) {
            text += (text.empty() ? "" : " ") + line.description + ":";
            for (size_t i = 0; i < line.values.size(); ++i) text += (i ? "," : "") + std::to_string(line.values[i]);
            text += "/" + std::to_string(line.chainLength) + "@" + std::to_string(line.floater->getTag());
        }
        lines.clear();
        return text;
    }

    QV::SmartPtr<KavLevel> shift;
    std::vector<Line> lines;
};

TEST_F(ShiftFloatersTest, EachCustomerGetsARowOfFullOrderLinesThenOneSortedComboLine) {
    QV::SmartPtr<Customer> anna = customerAt("anna", 100.0f, 200.0f, 5.0f, -40.0f);
    QV::SmartPtr<Customer> ben = customerAt("ben", 300.0f, 200.0f);
    shift->beginDeliverSequence();
    shift->pendingDeliveries->addChainBonus(anna.get(), 10, 2);
    shift->pendingDeliveries->addFullOrderBonus(anna.get(), 25, 3);
    shift->pendingDeliveries->addFullOrderBonus(anna.get(), 15, 3);
    shift->pendingDeliveries->addChainBonus(ben.get(), 30, 2);
    shift->pendingDeliveries->addChainBonus(ben.get(), 20, 3);
    shift->flushDeliverSequence();

    // The full-order lines come first in their row whatever the order earned; one combo line with
    // its values sorted and the largest chain.
    EXPECT_EQ(takeLines(), "full:25/-1@1 full:15/-1@1 combo:10/2@1 combo:20,30/3@2");
    ASSERT_EQ(sequences().size(), 1);
    FloaterSequence* shown = sequences()[0];
    EXPECT_EQ(shown->getFloaters().size(), 4);
    EXPECT_EQ(shown->getLuaTable().getField("ySpeed").toNumber(), 40.0);
    EXPECT_EQ(shift->pendingDeliveries, nullptr);

    // Each row over its customer's head.
    const QV::Point_t<float> overAnna = inFadeLayer(105.0f, 160.0f);
    const QV::Point_t<float> overBen = inFadeLayer(300.0f, 150.0f);
    for (QV::GameNode::SiblingIterator it(shown); *it; it.next()) {
        const QV::Point_t<float> expected = it->getTag() == 1 ? overAnna : overBen;
        EXPECT_FLOAT_EQ(it->getX(), expected.x) << it->getTag();
        EXPECT_FLOAT_EQ(it->getY(), expected.y) << it->getTag();
    }
    // Every line passes -1 as its last argument; the points are credited.
    EXPECT_EQ(shift->score, 25 + 15 + 10 + 30);
}

TEST_F(ShiftFloatersTest, AGroupStandsOverItsMainCustomerAndAGoneOneAtTheLevel) {
    QV::SmartPtr<Customer> main = customerAt("main", 400.0f, 300.0f);
    QV::SmartPtr<Customer> second = customerAt("second", 500.0f, 300.0f);
    QV::SmartPtr<CustomerGroup> group(new CustomerGroup());
    group->addCustomer(main.get());
    group->addCustomer(second.get());
    shift->gameLayer->addChild(group.get());
    QV::SmartPtr<Customer> gone = customerAt("gone", 50.0f, 50.0f);
    QV::SmartPtr<CustomerGroup> emptyGroup(new CustomerGroup());
    shift->gameLayer->addChild(emptyGroup.get());
    QV::SmartPtr<QV::GameNode> bare(new QV::GameNode("bare"));  // not even a sprite
    shift->gameLayer->addChild(bare.get());
    bare->setPosition(70.0f, 80.0f);

    shift->beginDeliverSequence();
    shift->pendingDeliveries->addFullOrderBonus(group.get(), 5, 2);
    shift->pendingDeliveries->addFullOrderBonus(gone.get(), 6, 1);
    shift->pendingDeliveries->addFullOrderBonus(emptyGroup.get(), 7, 1);
    shift->pendingDeliveries->addFullOrderBonus(bare.get(), 8, 1);
    gone->setObsolete(true);
    QV::GameNode::purgeObsolete(scene);
    gone = nullptr;
    shift->flushDeliverSequence();

    ASSERT_EQ(lines.size(), 4);
    const QV::Point_t<float> overMain = inFadeLayer(400.0f, 250.0f);
    EXPECT_FLOAT_EQ(lines[0].floater->getX(), overMain.x);
    EXPECT_FLOAT_EQ(lines[0].floater->getY(), overMain.y);
    // Gone: the level's own place. A group without its main customer: its place on the screen.
    const QV::Point_t<float> levelOrigin = shift->getScreenLocation();
    const QV::Point_t<float> atLevel = shift->fadeLayer->toLocal(levelOrigin.x, levelOrigin.y);
    EXPECT_FLOAT_EQ(lines[1].floater->getX(), atLevel.x);
    EXPECT_FLOAT_EQ(lines[1].floater->getY(), atLevel.y);
    const QV::Point_t<float> groupPlace = inFadeLayer(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(lines[2].floater->getX(), groupPlace.x);
    EXPECT_FLOAT_EQ(lines[2].floater->getY(), groupPlace.y);
    const QV::Point_t<float> barePlace = inFadeLayer(70.0f, 80.0f);
    EXPECT_FLOAT_EQ(lines[3].floater->getX(), barePlace.x);
    EXPECT_FLOAT_EQ(lines[3].floater->getY(), barePlace.y);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i].floater->getTag(), i + 1);
}

TEST_F(ShiftFloatersTest, LinesClimbTheSoundSeriesUntilTheChainEnds) {
    QV::SmartPtr<Customer> anna = customerAt("anna", 100.0f, 100.0f);
    QV::SmartPtr<Customer> ben = customerAt("ben", 200.0f, 100.0f);
    shift->beginDeliverSequence();
    shift->pendingDeliveries->addFullOrderBonus(anna.get(), 25, 3);
    shift->pendingDeliveries->addChainBonus(anna.get(), 10, 2);
    shift->pendingDeliveries->addFullOrderBonus(ben.get(), 25, 1);
    shift->flushDeliverSequence();
    ASSERT_EQ(lines.size(), 3);
    std::string played;
    for (const Line& line : lines) {
        played += std::to_string(line.stepBefore) + ":" + line.floater->getSoundNames()[0].str() + " ";
    }
    EXPECT_EQ(played, "1:s1 2:s2 3:s2 ");
    EXPECT_EQ(shift->deliverySoundStep, 4);

    // The next delivery goes on from there; the second sequence keeps its own step.
    lines.clear();
    shift->beginDeliverSequence();
    shift->pendingDeliveries->addFullOrderBonus(anna.get(), 25, 3);
    shift->flushDeliverSequence();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].stepBefore, 4);
    EXPECT_EQ(shift->deliverySoundStep, 5);
    EXPECT_EQ(shift->deliverySoundStep2, 1);
}

TEST_F(ShiftFloatersTest, ASequenceNeverOpenedShowsNothingAndASwitchShowsBothInTurn) {
    shift->flushDeliverSequence();
    shift->flushSecondDeliverSequence();
    EXPECT_TRUE(sequences().empty());
    EXPECT_TRUE(lines.empty());

    // An opened sequence without bonuses still shows (an empty sequence).
    shift->beginDeliverSequence();
    shift->flushDeliverSequence();
    EXPECT_EQ(sequences().size(), 1);

    // Ordinary products, then an attention product, then the end of the delivery, as the
    // customer hands them over.
    QV::SmartPtr<Customer> anna = customerAt("anna", 100.0f, 100.0f);
    shift->customerChain = 1;
    shift->beginDeliverSequence();
    shift->pendingDeliveries->addChainBonus(anna.get(), 10, shift->customerChain + 1);
    shift->flushDeliverSequence();  // the attention product closes the first...
    shift->beginSecondDeliverSequence();  // ...and opens the second
    EXPECT_EQ(takeLines(), "combo:10/2@1");
    shift->pendingDeliveries2->addInspirationBonus(anna.get(), 7, 3);
    shift->pendingDeliveries2->addInspirationBonus(anna.get(), 4, 1);
    shift->flushDeliverSequence();  // the end closes both
    shift->flushSecondDeliverSequence();
    EXPECT_EQ(takeLines(), "inspiration:4,7/3@1");
    EXPECT_EQ(sequences().size(), 3);
    EXPECT_EQ(shift->pendingDeliveries2, nullptr);
    EXPECT_EQ(shift->deliverySoundStep, 2);
    EXPECT_EQ(shift->deliverySoundStep2, 2);
}

TEST_F(ShiftFloatersTest, WithoutItsDescriptionADeliveryShowsNothingAndIsDropped) {
    lua("deliverSequence = 'not a table'");
    QV::SmartPtr<Customer> anna = customerAt("anna", 100.0f, 100.0f);
    shift->beginDeliverSequence();
    boost::shared_ptr<DeliverFloaterSequence> pending = shift->pendingDeliveries;
    pending->addFullOrderBonus(anna.get(), 25, 3);
    shift->flushDeliverSequence();
    EXPECT_TRUE(sequences().empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(pending->getRecords().empty());
    EXPECT_EQ(shift->score, 0);
}

TEST_F(ShiftFloatersTest, CheckoutFloatersStartAtTheNodesFloaterPositionInLevelUnits) {
    lua("checkoutSequence = { checkout = {}, checkoutCombo = { offsetY = 30 } }");
    shift->setScale(0.5f);
    QV::SmartPtr<Customer> anna = customerAt("anna", 100.0f, 100.0f);
    anna->setFloaterPositionX(10.0f);
    anna->setFloaterPositionY(-20.0f);
    const QV::Point_t<float> screen = anna->getScreenLocation();
    const QV::Point_t<float> origin = shift->getScreenLocation();
    shift->floaterPositionFor(anna.get(), 40, 5, 2);
    shift->floaterPositionFor(nullptr, 40, 5, 2);
    ASSERT_EQ(sequences().size(), 1);
    FloaterSequence* shown = sequences()[0];
    ASSERT_EQ(shown->getFloaters().size(), 2);
    QV::SmartPtr<BonusFloater> payment = shown->getFloaters()[0].lock();
    EXPECT_FLOAT_EQ(payment->getX(), (screen.x - origin.x + 10.0f) / 0.5f);
    EXPECT_FLOAT_EQ(payment->getY(), (screen.y - origin.y - 20.0f) / 0.5f);
    EXPECT_EQ(shift->score, 45);
}

TEST_F(ShiftFloatersTest, AScoreFloaterMergesItsNamedGlobalAndItsFloatersEntry) {
    lua(R"(
bigBonus = { ySpeed = 30, huge = { score = 100, tag = 9 }, floater = { bonusScore = 99, text = 'kept?' } }
scoreFloaterDesc = { id = 'bigBonus', ySpeed = 60, floater = { id = 'huge', bonusScore = 5 } }
)");
    QV::LuaVar result = lua("return level:createScoreFloater(scoreFloaterDesc)");
    ASSERT_TRUE(result.isTable());
    EXPECT_EQ(lua("return getmetatable(level:createScoreFloater({})) == getClass('SpriteExt')").toBool(), true);
    ASSERT_EQ(sequences().size(), 2);
    FloaterSequence* shown = sequences()[0];
    EXPECT_EQ(shown->getLuaTable(), result);
    // The description's own keys stay; the global fills what it lacks, nested tables too.
    EXPECT_EQ(shown->getLuaTable().getField("ySpeed").toNumber(), 60.0);
    ASSERT_EQ(shown->getFloaters().size(), 1);
    QV::SmartPtr<BonusFloater> line = shown->getFloaters()[0].lock();
    EXPECT_EQ(line->getScore(), 100);
    ASSERT_EQ(line->getBonusScores().size(), 1);
    EXPECT_EQ(line->getBonusScores()[0], 5);
    EXPECT_EQ(line->getTag(), 9);
    EXPECT_EQ(shift->score, 105);
    // Worked on a copy: the script's tables are as they were.
    EXPECT_TRUE(lua("return scoreFloaterDesc.floater.score == nil and scoreFloaterDesc.huge == nil").toBool());
    // A global that is not there, or false, merges nothing; "floater" without "id" is used as is.
    lua("missingDesc = { id = 'nothingHere', floater = { id = 'alsoMissing', bonusScore = 3 } }");
    EXPECT_TRUE(lua("return level:createScoreFloater(missingDesc) ~= nil").toBool());
    EXPECT_EQ(shift->score, 108);
    // Not a table: nothing, logged.
    EXPECT_TRUE(lua("return level:createScoreFloater(42) == nil").toBool());
    EXPECT_EQ(shift->createScoreFloater(QV::LuaVar()), nullptr);
}

}  // namespace
