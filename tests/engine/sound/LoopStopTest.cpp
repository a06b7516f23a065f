// A named loop is listed twice, under its name and among every looping play (""): stopping it
// under either name takes it off both lists, so scenes that start and stop loops again and again
// leave no handles behind.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/engine/sound/SoundManagerTestSupport.h"

namespace {

using namespace soundtest;

// Registers one Sound resource, hum, in section a, and makes sure SDL's dummy audio driver is
// running.
class LoopStopTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_TRUE(QV::SoundManager::isSoundAvailable()) << "SDL's dummy audio driver did not start";
        write("hum.ogg", ogg_fixture::tone(1, 44100, 4410, 220.0));
        write("list.lua", "resourceList = { hum = { class = 'Sound', id = 'hum', file = 'hum.ogg', sections = 'a' } }");
        resources->addResourceList(path("list.lua"));
        resources->loadResourceLists();
    }
    // Sums the handles under every name, the "" list included, so a handle left behind on either
    // list makes the total nonzero.
    size_t listedHandles() const {
        size_t total = 0;
        for (const auto& [name, channels] : manager->getLoops()) total += channels.size();
        return total;
    }
};

TEST_F(LoopStopTest, AStoppedNamedLoopLeavesEveryList) {
    // Stops the loop under "" and also under hum. Each is repeated five times, so any handle left
    // behind each round would add up and show in the total.
    for (const char* stopUnder : {"", "hum"}) {
        SCOPED_TRACE(std::string("stopped under \"") + stopUnder + "\"");
        for (int round = 0; round < 5; ++round) {
            run("QV.loopSound('hum')");
            ASSERT_EQ(manager->getLoops().count("hum"), 1u);
            const int32_t handle = *manager->getLoops().at("hum").begin();
            EXPECT_TRUE(kit().isPlaying(handle));
            manager->stopLoop(stopUnder);
            EXPECT_FALSE(kit().isPlaying(handle));
            EXPECT_EQ(listedHandles(), 0u) << "round " << round;
        }
    }
}

TEST_F(LoopStopTest, OtherLoopsKeepPlaying) {
    auto tone = sound(ogg_fixture::tone(1, 44100, 4410, 441.0));
    // This looping play does not go through loopSound, so it should be listed only under "".
    const int32_t unnamed = tone->play(1, 0, 1, true);
    ASSERT_GE(unnamed, 0);
    run("QV.loopSound('hum')");
    const int32_t named = *manager->getLoops().at("hum").begin();
    manager->stopLoop("hum");
    EXPECT_FALSE(kit().isPlaying(named));
    EXPECT_TRUE(kit().isPlaying(unnamed));
    ASSERT_EQ(manager->getLoops().count(""), 1u);
    // After hum is stopped, the "" list holds only the unnamed handle, so stopping one loop
    // removed only that loop's entry.
    EXPECT_EQ(manager->getLoops().at(""), std::set<int32_t>{unnamed});
}

}  // namespace
