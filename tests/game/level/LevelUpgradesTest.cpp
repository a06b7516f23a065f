// What the player's upgrades change in a level: which variant of an object is made (the upgrade
// record, the show-object keywords), the bought shop upgrades multiplied and added into tuning
// tables of the level, the hero and the sprites they name, and the animation that announces an
// unlocked item.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/ui/Label.h"
#include "game/level/LevelLayer.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"

namespace {

using leveltest::LevelContentTest;

// ---- Variants

// The level's variant choice for the record of the group "g" (selected upgrade, its "ae" flag;
// the upgrade "blue" has state 3). V(label, keys) is a SpriteExt variant labelled for the log.
class LevelVariantTest : public LevelContentTest {
protected:
    // Each test builds one laid-out level and defines the Lua helper V and a created hook. The
    // hook records the label of the description it was given, or 'nil' when there is none.
    void SetUp() override {
        LevelContentTest::SetUp();
        if (HasFatalFailure()) return;
        level = laidOut();
        ASSERT_NE(level, nullptr);
        lua("function V(label, t) t = t or {}; t.class = t.class or 'SpriteExt'; t.label = label; return t end\n"
            "function level:onObjectCreated(object, desc) hook = desc and desc.label or 'nil' end");
    }
    // "<label> name=<node name> choice=<appearance part or -> bought=<showBoughtEffect> hook=<what
    // onObjectCreated heard>", or "none".
    std::string made(const std::string& descCode) {
        // Reset first, so that "not called" in the result proves the hook did not run for this
        // description.
        lua("hook = 'not called'");
        // add() returns nullptr when no object is made, which gives the "none" form that still
        // reports the hook.
        SpriteExt* sprite = level->add(lua("return " + descCode));
        if (!sprite) return "none hook=" + lua("return hook").toString().str();
        std::string choice = "-";
        // The loop does not stop at a match, so the last appearance part named "choice" decides
        // the printed value.
        for (const AppearancePart& part : sprite->appearance) {
            if (part.part == "choice") choice = part.value.str();
        }
        // The label and showBoughtEffect are read from the made sprite's own Lua table. The label
        // shows which variant or own description the sprite came from.
        QV::LuaVar own = sprite->getLuaTable();
        return own.getField("label").toString().str() + " name=" + sprite->getName().str() + " choice=" + choice +
               " bought=" + own.getField("showBoughtEffect").toDisplayString().str() +
               " hook=" + lua("return hook").toString().str();
    }
};

// Worked example from the cases: with selection 'blue', a variant naming choice 'blue' counts 2
// and a bare group variant counts 1, so B beats A. A variant with neither key, standing before any
// record, wins at 4. When two variants score the same, the earlier one is kept. An empty or
// 'default' selection makes the group's default variant the one chosen.
TEST_F(LevelVariantTest, TheBestVariantByTheUpgradeRecordIsMade) {
    KavPlayer& player = addProfile();
    struct Case {
        const char* name;
        const char* selection;  // nullptr: no record for "g"
        bool ae;
        const char* desc;
        const char* made;
    };
    const Case cases[] = {
        {"no name: the description's own class, variants ignored", "blue", true,
         "V('own', { objects = { V('v') } })", "own name= choice=- bought= hook=own"},
        {"a default variant before any record wins at 4", "blue", true,
         "{ name = 'rack', objects = { V('A'), V('B', { upgradeGroup = 'g', upgradeChoice = 'blue' }), "
         "V('C', { upgradeGroup = 'g' }) } }",
         "A name=rack choice=blue bought= hook=A"},
        {"the selected upgrade (2) beats a default one of the group (1)", "blue", true,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g' }), V('B', { upgradeChoice = 'blue' }), "
         "V('C', { upgradeChoice = 'red' }) } }",
         "B name=rack choice=blue bought= hook=B"},
        {"the group name read with the chosen variant gives its bought state", "blue", true,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g', upgradeChoice = 'default' }), "
         "V('B', { upgradeGroup = 'g', upgradeChoice = 'blue' }) } }",
         "B name=rack choice=blue bought=3 hook=B"},
        {"of equal worth the first stays", "blue", false,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g', upgradeChoice = 'blue' }), "
         "V('B', { upgradeChoice = 'blue' }) } }",
         "A name=rack choice=blue bought=3 hook=A"},
        {"an empty selection makes the group default", "", false,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g', upgradeChoice = 'blue' }), "
         "V('B', { upgradeChoice = 'default' }) } }",
         "B name=rack choice= bought= hook=B"},
        {"so does the selection 'default'", "default", false,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g', upgradeChoice = 'blue' }), V('B') } }",
         "B name=rack choice=default bought= hook=B"},
        {"without ae no default variant of the group: the description's own class", "blue", false,
         "V('own', { name = 'rack', objects = { V('A', { upgradeGroup = 'g' }), V('B', { upgradeChoice = 'red' }) } })",
         "own name=rack choice=blue bought= hook=nil"},
        {"no candidate and no own class: nothing", "blue", false,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g' }) } }", "none hook=not called"},
        {"a choice_ group is passed over while no record was found", "blue", true,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'choice_g' }), V('B') } }",
         "B name=rack choice=- bought= hook=B"},
        {"after the record a choice_ group counts by it", "blue", false,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g' }), "
         "V('B', { upgradeGroup = 'choice_g', upgradeChoice = 'blue' }) } }",
         "B name=rack choice=blue bought=0 hook=B"},
        {"the chosen variant makes no item, the own class neither", "blue", true,
         "V('own', { name = 'rack', objects = { V('A', { createItem = false }), V('B') } })", "none hook=not called"},
        {"an unchosen variant's createItem does not matter", "blue", true,
         "{ name = 'rack', objects = { V('A'), V('B', { createItem = false }) } }",
         "A name=rack choice=- bought= hook=A"},
        {"a variant without a class takes no part", nullptr, false,
         "{ name = 'rack', objects = { { label = 'X' }, 'text', V('B') } }", "B name=rack choice=- bought= hook=B"},
        {"no record for the group: its default variant", nullptr, false,
         "{ name = 'rack', objects = { V('A', { upgradeGroup = 'g', upgradeChoice = 'blue' }), "
         "V('B', { upgradeGroup = 'g' }) } }",
         "B name=rack choice= bought=0 hook=B"},
        {"a variant of an unknown class falls back to the own class", "blue", true,
         "V('own', { name = 'rack', objects = { V('A', { class = 'NoSuchClass' }) } })",
         "own name=rack choice=- bought= hook=A"},
    };
    platform::sys::ScopedLogCapture quiet;  // the unknown class is reported
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the records makes a nullptr selection mean "no record for g" rather than the
        // previous case's record.
        player.upgrades.clear();
        if (c.selection) {
            // upgrade() returns the record for the group and creates one when it is missing. This
            // test then fills in the selection and the ae flag.
            Player::UpgradeRecord& record = player.upgrade("g");
            record.selection = c.selection;
            record.ae = c.ae;
            // The status of "blue" is what shows as bought=3 when the chosen variant names both
            // the group and 'blue'.
            record.status["blue"] = 3;
        }
        EXPECT_EQ(made(c.desc), c.made);
    }
}

