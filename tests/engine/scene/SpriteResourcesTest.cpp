// Sprites that name image resources: the description's "image" and "section" resolved through a
// real resource manager (the one the application's accessor hands out) over the device renderer
// of the null system, and a section unloaded while a sprite still shows its image.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "engine/lua/ObjectFactory.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/resources/ImageFixtures.h"

namespace QV {
namespace {

using testsupport::hex;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// The accessor is a plain function, so the manager it hands out sits in a slot.
ResourceManager* gManager = nullptr;
ResourceManager* currentManager() { return gManager; }

class SpriteResourcesTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        testsupport::loadCoreScript(state);
        Sprite::registerLuaClass(&state);
        window.setClientSize(800, 600);
        renderer = boost::shared_ptr<test::HandleRenderer>(new test::HandleRenderer(&window, nullptr, 1));
        renderer->setSystemOpener(test::nullSystemOpener());
        ASSERT_EQ(renderer->init(), 0);
        registry = boost::make_shared<ObjectFactory>(&state);
        registry->registerSharedFactory("Image",
                                        boost::make_shared<ResourceFactory<ResourceImage, Renderer>>(renderer.get()));
        manager = boost::make_shared<ResourceManager>(&state, registry.get());
        manager->setWorkFolder(dir.path());
        gManager = manager.get();
        savedAccessor = setApplicationResourceManagerAccessor(&currentManager);

        // One hero per section, told apart by colour, and a sheet of 4 frames of 2 x 2 whose
        // frames are flat red, green, blue and white.
        flat("hero_menu.png", 4, 4, kRed);
        flat("hero_game.png", 4, 4, kGreen);
        std::vector<uint32_t> sheet(8 * 2);
        const uint32_t colours[4] = {kRed, kGreen, kBlue, 0xFFFFFFFF};
        for (int32_t x = 0; x < 8; ++x) sheet[x] = sheet[8 + x] = colours[x / 2];
        testsupport::writeFile(dir.path() + "/sheet.png", test::encodeArgbPng(8, 2, sheet));
        const std::string listFile = dir.path() + "/list.lua";
        testsupport::writeFile(listFile, R"(resourceList = {
            { id = "hero", class = "Image", file = "hero_menu.png", sections = "menu" },
            { id = "hero", class = "Image", file = "hero_game.png", sections = "game" },
            { id = "sheet", class = "Image", file = "sheet.png", frames = 4, cols = 4, sections = "game" },
            { id = "lost", class = "Image", file = "nothing_here.png", sections = "menu" },
        })");
        manager->addResourceList(listFile);
        manager->loadResourceLists();
    }
    void TearDown() override {
        setApplicationResourceManagerAccessor(savedAccessor);
        gManager = nullptr;
        manager.reset();
        renderer.reset();
    }

    void flat(const std::string& name, int32_t w, int32_t h, uint32_t colour) {
        testsupport::writeFile(dir.path() + "/" + name,
                               test::encodeArgbPng(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), colour)));
    }

    testsupport::TempDir dir{"qv-sprite-resources"};
    GameWindowWin32 window{nullptr};
    boost::shared_ptr<test::HandleRenderer> renderer;
    boost::shared_ptr<ObjectFactory> registry;
    boost::shared_ptr<ResourceManager> manager;
    ResourceManagerAccessor savedAccessor = nullptr;
};

// The top-left pixel the sprite's frame shows, read from its texture; 0 without a frame.
uint32_t shownPixel(const Sprite& sprite) {
    if (!sprite.imageFrame || !sprite.imageFrame->getImageData()) return 0;
    ImageData& data = *sprite.imageFrame->getImageData();
    if (!data.lock(Lockable::kRead)) return 0;
    uint32_t word = 0;
    std::memcpy(&word, sprite.imageFrame->firstPixel(), 4);
    data.unlock();
    return word;
}

