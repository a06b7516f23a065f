// The level's name searches over its game layer, the upgrade groups, and the arrays of objects
// and characters scripts ask for.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Sprite.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

// The game layer:
//   shelf (SpriteExt, group "lights")
//     twin (SpriteExt, tag 1, group "lights")
//     crate (plain Sprite)
//       crate (Object, tag 2)
//   twin (SpriteExt, tag 3, group "lights")
//   gone (SpriteExt, obsolete, group "lights")
//     secret (Object)
//   lamp (plain Sprite, group "lights")
//   12 (ProbeObject character, tag 4, group 12)
//   clerk (ProbeObject character, tag 5)
class LevelSearchTest : public leveltest::LevelAppTest {
protected:
    void SetUp() override {
        LevelAppTest::SetUp();
        if (HasFatalFailure()) return;
        level = makeWithGameLayer();
        ASSERT_NE(level, nullptr);
        layer = level->getGameLayer();
        makeNode<QV::GameNode>(
            "{ class = 'SpriteExt', name = 'shelf', upgradeGroup = 'lights', children = {\n"
            "    { class = 'SpriteExt', name = 'twin', tag = 1, upgradeGroup = 'lights' },\n"
            "    { class = 'Sprite', name = 'crate', children = { { class = 'Object', name = 'crate', tag = 2 } } } } }",
            layer);
        makeNode<QV::GameNode>("{ class = 'SpriteExt', name = 'twin', tag = 3, upgradeGroup = 'lights' }", layer);
        QV::SmartPtr<QV::GameNode> gone = makeNode<QV::GameNode>(
            "{ class = 'SpriteExt', name = 'gone', upgradeGroup = 'lights', "
            "children = { { class = 'Object', name = 'secret' } } }",
            layer);
        gone->setObsolete(true);
        makeNode<QV::GameNode>("{ class = 'Sprite', name = 'lamp', upgradeGroup = 'lights' }", layer);
        makeNode<QV::GameNode>("{ class = 'ProbeObject', name = '12', tag = 4, upgradeGroup = 12, character = true }",
                               layer);
        makeNode<QV::GameNode>("{ class = 'ProbeObject', name = 'clerk', tag = 5, character = true }", layer);
    }

    void TearDown() override {
        level = nullptr;  // before the application and its Lua state
        LevelAppTest::TearDown();
    }

    static int tagOf(const QV::GameNode* node) { return node ? node->getTag() : -1; }

    QV::SmartPtr<Level> level;
    LevelLayer* layer = nullptr;
};

TEST_F(LevelSearchTest, NamesAreFoundDepthFirstByExactBytesAndClass) {
    struct Case {
        const char* name;
        const char* search;  // "sprite", "object", "any" (what Lua "getSpriteExt" answers)
        int tag;             // -1: not found
    };
    const Case cases[] = {
        // The deeper twin inside the earlier sibling comes before the direct child.
        {"twin", "sprite", 1},
        // The first "crate" is a plain sprite: no SpriteExt, but Lua is handed that node...
        {"crate", "sprite", -1},
        {"crate", "any", 0},
        // ...and the object search passes over it into its subtree.
        {"crate", "object", 2},
        {"twin", "object", -1},
        // An obsolete node hides itself and everything below it.
        {"gone", "any", -1},
        {"secret", "object", -1},
        // Byte for byte: no other case, no prefix, no longer name.
        {"Twin", "sprite", -1},
        {"shel", "any", -1},
        {"shelfs", "any", -1},
        {"clerk", "object", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + c.search);
        const std::string search = c.search;
        const QV::GameNode* found = search == "sprite"   ? level->getSpriteExt(c.name)
                                    : search == "object" ? level->getObject(c.name)
                                                         : level->findNamed(c.name);
        EXPECT_EQ(tagOf(found), c.tag);
        // Lua answers the same nodes.
        const std::string method = search == "object" ? "getObject" : "getSpriteExt";
        if (search != "sprite") {
            const QV::LuaVar answer = lua("return level:" + method + "('" + c.name + "')");
            EXPECT_EQ(answer.getCppPointer(), found ? found->getLuaTable().getCppPointer() : nullptr);
        }
    }
    // Only the direct children without the subtree search.
    EXPECT_EQ(tagOf(Level::findChildOfType<SpriteExt>(layer, "twin", false)), 3);
    EXPECT_EQ(Level::findChildOfType<Object>(layer, "crate", false), nullptr);
}

TEST_F(LevelSearchTest, AnUpgradeGroupIsEverySpriteWhoseGroupIsThatString) {
    QV::QVVector<QV::GameNode*> out;
    out.push_back(layer);  // emptied first
    EXPECT_EQ(level->collectUpgradeGroup("lights", out, true), 3);
    std::string names;
    for (QV::GameNode* node : out) names += node->getName().str() + std::to_string(node->getTag()) + " ";
    EXPECT_EQ(names, "shelf0 twin1 twin3 ");
    EXPECT_EQ(level->collectUpgradeGroup("lights", out, false), 2);
    // A number is no group name, not even its own digits; nor is another case.
    EXPECT_EQ(level->collectUpgradeGroup("12", out, true), 0);
    EXPECT_EQ(level->collectUpgradeGroup("Lights", out, true), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(LevelSearchTest, ScriptsGetNewArraysOfTheObjectsAndTheCharacters) {
    EXPECT_EQ(lua("local t = {} for _, o in ipairs(level:getObjects()) do t[#t + 1] = o.name end "
                  "return table.concat(t, ' ')")
                  .toString(),
              "crate 12 clerk");
    EXPECT_EQ(lua("local t = {} for _, o in ipairs(level:getCharacters()) do t[#t + 1] = o.name end "
                  "return table.concat(t, ' ')")
                  .toString(),
              "12 clerk");
    EXPECT_FALSE(lua("return level:getObjects() == level:getObjects()").toBool());
}

TEST_F(LevelSearchTest, WithoutAGameLayerNothingIsFound) {
    QV::SmartPtr<Level> bare = make("{ class = 'Level' }");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getSpriteExt("twin"), nullptr);
    EXPECT_EQ(bare->getObject("crate"), nullptr);
    EXPECT_EQ(bare->findNamed("twin"), nullptr);
    QV::QVVector<QV::GameNode*> out;
    EXPECT_EQ(bare->collectUpgradeGroup("lights", out, true), 0);
    QV::QVVector<Object*> objects;
    bare->collectObjects(objects);
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(lua("return level:getObject('crate') == nil and #level:getObjects() == 0").toBool());
}

}  // namespace
