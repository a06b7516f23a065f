#pragma once
// The level sprite's looks under test: the level tests' application with a resource manager whose
// "Image" kind loads real PNG files onto a renderer over the null graphics system (so sprites
// get frames of known sizes without a display), sections of images the test lists, sound
// resources that record each play request, and a level whose animation answers (cycle sound,
// hold, story) the test sets.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/sound/Sound.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/SpriteExt.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/resources/ImageFixtures.h"
#include "tests/game/level/LevelTestSupport.h"

namespace looks {

// One image resource: its name, section, frames side by side and each frame's size. Every pixel
// is `argb`, except that a frame's left column is transparent when `clearLeftColumn` is set.
struct ImageSpec {
    std::string name;
    std::string section;
    int32_t frames = 1;
    int32_t width = 10;
    int32_t height = 10;
    uint32_t argb = 0xFF808080u;
    bool clearLeftColumn = false;
};

// A sound kind whose product is a silent sound: each request for it (a play or a loop about to
// start) is counted under its name.
class RecordingSound : public QV::ResourceObject, public QV::iSoundResource {
public:
    void load(QV::ResourceManager*) override { setLoaded(); }
    bool isLoaded() const override { return true; }
    boost::shared_ptr<QV::Sound> getSoundProduct() const override {
        ++requests()[getName().str()];
        return sound;
    }
    static void registerLuaClass(QV::LuaState* state) { registerKindLuaClass(state, "RecordingSound"); }
    // Requests by resource name since the last clear.
    static std::map<std::string, int>& requests() {
        static std::map<std::string, int> counts;
        return counts;
    }

private:
    boost::shared_ptr<QV::Sound> sound = boost::make_shared<QV::Sound>();
};

// A level whose animation answers are set by the test; it notes the names it is asked about.
class AnsweringLevel : public Level {
public:
    QV::utf8string getAnimationSound(const QV::utf8string& name) const override {
        asked += "sound(" + name.str() + ")";
        return cycleSound;
    }
    int32_t getHoldCycleDuration(const QV::utf8string& /*name*/) const override { return hold; }
    bool shouldPlayInStoryMode(const QV::utf8string& /*name*/) const override { return playInStory; }
    float overheadAlpha() const override { return storyOverheadAlpha; }

    QV::utf8string cycleSound;
    int32_t hold = 0;
    bool playInStory = true;
    float storyOverheadAlpha = 0.25f;
    mutable std::string asked;
};

class LooksTest : public leveltest::LevelServicesTest {
protected:
    void SetUp() override {
        // Made before the application: it then has no Lua table, so it may outlive the Lua state,
        // and it must outlive the images the application's resources hold on its device.
        window.setClientSize(1024, 768);
        renderer = boost::shared_ptr<QV::test::HandleRenderer>(new QV::test::HandleRenderer(&window, nullptr, 1));
        renderer->setSystemOpener(QV::test::nullSystemOpener());
        ASSERT_EQ(renderer->init(), 0) << "the renderer over the null system";
        LevelServicesTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerSharedFactory(
            "Image", boost::make_shared<QV::ResourceFactory<QV::ResourceImage, QV::Renderer>>(renderer.get()));
        registry->registerSharedFactory("RecordingSound", boost::make_shared<QV::ResourceFactory<RecordingSound>>());
        RecordingSound::requests().clear();
    }
    void TearDown() override {
        level.reset();
        LevelServicesTest::TearDown();
        renderer.reset();
    }
    std::string extraComponents() const override {
        return LevelServicesTest::extraComponents() + ", { name = 'ResourceManager' }";
    }

    // Writes the images and lists them (with the recording sounds, in section "sounds"), then
    // makes a running level of type L with a game layer and an interface layer: the level
    // indexes the names it finds then.
    template <typename L = AnsweringLevel>
    L* start(const std::vector<ImageSpec>& images, const std::vector<std::string>& sounds = {}) {
        std::string list = "resourceList = {\n";
        int n = 0;
        for (const ImageSpec& image : images) {
            const std::string file = "images/image" + std::to_string(n++) + ".png";
            write(file, pngOf(image));
            list += "  { id = '" + image.name + "', class = 'Image', file = '" + file + "', cols = " +
                    std::to_string(image.frames) + ", frames = " + std::to_string(image.frames) + ", sections = '" +
                    image.section + "' },\n";
        }
        for (const std::string& sound : sounds) {
            list += "  { id = '" + sound + "', class = 'RecordingSound', file = 'none.ogg', sections = 'sounds' },\n";
        }
        write("script/looks.lua", list + "}\n");
        app->getResourceManager()->addResourceList("script/looks.lua");
        app->getResourceManager()->loadResourceLists();
        auto* made = new L();
        level = made;
        scene->addChild(made);
        made->createLayers(2);
        made->setGameLayer(made->getLayers()[0].get());
        made->setGuiLayer(made->getLayers()[1].get());
        return made;
    }

    // A sprite of the section with the base value, added to the game layer.
    QV::SmartPtr<SpriteExt> sprite(const std::string& section, const std::string& base, float x = 100.0f,
                                   float y = 200.0f) {
        QV::SmartPtr<SpriteExt> s(new SpriteExt(x, y));
        s->setName("sprite");
        s->defaultSection = section;
        if (level) level->getGameLayer()->addChild(s.get());
        s->setBaseAnimation(base);
        return s;
    }

    // The object's table as a Lua global.
    void setGlobal(const char* name, const QV::LuaObject* object) {
        app->getLuaState()->getGlobals()[name] = object->getLuaTable();
    }

    static std::string pngOf(const ImageSpec& image) {
        const int32_t w = image.width * image.frames;
        std::vector<uint32_t> argb(size_t(w) * size_t(image.height), image.argb);
        if (image.clearLeftColumn) {
            for (int32_t y = 0; y < image.height; ++y) {
                for (int32_t f = 0; f < image.frames; ++f) argb[size_t(y) * size_t(w) + size_t(f * image.width)] = 0;
            }
        }
        return QV::test::encodeArgbPng(w, image.height, argb);
    }

    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
    QV::SmartPtr<Level> level;
};

// The sprite's frame count (1 without an image) and the full size of its first frame.
inline std::string shape(const SpriteExt& s) {
    const boost::shared_ptr<QV::Image>& image = s.getImage();
    if (!image) return "no image";
    boost::shared_ptr<QV::ImageFrame> frame = image->getFrame(0);
    return std::to_string(image->getFrameCount()) + "x" + (frame ? std::to_string(frame->fullWidth) + "x" +
                                                                       std::to_string(frame->fullHeight)
                                                                 : std::string("?"));
}

}  // namespace looks