TEST_F(SpriteResourcesTest, ImageAndSectionNameTheManagersResource) {
    struct Case {
        const char* desc;
        const char* resource;  // what the manager answers for it; null: no image
        uint32_t pixel;
    };
    const Case cases[] = {
        {"{ image = 'hero', section = 'menu' }", "hero:menu", kRed},
        {"{ image = 'hero', section = 'game' }", "hero:game", kGreen},
        // The name's own section wins over the description's.
        {"{ image = 'hero:game', section = 'menu' }", "hero:game", kGreen},
        {"{ image = 'hero' }", "hero", 0},  // whichever section the lookup visits first
        {"{ image = 'sheet', section = 'game', currentFrame = 2 }", "sheet:game", kBlue},
        {"{ image = 'sheet', section = 'menu' }", nullptr, 0},  // another section holds it
        {"{ image = 'hero', section = 'nowhere' }", nullptr, 0},
        {"{ image = 'hero', section = '' }", nullptr, 0},  // "hero:" names a section no one has
        {"{ image = 'ghost', section = 'menu' }", nullptr, 0},
        {"{ image = 'lost', section = 'menu' }", nullptr, 0},  // its file is missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        // Every sprite shows an image first: a name the manager cannot answer takes it away.
        auto before = boost::make_shared<Image>(renderer->createImageData("before", 0, 2, 2, true, false), 1, 1);
        SmartPtr<Sprite> sprite(new Sprite(0, 0, before));
        sprite->setup(eval(c.desc));
        if (!c.resource) {
            EXPECT_FALSE(sprite->getImage());
            EXPECT_FALSE(sprite->imageFrame);
            continue;
        }
        boost::shared_ptr<Image> expected = manager->getImage(c.resource);
        ASSERT_TRUE(expected);
        EXPECT_EQ(sprite->getImage(), expected) << "the resource's image itself, not a copy";
        EXPECT_EQ(sprite->imageFrame, expected->getFrame(sprite->getFrame()));
        if (c.pixel) {
            EXPECT_EQ(hex(shownPixel(*sprite)), hex(c.pixel)) << "the decoded pixels of the file";
        }
        EXPECT_EQ(sprite->getWidth(), float(sprite->imageFrame->width)) << "sized to its frame";
    }
    auto lost = manager->findResource("lost:menu");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->getError(), ResourceObject::kErrorUnspecified);
}

TEST_F(SpriteResourcesTest, UnloadingASectionLeavesTheSpritesImageUntilTheSpriteLetsGo) {
    SmartPtr<Sprite> sprite(new Sprite());
    sprite->setup(eval("{ image = 'hero', section = 'menu' }"));
    boost::shared_ptr<Image> shown = sprite->getImage();
    ASSERT_TRUE(shown);
    boost::shared_ptr<ImageFrame> frame = sprite->imageFrame;
    auto resource = boost::dynamic_pointer_cast<ResourceImage>(manager->findResource("hero:menu"));
    ASSERT_TRUE(resource);
    const boost::weak_ptr<ImageData> texture = frame->getImageData();

    manager->unloadSection("menu", ResourceManager::Kind::kImage);
    EXPECT_EQ(resource->getError(), ResourceObject::kErrorNone);
    EXPECT_TRUE(resource->isLoaded()) << "the sprite keeps the image alive";
    EXPECT_EQ(sprite->getImage(), shown);
    EXPECT_EQ(sprite->imageFrame, frame);
    EXPECT_EQ(hex(shownPixel(*sprite)), hex(kRed)) << "the sprite still shows its pixels";
    EXPECT_FALSE(manager->findResource("hero:game")->isLoaded()) << "the other section was never asked";

    // The file changes meanwhile: asking while the sprite holds the image takes that image back
    // without reading the file.
    flat("hero_menu.png", 4, 4, kBlue);
    EXPECT_EQ(manager->getImage("hero:menu"), shown);
    EXPECT_EQ(hex(shownPixel(*sprite)), hex(kRed));

    // Unloaded again, then the sprite lets go: nothing holds the image, so the resource held no
    // reference of its own, the texture is gone and the next request reads the file anew.
    manager->unloadSection("menu", ResourceManager::Kind::kImage);
    const boost::weak_ptr<Image> old = shown;
    sprite->setImage({});
    shown.reset();
    frame.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_FALSE(resource->isLoaded());
    EXPECT_TRUE(texture.expired());
    EXPECT_FALSE(renderer->findImageData("hero_menu.png"));

    sprite->setup(eval("{ image = 'hero', section = 'menu' }"));
    ASSERT_TRUE(sprite->getImage());
    EXPECT_TRUE(resource->isLoaded());
    EXPECT_EQ(hex(shownPixel(*sprite)), hex(kBlue)) << "loaded anew from the changed file";
    EXPECT_EQ(manager->getImage("hero:menu"), sprite->getImage());
}

}  // namespace
}  // namespace QV
