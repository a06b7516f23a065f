// Font resources over the device renderer of the null system: Lua and property-file
// descriptions with their images beside them, the failures and their error codes, the font
// remembered across an unload, and the "Font" kind through a resource list.
#include "engine/ui/ResourceFont.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <string>

#include "engine/lua/LuaClass.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/BitmapFont.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/resources/ImageFixtures.h"
#include "tests/engine/ui/FontFolderFixture.h"
#include "tests/engine/ui/FontTestSupport.h"

namespace QV {
namespace {

using testsupport::writeFile;

// The fixture font with a main image and two layers: the first on the main image (no colour, no
// padding given), the second on an outline atlas of its own.
const std::string kLuaFont = std::string("return ") + std::string(fonttest::kLuaDescription).insert(1, R"(
    image = { file = "atlas.png" },
    layers = { {}, { file = "outline.png", color = 0xFF1D3557, padding = 2 } },)");

// The same main image and two layers as the Lua font, spliced into the property description just
// ahead of its "chars" vector, so that both files describe one font.
const std::string kPropertyFont = [] {
    std::string xml = fonttest::kPropertyDescription;
    const std::string marker = "<Vector id=\"chars\">";
    xml.insert(xml.find(marker), R"(<Node id="image" file="atlas.png"/>
    <Vector id="layers"><Layer/><Layer file="outline.png" color="0xFF1D3557" padding="2"/></Vector>
    )");
    return xml;
}();

// Each test starts in a folder whose "fonts" directory holds both descriptions and two opaque
// white PNGs of different sizes.
class ResourceFontTest : public fonttest::FontFolderFixture {
protected:
    void SetUp() override {
        FontFolderFixture::SetUp();
        // A fatal failure in the base setup ends this one before any file is written.
        if (HasFatalFailure()) return;
        std::filesystem::create_directories("fonts");
        // The main atlas is 64 wide and the outline 128, so width() tells which image a layer was
        // given.
        writeFile("fonts/atlas.png", test::encodeArgbPng(64, 32, std::vector<uint32_t>(64 * 32, 0xFFFFFFFF)));
        writeFile("fonts/outline.png", test::encodeArgbPng(128, 64, std::vector<uint32_t>(128 * 64, 0xFFFFFFFF)));
        writeFile("fonts/font.lua", kLuaFont);
        writeFile("fonts/font.xml", kPropertyFont);
    }
    boost::shared_ptr<ResourceFont> loaded(const std::string& file) { return loadFont(file); }
    // The width of frame 0, or 0 when the image or its first frame is absent, so that a missing
    // image compares as a number.
    static int32_t width(const boost::shared_ptr<Image>& image) {
        return image && image->getFrame(0) ? image->getFrame(0)->rect.width : 0;
    }
};

// Both formats must give equal layers, colours, paddings and glyph boxes; only the file named in
// describe() differs.
TEST_F(ResourceFontTest, LuaAndPropertyDescriptionsMakeTheSameFontWithTheImagesBesideThem) {
    for (const char* file : {"fonts/font.lua", "fonts/font.xml"}) {
        SCOPED_TRACE(file);
        auto resource = loaded(file);
        EXPECT_EQ(resource->getError(), ResourceObject::kErrorNone);
        EXPECT_TRUE(resource->isLoaded());
        EXPECT_EQ(resource->describe(), "\"" + std::string(file) + "\" Loaded.");
        boost::shared_ptr<BitmapFont> font = resource->getFont();
        ASSERT_TRUE(font);
        EXPECT_EQ(resource->getFontProduct(), font);
        EXPECT_EQ(width(font->getMainImage()), 64);
        ASSERT_EQ(font->getLayerCount(), 2);
        // A layer with no file of its own draws from the main image, so its own image stays empty.
        EXPECT_FALSE(font->getLayer(0)->image) << "the first layer draws from the main image";
        EXPECT_EQ(font->getLayer(0)->padding, 0);
        EXPECT_EQ(font->getLayer(0)->color, Color()) << "no colour: opaque white";
        EXPECT_EQ(width(font->getLayer(1)->image), 128);
        EXPECT_EQ(font->getLayer(1)->padding, 2);
        EXPECT_EQ(font->getLayer(1)->color.getPacked(), 0xFF1D3557u);
        // The largest padding over the layers: 0 for the first, 2 for the second.
        EXPECT_EQ(font->getMaxPadding(), 2);
        EXPECT_EQ(fonttest::boxesOf(*font, "AVA, \""), "2,4 10 10 8; 8,4 16 16 14; 14,4 22 22 20; 22,10 26 26 24; 26,2 28 29 26; 30,3 36 35 36");
    }
}

// Each case ends with no font and the load flag set, while isLoaded() stays false so that a later
// request tries again.
TEST_F(ResourceFontTest, DescriptionsThatGiveNoFontAndTheirErrors) {
    writeFile("fonts/nothing.lua", "return nil");
    writeFile("fonts/nofont.xml", "<root><Node id=\"other\"/></root>");
    writeFile("fonts/broken.xml", "<root><Node id=\"font\">");
    writeFile("fonts/upper.LUA", kLuaFont);
    struct Case {
        const char* file;
        int32_t error;
    };
    // A missing Lua file reports no error, like a script returning nil, whereas a missing,
    // fontless or unparsable property file reports a sub-resource error. "upper.LUA" fails as
    // well, because only the lower-case extension is run as a script.
    const Case cases[] = {
        {"fonts/nothing.lua", ResourceObject::kErrorNone},  // a script's nil: no font, nothing wrong
        {"fonts/absent.lua", ResourceObject::kErrorNone},
        {"fonts/absent.xml", ResourceObject::kErrorSubResource},
        {"fonts/nofont.xml", ResourceObject::kErrorSubResource},
        {"fonts/broken.xml", ResourceObject::kErrorSubResource},
        {"fonts/upper.LUA", ResourceObject::kErrorSubResource},  // only ".lua" runs as a script
    };
    // Keeps the logged messages of these expected failures out of the test output.
    platform::sys::ScopedLogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto resource = loaded(c.file);
        EXPECT_EQ(resource->getError(), c.error);
        EXPECT_FALSE(resource->getFont());
        EXPECT_FALSE(resource->isLoaded()) << "the next request tries again";
        EXPECT_TRUE(resource->getLoadedFlag());
    }
    // describe() adds the error's text and code after "Loaded.".
    EXPECT_EQ(loaded("fonts/absent.xml")->describe(),
              "\"fonts/absent.xml\" Loaded. Error: A sub-resource didn't load. [6]");
}

// Images that fail to load do not fail the font: it loads without error, keeps its glyph metrics
// and only loses the pixels.
TEST_F(ResourceFontTest, AnImageThatDoesNotLoadLeavesAFontThatStillLaysOut) {
    writeFile("fonts/lost.lua", "return { image = { file = 'missing.png' }, chars = { { c = 65, sw = 4, width = 5 } },"
                                " layers = { { padding = 1 }, { file = 'missing-too.png' } } }");
    platform::sys::ScopedLogCapture log;
    auto resource = loaded("fonts/lost.lua");
    EXPECT_EQ(resource->getError(), ResourceObject::kErrorNone);
    boost::shared_ptr<BitmapFont> font = resource->getFont();
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->getMainImage());
    ASSERT_EQ(font->getLayerCount(), 2);
    EXPECT_FALSE(font->getLayer(1)->image);
    EXPECT_TRUE(font->isEmpty());
    // Measuring still uses the described advances, with no image behind them.
    EXPECT_EQ(font->measure("AA", 0, Font::kAdvanceEnd, 0, -1), 11);
    QVVector<QuadList> lists;
    QVVector<TextLine> lines;
    lines.push_back(TextLine{"AA", 0, 0});
    // prepareQuads still yields one list per layer, and both lists are empty.
    font->prepareQuads(lists, lines, 0);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].size() + lists[1].size(), 0) << "nothing to sample, nothing to draw";
}

