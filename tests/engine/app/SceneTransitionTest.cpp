// Switching through the fade-to-black transition: what scripts see while it runs, how long the
// black is held with the loading label, unloading, and a transition serving one switch.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <set>
#include <string>

#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/SceneTransitionFadeBlack.h"
#include "tests/engine/app/SceneTestSupport.h"

namespace QV {
namespace {

using SceneTransitionTest = scenetest::SceneAppTest;

constexpr const char* kScenes = R"lua(
scenes.A = logging("Scene", "A")
scenes.B = logging("Scene", "B")
scenes.C = logging("Scene", "C")
scenes.T = logging("FadeBlackTransition", "T", { time = 100, unload = false })
)lua";

// A loaded resource of the stream kind, so that unloading by kind has something to unload.
class ProbeStream : public ResourceObject, public iStreamResource {
public:
    void load(ResourceManager*) override {
        product = boost::make_shared<BaseObject>();
        setLoaded();
    }
    void unload() override {
        ResourceObject::unload();
        product.reset();
    }
    bool isLoaded() const override { return product != nullptr; }
    boost::shared_ptr<SoundStream> getStreamProduct() const override { return {}; }
    static void registerLuaClass(LuaState* state) { createCppClass(state, "ProbeStream", "ResourceObject"); }

    boost::shared_ptr<BaseObject> product;
};

TEST_F(SceneTransitionTest, WhileTheFadeRunsTheTargetIsTheSceneScriptsSee) {
    lua(kScenes);
    ASSERT_NE(makeCurrent("A"), nullptr);
    lua("QV.createScene('B') QV.setTransition('T') QV.gotoScene('B')");
    frame();
    SmartPtr<Scene> t(manager->getRunningScene());
    ASSERT_NE(dynamic_cast<SceneTransitionFadeBlack*>(t.get()), nullptr);
    EXPECT_EQ(t->getName(), "TransitionScene");
    EXPECT_EQ(currentName(), "B");
    EXPECT_TRUE(lua("return scene == QV.getScene('B') and transition ~= nil and transition.name == 'TransitionScene'")
                    .toBool());
    // A scene registered meanwhile lands above the transition for one update only.
    lua("QV.createScene('C')");
    EXPECT_NE(manager->getScenesNode()->getFirstChild(), nullptr);
    frame();
    GameNode* last = manager->getScenesNode()->getFirstChild();
    while (last->getSibling()) last = last->getSibling();
    EXPECT_EQ(last, t.get());
    // The scene left stays on screen, without input, under the black until it is complete.
    EXPECT_TRUE(scene("A")->isVisible());
    EXPECT_FALSE(scene("A")->isSelfInputActive());

    ASSERT_TRUE(runUntilActive("B"));
    EXPECT_EQ(t->getParent(), nullptr);  // purged
    EXPECT_TRUE(lua("return scene == QV.getScene('B') and transition == nil").toBool());
    logged();
    // The transition served that switch; the next one is plain.
    lua("QV.gotoScene('C')");
    frame();
    EXPECT_EQ(currentName(), "C");
    EXPECT_EQ(logged(), "C onShow, B onDeactivate, C onActivate, B onHide");
}

TEST_F(SceneTransitionTest, TheBlackIsHeldWhileTheLoadingLabelIsDue) {
    struct Case {
        const char* what;
        const char* timing;  // description keys
        int blackFrames;     // 100 ms frames that end in phase 1
        bool labelShown;
    };
    const Case cases[] = {
        // The defaults: the delay is still running at the first black frame, so the target comes.
        {"defaults", "", 1, false},
        {"no delay, 1500 ms", "showDelay = 0, showTime = 1500", 15, true},
        {"a delay that runs out at the first black frame", "showDelay = 50, showTime = 300", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(kEntries);
        lua(kScenes);
        lua(std::string("scenes.L = { class = 'FadeBlackTransition', time = 100, unload = false, ") + c.timing +
            (*c.timing ? ", " : "") +
            "children = { { class = 'Label', name = 'LOADING_LABEL', text = 'Loading' },"
            "             { class = 'Sprite', name = 'LOADING_SPRITE' },"
            "             { class = 'Sprite', name = 'other' } } }");
        ASSERT_NE(makeCurrent("A"), nullptr);
        lua("QV.createScene('B') QV.setTransition('L') QV.gotoScene('B')");
        frame(100);
        SmartPtr<SceneTransitionFadeBlack> t(dynamic_cast<SceneTransitionFadeBlack*>(manager->getRunningScene()));
        ASSERT_NE(t, nullptr);
        SmartPtr<Label> label(dynamic_cast<Label*>(t->getLoadingLabel()));
        ASSERT_NE(label, nullptr);
        SmartPtr<Sprite> sprite(dynamic_cast<Sprite*>(t->findChild("LOADING_SPRITE", false)));
        ASSERT_NE(sprite, nullptr);
        // Both drawn last, the sprite above the label.
        EXPECT_EQ(sprite->getSibling(), nullptr);
        EXPECT_EQ(label->getSibling(), sprite.get());

        // The fade (as long as one frame) ran in the frame of the switch.
        int black = 0;
        std::set<std::string> texts;
        float labelAlpha = 0.0f;
        for (int i = 0; i < 100 && t->getPhase() < 2; ++i) {
            if (i > 0) frame(100);
            if (t->getPhase() != 1) continue;
            ++black;
            EXPECT_FLOAT_EQ(t->color.a, 1.0f);
            EXPECT_EQ(scene("A")->getFirstChild(), nullptr);  // the old scene's nodes are gone
            texts.insert(label->getText().str());
            labelAlpha = std::max(labelAlpha, label->color.a);
        }
        EXPECT_EQ(black, c.blackFrames);
        EXPECT_EQ(labelAlpha > 0.5f, c.labelShown) << labelAlpha;
        if (c.blackFrames > 4) {
            EXPECT_EQ(texts.size(), 4u) << "the dots run while the black is held";
        }
        ASSERT_TRUE(runUntilActive("B"));
        EXPECT_FLOAT_EQ(t->color.a, 0.0f);
        EXPECT_FLOAT_EQ(label->color.a, 0.0f);
        EXPECT_FLOAT_EQ(sprite->color.a, 0.0f);
    }
}

TEST_F(SceneTransitionTest, ResourcesAreUnloadedOnlyWhenTheTransitionSaysSo) {
    for (bool unload : {true, false}) {
        SCOPED_TRACE(unload ? "unload" : "keep");
        start(std::string(kEntries) + ", { name = 'ResourceManager' }");
        ResourceManager* resources = app->getResourceManager();
        ASSERT_NE(resources, nullptr);
        app->getObjectFactory()->registerSharedFactory("ProbeStream",
                                                       boost::make_shared<ResourceFactory<ProbeStream>>());
        write("script/res.lua", "resourceList = { { id = 'tune', class = 'ProbeStream', sections = 'music|menu' } }");
        resources->addResourceList("script/res.lua");
        resources->loadResourceLists();
        ASSERT_NE(resources->getLoadedResource("tune"), nullptr);

        lua(kScenes);
        lua(std::string("scenes.U = { class = 'FadeBlackTransition', time = 100, unload = ") +
            (unload ? "true" : "false") + " }");
        ASSERT_NE(makeCurrent("A"), nullptr);
        lua("QV.createScene('B') QV.setTransition('U') QV.gotoScene('B')");
        ASSERT_TRUE(runUntilActive("B", 100, 50));
        EXPECT_EQ(resources->findResource("tune")->isLoaded(), !unload);
    }
}

TEST_F(SceneTransitionTest, ARequestDuringTheFadeEndsIt) {
    lua(kScenes);
    ASSERT_NE(makeCurrent("A"), nullptr);
    lua("QV.createScene('B') QV.createScene('C') QV.setTransition('T') QV.gotoScene('B')");
    frame(16);
    SmartPtr<Scene> t(manager->getRunningScene());
    ASSERT_NE(t, nullptr);
    logged();
    // Before the black is complete: A is still on screen under the transition.
    lua("QV.gotoScene('C')");
    frame(16);
    EXPECT_EQ(currentName(), "C");
    EXPECT_EQ(manager->getRunningScene(), scene("C"));
    EXPECT_EQ(t->getParent(), nullptr);  // purged
    EXPECT_EQ(scene("C")->getSceneState(), Scene::kStateActive);
    // The scene the transition was leaving does not stay on screen under the new one.
    EXPECT_EQ(scene("A")->getSceneState(), Scene::kStateInactive);
    EXPECT_FALSE(scene("A")->isVisible());
    EXPECT_EQ(scene("B")->getSceneState(), Scene::kStateNew);
    frames(20, 16);
    EXPECT_EQ(currentName(), "C");
}

TEST_F(SceneTransitionTest, ATransitionIsOnlySelectedWhenTheEntryMakesOne) {
    lua(kScenes);
    lua("scenes.plain = { class = 'Scene' }");
    EXPECT_TRUE(lua("return QV.setTransition('nope') == nil").toBool());
    EXPECT_TRUE(lua("return QV.setTransition('plain') == nil").toBool());
    EXPECT_EQ(manager->getTransition(), nullptr);
    SceneTransition* first = manager->setTransition("T");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(lua("return QV.setTransition('nope') == nil").toBool());
    EXPECT_EQ(manager->getTransition(), first);
    // A transition is no listed scene.
    EXPECT_EQ(manager->findScene("TransitionScene"), nullptr);
    // Replacing a selection that never ran drops it.
    SmartPtr<SceneTransition> held(first);
    EXPECT_NE(manager->setTransition("T"), first);
    EXPECT_TRUE(held->isObsolete());
}

}  // namespace
}  // namespace QV
