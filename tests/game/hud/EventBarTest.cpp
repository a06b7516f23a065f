// The event bar: built hidden from its blueprint, then given the event of an episode and shift it
// shows the icon and a row of check boxes ending at its node's origin, the frame spanning them,
// each mark as its step stands; it follows the event's step changes, popping the mark (with
// particles when passed), until it goes; missing blueprints leave their pieces out.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/ui/BorderSprite.h"
#include "game/hud/EventBar.h"
#include "game/level/Event.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// Every box is 30 units wide; the frame's borders are 12 and 8.
constexpr const char* kBlueprints =
    "blueprints = {\n"
    "  event_bar = { class = 'Sprite', children = {\n"
    "    { class = 'BorderSprite', name = 'event_bar', image = 'strip:gamescene', borderLeft = 12, borderRight = 8 },\n"
    "    { class = 'GameNode', name = 'checkmarks' },\n"
    "    { class = 'Sprite', name = 'icon' } } },\n"
    "  event_bar_checkbox = { class = 'Sprite', image = 'box:gamescene', children = {\n"
    "    { class = 'Sprite', name = 'checkmark', image = 'mark:gamescene' } } },\n"
    "}\n";

class EventBarTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("EventBar", boost::make_shared<QV::NodeFactory<EventBar>>());
        shop = start({{"strip", "gamescene", 1, 60, 20},
                      {"box", "gamescene", 1, 30, 20},
                      {"mark", "gamescene", 2, 10, 10},
                      {"event_icon_2_3", "gamescene", 1, 16, 16}});
        ASSERT_NE(shop, nullptr);
    }
    void TearDown() override {
        shop = nullptr;
        LooksTest::TearDown();
    }

    QV::SmartPtr<EventBar> makeBar() {
        QV::SmartPtr<QV::GameNode> made = app->getObjectFactory()->createFromDescription(lua("return { class = 'EventBar' }"));
        return QV::SmartPtr<EventBar>(dynamic_cast<EventBar*>(made.get()));
    }
    // An event of steps in these states.
    static boost::shared_ptr<Event> event(const std::vector<int32_t>& states) {
        auto made = boost::make_shared<Event>();
        for (int32_t state : states) made->steps.push_back(EventStep{state});
        return made;
    }
    // Each mark as "-" (hidden) or its frame; "?" where there is none.
    static std::string marks(const EventBar& bar) {
        std::string text;
        for (const QV::SmartPtr<QV::Sprite>& mark : bar.getCheckmarks()) {
            text += !mark ? "?" : mark->isVisible() ? std::to_string(mark->getFrame()) : "-";
        }
        return text;
    }
    // Where the row's particle effects stand, by x.
    static std::vector<float> bursts(EventBar& bar) {
        std::vector<float> at;
        for (QV::GameNode* n = bar.getCheckmarksNode()->getFirstChild(); n; n = n->getSibling()) {
            if (dynamic_cast<QV::ParticleEffect*>(n)) at.push_back(n->getX());
        }
        return at;
    }

    looks::AnsweringLevel* shop = nullptr;
};

TEST_F(EventBarTest, TheStepsLineUpEndingAtTheNodesOriginWithTheFrameAroundThem) {
    lua(kBlueprints);
    QV::SmartPtr<EventBar> bar = makeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "hidden until the shift begins";
    ASSERT_NE(bar->getFrame(), nullptr);
    EXPECT_EQ(bar->getFrame()->getWidth(), 0.0f);
    ASSERT_NE(bar->getCheckmarksNode(), nullptr);

    // Steps decided before the bar sees the event show at once.
    boost::shared_ptr<Event> shown = event({EventStep::kOpen, EventStep::kPassed, EventStep::kFailed});
    bar->setEvent(shown.get(), 2, 3);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(marks(*bar), "-01");
    frame(200);
    EXPECT_EQ(bar->getCheckmarks()[1]->scaleX, 1.0f) << "shown as they stand, without a pop";
    QV::GameNode* row = bar->getCheckmarksNode();
    std::vector<float> boxes;
    for (QV::GameNode* box = row->getFirstChild(); box; box = box->getSibling()) boxes.push_back(box->getX());
    EXPECT_EQ(boxes, (std::vector<float>{30.0f, 80.0f, 130.0f}));
    EXPECT_EQ(row->getX(), -130.0f);
    EXPECT_EQ(bar->getFrame()->getWidth(), 12.0f + 130.0f + 8.0f);
    auto* icon = dynamic_cast<QV::Sprite*>(bar->findChild("icon", true));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->getImage(), nullptr);
    EXPECT_EQ(icon->getWidth(), 16.0f);

    // Without steps: the icon and a frame of the two borders.
    QV::SmartPtr<EventBar> empty = makeBar();
    boost::shared_ptr<Event> none = event({});
    empty->setEvent(none.get(), 2, 3);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->getCheckmarksNode()->getX(), 0.0f);
    EXPECT_EQ(empty->getFrame()->getWidth(), 20.0f);
}