// After unload() the resource keeps its last font while some holder still owns it, so a reload
// takes that font back instead of reading the file.
TEST_F(ResourceFontTest, AFontStillHeldIsTakenBackAfterAnUnloadInsteadOfReadAgain) {
    auto resource = loaded("fonts/font.lua");
    boost::shared_ptr<BitmapFont> held = resource->getFont();
    ASSERT_TRUE(held);
    resource->unload();
    // The load flag clears even though the font is still reachable through its holder.
    EXPECT_FALSE(resource->getLoadedFlag());
    EXPECT_TRUE(resource->isLoaded()) << "the last font lives on in its holder";
    EXPECT_EQ(resource->getFont(), held);

    // The file is removed first, so only the font still held can satisfy this reload.
    std::filesystem::remove("fonts/font.lua");
    resource->load(&manager);
    EXPECT_EQ(resource->getFont(), held) << "taken back, not read";
    EXPECT_EQ(resource->getError(), ResourceObject::kErrorNone);

    // Once the last holder lets go and the resource is unloaded again, nothing is left to take
    // back, and the next load reads the missing file and finds no font.
    held.reset();
    resource->unload();
    EXPECT_FALSE(resource->isLoaded());
    platform::sys::ScopedLogCapture log;
    resource->load(&manager);
    EXPECT_FALSE(resource->getFont()) << "the file is gone now";
}

// Registers the "Font" kind with a factory bound to the renderer and loads it through a resource
// list. The Lua class must exist once the factory is registered.
TEST_F(ResourceFontTest, TheFontKindThroughAResourceListAndItsLuaClass) {
    testsupport::loadCoreScript(state);
    ObjectFactory registry(&state);
    registry.registerSharedFactory("Font", boost::make_shared<ResourceFactory<ResourceFont, Renderer>>(renderer.get()));
    EXPECT_TRUE(isLuaClassDefined(&state, "ResourceFont"));
    writeFile("list.lua", "resourceList = { pixel = { class = 'Font', id = 'pixel', file = './fonts//font.lua', "
                          "sections = 'fonts' } }");
    ResourceManager listed(&state, &registry);
    listed.addResourceList("list.lua");
    listed.loadResourceLists();
    auto resource = boost::dynamic_pointer_cast<ResourceFont>(listed.findResource("pixel"));
    ASSERT_TRUE(resource);
    // The listed path "./fonts//font.lua" is stored as "fonts/font.lua".
    EXPECT_EQ(resource->getFile(), "fonts/font.lua");
    EXPECT_EQ(resource->getRenderer(), renderer.get());
    // The manager's font lookup returns the same object that the resource holds.
    boost::shared_ptr<Font> font = listed.getFont("pixel");
    ASSERT_TRUE(font);
    EXPECT_EQ(font, resource->getFont());
    EXPECT_EQ(font->getLayerCount(), 2);

    // isSameFile() takes the kind into account as well as the file: a ResourceImage over the same
    // path does not match.
    ResourceFont same(renderer.get());
    same.setFile("fonts/font.lua");
    ResourceImage image(renderer.get(), "fonts/font.lua", 1, 1);
    EXPECT_TRUE(same.isSameFile(*resource));
    EXPECT_FALSE(same.isSameFile(image)) << "another kind";
}

}  // namespace
}  // namespace QV
