// The level sprite: the depth order of the game layer, floors, copies and clones, the visibility
// modes, set-up from descriptions and its Lua class.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/particles/ParticleEffect.h"
#include "engine/render/AnchorValue.h"
#include "tests/game/level/SpriteTestSupport.h"

namespace {

using spritetest::childNames;
using spritetest::sizedImage;
using spritetest::SpriteAppTest;

// A sprite named name at (0, y), without an image: its world floor is y + floor.
QV::SmartPtr<SpriteExt> named(const char* name, float y) {
    // Without an image the bottom edge is y itself, so with floor 0 the world floor equals y: A, B
    // and C below sit at 100, 200 and 300.
    QV::SmartPtr<SpriteExt> sprite(new SpriteExt(0.0f, y));
    sprite->setName(name);
    return sprite;
}

// Remembers every record it is asked to play and every tuning value asked for.
class RecordingSprite : public SpriteExt {
public:
    // Records each request as "animation/cycles/frameTime/whenFinished/fwd|rev" instead of playing
    // it, so a test compares plain strings such as "run/0/-1/2/fwd".
    void playAnimationRecord(const Animation& record) override {
        played.push_back(record.animation.str() + "/" + std::to_string(record.cycles) + "/" +
                         std::to_string(record.frameTime) + "/" + std::to_string(record.whenFinished) + "/" +
                         (record.reversed ? "rev" : "fwd"));
    }
    // Notes "name/default" and answers the default plus 0.5, so a result shows that this override
    // answered and with which default; asked with default 4, it returns 4.5.
    float calcValue(const QV::utf8string& name, float defaultValue) override {
        std::ostringstream asked;
        asked << name.str() << "/" << defaultValue;
        values.push_back(asked.str());
        return defaultValue + 0.5f;
    }
    std::vector<std::string> played;
    std::vector<std::string> values;
};

using DepthOrderTest = SpriteAppTest;

// The game layer holds A, B and C at world floors 100, 200 and 300; each case moves or adds
// sprites and reads the order back.
TEST_F(DepthOrderTest, TheGameLayerStaysInAscendingWorldFloor) {
    struct Scene {
        LevelLayer* layer;
        QV::SmartPtr<SpriteExt> a, b, c;
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> act;
        // The children's names after the act, as childNames prints them; the obsolete cases show B
        // written as "~B".
        const char* order;
    };
    const Case cases[] = {
        {"a floor change to an equal world floor goes before the sibling",
         [](Scene& s) {
             QV::SmartPtr<SpriteExt> d = named("D", 0);
             s.layer->addChild(d.get());
             // D arrives at world floor 0 and goes first; the new floor gives it world floor 200,
             // equal to B's, and it is placed before B.
             d->setFloor(200);
         },
         "A D B C"},
        {"an add at an equal world floor goes after the sibling",
         [](Scene& s) { s.layer->addChild(named("D", 200).get()); }, "A B D C"},
        {"an add by shared reference is sorted too",
         [](Scene& s) { s.layer->addChildShared(named("D", 150)); }, "A D B C"},
        {"a higher y is searched from the next sibling", [](Scene& s) { s.a->setY(250); }, "B A C"},
        {"a lower y is searched from the first child", [](Scene& s) { s.c->setY(150); }, "A C B"},
        {"a lower y to an equal world floor goes before the sibling", [](Scene& s) { s.c->setY(100); }, "C A B"},
        {"a negative floor", [](Scene& s) { s.c->setFloor(-250); }, "C A B"},
        {"a world floor set directly", [](Scene& s) { s.a->setWorldFloor(300); }, "B A C"},
        {"obsolete siblings are skipped",
         [](Scene& s) {
             s.b->setObsolete(true);
             // A moves to B's world floor 200, but the search skips the obsolete B, so A lands
             // after it and before C.
             s.a->setY(200);
         },
         "~B A C"},
        {"an obsolete sprite is not moved",
         [](Scene& s) {
             s.b->setObsolete(true);
             // B would belong after C at 400, yet an obsolete sprite keeps its place.
             s.b->setY(400);
         },
         "A ~B C"},
        {"a node that is not a level sprite counts as world floor 0",
         [](Scene& s) {
             QV::SmartPtr<QV::Sprite> plain(new QV::Sprite(0.0f, 500.0f));
             plain->setName("P");
             QV::GameNode::prependChild(s.layer, plain.get());
             // P sits at y 500 but counts as world floor 0, so D at 10 is placed after it and
             // before A.
             s.layer->addChild(named("D", 10).get());
         },
         "P D A B C"},
        {"with fixedFloor a new y keeps the world floor",
         [](Scene& s) {
             s.b->fixedFloor = true;
             // The floor takes back the 150 that y rose by (see AFixedFloorTakesBackTheChangeOfY),
             // so B's world floor stays 200 and nothing moves.
             s.b->setY(350);
         },
         "A B C"},
        {"an image of another size re-sorts", [](Scene& s) { s.a->setImage(sizedImage(10, 150)); }, "B A C"},
        {"a move by setPosition re-sorts", [](Scene& s) { s.c->setPosition(40, 50); }, "C A B"},
        {"without a running level nothing is sorted",
         [](Scene& s) {
             Level::unloadCurrent();
             s.c->setY(0);
             // With no current level there is no game layer to sort, so C keeps its place at y 0
             // and D at −10 is simply appended.
             s.layer->addChild(named("D", -10).get());
         },
         "A B C D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh level and fresh sprites, so one case's moves never reach the
        // next.
        Scene s{makeLevelWithGameLayer(), named("A", 100), named("B", 200), named("C", 300)};
        ASSERT_NE(s.layer, nullptr);
        // Sorting happens only on the level's current game layer, so the case is meaningless
        // unless this layer is it.
        ASSERT_EQ(Level::currentGameLayer(), s.layer);
        // Added in the wrong order on purpose: the adds sort them.
        s.layer->addChild(s.c.get());
        s.layer->addChild(s.a.get());
        s.layer->addChild(s.b.get());
        // The three adds have already put the sprites in ascending world floor before the act
        // runs.
        ASSERT_EQ(childNames(s.layer), "A B C");
        c.act(s);
        EXPECT_EQ(childNames(s.layer), c.order);
        // Dropping the level and unloading it leaves no current level, so the next case's
        // makeLevelWithGameLayer installs its own layer.
        level.reset();
        Level::unloadCurrent();
    }
}

TEST_F(DepthOrderTest, OnlyTheGameLayerIsSorted) {
    makeLevelWithGameLayer();
    // Used as a layer other than the game layer; the expected "high low" shows that its adds and
    // moves keep insertion order.
    LevelLayer* other = level->getLayers()[0].get();
    QV::SmartPtr<SpriteExt> high = named("high", 300);
    QV::SmartPtr<SpriteExt> low = named("low", 100);
    other->addChild(high.get());
    other->addChild(low.get());
    // On the game layer, y 0 would move high before low; here it stays first.
    high->setY(0);
    EXPECT_EQ(childNames(other), "high low");
    // A sprite's own children are not sorted either.
    high->addChild(named("child high", 50).get());
    high->addChild(named("child low", 10).get());
    EXPECT_EQ(childNames(high.get()), "child high child low");
}

TEST_F(DepthOrderTest, TheWorldFloorIsTheBottomEdgePlusTheFloor) {
    struct Case {
        int32_t anchorKind;
        float y;
        float floor;
        float worldFloor;
    };
    // A 30 × 40 sprite: the bottom edge lies at y − anchor y + 40.
    const Case cases[] = {
        {QV::AnchorValue::kTopLeft, 100, 5, 145},
        {QV::AnchorValue::kCenter, 100, 5, 125},
        {QV::AnchorValue::kBottom, 100, 5, 105},
        {QV::AnchorValue::kBottomRight, 100, -20, 80},
    };
    // For the top-left anchor the bottom edge is 100 − 0 + 40 = 140, plus floor 5 gives 145;
    // centred it is 100 − 20 + 40 + 5 = 125; at the bottom 100 + 5 = 105; bottom-right with floor
    // −20 gives 80.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchorKind);
        QV::SmartPtr<SpriteExt> sprite(new SpriteExt(0.0f, c.y, sizedImage(30, 40)));
        sprite->setAnchorKind(c.anchorKind);
        sprite->setFloor(c.floor);
        EXPECT_FLOAT_EQ(sprite->getWorldFloor(), c.worldFloor);
        sprite->setWorldFloor(c.worldFloor + 7);
        // Setting the world floor leaves y alone and moves the floor by the same 7.
        EXPECT_FLOAT_EQ(sprite->getFloor(), c.floor + 7);
    }
}

TEST_F(DepthOrderTest, AFixedFloorTakesBackTheChangeOfY) {
    LevelLayer* layer = makeLevelWithGameLayer();
    QV::SmartPtr<SpriteExt> sprite(new SpriteExt(4.0f, 200.0f, sizedImage(10, 20)));
    layer->addChild(sprite.get());
    sprite->fixedFloor = true;
    const float before = sprite->getWorldFloor();
    sprite->setY(350);
    EXPECT_FLOAT_EQ(sprite->getWorldFloor(), before);
    // The floor started at 0 and y rose by 150, so the floor drops to −150 to hold the world
    // floor.
    EXPECT_FLOAT_EQ(sprite->getFloor(), -150);
    EXPECT_FLOAT_EQ(sprite->getY(), 350);
    EXPECT_FLOAT_EQ(sprite->worldY, 350);
    // Only the floor absorbs the change; the position itself follows the new y and keeps x 4.
    EXPECT_FLOAT_EQ(sprite->worldX, 4);
}

using SpriteExtTest = SpriteAppTest;

TEST_F(SpriteExtTest, ACopyTakesTheSettingsButNoneOfTheAttachedParts) {
    // The sprite is built from a Lua description, so its keys go through set-up rather than
    // through setters.
    QV::SmartPtr<SpriteExt> source = makeNode<SpriteExt>(
        "{ class = 'SpriteExt', x = 5, y = 7, defaultSection = 'shop', defaultAnimation = 'idle', defaultCycles = 2, "
        "  baseAnimation = 'girl', floaterPosition = { 1, 2 }, isFixedFloor = true }");
    ASSERT_NE(source, nullptr);
    source->setFloor(3);
    source->setAppearance("mood", "happy", 8192);
    // Set false here, yet the copy reads true below: the copy does not carry this flag over.
    source->luaIsInsideProbe = false;
    source->isInsidePriority = 4;
    source->introductionTextId = "intro";
    source->shadowResource = "girl_shadow";
    source->loopingSample = "hum";
    // The shadow, overhead, effect, image layers, cache and timed tables are filled only so the
    // copy can be seen to start without them.
    source->shadow = new SpriteExt();
    source->overhead = new SpriteExt();
    source->effect = new QV::ParticleEffect();
    source->imageLayers.push_back(sizedImage(1, 1));
    source->compositionCache.push_back({});
    source->timedMultipliers["boost"] = {"speed", 2.0f, 500};
    source->timedAdders["boost"] = {"speed", 1.0f, 500};

    // The copy constructor takes the settings checked next and none of the parts attached above.
    QV::SmartPtr<SpriteExt> copy(new SpriteExt(*source));
    EXPECT_FLOAT_EQ(copy->worldX, 5);
    EXPECT_FLOAT_EQ(copy->worldY, 7);
    EXPECT_FLOAT_EQ(copy->getFloor(), 3);
    EXPECT_TRUE(copy->fixedFloor);
    EXPECT_EQ(copy->floaterPosition, (QV::Point_t<float>{1, 2}));
    EXPECT_FLOAT_EQ(copy->isInsidePriority, 4);
    EXPECT_EQ(copy->introductionTextId, "intro");
    EXPECT_EQ(copy->defaultSection, "shop");
    EXPECT_EQ(copy->defaultRecord.animation, "idle");
    EXPECT_EQ(copy->defaultRecord.cycles, 2);
    EXPECT_EQ(copy->getBaseAnimation(), "girl");
    EXPECT_EQ(copy->getAppearance("mood"), "happy");
    EXPECT_TRUE(copy->luaIsInsideProbe);
    // The attached nodes stay with the source; the copy begins with null pointers.
    EXPECT_EQ(copy->shadow, nullptr);
    EXPECT_EQ(copy->overhead, nullptr);
    EXPECT_EQ(copy->effect, nullptr);
    EXPECT_EQ(copy->shadowResource, "");
    EXPECT_EQ(copy->loopingSample, "");
    EXPECT_TRUE(copy->imageLayers.empty());
    EXPECT_TRUE(copy->compositionCache.empty());
    EXPECT_TRUE(copy->timedMultipliers.empty());
    EXPECT_TRUE(copy->timedAdders.empty());
    // A table of its own, of the sprite's class.
    setGlobal("source", source.get());
    setGlobal("copy", copy.get());
    // The copy gets a Lua table of its own rather than sharing the source's, with the SpriteExt
    // class as its metatable.
    EXPECT_TRUE(lua("return copy ~= source and getmetatable(copy) == getClass('SpriteExt')").toBool());
    // Changing the copy's records leaves the source's alone.
    copy->defaultRecord.animation = "walk";
    // The default record is held by value, so changing the copy's leaves the source's "idle".
    EXPECT_EQ(source->defaultRecord.animation, "idle");
}

TEST_F(SpriteExtTest, ACopyHoldsItsOwnOverheadUnlessAnotherNodeDid) {
    QV::SmartPtr<QV::GameNode> holder(new QV::GameNode());
    QV::SmartPtr<SpriteExt> source(new SpriteExt());
    struct Case {
        const char* name;
        QV::GameNode* sourceParent;
        bool copyHoldsIt;
    };
    const Case cases[] = {
        {"none", nullptr, true},
        {"the source itself", source.get(), true},
        {"another node", holder.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same source is reused across cases, and each case replaces its overhead parent
        // before copying.
        source->setOverheadParent(c.sourceParent);
        QV::SmartPtr<SpriteExt> copy(new SpriteExt(*source));
        // overheadParent is read through lock(); when the source's parent was none or the source
        // itself the copy points at itself, otherwise at the same other node.
        EXPECT_EQ(copy->overheadParent.lock().get(), c.copyHoldsIt ? copy.get() : holder.get());
    }
}

TEST_F(SpriteExtTest, ACloneIsANewDefaultSpriteNotACopy) {
    QV::SmartPtr<SpriteExt> source = makeNode<SpriteExt>(
        "{ class = 'SpriteExt', x = 5, y = 7, defaultSection = 'shop', baseAnimation = 'girl' }");
    source->setImage(sizedImage(10, 10));
    // clone() builds a new default sprite instead of copying, so the position, image, section and
    // base animation set above do not carry over.
    QV::SmartPtr<SpriteExt> clone = source->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.get(), source.get());
    EXPECT_FLOAT_EQ(clone->worldX, 0);
    EXPECT_FLOAT_EQ(clone->worldY, 0);
    EXPECT_EQ(clone->getImage(), nullptr);
    EXPECT_EQ(clone->defaultSection, "");
    EXPECT_EQ(clone->getBaseAnimation(), "");
    ASSERT_EQ(clone->appearance.size(), 1);
    EXPECT_EQ(clone->appearance[0].part, "base");
    // A new sprite's single "base" part has worth 4096 and the 0x40000000 bit that the Lua cases
    // below get from a true fourth entry or mandatory = true.
    EXPECT_EQ(clone->appearance[0].flags, 0x40000000u | 4096u);
}

TEST_F(SpriteExtTest, GoingMarksTheShadowTheEffectAndTheOverheadObsolete) {
    QV::SmartPtr<SpriteExt> shadow(new SpriteExt());
    QV::SmartPtr<SpriteExt> overhead(new SpriteExt());
    QV::SmartPtr<QV::ParticleEffect> effect(new QV::ParticleEffect());
    {
        QV::SmartPtr<SpriteExt> sprite(new SpriteExt());
        sprite->shadow = shadow;
        sprite->overhead = overhead;
        // The sprite dies at the end of this block while the test keeps its own references to the
        // parts.
        sprite->effect = effect;
    }
    // Destroying the sprite marks each attached part obsolete, even though the parts themselves
    // stay alive here.
    EXPECT_TRUE(shadow->isObsolete());
    EXPECT_TRUE(overhead->isObsolete());
    EXPECT_TRUE(effect->isObsolete());
}

TEST_F(SpriteExtTest, VisibilityModesSetTheAlphaAndTheLastDropsTheChildren) {
    struct Case {
        int32_t mode;
        float alpha;
        int children;
    };
    // Mode 2 sets alpha 0; modes 1 and 3 set alpha 1; modes 3 and 0 drop both children.
    const Case cases[] = {{1, 1.0f, 2}, {2, 0.0f, 2}, {3, 1.0f, 0}, {0, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QV::SmartPtr<SpriteExt> sprite(new SpriteExt());
        // Alpha starts at 0.5, so every mode is seen to overwrite it.
        sprite->setAlpha(0.5f);
        QV::SmartPtr<SpriteExt> first(new SpriteExt());
        sprite->addChild(first.get());
        // The second child has no reference outside the sprite, while first lets the test check
        // its parent after a drop.
        sprite->addChild(new SpriteExt());
        sprite->setVisibilityMode(c.mode);
        EXPECT_EQ(sprite->visibilityMode, c.mode);
        EXPECT_FLOAT_EQ(sprite->color.a, c.alpha);
        int children = 0;
        // Counts the direct children by walking siblings from the sprite's first child.
        for (QV::GameNode::SiblingIterator it(sprite.get()); *it; it.next()) ++children;
        EXPECT_EQ(children, c.children);
        // A dropped child is detached and no longer names the sprite as its parent.
        EXPECT_EQ(first->getParent() == sprite.get(), c.children > 0);
    }
}

TEST_F(SpriteExtTest, SetUpReadsEachKeyOnlyWithItsType) {
    struct Case {
        const char* name;
        const char* desc;
        const char* result;
    };
    const Case cases[] = {
        {"every key of its type",
         "{ class = 'SpriteExt', baseAnimation = 'girl', defaultSection = 'shop', defaultAnimation = 'idle', "
         "  defaultFrameTime = 80.9, defaultCycles = -1, hintDialogPosition = { 1, 2 }, "
         "  overheadPosition = { x = 3, y = 4 }, floaterPosition = { 5 }, overheadFrameTime = 50, "
         "  initialVisible = false, isFixedFloor = true }",
         // Set-up places the overhead without fixing its y (flags 0).
         "base=girl section=shop default=idle/80/-1 hint=1,2 overhead=3,4 flags=0 floater=5,0 overheadFrames=50 "
         "visible=0 fixedFloor=1"},
        // None reaches a property setter converted, either.
        {"every key of another type keeps its default",
         "{ class = 'SpriteExt', baseAnimation = true, defaultSection = 5, defaultAnimation = {}, "
         "  defaultFrameTime = 'fast', defaultCycles = 'many', hintDialogPosition = '1,2', overheadPosition = 7, "
         "  floaterPosition = true, overheadFrameTime = 'slow', initialVisible = 1, isFixedFloor = 'yes' }",
         "base= section= default=/100/0 hint=0,0 overhead=0,0 flags=0 floater=0,0 overheadFrames=0 visible=1 "
         "fixedFloor=0"},
    };
    // In the first case the frame time 80.9 is cut to 80, the one-entry floater list fills y with
    // 0, and the overhead reads named x and y; in the second every key keeps its default, for
    // example frame time 100 and visible 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<SpriteExt> sprite = makeNode<SpriteExt>(c.desc);
        ASSERT_NE(sprite, nullptr);
        std::ostringstream out;
        out << "base=" << sprite->getBaseAnimation().str() << " section=" << sprite->defaultSection.str()
            << " default=" << sprite->defaultRecord.animation.str() << "/" << sprite->defaultRecord.frameTime << "/"
            << sprite->defaultRecord.cycles << " hint=" << sprite->hintDialogPosition.x << ","
            << sprite->hintDialogPosition.y << " overhead=" << sprite->overheadPosition.x << ","
            << sprite->overheadPosition.y << " flags=" << sprite->overheadFlags << " floater="
            << sprite->floaterPosition.x << "," << sprite->floaterPosition.y
            << " overheadFrames=" << sprite->overheadFrameTime << " visible=" << sprite->isVisible()
            << " fixedFloor=" << sprite->fixedFloor;
        EXPECT_EQ(out.str(), c.result);
    }
}

TEST_F(SpriteExtTest, SpritesMadeFromOneDescriptionShareNoValueTables) {
    // Both sprites are made from this one global description table.
    lua("desc = { class = 'SpriteExt', valueMultipliers = { speed = 2 }, valueAdders = { speed = 1 } }");
    QV::SmartPtr<SpriteExt> first = makeNode<SpriteExt>("desc");
    QV::SmartPtr<SpriteExt> second = makeNode<SpriteExt>("desc");
    setGlobal("first", first.get());
    setGlobal("second", second.get());
    lua("first.valueMultipliers.speed = 5; first.valueAdders.speed = 9");
    // first's writes of 5 and 9 do not reach second, which still sums 2 + 1, so each sprite holds
    // its own value tables.
    EXPECT_EQ(lua("return second.valueMultipliers.speed + second.valueAdders.speed").toNumber(), 3);
    // The description keeps 2 + 1 as well: set-up copies the tables rather than sharing them.
    EXPECT_EQ(lua("return desc.valueMultipliers.speed + desc.valueAdders.speed").toNumber(), 3);
}

using SpriteExtLuaTest = SpriteAppTest;

TEST_F(SpriteExtLuaTest, SetAppearanceReadsNamesPositionsAndWorths) {
    struct Case {
        const char* call;
        const char* part;
        const char* value;
        uint32_t flags;
    };
    const Case cases[] = {
        {"s:setAppearance({ 'mood', 'happy', 'high', true })", "mood", "happy", 0x40000000u | 8192u},
        {"s:setAppearance({ 'mood', 'sad', 3.7 })", "mood", "sad", 3u},
        {"s:setAppearance({ id = 'hat', value = 'red', worth = 'tiny', mandatory = false })", "hat", "red", 1u},
        {"s:setAppearance({ id = 'hat', value = 'red', worth = 16, [4] = true })", "hat", "red", 0x40000000u | 16u},
        // Two values arrive packed into one list.
        {"s:setAppearance('gender', 'girl')", "gender", "girl", 8192u},
        {"s:setAppearance({ 'mood', 'happy', 5, true })", "mood", "happy", 0x40000000u | 5u},
        // A name that is present wins over its position, whatever its type.
        {"s:setAppearance({ 'hat', 'red', 16, true, mandatory = 'yes' })", "hat", "red", 16u},
        {"s:setAppearance({ 'hat', 'red', value = 7 })", "hat", "", 8192u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        QV::SmartPtr<SpriteExt> sprite(new SpriteExt());
        setGlobal("s", sprite.get());
        lua(c.call);
        // A new sprite already holds the "base" part, so a call that adds one leaves two entries
        // and the new part at index 1.
        ASSERT_EQ(sprite->appearance.size(), 2);
        EXPECT_EQ(sprite->appearance[1].part, c.part);
        EXPECT_EQ(sprite->appearance[1].value, c.value);
        // As the cases show, positional entries are part, value, worth and mandatory; 'high' gives
        // worth 8192, 'tiny' gives 1, and 3.7 is cut to 3. Without a worth the default is 8192,
        // and mandatory = 'yes' is read as false.
        EXPECT_EQ(sprite->appearance[1].flags, c.flags);
    }

    QV::SmartPtr<SpriteExt> sprite(new SpriteExt());
    setGlobal("s", sprite.get());
    // A table without a part name, a plain number, and a non-string id each add nothing; only the
    // 'mood' call adds a part.
    lua("s:setAppearance({ value = 'nameless' }); s:setAppearance(5); s:setAppearance({ 'hat', 'red', id = 5 }); "
        "s:setAppearance({ 'mood', 'calm' })");
    ASSERT_EQ(sprite->appearance.size(), 2) << "only the call with a part name adds one";
    // Removing a part that is absent leaves the list unchanged.
    lua("s:removeAppearance('mood'); s:removeAppearance('nothing')");
    EXPECT_EQ(sprite->appearance.size(), 1);
}

TEST_F(SpriteExtLuaTest, PlayAnimationBuildsARecordFromAStringOrATable) {
    QV::SmartPtr<RecordingSprite> sprite(new RecordingSprite());
    setGlobal("s", sprite.get());
    lua("s:playAnimation(5); s:playAnimation(true); s:playAnimation('run'); "
        "s:playAnimation({ 'walk', 3, 50, 'rewind', true }); s:playAnimation('jump', 2)");
    const std::vector<std::string> expected = {"run/0/-1/2/fwd", "walk/3/50/0/rev", "jump/2/-1/2/fwd"};
    EXPECT_EQ(sprite->played, expected);
    // The native form takes whenFinished before the frame time.
    sprite->played.clear();
    // Here whenFinished is the third argument and the frame time the fourth, so 70 lands as the
    // frame time.
    sprite->playAnimation("idle", 2, Animation::kDefault, 70, true);
    EXPECT_EQ(sprite->played, std::vector<std::string>{"idle/2/70/1/rev"});
}

TEST_F(SpriteExtLuaTest, AutoFlippingReplaysOnlyWhenItChanges) {
    QV::SmartPtr<RecordingSprite> sprite(new RecordingSprite());
    setGlobal("s", sprite.get());
    // The flag already holds false, so no replay is requested.
    lua("s.allowAutoHorizontalFlip = false");
    EXPECT_TRUE(sprite->played.empty()) << "the value it had";
    lua("s.allowAutoHorizontalFlip = true");
    EXPECT_EQ(sprite->played.size(), 1u);
    lua("s.allowAutoHorizontalFlip = 1");
    // 1 is true in Lua, so the stored value does not change and nothing replays.
    EXPECT_EQ(sprite->played.size(), 1u) << "any true value is the same value";
    lua("s.allowAutoHorizontalFlip = nil");
    // nil reads as false, a change from true, so one more replay is recorded.
    EXPECT_EQ(sprite->played.size(), 2u);
    EXPECT_FALSE(lua("return s.allowAutoHorizontalFlip").toBool());
}

// A name asks with default 0, a table with its own default or 1; without a name string nothing is
// asked and the answer is 0.
TEST_F(SpriteExtLuaTest, CalcValueFormsAskTheSpriteOnlyWithAName) {
    struct Case {
        const char* call;
        float result;
        const char* asked;
    };
    const Case cases[] = {
        {"return s:calcValue('speed')", 0.5f, "speed/0"},
        {"return s:calcValue({ 'speed' })", 1.5f, "speed/1"},
        {"return s:calcValue({ 'speed', 4 })", 4.5f, "speed/4"},
        {"return s:calcValue({ id = 'speed', default = 'x', [2] = 4 })", 1.5f, "speed/1"},
        {"return s:calcValue({ default = 4 })", 0.0f, ""},
        {"return s:calcValue({ 7 })", 0.0f, ""},
        {"return s:calcValue(7)", 0.0f, ""},
        {"return s:calcValue()", 0.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        QV::SmartPtr<RecordingSprite> sprite(new RecordingSprite());
        setGlobal("s", sprite.get());
        // Without a name the Lua call answers 0 and never reaches calcValue, so nothing is
        // recorded.
        EXPECT_FLOAT_EQ(lua(c.call).toNumber(), c.result);
        std::string asked;
        for (const std::string& entry : sprite->values) asked += entry;
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(SpriteExtLuaTest, PropertiesReadAndWriteTheSprite) {
    // The parent's offset (100, 50) separates the sprite's parent-space corner from its screen
    // corner in the cases below.
    QV::SmartPtr<SpriteExt> parent(new SpriteExt(100.0f, 50.0f));
    QV::SmartPtr<SpriteExt> sprite(new SpriteExt(10.0f, 20.0f, sizedImage(30, 40)));
    parent->addChild(sprite.get());
    setGlobal("s", sprite.get());
    struct Case {
        const char* code;
        const char* result;
    };
    // The cases run in order on one sprite, so the anchor, scale and overhead set in one carry
    // into the later ones.
    const Case cases[] = {
        {"s.introductionTextId = 'intro_1'; return s.introductionTextId", "intro_1"},
        {"s.introductionTextId = 'none'; return '[' .. s.introductionTextId .. ']'", "[]"},
        {"s.floor = 12; return s.floor .. ' ' .. s.worldFloor", "12 72"},
        {"s.overheadPosition = { 3, 4 }; return 'ok'", "ok"},
        {"s.defaultSection = 'shop'; s.defaultAnimation = 'idle'; s.defaultCycles = 2.5; "
         "return s.defaultSection .. s.defaultAnimation .. s.defaultCycles",
         "shopidle2"},
        {"s.currentCycles = -1; return tostring(s.isPlayingAnimation) .. tostring(s.isCyclingAnimation) .. "
         "tostring(s.isInfiniteAnimation)",
         "truefalsefalse"},
        // The box's corner in the parent's space, and on the screen through the moved parent.
        {"local a, b = s.topLeft, s.screenTopLeft; return a.x .. ',' .. a.y .. ' ' .. b.x .. ',' .. b.y",
         "10,20 110,70"},
        {"s.anchor = 'center'; local a, b = s.topLeft, s.screenTopLeft; "
         "return a.x .. ',' .. a.y .. ' ' .. b.x .. ',' .. b.y",
         "-5,0 95,50"},
        {"s.anchor = 'topLeft'; s.scale = 2; local c, d = s.scaledCenter, s.scaledSpriteCenter; "
         "return c.x .. ',' .. c.y .. ' ' .. d.x .. ',' .. d.y",
         "40,60 30,40"},
        {"return tostring(s.overhead) .. ' ' .. tostring(s.effect)", "nil nil"},
        // A flip mirrors the content, not the box: the corner stays where it was.
        {"s.flipHorizontal = true; local a, b, c = s.topLeft, s.screenTopLeft, s.screenCenter; "
         "return a.x .. ',' .. a.y .. ' ' .. b.x .. ',' .. b.y .. ' ' .. c.x .. ',' .. c.y",
         "10,20 110,70 140,110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(lua(c.code).toString(), c.result);
    }
    // The overhead position that the fourth case wrote from Lua is still held on the C++ side.
    EXPECT_EQ(sprite->overheadPosition, (QV::Point_t<float>{3, 4}));
    // "topLeft" is in the parent's space, "screenTopLeft" on the screen: in a moved parent they
    // differ by the parent's offset (the cases above).
    EXPECT_EQ(lua("local a, b = s.topLeft, s.screenTopLeft; return (b.x - a.x) .. ',' .. (b.y - a.y)").toString(),
              "100,50");
    EXPECT_EQ(sprite->overheadFlags & 0x20u, 0x20u) << "an overhead y given from Lua no longer follows the anchor";
}

}  // namespace
