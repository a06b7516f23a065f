// The product catalogue: which candidates the level's objects cover (and the groups and tips that
// go into "productSettings"), the custom designs and the sort, the lookups with and without their
// bracketed annotations, the icons, the custom slots' count and the coin unlocks' moods. Bad
// listings and settings leave objects without ingredients, never a crash.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceManager.h"
#include "game/level/Object.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/SewingTemplate.h"
#include "platform/system/Log.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

using Names = std::vector<std::string>;

// Fixture for every test below: it registers the two slot classes, starts the answering level with
// five named images and keeps that level in `shop`, which all helpers build on.
class ProductCatalogueTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        // A fatal failure in the base setup leaves no usable app, so registration and start are
        // skipped rather than run on a broken fixture.
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        // Registered before the level starts, so that descriptions with class 'IngredientButton'
        // or 'SewingTemplate', added by later tests, are built as those types.
        registry->registerFactory("IngredientButton", boost::make_shared<QV::NodeFactory<IngredientButton>>());
        registry->registerFactory("SewingTemplate", boost::make_shared<QV::NodeFactory<SewingTemplate>>());
        // Each pair is an image name and its section. 'productskirt' and 'productshirt#red' come
        // back from collectCandidates as 'skirt' and 'shirt#red'. 'iconhat' and 'background' give
        // no candidate. 'productmine' is the design image in 'cloth_design'.
        shop = start({{"productskirt", "demo_icons"},
                      {"productshirt#red", "demo_icons"},
                      {"iconhat", "demo_icons"},
                      {"background", "demo_icons"},
                      {"productmine", "cloth_design"}});
        // Asserting here ends SetUp, so no test body runs against a null level.
        ASSERT_NE(shop, nullptr);
    }
    void TearDown() override {
        // Cleared before the base teardown, so the fixture holds no pointer into the level once
        // that teardown has run.
        shop = nullptr;
        LooksTest::TearDown();
    }

    // An object of the game layer from the fields of its description (inside the braces), in
    // the product group.
    QV::SmartPtr<Object> offer(const std::string& fields, const std::string& group = "") {
        // The description is Lua source built by concatenation, so `fields` must be valid table
        // fields. The dynamic_cast yields null when the built object is no Object, and then no
        // group is set.
        SpriteExt* made = shop->add(lua("return { class = 'Object', " + fields + " }"));
        QV::SmartPtr<Object> object(dynamic_cast<Object*>(made));
        if (object) object->productGroup = group;
        return object;
    }
    // An object whose listing returns the names.
    QV::SmartPtr<Object> offering(const Names& names, const std::string& group = "", const std::string& more = "") {
        // Example: {'skirt', 'red'} becomes `{'skirt', 'red', }`. Lua accepts the trailing comma,
        // and `more` follows the function field inside the same description.
        std::string list = "{";
        for (const std::string& name : names) list += "'" + name + "', ";
        return offer("listPossibleIngredients = function(self) return " + list + "} end, " + more, group);
    }
    // The catalogue's names in order.
    static Names names(const ProductCatalogue& catalogue) {
        Names out;
        // Reads the entries in the catalogue's own order, so tests compare the order as well as
        // the names.
        for (const ProductEntry& entry : catalogue.getEntries()) out.push_back(entry.name.str());
        return out;
    }
    // Converts test names into the vector type the catalogue's build and collectCandidates take.
    static QV::QVVector<QV::utf8string> list(const Names& names) {
        QV::QVVector<QV::utf8string> out;
        for (const std::string& name : names) out.push_back(QV::utf8string(name));
        return out;
    }
    void build(ProductCatalogue& catalogue, const Names& candidates, const QV::LuaVar& settings,
               const Names& designs = {}, int32_t slots = 0, bool print = false) {
        // The real build takes the designs before the slot count and the settings, and the print
        // flag last.
        catalogue.build(*shop, list(candidates), list(designs), slots, settings, print);
    }

    // Set by SetUp from start. Every helper and test dereferences it without a further check.
    looks::AnsweringLevel* shop = nullptr;
};