TEST_F(LevelVariantTest, KeywordsDecideWhichVariantsShow) {
    level->showObjectKeywords.clear();
    // A is hidden unless 'sale' or 7 is a keyword. B is shown unless 'closed' is a keyword. C has
    // no rule. The first variant that shows is made, which is why the empty keyword list gives B.
    const std::string rack =
        "{ name = 'rack', objects = { V('A', { defaultShow = false, showExceptions = { 'sale', 7 } }),"
        " V('B', { showExceptions = { 'closed' } }), V('C') } }";
    struct Case {
        const char* name;
        const char* keywords;  // added through Lua, in order
        const char* made;
    };
    const Case cases[] = {
        {"A hidden by default", "", "B"},
        {"an exception shows A", "'sale'", "A"},
        {"a number is compared as text", "'7'", "A"},
        {"B hidden by its exception", "'closed'", "C"},
        {"keywords compare exactly", "'Sale', 'closed '", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level->showObjectKeywords.clear();
        // Keywords are added through the Lua method, so the Lua number 7 in A's list has to match
        // the text '7'.
        lua(std::string("for _, k in ipairs({ ") + c.keywords + " }) do level:addShowObjectKeyword(k) end");
        // The first character of the result is the label of the variant that was made.
        EXPECT_EQ(made(rack).substr(0, 1), c.made);
    }

    // The test itself, as the table gives it.
    level->showObjectKeywords.clear();
    level->showObjectKeywords.push_back("a");
    // An exception flips defaultShow: a keyword match shows a variant that is hidden by default,
    // and hides one that is shown by default, as the next lines check.
    EXPECT_TRUE(level->shouldShowVariant(lua("return { defaultShow = false, showExceptions = { 'a' } }")));
    EXPECT_FALSE(level->shouldShowVariant(lua("return { defaultShow = false, showExceptions = { 'b' } }")));
    EXPECT_FALSE(level->shouldShowVariant(lua("return { showExceptions = { 'b', 'a' } }")));
    // Here defaultShow is 0 and showExceptions is a single string rather than a list; with the
    // keyword "a" the answer is still true.
    EXPECT_TRUE(level->shouldShowVariant(lua("return { defaultShow = 0, showExceptions = 'a' }")));
}

TEST_F(LevelVariantTest, AnObjectVariantGoesThroughItsHooksAndTheCreatedHookCanFail) {
    addProfile();
    // The created hook appends its step and then raises, so the order of hooks and the survival of
    // the object are both observable.
    lua("steps = {}\n"
        "function level:onObjectCreated(o, d) steps[#steps + 1] = 'created:' .. d.label; error('hook broke') end");
    platform::sys::ScopedLogCapture log;
    SpriteExt* sprite = level->add(lua("return { name = 'till', objects = { V('A', { class = 'Object', "
                                       "onCreate = function() steps[#steps + 1] = 'create' end, "
                                       "onLink = function() steps[#steps + 1] = 'link' end }) } }"));
    ASSERT_NE(sprite, nullptr);
    // The variant's class 'Object' decides the type of the node that was made.
    EXPECT_NE(dynamic_cast<Object*>(sprite), nullptr);
    // onCreate runs before onLink, and both run before the level's onObjectCreated.
    EXPECT_EQ(lua("return table.concat(steps, ' ')").toString(), "create link created:A");
    // The hook's error reaches the log, and the object stays registered under the name "till", as
    // the next line checks.
    EXPECT_NE(log.text().find("hook broke"), std::string::npos);
    EXPECT_EQ(level->getObject("till"), sprite);
}

// ---- Shop upgrades

// A level with a hero, two shelves of the upgrade group "shelves" and a mirror of another group,
// each with empty tuning tables; the level's multiplier "speed" is 1.5 and it has no adders. The
// profile's room is "boutique"; its upgrade of "shelves" is "oak".
class ShopUpgradeTest : public LevelContentTest {
protected:
    void SetUp() override {
        LevelContentTest::SetUp();
        if (HasFatalFailure()) return;
        player = &addProfile();
        // dump sorts the keys so the text is stable, and prints '-' for anything that is not a
        // table. show writes each of L, H, A, B and M as "multipliers/adders". For example,
        // "L:speed=1.5/-" means the level has multiplier speed 1.5 and no adders table.
        lua("episodeLevels = { { room = 'boutique' } }\n"
            "function dump(t)\n"
            "  if type(t) ~= 'table' then return '-' end\n"
            "  local keys = {}\n"
            "  for k in pairs(t) do keys[#keys + 1] = tostring(k) end\n"
            "  table.sort(keys)\n"
            "  local out = {}\n"
            "  for _, k in ipairs(keys) do out[#out + 1] = k .. '=' .. tostring(t[k]) end\n"
            "  return table.concat(out, ',')\n"
            "end\n"
            "function show()\n"
            "  local out = {}\n"
            "  for _, who in ipairs({ { 'L', level }, { 'H', hero }, { 'A', shelfA }, { 'B', shelfB }, "
            "{ 'M', mirror } }) do\n"
            "    out[#out + 1] = who[1] .. ':' .. dump(who[2].valueMultipliers) .. '/' .. dump(who[2].valueAdders)\n"
            "  end\n"
            "  return table.concat(out, ' ')\n"
            "end");
    }
    // A new level as above.
    void fresh() {
        // resolveSprite maps 'number' to 5 and not to a sprite, so a name that resolves to
        // something other than a sprite can be tested.
        level = laidOut("{ class = 'Level', valueMultipliers = { speed = 1.5 },\n"
                        "  resolveSprite = function(self, name) if name == 'number' then return 5 end "
                        "return self:getSpriteExt(name) end }");
        ASSERT_NE(level, nullptr);
        // tuned gives each node empty tables, so an untouched node shows "/" where the level,
        // which has no adders, shows "-".
        lua("local function tuned(t) t.valueMultipliers = {}; t.valueAdders = {}; return t end\n"
            "hero = level:add(tuned({ class = 'Object', name = 'hero' }))\n"
            "shelfA = level:add(tuned({ class = 'SpriteExt', name = 'shelfA', upgradeGroup = 'shelves' }))\n"
            "shelfB = level:add(tuned({ class = 'SpriteExt', name = 'shelfB', upgradeGroup = 'shelves' }))\n"
            "mirror = level:add(tuned({ class = 'SpriteExt', name = 'mirror', upgradeGroup = 'mirrors' }))");
        Object* heroObject = level->getObject("hero");
        ASSERT_NE(heroObject, nullptr);
        // The hero has to be set, so that upgrade entries with object = 'hero' have a target.
        level->setHero(heroObject);
    }
    KavPlayer* player = nullptr;
};

TEST_F(ShopUpgradeTest, BoughtUpgradesMultiplyThenAddIntoTheirTargetsTables) {
    struct Case {
        const char* name;
        int state;          // of the selected upgrade "oak"
        const char* upgrade;  // the fields of the one upgrade of "boutique" besides its group
        const char* shown;
        const char* check;  // Lua that must answer true afterwards, or nullptr
    };
    // Worked cases: at state 2, 1.5*2 = 3 and 0+3 = 3, and the level gets a new adders table. A
    // missing key multiplies from 1, so pace becomes 2. 'self' reaches both "shelves" sprites but
    // not the mirror. In the list, 'ghost' and 'number' resolve to no sprite and are skipped. 'x'
    // makes speed 1.5*0 = 0. An upgrade with objectDone set goes to the level and leaves its
    // entry's flag nil.
    const Case cases[] = {
        {"state 1 applies nothing", 1,
         "valueMultipliers = { speed = { value = 2 } }, valueAdders = { speed = { value = 3 } }",
         "L:speed=1.5/- H:/ A:/ B:/ M:/", nullptr},
        {"state 2: the multiplier, then the adder, into the level", 2,
         "valueMultipliers = { speed = { value = 2 } }, valueAdders = { speed = { value = 3 } }",
         "L:speed=3/speed=3 H:/ A:/ B:/ M:/", nullptr},
        {"an id names the value; a false id leaves the key", 3,
         "valueMultipliers = { speed = { value = 2, id = 'pace' }, size = { value = 4, id = false } }",
         "L:pace=2,size=4,speed=1.5/- H:/ A:/ B:/ M:/", nullptr},
        {"the hero and the group's own sprites", 2,
         "valueMultipliers = { walk = { value = 2, object = 'hero' } }, valueAdders = { stock = { value = 5, "
         "object = 'self' } }",
         "L:speed=1.5/- H:walk=2/ A:/stock=5 B:/stock=5 M:/",
         "local u = shopDesc.boutique[1]\n"
         "return u.valueMultipliers.walk.objectDone and u.valueAdders.stock.objectDone"},
        {"a list of names through resolveSprite; what resolves to no sprite is skipped", 2,
         "valueAdders = { price = { value = 1, object = { 'shelfB', 'ghost', 'mirror', 'number' } } }",
         "L:speed=1.5/- H:/ A:/ B:/price=1 M:/price=1", "return shopDesc.boutique[1].valueAdders.price.objectDone"},
        {"an upgrade marked objectDone goes to the level", 2,
         "objectDone = true, valueAdders = { walk = { value = 2, object = 'hero' } }",
         "L:speed=1.5/walk=2 H:/ A:/ B:/ M:/", "return shopDesc.boutique[1].valueAdders.walk.objectDone == nil"},
        {"a value that is no number multiplies as 0 and is stored as it is when added", 2,
         "valueMultipliers = { speed = { value = 'x' } }, valueAdders = { mood = { value = 'fast' } }",
         "L:speed=0/mood=fast H:/ A:/ B:/ M:/", nullptr},
        {"entries that are no tables and tables that are none are skipped", 2,
         "valueMultipliers = { speed = 2 }, valueAdders = 'none'", "L:speed=1.5/- H:/ A:/ B:/ M:/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_FALSE(HasFatalFailure());
        player->upgrades.clear();
        // One record per case: "shelves" selects "oak" at the case's state, and shopDesc holds one
        // upgrade for the room "boutique".
        Player::UpgradeRecord& record = player->upgrade("shelves");
        record.selection = "oak";
        record.status["oak"] = c.state;
        lua(std::string("shopDesc = { boutique = { { upgradeGroup = 'shelves', ") + c.upgrade + " } } }");
        // Applies to the level built by fresh() in this case, so tables changed in earlier cases
        // do not carry over.
        level->applyShopUpgrades();
        EXPECT_EQ(lua("return show()").toString(), c.shown);
        if (c.check) {
            // The check reads flags that applying the upgrade left on the shopDesc entries
            // themselves.
            EXPECT_TRUE(lua(c.check).toBool()) << c.check;
        }
    }
}

TEST_F(ShopUpgradeTest, OnlyTheRoomsUpgradesOfBoughtSelectionsApply) {
    fresh();
    ASSERT_FALSE(HasFatalFailure());
    // Two "shelves" upgrades in the room add 1 and then 10. The "lamps" upgrade has no record yet,
    // and the other room "street" must not apply.
    lua("shopDesc = { boutique = {\n"
        "  { upgradeGroup = 'shelves', valueAdders = { a = { value = 1 } } },\n"
        "  { upgradeGroup = 'lamps', valueAdders = { b = { value = 1 } } },\n"
        "  { upgradeGroup = 'shelves', valueAdders = { a = { value = 10 } } } },\n"
        "  street = { { upgradeGroup = 'shelves', valueAdders = { c = { value = 1 } } } } }");
    player->upgrade("shelves").selection = "oak";
    player->upgrade("shelves").status["oak"] = 2;
    level->applyShopUpgrades();
    // Every upgrade of the room in order; "lamps" has no record (one is made, at state 0).
    EXPECT_EQ(lua("return dump(level.valueAdders)").toString(), "a=11");
    // The record made for "lamps" has an empty selection, and its status entry under the empty key
    // is what shows that it was made.
    EXPECT_EQ(player->upgrade("lamps").status.count(""), 1u);

    // Another room, or none listed: nothing.
    lua("episodeLevels = { { room = 'attic' } }; level.valueAdders = nil");
    // The room "attic" has no entry in shopDesc, and after that shopDesc itself is nil. Neither
    // call may add anything.
    level->applyShopUpgrades();
    lua("shopDesc = nil");
    level->applyShopUpgrades();
    EXPECT_EQ(lua("return dump(level.valueAdders)").toString(), "-");
}

// ---- The unlock announcement

// Laid out, with the text "UNLOCK" ("%s" twice) and "." as the digit grouping symbol.
class UnlockAnimationTest : public LevelContentTest {
protected:
    void SetUp() override {
        LevelContentTest::SetUp();
        if (HasFatalFailure()) return;
        // Both "%s" in the text are filled with the same grouped number, using '.' to group
        // digits.
        lua("texts = { UNLOCK = 'Unlocked %s coins, %s!', DIGIT_GROUPING_SYMBOL = '.' }");
    }
    void TearDown() override {
        // The wait and the node pointers are released before the base TearDown.
        wait.reset();
        badge = nullptr;
        dust = nullptr;
        LevelContentTest::TearDown();
    }
    void build(const std::string& levelKeys) {
        level = laidOut("{ class = 'Level' " + levelKeys + " }");
        ASSERT_NE(level, nullptr);
        // The returned modifier finishes when the next announcement may start. Passing nullptr
        // means no group is given.
        wait = level->unlockAnimation({300.0f, 200.0f}, "UNLOCK", 1234567, nullptr);
        ASSERT_NE(wait, nullptr);
        // The badge is expected as the first child of the GUI layer and the particle effect as the
        // first child of the top layer.
        badge = dynamic_cast<QV::Sprite*>(level->getLayers()[kGui]->getFirstChild());
        dust = dynamic_cast<QV::ParticleEffect*>(level->getLayers()[kTop]->getFirstChild());
        ASSERT_NE(badge, nullptr);
        ASSERT_NE(dust, nullptr);
    }
    // A node counts as gone when it is marked obsolete or has no parent.
    static bool gone(const QV::GameNode& node) { return node.isObsolete() || !node.getParent(); }

    // One sample of the chain after `at` ms from its start.
    struct Sample {
        int32_t at;
        float badgeAlpha, badgeScale, dustAlpha;
        bool badgeGone, dustGone, waited;
    };
    // Time moves in 25 ms frames, so each sample is taken at the first multiple of 25 that is not
    // before its time; for example, 1175 is 47 frames. Alpha and scale are compared within 0.06,
    // and only while the node is present.
    void check(const Sample* samples, int count) {
        int32_t now = 0;
        for (int i = 0; i < count; ++i) {
            const Sample& s = samples[i];
            SCOPED_TRACE("at " + std::to_string(s.at) + " ms");
            while (now < s.at) {
                frame(25);
                now += 25;
            }
            if (!s.badgeGone) {
                EXPECT_NEAR(badge->color.a, s.badgeAlpha, 0.06f);
                EXPECT_NEAR(badge->scaleX, s.badgeScale, 0.06f);
            }
            if (!s.dustGone) {
                EXPECT_NEAR(dust->color.a, s.dustAlpha, 0.06f);
            }
            EXPECT_EQ(gone(*badge), s.badgeGone);
            EXPECT_EQ(gone(*dust), s.dustGone);
            EXPECT_EQ(wait->isFinished(), s.waited);
        }
    }

    // The modifier returned by unlockAnimation, checked for isFinished at each sample.
    boost::shared_ptr<QV::Modifier> wait;
    // Kept across frames so that gone() can still be asked of each node after it leaves its layer.
    QV::SmartPtr<QV::Sprite> badge;
    QV::SmartPtr<QV::ParticleEffect> dust;
};

TEST_F(UnlockAnimationTest, NothingIsShownForATextIdWithoutText) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    auto group = boost::make_shared<QV::ModifierGroup>("mine");
    // Neither an empty id nor an id without text shows anything, and each call hands back exactly
    // the group it was given, or nullptr.
    for (const char* id : {"", "NO_SUCH_TEXT"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(level->unlockAnimation({1.0f, 2.0f}, id, 5, group), group);
        EXPECT_EQ(level->unlockAnimation({1.0f, 2.0f}, id, 5, nullptr), nullptr);
    }
    // The group stayed empty and both layers have no child, so nothing was queued or placed.
    EXPECT_TRUE(group->getContents().empty());
    EXPECT_EQ(level->getLayers()[kGui]->getFirstChild(), nullptr);
    EXPECT_EQ(level->getLayers()[kTop]->getFirstChild(), nullptr);
}

TEST_F(UnlockAnimationTest, TheBadgeShowsTheGroupedNumberAndGoesAfterItsDuration) {
    build("");
    ASSERT_FALSE(HasFatalFailure());
    auto* label = dynamic_cast<QV::Label*>(badge->getFirstChild());
    ASSERT_NE(label, nullptr);
    // 1234567 grouped with '.' is "1.234.567", and it fills both "%s" of the text.
    EXPECT_EQ(label->getText(), "Unlocked 1.234.567 coins, 1.234.567!");
    EXPECT_EQ(label->getAlign(), QV::Label::kAlignCenter);
    EXPECT_EQ(label->getTextSize(), 40.0f);
    // The label's second layer colour is compared as a packed 32-bit value.
    EXPECT_EQ(label->getLayerColor(1).getPacked(), 0xFFAD140Fu);
    // The badge and the dust both sit at the point passed to unlockAnimation.
    EXPECT_EQ(badge->getPosition(), (QV::Point_t<float>{300.0f, 200.0f}));
    EXPECT_EQ(dust->getPosition(), (QV::Point_t<float>{300.0f, 200.0f}));
    // The defaults: 1550 ms shown, the next one after 1150 ms.
    const Sample samples[] = {
        {100, 0.5f, 0.33f, 0.0f, false, false, false},   // fading and growing in
        {700, 1.0f, 1.0f, 0.0f, false, false, false},    // shown
        {1125, 1.0f, 1.0f, 0.0f, false, false, false},
        {1175, 1.0f, 1.0f, 0.0f, false, false, true},    // the next one may start
        {1325, 1.0f, 1.0f, 0.5f, false, false, true},    // the dust comes in after D - 600
        {1475, 0.5f, 0.5f, 1.0f, false, false, true},    // the badge goes out
        {1950, 0.0f, 0.0f, 0.5f, true, false, true},     // gone; the dust fades for 800 ms
        {2400, 0.0f, 0.0f, 0.0f, true, true, true},
    };
    check(samples, sizeof samples / sizeof samples[0]);
}

TEST_F(UnlockAnimationTest, AShortDurationShowsTheBadgeOnlyForItsOwnSteps) {
    // 400 ms is shorter than the badge's own 600: no wait between growing and going.
    build(", unlockAnimationDuration = 400, unlockAnimationDelay = 200.9");
    ASSERT_FALSE(HasFatalFailure());
    const Sample samples[] = {
        {175, 0.87f, 0.58f, 0.0f, false, false, false},
        {225, 1.0f, 0.75f, 0.0f, false, false, true},
        {375, 1.0f, 1.0f, 0.5f, false, false, true},
        {525, 0.5f, 0.5f, 1.0f, false, false, true},
        {1000, 0.0f, 0.0f, 0.5f, true, false, true},
        {1450, 0.0f, 0.0f, 0.0f, true, true, true},
    };
    // Worked from the samples: the wait is not yet finished at 175 ms and is finished at 225 ms,
    // near the delay of 200.9. The badge's fade-out and the dust then run 950 ms earlier than with
    // the defaults.
    check(samples, sizeof samples / sizeof samples[0]);
}

}  // namespace
