// The game's character: its gender part, the trait and clothing layers of the regular male
// customer's "order" animation, the shadow rules of the level's "animationDescs", the floater
// offset and the copy.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/AnchorValue.h"
#include "engine/resources/ResourceManager.h"
#include "game/shop/KavCharacter.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// Each entry is a "list=value" pair, which is also the text after the last underscore of its layer
// image name. dressed() adds the same pairs by hand, so the two must stay in step for the expected
// layer strings to match.
constexpr const char* kTraits[] = {"skin=light", "hair=red"};
// The expected layer text lists the traits first and then the clothing in this order, ending
// "shoes=black pants=blue tshirt=white".
constexpr const char* kClothing[] = {"shoes=black", "pants=blue", "tshirt=white"};

// A level whose section "people" holds the regular customer's strips for each gender (and none),
// another figure's, one layer image per trait and clothing item, and a shadow.
class KavCharacterTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("KavCharacter", boost::make_shared<QV::NodeFactory<KavCharacter>>());
        std::vector<looks::ImageSpec> images;
        // Three genders times two animations give six strips. The empty gender gives names such as
        // "customer-regular_order_down", so a character without a gender still finds an image.
        for (const char* gender : {"male_", "female_", ""}) {
            for (const char* animation : {"order", "walk"}) {
                images.push_back({std::string("customer-regular_") + gender + animation + "_down", "people", 4, 20, 40});
            }
        }
        // The "other" base only gets an order strip, which is enough for its case to show an image
        // while it wears no layers.
        images.push_back({"other_male_order_down", "people", 4, 20, 40});
        // Layer images exist only under the male order prefix that layerName builds, for example
        // "customer-regular_male_order_traits_skin=light".
        for (const char* trait : kTraits) images.push_back({layerName("traits", trait), "people", 4, 20, 40});
        for (const char* item : kClothing) images.push_back({layerName("clothing", item), "people", 4, 20, 40});
        images.push_back({"round_shadow", "people", 1, 30, 10});
        shop = start(images);
        ASSERT_NE(shop, nullptr);
    }
    void TearDown() override {
        shop = nullptr;
        LooksTest::TearDown();
    }

    static std::string layerName(const char* list, const char* entry) {
        return std::string("customer-regular_male_order_") + list + "_" + entry;
    }
    // A dressed character of that gender and base, as the global "guest".
    QV::SmartPtr<KavCharacter> dressed(const std::string& gender, const std::string& base = "customer-regular") {
        // The gender is pasted in between quotes, so an empty gender becomes gender = ''.
        SpriteExt* made = shop->add(lua("return { class = 'KavCharacter', name = 'guest', defaultSection = 'people', "
                                        "baseAnimation = '" + base + "', gender = '" + gender + "' }"));
        QV::SmartPtr<KavCharacter> c(dynamic_cast<KavCharacter*>(made));
        // A null result means the table did not build a KavCharacter; it is returned undressed,
        // and every caller asserts on it.
        if (!c) return c;
        c->addTrait("skin", "light");
        c->addTrait("hair", "red");
        c->addClothing("shoes", "black");
        c->addClothing("pants", "blue");
        c->addClothing("tshirt", "white");
        // Each call rebinds the Lua global, so snippets such as "guest.gender = ..." reach the
        // newest character.
        setGlobal("guest", c.get());
        return c;
    }
    // The layers' resource names, or "?" for a layer that is no listed image.
    std::string layers(const KavCharacter& c) {
        std::vector<std::string> names;
        for (const char* t : kTraits) names.push_back(layerName("traits", t));
        for (const char* t : kClothing) names.push_back(layerName("clothing", t));
        std::string text;
        // Compares each layer's image pointer with every listed resource, and reports "?" for a
        // null image or one that matches none. The text after the last underscore is the pair
        // itself, because the pairs contain no underscore.
        for (const auto& image : c.imageLayers) {
            std::string found = "?";
            for (const std::string& name : names) {
                if (image && image == app->getResourceManager()->getImage(name)) found = name.substr(name.rfind('_') + 1);
            }
            text += (text.empty() ? "" : " ") + found;
        }
        return text;
    }

    looks::AnsweringLevel* shop = nullptr;
};

TEST_F(KavCharacterTest, OnlyTheRegularMaleOrderingWearsItsLayers) {
    struct Case {
        const char* gender;
        const char* base;
        const char* animation;
        const char* layers;
    };
    const Case cases[] = {
        {"male", "customer-regular", "order", "skin=light hair=red shoes=black pants=blue tshirt=white"},
        {"male", "customer-regular", "walk", ""},
        {"female", "customer-regular", "order", ""},
        {"", "customer-regular", "order", ""},
        {"male", "other", "order", ""},
    };
    // Every case makes a fresh guest under the same name and global, and marks it obsolete at the
    // end before the next one is made.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gender) + " " + c.base + " " + c.animation);
        QV::SmartPtr<KavCharacter> guest = dressed(c.gender, c.base);
        ASSERT_NE(guest, nullptr);
        guest->playAnimation(c.animation, -1, 0, 40, false);
        // Each gender and base must find its strip; when one is missing, the message prints the
        // full animation name.
        EXPECT_NE(guest->getImage(), nullptr) << guest->animationFull.str();
        EXPECT_EQ(layers(*guest), c.layers);
        guest->setObsolete(true);
    }
    // Another animation drops the layers; "order" again brings them back, each once.
    QV::SmartPtr<KavCharacter> guest = dressed("male");
    guest->playAnimation("order", -1, 0, 40, false);
    guest->playAnimation("walk", -1, 0, 40, false);
    EXPECT_EQ(layers(*guest), "");
    guest->playAnimation("order", -1, 0, 40, false);
    // Five is two traits plus three clothing items, so replaying "order" rebuilds the list rather
    // than adding to it.
    EXPECT_EQ(guest->imageLayers.size(), 5);
}

