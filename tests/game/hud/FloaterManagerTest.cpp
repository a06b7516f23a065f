// The level's floater manager: when floaters start, run and leave, their names and place in the
// fade layer, and a walk that survives floaters removing floaters.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>

#include "engine/core/WeakPtr.h"
#include "game/hud/FloaterBase.h"
#include "game/hud/FloaterManager.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "tests/game/hud/HudTestSupport.h"

namespace {

// A floater that writes "<what>:<name>" for each call into a shared log, and runs a test's own
// step in start or update when one is given.
class ProbeFloater : public FloaterBase {
public:
    ProbeFloater(const char* name, std::string& log) : log(log) { setName(name); }
    void start() override {
        note("start");
        if (onStart) onStart();
    }
    void update(int32_t dt) override {
        note("update" + std::to_string(dt));
        if (onUpdate) onUpdate();
    }
    void onRemove() override { note("remove"); }

    std::function<void()> onStart;
    std::function<void()> onUpdate;

private:
    void note(const std::string& what) { log += (log.empty() ? "" : " ") + what + ":" + getName().str(); }
    std::string& log;
};

class FloaterManagerTest : public hudtest::FadeLayerLevelTest {
protected:
    void SetUp() override {
        FadeLayerLevelTest::SetUp();
        if (HasFatalFailure()) return;
        manager = boost::make_shared<FloaterManager>();
    }
    void TearDown() override {
        manager.reset();
        FadeLayerLevelTest::TearDown();
    }

    QV::SmartPtr<ProbeFloater> floater(const char* name) {
        return QV::SmartPtr<ProbeFloater>(new ProbeFloater(name, log));
    }
    // The log since the last call.
    std::string take() { return std::exchange(log, {}); }
    // The names of the fade layer's children, in order; obsolete ones marked "~".
    std::string fadeLayer() const {
        std::string names;
        for (QV::GameNode::SiblingIterator it(level->fadeLayer.get()); *it; it.next()) {
            names += (names.empty() ? "" : " ") + std::string(it->isObsolete() ? "~" : "") + it->getName().str();
        }
        return names;
    }

    boost::shared_ptr<FloaterManager> manager;
    std::string log;
};

TEST_F(FloaterManagerTest, FloatersStartAtTheNextUpdateLastAddedFirstAndAreNamedByTheirPlace) {
    manager->add(floater("star"));
    manager->add(floater("star"));
    manager->add(floater("heart"));
    manager->add(nullptr);
    EXPECT_EQ(take(), "") << "add starts nothing";
    EXPECT_EQ(fadeLayer(), "star:0 star:1 heart:2");
    EXPECT_EQ(manager->getFloaters().size(), 3);
    EXPECT_EQ(manager->getFloaters()[0]->getState(), FloaterState::waiting);

    manager->update(16);
    EXPECT_EQ(take(), "start:heart:2 start:star:1 start:star:0");
    manager->update(20);
    EXPECT_EQ(take(), "update20:heart:2 update20:star:1 update20:star:0");
    for (const auto& f : manager->getFloaters()) EXPECT_EQ(f->getState(), FloaterState::running);
}

TEST_F(FloaterManagerTest, AFinishedFloaterLeavesAtTheNextUpdate) {
    QV::SmartPtr<ProbeFloater> star = floater("star");
    QV::SmartPtr<ProbeFloater> heart = floater("heart");
    manager->add(star);
    manager->add(heart);
    manager->update(16);
    take();

    // Finished by its chain between two updates: listed and attached until the next one.
    star->setState(FloaterState::finished);
    EXPECT_EQ(fadeLayer(), "star:0 heart:1");
    manager->update(16);
    EXPECT_EQ(take(), "update16:heart:1 remove:star:0");
    EXPECT_EQ(fadeLayer(), "~star:0 heart:1");
    ASSERT_EQ(manager->getFloaters().size(), 1);
    EXPECT_EQ(manager->getFloaters()[0], heart);

    // Finished by its own update: removed in the same update.
    heart->onUpdate = [&] { heart->setState(FloaterState::finished); };
    manager->update(16);
    EXPECT_EQ(take(), "update16:heart:1 remove:heart:1");
    EXPECT_TRUE(manager->getFloaters().empty());
    EXPECT_TRUE(heart->isObsolete());
}

TEST_F(FloaterManagerTest, AStartThatFinishesItsFloaterIsOverruledToRunning) {
    QV::SmartPtr<ProbeFloater> hasty = floater("hasty");
    hasty->onStart = [&] { hasty->setState(FloaterState::finished); };
    manager->add(hasty);
    manager->update(16);
    EXPECT_EQ(hasty->getState(), FloaterState::running);
    manager->update(16);
    EXPECT_EQ(take(), "start:hasty:0 update16:hasty:0");
    EXPECT_FALSE(hasty->isObsolete());
}

TEST_F(FloaterManagerTest, TheWalkSurvivesFloatersThatRemoveAndAddFloaters) {
    QV::SmartPtr<ProbeFloater> a = floater("a");
    QV::SmartPtr<ProbeFloater> b = floater("b");
    QV::SmartPtr<ProbeFloater> c = floater("c");
    manager->add(a);
    manager->add(b);
    manager->add(c);
    manager->update(16);
    take();

    // c removes itself and a, which only the list and the layer hold; b adds a new floater, first
    // seen at the next update.
    ProbeFloater* self = c.get();
    ProbeFloater* other = a.get();
    c->onUpdate = [&, self, other] {
        manager->remove(QV::SmartPtr<FloaterBase>(self));
        manager->remove(QV::SmartPtr<FloaterBase>(other));
    };
    b->onUpdate = [&] { manager->add(floater("late")); };
    c = nullptr;
    a = nullptr;
    manager->update(16);
    EXPECT_EQ(take(), "update16:c:2 remove:c:2 remove:a:0 update16:b:1");
    EXPECT_EQ(manager->getFloaters().size(), 2);
    b->onUpdate = nullptr;
    manager->update(16);
    EXPECT_EQ(take(), "start:late:1 update16:b:1");
}

TEST_F(FloaterManagerTest, RemovingAFloaterThatIsNotListedStillEndsIt) {
    QV::SmartPtr<ProbeFloater> stray = floater("stray");
    manager->remove(stray);
    manager->remove(nullptr);
    EXPECT_EQ(take(), "remove:stray");
    EXPECT_TRUE(stray->isObsolete());
    EXPECT_TRUE(manager->getFloaters().empty());
}

TEST_F(FloaterManagerTest, WithoutALevelAFloaterIsListedButNotAttached) {
    Level::unloadCurrent();
    QV::SmartPtr<ProbeFloater> star = floater("star");
    manager->add(star);
    EXPECT_EQ(star->getParent(), nullptr);
    manager->update(16);
    EXPECT_EQ(take(), "start:star:0");

    // The manager going away lets go of its floaters without telling them.
    QV::WeakPtr<ProbeFloater> watch(star.get());
    star = nullptr;
    manager.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(take(), "");
}

}  // namespace
