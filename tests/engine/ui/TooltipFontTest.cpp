// The tooltip's box and its font: a font the box's description names is loaded when the box
// first gets a text to show, not when the tooltip component is made; a box of another kind, a
// missing font and a box replaced before its first text load nothing.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceImage.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ResourceFont.h"
#include "engine/ui/ToolTipLabel.h"
#include "engine/ui/Tooltip.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/ui/DemoFontFiles.h"
#include "tests/engine/ui/DialogTestFixture.h"
#include "tests/engine/ui/FontFolderFixture.h"

namespace QV {
namespace {

// A function-local static returned by reference, so SetUp and TearDown can assign the manager,
// while currentManager, a plain function, can be handed to setApplicationResourceManagerAccessor.
ResourceManager*& managerSlot() {
    static ResourceManager* slot = nullptr;
    return slot;
}
ResourceManager* currentManager() { return managerSlot(); }

// The demo font listed as "tipFont" in a resource manager the tooltip reaches as the
// application's, over the null system's renderer.
class TooltipFontTest : public fonttest::FontFolderFixture {
protected:
    // The order matters: the font files and list.lua are written and the Font factory is
    // registered with the fixture's renderer before the manager loads its lists, or tipFont would
    // not be listed. Both slots are filled before the accessors that read them are installed.
    void SetUp() override {
        FontFolderFixture::SetUp();
        if (HasFatalFailure()) return;
        testsupport::loadCoreScript(state);
        fonttest::writeDemoFont("fonts");
        testsupport::writeFile("list.lua",
                               "resourceList = { { class = 'Font', id = 'tipFont', file = 'fonts/" +
                                   std::string(font_demo::kDescriptionFile) + "', sections = 'ui' } }");
        registry = boost::make_shared<ObjectFactory>(&state);
        registry->registerFactory("ToolTipLabel", boost::make_shared<ToolTipLabel::ToolTipLabelFactory>());
        registry->registerFactory("Sprite", boost::make_shared<dialogtest::TestNodeFactory<Sprite>>());
        registry->registerSharedFactory("Font", boost::make_shared<ResourceFactory<ResourceFont, Renderer>>(renderer.get()));
        dialogtest::registrySlot() = registry.get();
        savedRegistry = setNodeFactoryAccessor(&dialogtest::currentRegistry);
        lists = std::make_unique<ResourceManager>(&state, registry.get());
        lists->addResourceList("list.lua");
        lists->loadResourceLists();
        managerSlot() = lists.get();
        savedManager = setApplicationResourceManagerAccessor(&currentManager);
        root = new GameNode();
        sprite = new Sprite();
        sprite->setPosition(100.0f, 100.0f);
        sprite->setSize(50.0f, 50.0f);
        // Hello is the text that hover makes the tooltip hand to its box.
        sprite->setTooltip("Hello");
        root->addChild(sprite.get());
    }
    // Restores the accessors the test replaced and clears both slots before the manager is
    // destroyed, so nothing reached through them outlives the test's objects.
    void TearDown() override {
        setApplicationResourceManagerAccessor(savedManager);
        managerSlot() = nullptr;
        setNodeFactoryAccessor(savedRegistry);
        dialogtest::registrySlot() = nullptr;
        lists.reset();
        FontFolderFixture::TearDown();
    }

    // False both when tipFont is not listed, because findResource gives null, and when it is
    // listed but not yet loaded.
    bool fontLoaded() {
        boost::shared_ptr<ResourceObject> font = lists->findResource("tipFont");
        return font && font->isLoaded();
    }
    // The pointer on the sprite for one frame of the tooltip.
    static void hover(Tooltip& tip) {
        // The point (110, 110) lies inside the sprite's box from (100, 100) to (150, 150). The
        // update(16) is the frame in which the tooltip finds the sprite and passes its text to the
        // box.
        tip.onMouseMove(MouseMessageData({110.0f, 110.0f}, 0, false));
        tip.update(16);
    }

    testsupport::ScopedApplicationLuaState appState{&state};
    boost::shared_ptr<ObjectFactory> registry;
    std::unique_ptr<ResourceManager> lists;
    SmartPtr<GameNode> root;
    SmartPtr<Sprite> sprite;

private:
    NodeFactoryAccessor savedRegistry = nullptr;
    ResourceManagerAccessor savedManager = nullptr;
};

TEST_F(TooltipFontTest, TheBoxFontLoadsWhenTheBoxFirstGetsAText) {
    ASSERT_TRUE(lists->hasResource("tipFont"));
    // A 600 ms show delay, a 6000 ms remove delay and no renderer yet; readDescription builds the
    // box.
    Tooltip tip(root.get(), 600, 6000, nullptr);
    tip.readDescription(eval("{ renderer = { class = 'ToolTipLabel', font = 'tipFont', maxWidth = 240 } }"));
    auto* box = dynamic_cast<ToolTipLabel*>(tip.getRenderer());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(fontLoaded()) << "made with the component";
    EXPECT_EQ(box->getFont(), nullptr);
    // Starting and running a frame with no pointer move finds no sprite, so no text reaches the
    // box.
    tip.start();
    tip.update(16);
    EXPECT_FALSE(fontLoaded()) << "frames without a hovered sprite";

    // Only 16 ms of the 600 ms delay have passed here, so the font loads when the text arrives,
    // before the box shows.
    hover(tip);
    EXPECT_TRUE(fontLoaded());
    ASSERT_NE(box->getFont(), nullptr);
    EXPECT_EQ(box->getFont(), lists->getFont("tipFont"));
    EXPECT_GT(box->getWidth(), 0.0f) << "the text laid out in the font";
    EXPECT_EQ(box->getWrapStyle(), kWrapWord) << "the rest of the description applied as before";
}

TEST_F(TooltipFontTest, WhatLoadsNoFont) {
    struct Case {
        const char* what;
        const char* description;
        bool replaced;  // another box set before the first text
    };
    const Case cases[] = {
        {"a box that is no label", "{ renderer = { class = 'Sprite', font = 'tipFont' } }", false},
        {"a font nobody listed", "{ renderer = { class = 'ToolTipLabel', font = 'nope' } }", false},
        {"a box replaced first", "{ renderer = { class = 'ToolTipLabel', font = 'tipFont' } }", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a show delay of 0, the hover frame both finds the sprite and shows the box.
        Tooltip tip(root.get(), 0, 6000, nullptr);
        tip.readDescription(eval(c.description));
        ASSERT_NE(tip.getRenderer(), nullptr);
        // Made in every case but set only in the replaced one; this label names no font, so
        // tipFont stays unloaded.
        SmartPtr<ToolTipLabel> other(new ToolTipLabel());
        if (c.replaced) tip.setRenderer(other.get());
        tip.start();
        hover(tip);
        EXPECT_FALSE(fontLoaded());
        // The Sprite case has no Label renderer and skips the font check.
        if (auto* label = dynamic_cast<Label*>(tip.getRenderer())) {
            EXPECT_EQ(label->getFont(), nullptr);
        }
    }
}

}  // namespace
}  // namespace QV