// Inputs: what the objects offer and the candidates. Expected: the candidates kept, sorted.
TEST_F(ProductCatalogueTest, ACandidateIsKeptWhenIngredientsCoverEachComponent) {
    struct Case {
        const char* name;
        std::vector<Names> offers;  // one object each
        Names candidates;
        Names kept;
    };
    // Rules traced by the cases. Candidates split at '+' and '#', and ingredients only at '#',
    // with empty parts dropped. A part is compared up to its first dot on both sides, so offered
    // 'skirt.long' covers 'skirt.short'. A candidate with no parts, such as '#', is kept only when
    // something is offered. The sort is by bytes: 'B' (0x42) comes before 'a', and 'b' comes
    // before 'ba'. 'rö' is not covered by 'röck'.
    const Case cases[] = {
        {"two objects cover both components", {{"skirt"}, {"red"}}, {"skirt+red", "skirt+blue"}, {"skirt+red"}},
        {"a component is compared up to its first dot", {{"skirt.long"}}, {"skirt.short", "skirt"},
         {"skirt", "skirt.short"}},
        {"ingredients are not split at plus", {{"a+b"}}, {"a+b"}, {}},
        {"an ingredient's groups cover components", {{"a#b"}}, {"a+b", "a#b", "b"}, {"a#b", "a+b", "b"}},
        {"groups of a candidate are split too", {{"shirt", "red"}}, {"shirt#red", "shirt#blue"}, {"shirt#red"}},
        {"nothing offered covers nothing", {}, {"skirt", "#"}, {}},
        {"no components at all are covered at once", {{"x"}}, {"#", "+"}, {"#", "+"}},
        {"empty parts are dropped", {{"##skirt##"}}, {"skirt++", "#skirt"}, {"#skirt", "skirt++"}},
        {"a name kept twice stays twice", {{"hat"}}, {"hat", "hat"}, {"hat", "hat"}},
        {"the sort is byte-wise, a prefix first", {{"b", "B", "a", "ba"}}, {"b", "B", "ba", "a"},
         {"B", "a", "b", "ba"}},
        {"characters past ASCII are whole", {{"röck"}}, {"röck+röck", "rö"}, {"röck+röck"}},
    };
    // Each case builds with empty settings, then marks its objects obsolete and purges them, so
    // the next case starts from an empty level.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QV::SmartPtr<Object>> objects;
        for (const Names& offered : c.offers) objects.push_back(offering(offered));
        ProductCatalogue catalogue;
        build(catalogue, c.candidates, QV::LuaVar());
        EXPECT_EQ(names(catalogue), c.kept);
        for (QV::SmartPtr<Object>& object : objects) object->setObsolete(true);
        QV::GameNode::purgeObsolete(shop);
    }
}

TEST_F(ProductCatalogueTest, TheCoveringIngredientsGroupAndTipGoIntoTheProductsSettings) {
    // 'red' sorts first, so 'skirt' empties the list: the skirts' group and tip.
    offering({"skirt"}, "skirts", "tip = 7.9");
    // 'blue' is a whole candidate covered only by the colours objects, so it reads back their
    // group and the later object's tip of 4.
    offering({"red"}, "colours", "tip = 3");
    offering({"blue"}, "colours", "tip = 4");  // a later object of the same group wins its tip
    offering({"hat"}, "hats", "tip = 'many'");  // a tip that is no number records none
    // 'gone' is in the settings but is covered by nothing, to show that settings of dropped
    // candidates stay untouched.
    QV::LuaVar settings = lua("return { ['skirt+red'] = {}, ['blue'] = {}, ['hat'] = {}, ['gone'] = {} }");
    ProductCatalogue catalogue;
    build(catalogue, {"skirt+red", "blue", "hat", "gone"}, settings);
    EXPECT_EQ(names(catalogue), (Names{"blue", "hat", "skirt+red"}));
    // Exposed as a Lua global so the written fields can be read back by script.
    app->getLuaState()->getGlobals()["settings"] = settings;
    // 7.9 reads back as 7, so the tip is kept as a whole number.
    EXPECT_EQ(lua("local s = settings['skirt+red'] return s.productGroup .. ' ' .. s.productTip").toString(),
              "skirts 7");
    EXPECT_EQ(lua("local s = settings['blue'] return s.productGroup .. ' ' .. s.productTip").toString(), "colours 4");
    EXPECT_EQ(lua("local s = settings['hat'] return s.productGroup .. ' ' .. tostring(s.productTip)").toString(),
              "hats nil");
    EXPECT_TRUE(lua("return next(settings['gone']) == nil").toBool()) << "not kept, not written";
}

