// The profile's counts of products served by product group: one count per episode, raised in the
// episode selected, kept only while the program runs.
#include <gtest/gtest.h>

#include "engine/lua/LuaVar.h"
#include "game/progress/KavPlayer.h"
#include "ProgressTestSupport.h"

namespace {

using progresstest::ProgressTest;

TEST_F(ProgressTest, AServedProductCountsInTheSelectedEpisodeOnlyAndIsNotSaved) {
    startGame();
    KavPlayer p;
    p.episode = 1;
    EXPECT_EQ(p.countServedProductGroup("skirts"), 1);
    EXPECT_EQ(p.countServedProductGroup("skirts"), 2);
    p.episode = 2;
    EXPECT_EQ(p.countServedProductGroup("skirts"), 1);
    EXPECT_EQ(p.countServedProductGroup("hats"), 1);

    EXPECT_EQ(p.servedProductGroupCount(1, "skirts"), 2);
    EXPECT_EQ(p.servedProductGroupCount(1, "hats"), 0);
    EXPECT_EQ(p.servedProductGroupCount(2, "skirts"), 1);
    EXPECT_EQ(p.servedProductGroupCount(3, "skirts"), 0);

    // The saved record knows nothing of them, and a profile read back starts without any.
    QV::LuaVar record = recordOf("return {}");
    p.save(record);
    KavPlayer back;
    back.setup(record);
    EXPECT_TRUE(back.productGroupCounts.empty());
}

}  // namespace
