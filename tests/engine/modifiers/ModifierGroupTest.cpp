// The group: contents side by side, then continuations with what the contents left; removal,
// emptying, the purge of members, the client its members inherit and the search by name.
#include "engine/modifiers/ModifierGroup.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

#include "Timeline.h"
#include "engine/scene/GameNode.h"

namespace {

using QV::ModifierGroup;
using QV::ModifierPtr;
using timeline::names;
using timeline::TreeScope;

// Each case builds a group "G" on a fresh tree, runs the case's frames, then compares the last
// frame's log and the names of the tree's top-level children. The case names and logs show that a
// probe's number is how many ms it runs, and that -1 keeps it running.
TEST(ModifierGroupTest, ContentsRunSideBySideAndTheContinuationsGetWhatTheyLeft) {
    struct Case {
        const char* name;
        std::function<void(TreeScope&, ModifierGroup&)> build;
        std::vector<int32_t> frames;
        std::string log;      // of the last frame
        std::string members;  // of the tree after the last frame's purge
    };
    const Case cases[] = {
        {"contents finishing with 7 ms left start the continuations with 7",
         [](TreeScope& t, ModifierGroup& g) {
             // In one 16 ms frame a uses 9 ms and leaves 7, and b uses 5 ms and leaves 11. c
             // starts with 7, the smaller remainder, which is a's.
             g.add(t.probe("a", 9));
             g.add(t.probe("b", 5));
             g.atEnd(t.probe("c", -1));
         },
         {16}, "a:start a(16) a:finish b:start b(16) b:finish c:start c(7)", "c"},
        {"an unfinished member holds the continuations",
         [](TreeScope& t, ModifierGroup& g) {
             // a needs 20 ms, so it still runs after one 16 ms frame. c does not start, and the
             // group stays in the tree as "G".
             g.add(t.probe("a", 20));
             g.add(t.probe("b", 5));
             g.atEnd(t.probe("c", -1));
         },
         {16}, "a:start a(16) b:start b(16) b:finish", "G"},
        {"the member that finishes last decides the time handed on",
         [](TreeScope& t, ModifierGroup& g) {
             // In the second frame a has 4 ms left and finishes with 12 to spare, so c gets 12.
             // b's remainder from the first frame is not used.
             g.add(t.probe("a", 20));
             g.add(t.probe("b", 5));
             g.atEnd(t.probe("c", -1));
         },
         {16, 16}, "a(16) a:finish c:start c(12)", "c"},
        {"a removed group runs neither its contents nor holds its continuations",
         [](TreeScope& t, ModifierGroup& g) {
             g.add(t.probe("a", -1));
             g.atEnd(t.probe("c", -1));
             // It is set before any frame, so a never logs and c starts with the whole 16 ms.
             g.setRemoved(true);
         },
         {16}, "c:start c(16)", "c"},
        {"an empty group passes straight on and is purged",
         [](TreeScope& t, ModifierGroup& g) { g.atEnd(t.probe("c", -1)); }, {16}, "c:start c(16)", "c"},
        {"a finished member is replaced inside the contents by its continuations",
         [](TreeScope& t, ModifierGroup& g) {
             // add returns the member it added, so atEnd chains a2 onto a. a finishes with 11 ms
             // left and a2 runs those 11 ms in the same frame. G stays because a2 and b never
             // finish.
             g.add(t.probe("a", 5))->atEnd(t.probe("a2", -1));
             g.add(t.probe("b", -1));
         },
         {16}, "a:start a(16) a:finish a2:start a2(11) b:start b(16)", "G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeScope t;
        auto group = t.tree->addGroup("G");
        c.build(t, *group);
        std::string last;
        // frame returns only that frame's log, so only the last one is compared.
        for (int32_t dt : c.frames) last = t.frame(dt);
        EXPECT_EQ(last, c.log);
        EXPECT_EQ(names(t.tree->getChildren()), c.members);
    }
}

// After a finishes, a2 takes a's place at the front of the contents and is parented to the group
// itself. It does not become one of the group's continuations.
TEST(ModifierGroupTest, PurgeKeepsTheSpliceInsideTheContents) {
    TreeScope t;
    auto group = t.tree->addGroup("G");
    group->add(t.probe("a", 5))->atEnd(t.probe("a2", -1));
    group->add(t.probe("b", -1));
    t.frame(16);
    EXPECT_EQ(names(group->getContents()), "a2 b");
    EXPECT_EQ(group->getContents()[0]->getParent(), group);
    EXPECT_TRUE(group->getChildren().empty());
}

TEST(ModifierGroupTest, RemovingTheContentsOfARunningGroupEndsIt) {
    TreeScope t;
    auto group = t.tree->addGroup("G");
    auto a = t.probe("a", -1);
    group->add(a);
    group->atEnd(t.probe("c", -1));
    EXPECT_EQ(t.frame(16), "a:start a(16)");
    // This ends the group at once while a is still running.
    group->removeContents();
    EXPECT_TRUE(group->isFinished());
    EXPECT_FALSE(a->getParent() == nullptr);  // not detached, only let go of
    // The next frame starts c with the whole 16 ms. The finished group has been purged, so c
    // stands alone in the tree.
    EXPECT_EQ(t.frame(16), "c:start c(16)");
    EXPECT_EQ(names(t.tree->getChildren()), "c");
}

// plain inherits outerNode through inner, which has no client of its own. mine keeps its own
// client. loose sits outside any group and gets none. A group reports itself as its own enclosing
// group.
TEST(ModifierGroupTest, MembersInheritTheClientOfTheNearestGroupThatHasOne) {
    TreeScope t;
    QV::SmartPtr<QV::GameNode> outerNode(new QV::GameNode("outer"));
    QV::SmartPtr<QV::GameNode> own(new QV::GameNode("own"));
    auto outer = t.tree->addGroup("outer");
    outer->setClient(outerNode.get());
    auto inner = outer->addGroup("inner");
    auto plain = inner->add(t.probe("plain", -1));
    auto mine = inner->add(t.probe("mine", -1));
    mine->setClient(own.get());
    auto loose = t.tree->atEnd(t.probe("loose", -1));
    t.frame(16);
    EXPECT_EQ(plain->getClient(), outerNode);
    EXPECT_EQ(mine->getClient(), own);
    EXPECT_EQ(loose->getClient(), nullptr);
    EXPECT_EQ(plain->getEnclosingGroup(), inner);
    EXPECT_EQ(inner->getEnclosingGroup(), inner);
    EXPECT_EQ(loose->getEnclosingGroup(), nullptr);
}

TEST(ModifierGroupTest, SearchByNameIsDepthFirstAndSkipsRemovedGroups) {
    TreeScope t;
    auto first = t.tree->addGroup("outer");
    auto nested = first->addGroup("x");
    auto second = t.tree->addGroup("x");
    auto after = first->atEndGroup("y");
    // The search is depth-first: the "x" nested inside outer is found before the top-level "x"
    // added after it. "y", a continuation of outer, is found as well.
    EXPECT_EQ(t.tree->findByName("x"), nested);
    EXPECT_EQ(t.tree->findByName("y"), after);
    first->setRemoved(true);
    // Its contents are no longer searched, its continuations still are.
    EXPECT_EQ(t.tree->findByName("x"), second);
    EXPECT_EQ(t.tree->findByName("y"), after);
    // The removed group itself is no longer found by its own name.
    EXPECT_EQ(t.tree->findByName("outer"), nullptr);
}

TEST(ModifierGroupTest, AlsoInsideTheContentsAndMovingOutOfThem) {
    TreeScope t;
    auto group = t.tree->addGroup("G");
    auto a = group->add(t.probe("a", -1));
    group->add(t.probe("b", -1));
    // also places x directly after a inside the contents, ahead of b.
    a->also(t.probe("x", -1));
    EXPECT_EQ(names(group->getContents()), "a x b");
    // Moved with its continuations: they are listed once, below it.
    a->atEnd(t.probe("a2", -1));
    // Moving a onto the tree takes it out of the contents and carries a2 along as its child.
    t.tree->atEnd(a);
    EXPECT_EQ(names(group->getContents()), "x b");
    EXPECT_EQ(names(t.tree->getChildren()), "G a");
    EXPECT_EQ(names(a->getChildren()), "a2");
    // Indices outside the contents, above or below, give null.
    EXPECT_EQ(group->getContent(5), nullptr);
    EXPECT_EQ(group->getContent(-1), nullptr);
}

}  // namespace