TEST_F(ProductCatalogueTest, ObjectsThatOfferNothingOrFailLeaveTheirIngredientsOut) {
    struct Case {
        const char* name;
        std::string fields;
    };
    // Each case must leave the candidate 'skirt' uncovered. The cases include listings that raise
    // a Lua error or return the wrong type, and the build must survive these.
    const Case cases[] = {
        {"no listing", "name = 'plain'"},
        {"a listing that is no function", "listPossibleIngredients = 'skirt'"},
        {"a listing that fails", "listPossibleIngredients = function(self) error('broken') end"},
        {"a listing that answers no table", "listPossibleIngredients = function(self) return 'skirt' end"},
        {"left out of the level",
         "dontUseInLevel = true, listPossibleIngredients = function(self) return { 'skirt' } end"},
        {"values that are no text", "listPossibleIngredients = function(self) return { {}, true, '' } end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is scoped to one case, so whatever a failing listing writes to the log ends
        // with that case.
        platform::sys::ScopedLogCapture log;
        QV::SmartPtr<Object> object = offer(c.fields);
        ASSERT_NE(object, nullptr);
        ProductCatalogue catalogue;
        // Settings given as a plain number, not a table, must not stop the build either.
        build(catalogue, {"skirt", "1"}, lua("return 5"));
        EXPECT_EQ(names(catalogue), Names{});
        object->setObsolete(true);
        QV::GameNode::purgeObsolete(shop);
    }
    // A number converts; "dontUseInLevel" other than true keeps the object.
    offer("dontUseInLevel = 1, listPossibleIngredients = function(self) return { 1, 'skirt' } end");
    // The number 1 in the listing becomes the ingredient '1', which covers the candidate '1'. '1'
    // sorts before 'skirt' because digits precede lowercase letters.
    ProductCatalogue catalogue;
    build(catalogue, {"skirt", "1"}, QV::LuaVar());
    EXPECT_EQ(names(catalogue), (Names{"1", "skirt"}));
}

TEST_F(ProductCatalogueTest, ListingsAreCalledWithTheirObjectAndMayRemoveIt) {
    // The first listing removes the second object: the walk holds it and goes on.
    offer("name = 'first', listPossibleIngredients = function(self) "
          "seen = self.name; level:getSpriteExt('second'):remove() return { 'a' } end");
    offering({"b"}, "", "name = 'second'");
    // The first listing reaches the level through this global to remove 'second' while the
    // catalogue walks the objects.
    app->getLuaState()->getGlobals()["level"] = shop->getLuaTable();
    ProductCatalogue catalogue;
    build(catalogue, {"a", "b"}, QV::LuaVar());
    EXPECT_EQ(lua("return seen").toString(), "first");
    // 'second' was removed by the first listing before its turn, so 'b' stays uncovered.
    EXPECT_EQ(names(catalogue), Names{"a"}) << "an object removed before its turn offers nothing";
}

TEST_F(ProductCatalogueTest, CustomDesignsNeedNoIngredientsAndTakeTheirSlotsSettings) {
    // The design 'hat' is also a covered candidate: listed twice, and "validForTray" changes the
    // first of the two only.
    QV::SmartPtr<Object> hats = offering({"hat"});
    QV::LuaVar settings = lua("return { ['#custom1'] = { productGroup = 'own', validForTray = true }, "
                              "['#custom2'] = { validForTray = false }, hat = { validForTray = false } }");
    ProductCatalogue catalogue;
    // Two slots take the first two designs, so 'third' gets neither an entry nor settings. 'coat'
    // is covered by nothing and dropped. The sorted result is hat, hat, mine.
    build(catalogue, {"hat", "coat"}, settings, {"mine", "hat", "third"}, 2);
    ASSERT_EQ(names(catalogue), (Names{"hat", "hat", "mine"}));
    const auto& entries = catalogue.getEntries();
    // Only the first of the two 'hat' entries is marked not for the tray. The design 'mine' stays
    // for the tray, as its slot '#custom1' says.
    EXPECT_FALSE(entries[0].validForTray);
    EXPECT_TRUE(entries[1].validForTray);
    EXPECT_TRUE(entries[2].validForTray);
    app->getLuaState()->getGlobals()["settings"] = settings;
    // Each design's settings are a fresh copy of its slot's.
    EXPECT_EQ(lua("return settings.mine.productGroup").toString(), "own");
    // Equal fields but a different table: changing one design's settings leaves its slot's
    // settings alone.
    EXPECT_FALSE(lua("return settings.mine == settings['#custom1']").toBool());
    EXPECT_EQ(lua("return settings.hat.validForTray").toBool(), false);
    EXPECT_TRUE(lua("return settings.third == nil").toBool());

    // Nothing offered: only the designs of the slots; a slot without a template copies nil.
    hats->setObsolete(true);
    QV::GameNode::purgeObsolete(shop);
    ProductCatalogue bare;
    settings = lua("return { mine = { validForTray = false } }");
    // Five slots but one design: the slots beyond the designs add nothing. With no '#custom1' in
    // the settings, 'mine' takes a copy of nil.
    build(bare, {"coat"}, settings, {"mine"}, 5);
    EXPECT_EQ(names(bare), Names{"mine"});
    app->getLuaState()->getGlobals()["settings"] = settings;
    EXPECT_TRUE(lua("return settings.mine == nil").toBool());
}

TEST_F(ProductCatalogueTest, TheListingOfPossibleProductsGoesToTheLogOnlyWhenAsked) {
    offering({"skirt"}, "", "name = 'rack'");
    // Builds twice from the same level, so only the flag differs between the two logs.
    for (bool print : {false, true}) {
        SCOPED_TRACE(print ? "asked" : "not asked");
        platform::sys::ScopedLogCapture log;
        ProductCatalogue catalogue;
        build(catalogue, {"skirt+red", "skirt.long"}, QV::LuaVar(), {}, 0, print);
        const std::string text = log.text();
        if (!print) {
            // Without the flag, the build logs nothing at all, not even the 'debug' lines.
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_NE(text.find("debug"), std::string::npos) << text;
        // An object line is its name, then what it offers.
        EXPECT_NE(text.find("rack: skirt\n"), std::string::npos) << text;
        // A candidate line lists its parts with '#' before each. 'red' is uncovered here, so the
        // line has no 'valid!'.
        EXPECT_NE(text.find("skirt+red: #skirt #red\n"), std::string::npos) << text;
        // The dot part is cut off in the printout: 'skirt.long' shows as '#skirt', which 'rack'
        // covers.
        EXPECT_NE(text.find("skirt.long: #skirt => valid!\n"), std::string::npos) << text;
        EXPECT_LT(text.find("rack:"), text.find("skirt+red:")) << "the lines are sorted";
    }
}

TEST_F(ProductCatalogueTest, TheCandidatesAreTheSectionsProductIconsThenTheDesigns) {
    QV::QVVector<QV::utf8string> candidates =
        ProductCatalogue::collectCandidates("demo_icons", list({"mine", "", "coat"}));
    Names got;
    for (const QV::utf8string& name : candidates) got.push_back(name.str());
    // Two product icons plus two designs. 'iconhat' and 'background' add nothing, and the empty
    // design is skipped.
    ASSERT_EQ(got.size(), 4u);
    // The section's order is not defined; the designs come last, in order, the empty one left out.
    EXPECT_EQ(Names(got.end() - 2, got.end()), (Names{"mine", "coat"}));
    Names icons(got.begin(), got.begin() + 2);
    std::sort(icons.begin(), icons.end());
    EXPECT_EQ(icons, (Names{"shirt#red", "skirt"}));

    // An unknown section yields no icons, but the designs still come through.
    EXPECT_EQ(ProductCatalogue::collectCandidates("no_such_icons", list({"mine"})).size(), 1);
    EXPECT_EQ(ProductCatalogue::collectCandidates("", {}).size(), 0);
}

TEST_F(ProductCatalogueTest, LookupsRetryWithoutTheBracketedAnnotations) {
    struct Strip {
        const char* name;
        const char* stripped;
    };
    // '[' up to the next ']' is removed. An unclosed '[' drops the rest of the name, as in 'ab[c'.
    // A ']' with no '[' before it stays, as in 'a]b['.
    const Strip strips[] = {
        {"dress[2]", "dress"}, {"a[1]b[2]", "ab"}, {"ab[c", "ab"}, {"a]b[", "a]b"}, {"[x]", ""}, {"plain", "plain"},
        {"ö[é]ü", "öü"},
    };
    for (const Strip& s : strips) EXPECT_EQ(ProductCatalogue::stripBrackets(s.name).str(), s.stripped) << s.name;

    ProductCatalogue catalogue;
    for (const char* name : {"dress", "shirt#red", "skirt.1", "shirts", "coat"}) catalogue.add(name);
    ProductCatalogue onlyShirts;
    onlyShirts.add("shirts");

    struct Case {
        const char* name;
        const ProductCatalogue* catalogue;
        const char* what;  // the lookup
        const char* argument;
        bool expected;
    };
    // validOrStart accepts an exact entry or one that goes on with '#' or '.', but not with a
    // letter ('shirts' for 'shirt'). start needs a strictly longer entry. compound needs a '#'
    // after the prefix. Each lookup strips brackets from its argument first: 'dr[x]' is tried as
    // 'dr'.
    const Case cases[] = {
        {"exact", &catalogue, "valid", "dress", true},
        {"bracketed", &catalogue, "valid", "dress[2]", true},
        {"not there", &catalogue, "valid", "dres", false},
        {"a start is no product", &catalogue, "valid", "shirt", false},
        {"group continues", &catalogue, "validOrStart", "shirt", true},
        {"dot continues", &catalogue, "validOrStart", "skirt", true},
        {"longer word does not", &onlyShirts, "validOrStart", "shirt", false},
        {"itself", &onlyShirts, "validOrStart", "shirts", true},
        {"bracketed start", &catalogue, "validOrStart", "shirt[1]", true},
        {"empty", &catalogue, "validOrStart", "", false},
        {"longer entry", &onlyShirts, "start", "shirt", true},
        {"same length", &onlyShirts, "start", "shirts", false},
        {"empty start", &catalogue, "start", "", false},
        {"bracketed prefix", &catalogue, "start", "dr[x]", true},
        {"compound", &catalogue, "compound", "shirt", true},
        {"dot is no compound", &catalogue, "compound", "skirt", false},
        {"bracketed compound", &catalogue, "compound", "sh[1]irt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool got = false;
        const std::string what = c.what;
        // Only one branch matches each case's `what`. An unknown name would leave `got` false.
        if (what == "valid") got = c.catalogue->isValidProduct(c.argument, false);
        if (what == "validOrStart") got = c.catalogue->isValidProductOrStart(c.argument, false);
        if (what == "start") got = c.catalogue->isValidProductStart(c.argument);
        if (what == "compound") got = c.catalogue->isCompoundProductStart(c.argument);
        EXPECT_EQ(got, c.expected) << c.what << "(" << c.argument << ")";
    }

    // A part at the very start of a name does not count.
    EXPECT_TRUE(catalogue.hasProductWithPart("shirt", "#red"));
    EXPECT_FALSE(catalogue.hasProductWithPart("coat", "coat"));
    EXPECT_TRUE(catalogue.hasProductWithPart("", "oat"));
    // 'shi[2]' is looked up as 'shi' and matches 'shirt#red'.
    EXPECT_TRUE(catalogue.hasProductWithPart("shi[2]", "red"));
    EXPECT_FALSE(catalogue.hasProductWithPart("shirt", "blue"));

    // The tray flag: the first entry of a name answers; the stripped name is tried as well.
    ProductCatalogue tray;
    tray.add("cap");
    tray.add("cap");
    // Entries added directly are for the tray until settings say otherwise.
    EXPECT_TRUE(tray.isValidProduct("cap", true));
    QV::LuaVar settings = lua("return { cap = { validForTray = false } }");
    offering({"cap"});
    // Rebuilt from two 'cap' candidates with settings that mark 'cap' as not for the tray. Only
    // the tray-restricted lookups change their answer.
    tray.build(*shop, list({"cap", "cap"}), list({}), 0, settings, false);
    EXPECT_FALSE(tray.isValidProduct("cap", true)) << "the first entry is not for the tray";
    EXPECT_TRUE(tray.isValidProduct("cap", false));
    EXPECT_TRUE(tray.isValidProductOrStart("cap", false));
    EXPECT_FALSE(tray.isValidProductOrStart("cap", true));

    // An empty catalogue answers false everywhere.
    const ProductCatalogue empty;
    EXPECT_FALSE(empty.isValidProduct("dress", false));
    EXPECT_FALSE(empty.isValidProductStart("d"));
    EXPECT_FALSE(empty.isValidProductOrStart("dress", true));
    EXPECT_FALSE(empty.isCompoundProductStart(""));
    EXPECT_FALSE(empty.hasProductWithPart("", "a"));
    // With no entry, the icon id falls back to 'icon' plus the name. A catalogued name gets
    // 'product' plus the name instead.
    EXPECT_EQ(empty.getProductIconId("dress").str(), "icondress");
}

TEST_F(ProductCatalogueTest, IconsComeFromTheDesignsThenTheCatalogueThenTheIconSection) {
    ProductCatalogue catalogue;
    catalogue.add("skirt");
    catalogue.add("mine");
    EXPECT_EQ(catalogue.getProductIconId("skirt").str(), "productskirt");
    EXPECT_EQ(catalogue.getProductIconId("hat").str(), "iconhat");

    QV::ResourceManager* resources = app->getResourceManager();
    struct Case {
        const char* name;
        boost::shared_ptr<QV::Image> expected;
    };
    // 'mine' resolves to the design image in 'cloth_design', 'skirt' to its product icon and 'hat'
    // to its plain icon. 'coat' has no image at all.
    const Case cases[] = {
        {"mine", resources->getImage("productmine:cloth_design")},
        {"skirt", resources->getImage("productskirt:demo_icons")},
        {"hat", resources->getImage("iconhat:demo_icons")},
        {"coat", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catalogue.productIconWithDesign(*shop, c.name, "demo_icons"), c.expected);
    }
    // Guards the fixture: if these images failed to load, the comparisons above would pass against
    // null without testing anything.
    EXPECT_NE(cases[0].expected, nullptr);
    EXPECT_NE(cases[2].expected, nullptr);
}

TEST_F(ProductCatalogueTest, TheCustomSlotsCountUpToTheFirstGap) {
    // The count starts at 'custom1' and stops at the first name with no IngredientButton.
    EXPECT_EQ(ProductCatalogue::countCustomDesignSlots(shop), 0);
    for (const char* fields : {"name = 'custom1'", "name = 'custom3'"}) {
        shop->add(lua(std::string("return { class = 'IngredientButton', ") + fields + " }"));
    }
    // An object of another class under the name is no slot.
    shop->add(lua("return { class = 'Object', name = 'custom2' }"));
    // 'custom2' is only an Object, so the count stops after 'custom1' even though 'custom3'
    // exists.
    EXPECT_EQ(ProductCatalogue::countCustomDesignSlots(shop), 1);
    shop->add(lua("return { class = 'IngredientButton', name = 'custom2' }"));
    EXPECT_EQ(ProductCatalogue::countCustomDesignSlots(shop), 3);
    // An obsolete slot is missing.
    Level::findChildOfType<IngredientButton>(shop, "custom2", true)->setObsolete(true);
    // Marking 'custom2' obsolete breaks the run again, back to one.
    EXPECT_EQ(ProductCatalogue::countCustomDesignSlots(shop), 1);

    // At most 100.
    for (int i = 2; i <= 101; ++i) {
        // Adds 'custom2' through 'custom101', including a second 'custom3'. With 'custom1', the
        // run is long enough to reach the cap.
        shop->add(lua("return { class = 'IngredientButton', name = 'custom" + std::to_string(i) + "' }"));
    }
    EXPECT_EQ(ProductCatalogue::countCustomDesignSlots(shop), ProductCatalogue::kMaxCustomSlots);
}

TEST_F(ProductCatalogueTest, ACoinUnlockGivesAProductItsMood) {
    // Runs before CoinUnlocks is set, so a missing table answers false.
    EXPECT_FALSE(ProductCatalogue::applyCoinUnlocks("silk dress", 0)) << "no unlocks";
    lua("CoinUnlocks = { silk = { effect = 'Fancy' }, lace = { effect = 'Relaxing' }, "
        "wool = 'Cute', denim = { effect = 3 } }");
    struct Case {
        const char* product;
        int32_t mood;
        bool expected;
    };
    // A word matches only as a whole word of the product: 'lace' in 'red lace', but not 'lac'. The
    // effect must be a text naming a mood: a bare string ('wool') or a number (denim) does not
    // count. The cases pair 'Fancy' with mood 0 and 'Relaxing' with mood 4. Moods -1 and 5 match
    // nothing.
    const Case cases[] = {
        {"silk dress", 0, true},    {"silk dress", 1, false},  {"red lace", 4, true}, {"lace", 4, true},
        {"lac", 4, false},          {"wool coat", 1, false},   {"denim", 3, false},   {"silk", -1, false},
        {"silk", 5, false},         {"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProductCatalogue::applyCoinUnlocks(c.product, c.mood), c.expected) << c.product << " " << c.mood;
    }
    // A CoinUnlocks that is no table also answers false.
    lua("CoinUnlocks = false");
    EXPECT_FALSE(ProductCatalogue::applyCoinUnlocks("silk dress", 0));
}

TEST_F(ProductCatalogueTest, TheLeastSlotClassesKeepWhatTheLevelGivesThem) {
    QV::SmartPtr<IngredientButton> button(dynamic_cast<IngredientButton*>(
        shop->add(lua("return { class = 'IngredientButton', name = 'custom1', ingredientName = 'skirt' }"))));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getIngredientName().str(), "skirt");

    QV::SmartPtr<SewingTemplate> sewing(
        dynamic_cast<SewingTemplate*>(shop->add(lua("return { class = 'SewingTemplate', name = 'template1' }"))));
    ASSERT_NE(sewing, nullptr);
    // A template with no product has no icon and takes no clicks.
    EXPECT_FALSE(sewing->clickable);
    EXPECT_EQ(sewing->getIcon(), nullptr);
    // The first product creates the icon as a child of the template, with the design image from
    // 'cloth_design', and makes the template clickable.
    sewing->setProduct("mine");
    Object* icon = sewing->getIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getParent(), sewing.get());
    EXPECT_EQ(icon->getImage(), app->getResourceManager()->getImage("productmine:cloth_design"));
    EXPECT_TRUE(sewing->clickable);
    // A second product changes the same icon's image (none for a design without one).
    sewing->setProduct("other");
    EXPECT_EQ(sewing->getIcon(), icon);
    EXPECT_EQ(icon->getImage(), nullptr);
    EXPECT_EQ(sewing->getProduct().str(), "other");
    // The custom index is a plain stored value: it reads back as set.
    sewing->setCustomIndex(2);
    EXPECT_EQ(sewing->getCustomIndex(), 2);
}

}  // namespace