TEST_F(EventBarTest, TheBarFollowsTheEventsStepsUntilItGoes) {
    lua(kBlueprints);
    QV::SmartPtr<EventBar> bar = makeBar();
    boost::shared_ptr<Event> challenge = event({EventStep::kOpen, EventStep::kOpen, EventStep::kOpen});
    bar->setEvent(challenge.get(), 2, 3);
    EXPECT_EQ(marks(*bar), "---");
    challenge->passStep();
    EXPECT_EQ(marks(*bar), "0--");
    EXPECT_EQ(bursts(*bar), std::vector<float>{30.0f}) << "a passed step plays its particles at its box";
    // The changed mark pops to 1.5 over 350 ms and back over 150 ms.
    QV::Sprite* first = bar->getCheckmarks()[0].get();
    frame(350);
    EXPECT_FLOAT_EQ(first->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(first->scaleY, 1.5f);
    frame(150);
    EXPECT_FLOAT_EQ(first->scaleX, 1.0f);
    const size_t before = bursts(*bar).size();
    challenge->failStep();
    EXPECT_EQ(marks(*bar), "01-");
    EXPECT_EQ(bursts(*bar).size(), before) << "a failed step pops without particles";
    // A change of a step the bar has no box for is ignored.
    bar->onStepChanged(7, EventStep::kPassed);
    bar->onStepChanged(-1, EventStep::kPassed);
    EXPECT_EQ(marks(*bar), "01-");
    // A state that is no decision hides the mark again.
    bar->onStepChanged(0, EventStep::kOpen);
    EXPECT_EQ(marks(*bar), "-1-");

    // Once the bar is gone the event's changes reach nothing.
    QV::WeakPtr<EventBar> watch(bar.get());
    bar = nullptr;
    ASSERT_TRUE(watch.expired());
    challenge->passStep();
    EXPECT_EQ(challenge->steps[2].state, EventStep::kPassed);
}

TEST_F(EventBarTest, MissingBlueprintsLeaveTheirPiecesOut) {
    // No blueprints at all: a bar without frame, boxes or marks that still shows.
    QV::SmartPtr<EventBar> bare = makeBar();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getFrame(), nullptr);
    boost::shared_ptr<Event> challenge = event({EventStep::kPassed, EventStep::kOpen});
    bare->setEvent(challenge.get(), 2, 3);
    EXPECT_TRUE(bare->isVisible());
    EXPECT_EQ(marks(*bare), "??");
    challenge->failStep();
    EXPECT_EQ(marks(*bare), "??");

    // A box without its mark.
    lua(kBlueprints);
    lua("blueprints.event_bar_checkbox.children = nil");
    QV::SmartPtr<EventBar> unmarked = makeBar();
    boost::shared_ptr<Event> other = event({EventStep::kPassed});
    unmarked->setEvent(other.get(), 2, 3);
    EXPECT_EQ(marks(*unmarked), "?");
    EXPECT_EQ(unmarked->getCheckmarksNode()->getX(), -30.0f);
    unmarked->setEvent(nullptr, 2, 3);
}

}  // namespace
