// The shift's catalogue as the level runs it: built at the initialisation from its objects and the
// player's designs, the custom slots filled (with "FallBackDesign" at the shift's start), a dress
// cut up once, and the Lua rows that read and ask the catalogue.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/SewingTemplate.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"
#include "tests/game/shift/ShiftTestSupport.h"

namespace {

// Each test builds its own shift with shopWithSlots or shiftOf and releases it with dropShift
// before it ends.
class ShiftCatalogueTest : public shifttest::WithShift<leveltest::LevelContentTest> {
protected:
    void SetUp() override {
        WithShift::SetUp();
        // Stops here when the base setup failed, so the factories are never registered on an
        // application that was not built.
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        // Registered so that objects whose class is 'IngredientButton' or 'SewingTemplate' are
        // built as those node types, which slot<T> later looks for.
        registry->registerFactory("IngredientButton", boost::make_shared<QV::NodeFactory<IngredientButton>>());
        registry->registerFactory("SewingTemplate", boost::make_shared<QV::NodeFactory<SewingTemplate>>());
    }

    // A shift whose rack offers 'skirt' and 'red', with two custom slots and two templates.
    QV::SmartPtr<KavLevel> shopWithSlots(const std::string& more = "") {
        // The rack lists 'skirt' and 'red', and '#custom1' gives productGroup 'own'. The first
        // slot's setting then passes to whatever design fills that slot. Because a comma precedes
        // `more`, the argument must be empty or a further table field.
        return shiftOf("objects = { { class = 'Object', name = 'rack', "
                       "listPossibleIngredients = function(self) return { 'skirt', 'red' } end }, "
                       "{ class = 'IngredientButton', name = 'custom1' }, "
                       "{ class = 'IngredientButton', name = 'custom2' }, "
                       "{ class = 'SewingTemplate', name = 'template1' }, "
                       "{ class = 'SewingTemplate', name = 'template2' } }, "
                       "productSettings = { ['#custom1'] = { productGroup = 'own' } }, " +
                       more);
    }
    // Joins the Lua array in its own order, so an empty catalogue reads as "".
    std::string possible() {
        return lua("return table.concat(level.possibleProducts, ',')").toString().str();
    }
    template <typename T>
    T* slot(KavLevel& shift, const char* name) {
        // The tests use the result without a null check, so the name and the class must match an
        // object of the shift.
        return Level::findChildOfType<T>(&shift, name, true);
    }
};

TEST_F(ShiftCatalogueTest, TheShiftBuildsTheCatalogueAndFillsTheSlotsWithTheFallBack) {
    KavPlayer& player = addProfile();
    player.designedcloths = {"mine"};
    lua("FallBackDesign = 'basic'");
    // The shift starts by itself: the second slot gets the fallback design, the catalogue both.
    QV::SmartPtr<KavLevel> shift = shopWithSlots();
    ASSERT_NE(shift, nullptr);
    ASSERT_EQ(shift->shiftState, ShiftState::ShiftRunning);
    // With one design and two slots, the free second slot takes FallBackDesign, and it is appended
    // to the player's designs: {"mine"} becomes {"mine", "basic"}.
    EXPECT_EQ(player.designedcloths, (QV::QVVector<QV::utf8string>{"mine", "basic"}));
    // No icon section: the candidates are the designs, which the rack does not cover.
    EXPECT_EQ(possible(), "basic,mine");
    // The custom products keep the slot order, while the candidates above come out sorted.
    EXPECT_EQ(lua("return table.concat(level.customProducts, ',')").toString(), "mine,basic");
    // The setting keyed by the slot '#custom1' now applies to 'mine', the design in that slot.
    EXPECT_EQ(lua("return level.productSettings.mine.productGroup").toString(), "own");

    for (const char* name : {"custom1", "custom2"}) EXPECT_TRUE(slot<IngredientButton>(*shift, name)->isVisible());
    IngredientButton* second = slot<IngredientButton>(*shift, "custom2");
    EXPECT_EQ(second->getIngredientName(), "basic");
    // The button's base animation is "button" followed by the design's name.
    EXPECT_EQ(second->getBaseAnimation(), "buttonbasic");
    SewingTemplate* template2 = slot<SewingTemplate>(*shift, "template2");
    EXPECT_TRUE(template2->isVisible());
    EXPECT_EQ(template2->getProduct(), "basic");
    // The custom index counts slots from 0, so the second template holds index 1.
    EXPECT_EQ(template2->getCustomIndex(), 1);
    EXPECT_EQ(slot<SewingTemplate>(*shift, "template1")->getCustomIndex(), 0);

    // An added product lasts until the next build; filled slots take no second fallback.
    shift->addPossibleProduct("skirt+red");
    EXPECT_EQ(possible(), "basic,mine,skirt+red") << "appended, not sorted";
    // Both slots are already filled, so this call appends nothing and the design list stays at
    // two.
    shift->updateCustomDesignSlots(true);
    EXPECT_EQ(player.designedcloths.size(), 2);
    // A rebuild drops 'skirt+red', which was added only to the previous catalogue.
    shift->buildProductCatalogue();
    EXPECT_EQ(possible(), "basic,mine");
    dropShift(shift);
}

TEST_F(ShiftCatalogueTest, DesignsBeyondTheSlotsAreNeitherShownNorListed) {
    KavPlayer& player = addProfile();
    player.designedcloths = {"a", "b", "c"};
    QV::SmartPtr<KavLevel> shift = shopWithSlots();
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(player.designedcloths.size(), 3);
    // With three designs and two slots, 'c' stays in the player's list but is listed nowhere.
    EXPECT_EQ(possible(), "a,b");
    EXPECT_EQ(lua("return table.concat(level.customProducts, ',')").toString(), "a,b");
    // A missing fallback design appends its empty text.
    player.designedcloths = {"a"};
    shift->updateCustomDesignSlots(true);
    EXPECT_EQ(player.designedcloths, (QV::QVVector<QV::utf8string>{"a", ""}));
    EXPECT_TRUE(slot<IngredientButton>(*shift, "custom2")->isVisible());
    dropShift(shift);
}

TEST_F(ShiftCatalogueTest, ADressIsCutUpOnceAndTheSlotsFollow) {
    KavPlayer& player = addProfile();
    player.designedcloths = {"mine", "gown"};
    QV::SmartPtr<KavLevel> shift = shopWithSlots();
    ASSERT_NE(shift, nullptr);
    lua("level:cutUpDress(1)");
    // The second call finds index 1 already cut, so 'gown' is cut once and becomes 'gown_cut'.
    lua("level:cutUpDress(1)");
    EXPECT_EQ(player.designedcloths, (QV::QVVector<QV::utf8string>{"mine", "gown_cut"}));
    // The catalogue and both slots are refreshed from the changed design list.
    EXPECT_EQ(possible(), "gown_cut,mine");
    EXPECT_EQ(slot<IngredientButton>(*shift, "custom2")->getIngredientName(), "gown_cut");
    EXPECT_EQ(slot<SewingTemplate>(*shift, "template2")->getProduct(), "gown_cut");

    // Outside the designs nothing happens, nor without a profile.
    for (int index : {-1, 2, 100}) shift->cutUpDress(index);
    EXPECT_EQ(player.designedcloths.size(), 2);
    dropShift(shift);
}

TEST_F(ShiftCatalogueTest, TheLuaRowsAskTheCatalogue) {
    addProfile().designedcloths = {"mine"};
    QV::SmartPtr<KavLevel> shift = shopWithSlots();
    ASSERT_NE(shift, nullptr);
    lua("level:addPossibleProduct('shirt#red')");
    struct Case {
        const char* code;
        const char* expected;
    };
    // 'shirt' alone is no product, but it is the start of 'shirt#red' added above. 'mi' is only a
    // prefix of a name, not a start. Designs get the 'product' icon prefix; other names get
    // 'icon'.
    const Case cases[] = {
        {"level:isValidProduct('mine[2]', true)", "true"},
        {"level:isValidProduct('shirt', false)", "false"},
        {"level:isValidProductStart('shirt')", "true"},
        {"level:isValidProductOrStart('shirt', false)", "true"},
        {"level:isValidProductOrStart('mi', false)", "false"},
        {"level:getProductIconId('mine')", "productmine"},
        {"level:getProductIconId('hat')", "iconhat"},
    };
    for (const Case& c : cases) {
        // tostring makes booleans and strings both compare as text.
        EXPECT_EQ(lua(std::string("return tostring(") + c.code + ")").toString(), c.expected) << c.code;
    }
    EXPECT_TRUE(shift->isCompoundProductStart("shirt"));
    EXPECT_TRUE(shift->hasProductWithPart("shirt", "red"));
    EXPECT_EQ(KavLevel::stripBrackets("a[1]b"), "ab");
    dropShift(shift);
}

TEST_F(ShiftCatalogueTest, TheListingIsLoggedOnlyWhileTheGlobalIsTrue) {
    addProfile().designedcloths = {"mine"};
    QV::SmartPtr<KavLevel> shift = shopWithSlots();
    ASSERT_NE(shift, nullptr);
    struct Case {
        const char* value;
        bool logged;
    };
    // Only the boolean true turns the listing on. The number 1 and the string 'true' do not.
    for (const Case c : {Case{"nil", false}, Case{"1", false}, Case{"'true'", false}, Case{"true", true}}) {
        SCOPED_TRACE(c.value);
        lua(std::string("PRINT_POSSIBLE_PRODUCTS = ") + c.value);
        // The capture is made anew for each case, so it holds only that build's output.
        platform::sys::ScopedLogCapture log;
        shift->buildProductCatalogue();
        // Each object is logged as its name, a colon, then its ingredients separated by spaces.
        EXPECT_EQ(log.text().find("rack: skirt red\n") != std::string::npos, c.logged) << log.text();
    }
    dropShift(shift);
}

TEST_F(ShiftCatalogueTest, WithoutAProfileOrWithBadSettingsTheShiftStillBuilds) {
    // No profile: no designs, every slot hidden, nothing appended at the start.
    lua("FallBackDesign = 'basic'");
    QV::SmartPtr<KavLevel> shift = shopWithSlots("resourceSection = 'none'");
    ASSERT_NE(shift, nullptr);
    // Without a profile, asking for the fallback still appends nothing.
    shift->updateCustomDesignSlots(true);
    EXPECT_EQ(possible(), "");
    EXPECT_FALSE(slot<IngredientButton>(*shift, "custom1")->isVisible());
    EXPECT_FALSE(slot<SewingTemplate>(*shift, "template1")->isVisible());
    // The icon section is the resource section with '_icons' appended.
    EXPECT_EQ(shift->iconSection(), "none_icons");
    dropShift(shift);

    // "productSettings" that is no table, a listing that fails: logged by the call, no crash.
    addProfile().designedcloths = {"mine"};
    // The capture starts before the shift is built, because the listing fails during that build.
    platform::sys::ScopedLogCapture log;
    QV::SmartPtr<KavLevel> bad =
        shiftOf("productSettings = 7, objects = { { class = 'Object', name = 'rack', "
                "listPossibleIngredients = function(self) error('no stock list') end }, "
                "{ class = 'IngredientButton', name = 'custom1' } }");
    ASSERT_NE(bad, nullptr);
    // The failing rack adds nothing, but the player's design is still listed.
    EXPECT_EQ(possible(), "mine");
    EXPECT_NE(log.text().find("no stock list"), std::string::npos) << log.text();
    // The catalogue leaves a productSettings that is no table as it was.
    EXPECT_EQ(lua("return level.productSettings").toNumber(), 7.0);
    dropShift(bad);
}

}  // namespace