TEST_F(KavCharacterTest, GenderReplaysOnlyOnAChange) {
    QV::SmartPtr<KavCharacter> guest = dressed("male");
    ASSERT_NE(guest, nullptr);
    guest->playAnimation("order", -1, 0, 40, false);
    // Frame 2 works as a marker, because a replay would put the character back on frame 0.
    guest->setFrame(2);
    lua("guest.gender = 'male'");
    EXPECT_EQ(guest->getFrame(), 2) << "the same value replays nothing";
    EXPECT_EQ(guest->imageLayers.size(), 5);
    lua("guest.gender = 'female'");
    EXPECT_EQ(guest->getFrame(), 0);
    // The full name joins base, gender, animation and facing with underscores. Only the male order
    // strip has layers, so none remain.
    EXPECT_EQ(guest->animationFull, "customer-regular_female_order_down");
    EXPECT_EQ(lua("return guest.gender").toString(), "female");
    EXPECT_EQ(guest->imageLayers.size(), 0);
    // The part keeps the flags it was made with.
    for (const AppearancePart& part : guest->appearance) {
        if (part.part == "gender") {
            EXPECT_EQ(part.flags, KavCharacter::kGenderFlags);
        }
    }
}

TEST_F(KavCharacterTest, AnimationDescsSwitchTheShadowOff) {
    QV::SmartPtr<KavCharacter> guest = dressed("male");
    ASSERT_NE(guest, nullptr);
    guest->playAnimation("order", -1, 0, 40, false);
    guest->shadowResource = "round_shadow";
    // updateShadow builds the shadow sprite from shadowResource; it has to run before shadow is
    // read.
    guest->updateShadow();
    ASSERT_NE(guest->shadow, nullptr);
    // The shadow is a plain level sprite, never a copy of the character (which would tick and
    // count as one more character of the level).
    EXPECT_EQ(dynamic_cast<Character*>(guest->shadow.get()), nullptr);
    EXPECT_EQ(guest->shadow->anchor, QV::AnchorValue(QV::AnchorValue::kCenter));
    EXPECT_EQ(guest->shadow->pivot, QV::AnchorValue(QV::AnchorValue::kCenter));
    struct Case {
        const char* descs;
        bool visible;
    };
    // Only a table keyed by one of the current names (animation, gender, facing or base) whose
    // noShadow is exactly boolean true hides the shadow. A noShadow of 1 or 'true', an entry that
    // is no table, a key for another animation, and an animationDescs that is no table all keep it
    // shown.
    const Case cases[] = {
        {"nil", true},
        {"7", true},
        {"{ order = { noShadow = true } }", false},
        {"{ order = { noShadow = 1 } }", true},
        {"{ order = { noShadow = 'true' } }", true},
        {"{ order = true }", true},
        {"{ walk = { noShadow = true } }", true},
        {"{ male = { noShadow = true } }", false},  // an appearance value
        {"{ down = { noShadow = true } }", false},  // the facing
        {"{ ['customer-regular'] = { noShadow = true } }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descs);
        lua(std::string("level.animationDescs = ") + c.descs);
        // isShadowVisible reads the level's descriptions on every call. The shadow sprite only
        // takes the result when updateWorldPosition runs, which is why that call sits between the
        // two checks.
        EXPECT_EQ(guest->isShadowVisible(), c.visible);
        guest->updateWorldPosition();
        EXPECT_EQ(guest->shadow->isVisible(), c.visible);
    }
    // Hidden by its flag whatever the descriptions say.
    lua("level.animationDescs = nil");
    guest->setShadowVisible(false);
    EXPECT_FALSE(guest->isShadowVisible());
}

TEST_F(KavCharacterTest, FloatersRiseFromAboveAndACopyStartsUndressed) {
    QV::SmartPtr<KavCharacter> guest = dressed("male");
    ASSERT_NE(guest, nullptr);
    // The floater offset is already set when the character is made, before any animation plays.
    EXPECT_EQ(guest->floaterPosition.y, -130.0f);
    EXPECT_EQ(guest->traits.size(), 2);
    EXPECT_EQ(guest->clothing.size(), 3);
    // The copy keeps the gender, the base and the floater offset but none of the traits or
    // clothing.
    QV::SmartPtr<KavCharacter> copy = guest->cloneCharacter();
    KavCharacter* twin = copy.get();
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->traits.empty());
    EXPECT_TRUE(twin->clothing.empty());
    EXPECT_EQ(twin->floaterPosition.y, -130.0f);
    EXPECT_EQ(twin->getGender(), "male");
    EXPECT_EQ(twin->getBaseAnimation(), "customer-regular");
    // Read through Lua, the copy's gender matches what its C++ getter returned.
    setGlobal("twin", twin);
    EXPECT_EQ(lua("return twin.gender").toString(), "male");
}

}  // namespace
