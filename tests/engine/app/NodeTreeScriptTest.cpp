// A script builds a node tree from descriptions, reorders and removes nodes, partly from inside
// "onTick", and the application's own tick and purge tasks run the frames.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Application.h"
#include "engine/app/TaskPurge.h"
#include "engine/app/TaskTickUpdate.h"
#include "platform/system/Log.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace QV {
namespace {

using apptest::ProbeApp;
using NodeTreeScriptTest = apptest::WorkFolderTest;

// "root" holds a (with a1, a2), b and c. b's "onTick" reorders and removes on its first frame
// and removes itself on its second; "walk" lists the tree in pre-order through "next".
constexpr const char* kTreeScript = R"lua(
ticks = {}
root = gameTree:newChild{
    class = "GameNode", name = "root", x = 10,
    children = {
        { class = "GameNode", name = "a", children = {
            { class = "GameNode", name = "a1" },
            { class = "GameNode", name = "a2", tag = 7 },
        } },
        { class = "GameNode", name = "b", onTick = function(self, dt)
            ticks[#ticks + 1] = dt
            if #ticks == 1 then
                self:bringToFront()
                root:getChild("a1"):remove()
                root:getChild("c"):moveBehind(root:getChild("a"))
                root:newChild{ class = "GameNode", name = "d" }
            elseif #ticks == 2 then
                self:remove()
            end
        end },
        { class = "GameNode", name = "c" },
        { class = "NoSuchClass", name = "lost" },
    },
}

function walk()
    local names = {}
    local node = gameTree.next
    while node ~= nil do
        names[#names + 1] = node.name .. (node.obsolete and "*" or "")
        node = node.next
    end
    return table.concat(names, " ")
end
)lua";

TEST_F(NodeTreeScriptTest, ScriptedTreeIsReorderedAndPurgedByTheFrameTasks) {
    write("script/tree.lua", kTreeScript);
    platform::sys::ScopedLogCapture log;
    ProbeApp& probe = startWith(
        "{ name = 'GameTree' }, { name = 'AnimTree' }, { name = 'TaskManager' }, "
        "{ name = 'Lua', files = { { file = 'script/tree.lua' } } }");
    ASSERT_NE(probe.getTickTask(), nullptr);
    ASSERT_NE(probe.getPurgeTask(), nullptr);
    // The unknown class is dropped with a log line; its siblings are built.
    EXPECT_NE(log.text().find("NoSuchClass"), std::string::npos) << log.text();
    EXPECT_EQ(probe.lua("return walk()").toString(), "root a a1 a2 b c");

    // Frame 1: b moves to the front, c goes behind a, d is added, a1 is marked.
    probe.getTickTask()->update(16);
    EXPECT_EQ(probe.lua("return walk()").toString(), "root c a a1* a2 b d");
    probe.getPurgeTask()->update(16);
    EXPECT_EQ(probe.lua("return walk()").toString(), "root c a a2 b d");

    // Frame 2: b removes itself; the marked node is skipped by lookups at once.
    probe.getTickTask()->update(16);
    EXPECT_EQ(probe.lua("return walk()").toString(), "root c a a2 b* d");
    EXPECT_TRUE(probe.lua("return root:getChild('b') == nil").toBool());
    probe.getPurgeTask()->update(16);
    EXPECT_EQ(probe.lua("return walk()").toString(), "root c a a2 d");

    // b was ticked once per frame with the frame time, and not after its purge.
    probe.getTickTask()->update(16);
    EXPECT_EQ(probe.lua("return table.concat(ticks, ',')").toString(), "16,16");
    EXPECT_EQ(probe.lua("return root:getChild('a2').tag").toNumber(), 7);
    EXPECT_EQ(probe.lua("return root:getChild('a2').screenX").toNumber(), 10);
}

}  // namespace
}  // namespace QV
