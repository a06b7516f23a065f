// The threshold sprite made from a description in a running application: the image of the
// description becomes the source, the mask comes by name (with its section) or as an object, a
// name that finds nothing leaves no mask, and the Lua properties.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceManager.h"
#include "game/level/ThresholdSprite.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// The images the sprite makes, in memory.
class MemoryRenderer : public QV::test::RecordingRenderer {
public:
    // Every image the sprite creates is a memory image of the requested width and height. The
    // name, kind and flags are ignored.
    boost::shared_ptr<QV::ImageData> createImageData(const QV::utf8string&, int32_t, int32_t w, int32_t h, bool,
                                                     bool) override {
        return boost::make_shared<QV::test::MemoryImageData>(w, h);
    }
};
// The accessor is a plain function pointer with no context, so the renderer it returns lives in
// this global. The fixture fills it in SetUp and clears it in TearDown.
MemoryRenderer* installed = nullptr;
QV::Renderer* currentRenderer() { return installed; }

class ThresholdSpriteSetupTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("ThresholdSprite",
                                                 boost::make_shared<QV::NodeFactory<ThresholdSprite>>());
        // Start must succeed with an image named design in section gamescene; made() uses that
        // image as every sprite's image.
        ASSERT_NE(start({{"design", "gamescene", 1, 8, 4}}), nullptr);
        // A grey mask of 8 × 4 in the alpha plane of a file, listed in section "gamescene".
        std::vector<uint32_t> levels(32);
        // Pixel i carries i * 8 in its top byte, so the mask's levels run 0, 8, 16 … 248 over the
        // 32 pixels.
        for (size_t i = 0; i < levels.size(); ++i) levels[i] = uint32_t(i * 8) << 24;
        write("images/reveal.png", QV::test::encodeArgbPng(8, 4, levels));
        write("script/masks.lua", "resourceList = { { id = 'reveal', class = 'Mask', alphaMask = 'images/reveal.png', "
                                  "sections = 'gamescene' } }\n");
        app->getResourceManager()->addResourceList("script/masks.lua");
        // The lists have to be loaded before the named mask can be found by getMask or by the
        // sprite's description.
        app->getResourceManager()->loadResourceLists();
        installed = &memory;
        // The previous accessor is saved so that TearDown can put it back before the base teardown
        // runs.
        saved = QV::setApplicationRendererAccessor(&currentRenderer);
    }
    void TearDown() override {
        QV::setApplicationRendererAccessor(saved);
        installed = nullptr;
        LooksTest::TearDown();
    }
    // The fields go into the same Lua table after the fixed image field, so each case only
    // supplies its mask, progress and flags.
    QV::SmartPtr<ThresholdSprite> made(const std::string& fields) {
        return makeNode<ThresholdSprite>("{ class = 'ThresholdSprite', image = 'design:gamescene', " + fields + " }");
    }

    MemoryRenderer memory;
    QV::RendererAccessor saved = nullptr;
};

TEST_F(ThresholdSpriteSetupTest, TheDescriptionGivesTheSourceAndTheMask) {
    struct Case {
        const char* fields;
        bool masked;
    };
    // A name that already has a colon keeps its own section over the section field. A name that
    // matches no mask, or a value that isn't a string, leaves the sprite without a mask.
    const Case cases[] = {
        {"thresholdMask = 'reveal', section = 'gamescene'", true},
        {"thresholdMask = 'reveal:gamescene', section = 'elsewhere'", true},
        {"thresholdMask = 'reveal'", true},  // no section: the bare name, in any section
        {"thresholdMask = 'nothing', section = 'gamescene'", false},
        {"thresholdMask = 5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        QV::SmartPtr<ThresholdSprite> sprite = made(c.fields);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->getSourceImage(), nullptr);
        EXPECT_NE(sprite->getImage(), sprite->getSourceImage()) << "a displayed image of its own";
        EXPECT_EQ(sprite->getMinProgress(), 0.0f);
        EXPECT_EQ(sprite->getThresholdMask() != nullptr, c.masked);
        if (c.masked) {
            // The width 8 is that of the png written in SetUp, which shows that the mask found is
            // that one.
            EXPECT_EQ(sprite->getThresholdMask()->getWidth(), 8);
        }
    }
}

TEST_F(ThresholdSpriteSetupTest, AMaskObjectIsTakenAndTheLuaPropertiesWork) {
    const boost::shared_ptr<QV::Mask> mask = app->getResourceManager()->getMask("reveal:gamescene");
    ASSERT_NE(mask, nullptr);
    app->getLuaState()->getGlobals()["maskObject"] = QV::LuaVar::fromPointer(app->getLuaState(), mask.get());
    // The mask object itself is passed through Lua, so the check below compares pointers, not
    // names.
    QV::SmartPtr<ThresholdSprite> sprite = made("thresholdMask = maskObject, progress = 0.25, inverse = true");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getThresholdMask(), mask);
    EXPECT_EQ(sprite->getProgress(), 0.25f);
    EXPECT_TRUE(sprite->inverse);

    app->getLuaState()->getGlobals()["reveal"] = sprite->getLuaTable();
    // Writes through Lua are clamped: 3 becomes 1 and -1 becomes 0, while a non-number or NaN
    // becomes 1.
    EXPECT_TRUE(lua("reveal.progress = 3 return reveal.progress == 1").toBool());
    EXPECT_TRUE(lua("reveal.progress = -1 return reveal.progress == 0").toBool());
    EXPECT_TRUE(lua("reveal.progress = 'half' return reveal.progress == 1").toBool()) << "not a number: all";
    EXPECT_TRUE(lua("reveal.progress = 0/0 return reveal.progress == 1").toBool());
    lua("reveal.minProgress = 0.5 reveal.canShowBlack = true reveal.canShowWhite = false reveal.inverse = false");
    // minProgress can't be written from Lua; the write above leaves it at 0, while the three flags
    // written alongside it do change.
    EXPECT_EQ(sprite->getMinProgress(), 0.0f) << "read only";
    EXPECT_TRUE(sprite->canShowBlack);
    EXPECT_FALSE(sprite->canShowWhite);
    EXPECT_FALSE(sprite->inverse);
    EXPECT_TRUE(lua("return reveal.inverse == false").toBool());
}

}  // namespace
