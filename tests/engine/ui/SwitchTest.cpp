// The switch: the checked state and the group walk (hidden, obsolete and far members, handler
// order, handlers that tear the tree apart), the click rules with their sounds, the checked
// frames, the extra sprite's hit test and name search, description reading and writing, reset,
// and the Lua class "Switch".
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/render/Image.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Switch.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using QV::GameNode;
using QV::MouseMessageData;
using QV::SmartPtr;
using QV::Switch;

// A switch that notes the sounds it plays instead of looking them up.
class SoundNotingSwitch : public Switch {
public:
    using Switch::Switch;
    // Each played id is added with a trailing space, so the case tables expect strings such as "on
    // " or "disabled disabled ".
    void playSound(const QV::utf8string& id) override { played += id.str() + " "; }
    std::string played;
};

// An image of `frames` frames of 100 × 20 opaque pixels side by side.
boost::shared_ptr<QV::Image> stripImage(int32_t frames) {
    // The image is 100 · frames wide and 20 high, so each frame is 100 × 20.
    return boost::make_shared<QV::Image>(QV::test::memoryImage(100 * frames, 20, 0xff000000u), frames, frames);
}

class SwitchTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The factory is needed only where a switch is built from a description that names the
        // "Switch" class.
        registry->registerFactory("Switch", boost::make_shared<Switch::SwitchFactory>());
        root = new GameNode("root");
        // The handler installed by watch logs "name:true" or "name:false" with the state as it is
        // inside the handler, so the log shows both the order of calls and each new state.
        exec("log = {} function note(text) log[#log + 1] = text end\n"
             "function watch(s, name) s.checkedChanged = function() note(name .. ':' .. tostring(s.checked)) end end");
    }
    void TearDown() override {
        // Drops the tree before the base fixture tears down.
        root = nullptr;
        DialogFixture::TearDown();
    }

    std::string logText() { return runText("return table.concat(log, ' ')"); }

    // A switch with a 100 × 20 frame at (100, 100) under parent (none: unlinked), named and
    // watched by its name, from a description.
    SmartPtr<SoundNotingSwitch> make(const std::string& name, const std::string& description = "{}",
                                     GameNode* parent = nullptr, int32_t frames = 8) {
        // The switch is placed at (100, 100) with a 100 × 20 frame, so it covers 100..200 ×
        // 100..120; x 150 is inside and x 10 is outside.
        SmartPtr<SoundNotingSwitch> s(new SoundNotingSwitch(100.0f, 100.0f, stripImage(frames)));
        s->setName(name);
        expose(name.c_str(), s->getLuaTable());
        // Watched before setup, so a checked = true in the description is logged while setup runs.
        exec("watch(" + name + ", '" + name + "')");
        QV::LuaObject& scriptable = *s;
        scriptable.setup(eval(description));
        // Linked only after setup, so a switch checked by its description has no parent at that
        // moment.
        if (parent) parent->addChild(s.get());
        return s;
    }
    SmartPtr<GameNode> node(const char* name, GameNode* parent) {
        SmartPtr<GameNode> n(new GameNode(name));
        // The node is held both by its parent and by the returned pointer.
        parent->addChild(n.get());
        return n;
    }

    // Only the press carries the left button; the release carries none.
    static bool press(Switch& s, float x, float y) { return s.onLeftDown(MouseMessageData({x, y}, QV::kMouseLeft, false)); }
    static bool release(Switch& s, float x, float y) { return s.onLeftUp(MouseMessageData({x, y}, 0, false)); }

    SmartPtr<GameNode> root;
};

// ---- Checked state and groups

TEST_F(SwitchTest, CheckingTwiceRunsTheHandlerOnce) {
    auto s = make("s", "{ group = 1 }", root.get());
    // The second call changes nothing, so the log holds one entry.
    s->setChecked(true);
    s->setChecked(true);
    EXPECT_TRUE(s->isChecked());
    EXPECT_EQ(logText(), "s:true");
}

TEST_F(SwitchTest, CheckingUnchecksTheWholeGroupUnderTheRootInPreOrderFirst) {
    // Members checked before they have a parent uncheck nobody.
    auto dialogA = node("dialogA", root.get());
    auto dialogB = node("dialogB", root.get());
    auto a1 = make("a1", "{ group = 3, checked = true }", dialogA.get());
    auto hidden = make("hidden", "{ group = 3, checked = true, visible = false }", dialogA.get());
    auto gone = make("gone", "{ group = 3, checked = true }", dialogA.get());
    gone->setObsolete(true);
    auto other = make("other", "{ group = 4, checked = true }", dialogA.get());
    auto loose = make("loose", "{ checked = true }", dialogB.get());
    auto b1 = make("b1", "{ group = 3, checked = true }", dialogB.get());
    auto fresh = make("fresh", "{ group = 3 }", dialogB.get());
    // Clears the entries logged during setup, so only the walk's entries are checked.
    exec("log = {}");

    fresh->setChecked(true);
    // The walk goes through dialogA first and then dialogB. Hidden and obsolete members are
    // unchecked too. The other group's member and the ungrouped one are skipped. The switch being
    // checked logs last.
    EXPECT_EQ(logText(), "a1:false hidden:false gone:false b1:false fresh:true");
    for (Switch* s : {a1.get(), hidden.get(), gone.get(), b1.get()}) EXPECT_FALSE(s->isChecked()) << s->getName().str();
    EXPECT_TRUE(other->isChecked());
    EXPECT_TRUE(loose->isChecked());
}

TEST_F(SwitchTest, GroupZeroIsAGroupAndMinusOneIsNone) {
    for (int group : {0, -1}) {
        SCOPED_TRACE(group);
        // A fresh root for each group value keeps the earlier loop's switches out of this walk.
        root = new GameNode("root");
        auto first = make("first", "{ group = " + std::to_string(group) + " }", root.get());
        auto second = make("second", "{ group = " + std::to_string(group) + " }", root.get());
        first->setChecked(true);
        second->setChecked(true);
        // With group 0 the second check unchecks the first; with -1 both stay checked.
        EXPECT_EQ(first->isChecked(), group == -1);
        EXPECT_EQ(first->isGrouped(), group == 0);
    }
}

TEST_F(SwitchTest, AHandlerThatReleasesMembersDuringTheWalkBreaksNothing) {
    auto left = node("left", root.get());
    auto right = node("right", root.get());
    auto s1 = make("s1", "{ group = 5, checked = true }", left.get());
    auto s2 = make("s2", "{ group = 5, checked = true }", right.get());
    auto s3 = make("s3", "{ group = 5, checked = true }", right.get());
    auto fresh = make("fresh", "{ group = 5 }", left.get());
    expose("right", right->getLuaTable());
    // s1's handler empties the right node while the walk is still running, and that node holds s2
    // and s3.
    exec("log = {} s1.checkedChanged = function() note('s1:' .. tostring(s1.checked)) right:releaseChildren() end");
    // This leaves the tree as the only owner, so releaseChildren frees them in the middle of the
    // walk.
    s2 = nullptr;  // the tree holds the only other reference, and the handler drops it
    s3 = nullptr;

    fresh->setChecked(true);
    // The walk still unchecks s2 and s3 after the release and ends with fresh's own handler.
    EXPECT_EQ(logText(), "s1:false s2:false s3:false fresh:true");
    EXPECT_EQ(right->getFirstChild(), nullptr);
}

TEST_F(SwitchTest, CheckedDuringSetupBeforeItsFirstOwnerSurvives) {
    // The switch has no owner yet, so setup checks it and runs the handler while no SmartPtr holds
    // it.
    auto* raw = new Switch(0.0f, 0.0f);
    expose("raw", raw->getLuaTable());
    exec("raw.checkedChanged = function() note('raw') end");
    QV::LuaObject& scriptable = *raw;
    scriptable.setup(eval("{ group = 1, checked = true }"));
    SmartPtr<Switch> owner(raw);
    // The state set during setup is kept once the first owner takes it.
    EXPECT_TRUE(owner->isChecked());
    EXPECT_EQ(logText(), "raw");
}

TEST_F(SwitchTest, AFailingHandlerIsLoggedAndTheStateStaysChanged) {
    auto s = make("s", "{}", root.get());
    exec("s.checkedChanged = function() error('boom') end");
    // The state stays set even though the handler raises a Lua error.
    s->setChecked(true);
    EXPECT_TRUE(s->isChecked());
}

// ---- Clicks

TEST_F(SwitchTest, ClickRules) {
    struct Case {
        const char* name;
        const char* description;
        bool pressInside;
        bool releaseInside;
        bool checked;      // afterwards
        const char* sounds;
        int clicks;
        bool taken;        // the release
        bool partnerChecked;  // the checked member of group 1 linked before the switch
    };
    // The partner is a checked member of group 1 linked before s. A switch checked by its own
    // description has no parent then, so the partner stays checked in those cases.
    const Case cases[] = {
        {"checked grouped stays checked", "{ group = 1, checked = true }", true, true, true, "", 1, true, true},
        {"unchecked grouped checks", "{ group = 1 }", true, true, true, "on ", 1, true, false},
        {"ungrouped checks", "{}", true, true, true, "on ", 1, true, true},
        {"ungrouped unchecks", "{ checked = true }", true, true, false, "off ", 1, true, true},
        {"press inside, release outside", "{}", true, false, false, "", 0, false, true},
        {"release without press", "{}", false, true, false, "", 0, false, true},
        {"disabled", "{ enabled = false }", true, true, false, "disabled disabled ", 0, false, true},
        {"fire on press never toggles", "{ fireOnDown = true }", true, true, false, "click ", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root = new GameNode("root");
        auto partner = make("partner", "{ group = 1 }", root.get());
        partner->setChecked(true);
        auto s = make("s", c.description, root.get());
        exec("clicks = 0 s.onClick = function() clicks = clicks + 1 end");
        s->played.clear();
        // The press result is not checked; only the release's result is.
        press(*s, c.pressInside ? 150.0f : 10.0f, 110.0f);
        EXPECT_EQ(release(*s, c.releaseInside ? 150.0f : 10.0f, 110.0f), c.taken);
        EXPECT_EQ(s->isChecked(), c.checked);
        EXPECT_EQ(s->played, c.sounds);
        EXPECT_EQ(eval("clicks").toNumber(), c.clicks);
        EXPECT_FALSE(s->isPressed());
        // A partner unchecked by the group walk plays no sound.
        EXPECT_EQ(partner->played, "");  // an unchecked member plays nothing
        EXPECT_EQ(partner->isChecked(), c.partnerChecked);
    }
}

TEST_F(SwitchTest, TheExtraSpriteCountsAsTheSwitch) {
    auto s = make("s", "{}", root.get());
    SmartPtr<QV::Sprite> text(new QV::Sprite(300.0f, 100.0f, 50.0f, 20.0f));
    root->addChild(text.get());
    // The sprite covers 300..350 × 100..120. Before it is set, that point is outside the switch.
    EXPECT_FALSE(s->isInside(320.0f, 110.0f));
    s->setExtraSprite(text);
    EXPECT_TRUE(press(*s, 320.0f, 110.0f));
    EXPECT_TRUE(release(*s, 320.0f, 110.0f));
    EXPECT_TRUE(s->isChecked());
    EXPECT_EQ(s->played, "on ");
}

// ---- Frames

TEST_F(SwitchTest, CheckedFrames) {
    struct Case {
        const char* name;
        int32_t frames;
        const char* description;
        uint32_t flags;
        int32_t frame;
    };
    // Each case gives the frame count of the image, the description, the state flags set directly
    // and the frame index expected.
    const Case cases[] = {
        {"two frames", 2, "{ checked = true }", Switch::kHover, 1},
        {"unchecked hovered", 8, "{}", Switch::kHover, 1},
        {"ungrouped hovered", 8, "{ checked = true }", Switch::kHover, 5},
        {"grouped hovered", 8, "{ group = 2, checked = true }", Switch::kHover, 4},
        {"grouped hovered, reacting", 8, "{ group = 2, checked = true, reactWhenChecked = true }", Switch::kHover, 5},
        {"ungrouped disabled", 8, "{ checked = true, enabled = false }", 0, 7},
        {"grouped disabled", 8, "{ group = 2, checked = true, enabled = false }", 0, 4},
        {"odd count stays inside the image", 3, "{ checked = true }", Switch::kHover | Switch::kPressed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make("s", c.description, root.get(), c.frames);
        // The flags are set directly, without mouse messages, so only the frame choice is tested.
        if (c.flags & Switch::kHover) s->setStateFlag(Switch::kHover, true);
        if (c.flags & Switch::kPressed) s->setStateFlag(Switch::kPressed, true);
        EXPECT_EQ(s->getFrame(), c.frame);
    }
}

// ---- Extra sprite

TEST_F(SwitchTest, ExtraLabelByNameIsTheMatchFromTheHighestLevel) {
    // Both "caption" sprites sit two levels below the root: one under the earlier sibling "early",
    // the other beside the switch.
    auto early = node("early", root.get());
    SmartPtr<QV::Sprite> far(new QV::Sprite(0.0f, 0.0f, 10.0f, 10.0f));
    far->setName("caption");
    early->addChild(far.get());
    auto dialog = node("dialog", root.get());
    auto s = make("s", "{}", dialog.get());
    SmartPtr<QV::Sprite> near(new QV::Sprite(0.0f, 0.0f, 10.0f, 10.0f));
    near->setName("caption");
    dialog->addChild(near.get());
    node("plain", dialog.get());

    // check runs the chunk, and each expect in it must hold for the result to be "ok".
    EXPECT_EQ(check(R"lua(
        s:setExtraLabel("nothing")
        expect(s.extraSprite == nil, "no match leaves none")
        s.extraSprite = "caption"
        expect(s.extraSprite ~= nil and s.extraSprite == s:getExtraLabel(), "property and method agree")
    )lua"),
              "ok");
    // The name search found the caption under "early", not the one beside the switch.
    EXPECT_EQ(s->getExtraLabel(), far.get());
    // nil and a number are ignored and leave the current sprite in place.
    exec("s:setExtraLabel(nil) s:setExtraLabel(42)");
    EXPECT_EQ(s->getExtraLabel(), far.get());
    exec("s:setExtraLabel('plain')");  // a node that is no sprite clears it
    EXPECT_EQ(s->getExtraLabel(), nullptr);
    expose("near", near->getLuaTable());
    // Assigning a sprite object sets it directly, with no name search.
    exec("s.extraSprite = near");
    EXPECT_EQ(s->getExtraLabel(), near.get());
}

TEST_F(SwitchTest, AnExtraSpriteLeadingBackToTheSwitchIsRefused) {
    auto a = make("a", "{}", root.get());
    auto b = make("b", "{}", root.get());
    // The switch cannot be its own extra sprite.
    a->setExtraSprite(SmartPtr<QV::Sprite>(a.get()));
    EXPECT_EQ(a->getExtraLabel(), nullptr);
    a->setExtraSprite(SmartPtr<QV::Sprite>(b.get()));
    // a already leads to b, so b leading back to a would close a loop and is refused.
    b->setExtraSprite(SmartPtr<QV::Sprite>(a.get()));
    EXPECT_EQ(a->getExtraLabel(), b.get());
    EXPECT_EQ(b->getExtraLabel(), nullptr);
    // (10, 10) lies outside both switches, which sit at (100, 100). The hit test gives false
    // instead of following the chain without end.
    EXPECT_FALSE(a->isInside(10.0f, 10.0f));  // ends
}

// ---- Descriptions and reset

TEST_F(SwitchTest, DescriptionKeysOfTheWrongTypeAreIgnored) {
    exec("made = nil");
    // Every key has the wrong type: a string group, a number for checked, a number and a boolean
    // for the sounds. Each is ignored, so the switch stays unchecked and the handler never runs.
    QV::LuaVar desc = eval(R"lua({ class = "Switch", group = "3", checked = 1, onSound = 5, offSound = false,
                                   checkedChanged = function() made = "changed" end })lua");
    SmartPtr<GameNode> node = registry->createFromDescription(desc);
    auto* s = dynamic_cast<Switch*>(node.get());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isGrouped());
    EXPECT_FALSE(s->isChecked());
    EXPECT_TRUE(s->getSounds().isNil() || s->getSounds().getField("on").isNil());
    EXPECT_TRUE(eval("made").isNil());

    // The group -2.7 becomes -2, truncated toward zero. checked = true runs the handler during
    // setup, and the two sound names are stored under "on" and "off".
    desc = eval(R"lua({ class = "Switch", group = -2.7, checked = true, onSound = "tick", offSound = "tock",
                        checkedChanged = function() made = "changed" end })lua");
    node = registry->createFromDescription(desc);
    s = dynamic_cast<Switch*>(node.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getGroup(), -2);
    EXPECT_TRUE(s->isChecked());
    EXPECT_EQ(runText("return made"), "changed");  // during setup
    EXPECT_EQ(s->getSounds().getField("on").toString().str(), "tick");
    EXPECT_EQ(s->getSounds().getField("off").toString().str(), "tock");
}

TEST_F(SwitchTest, WrittenDescriptionsHoldOnlyWhatDiffers) {
    struct Case {
        const char* description;
        const char* expected;  // group, checked as Lua sees them
    };
    // A default switch writes neither key. Group 0 is written because it differs from the default,
    // and checked is written only when true.
    const Case cases[] = {
        {"{}", "nil nil"},
        {"{ group = 0 }", "0 nil"},
        {"{ group = 7, checked = true }", "7 true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto s = make("s", c.description);
        // The output starts as an unset variable, and the class key reads back after the call, so
        // writeDescription leaves a table in it.
        QV::LuaVar out;
        s->writeDescription(out);
        expose("out", out);
        EXPECT_EQ(runText("return tostring(out.group) .. ' ' .. tostring(out.checked)"), c.expected);
        EXPECT_EQ(runText("return out.class"), "Switch");
    }
}

TEST_F(SwitchTest, ResetUnchecksSilentlyAndDropsTheExtraSprite) {
    auto s = make("s", "{ group = 2, checked = true, reactWhenChecked = true }", root.get());
    SmartPtr<QV::Sprite> text(new QV::Sprite(0.0f, 0.0f, 10.0f, 10.0f));
    root->addChild(text.get());
    s->setExtraSprite(text);
    exec("log = {}");
    // Reset unchecks the switch without calling the handler and ungroups it. It keeps
    // reactWhenChecked, and it drops the extra sprite, marking it obsolete.
    s->reset();
    EXPECT_FALSE(s->isChecked());
    EXPECT_FALSE(s->isGrouped());
    EXPECT_TRUE(s->getReactWhenChecked());
    EXPECT_EQ(s->getExtraLabel(), nullptr);
    EXPECT_TRUE(text->isObsolete());
    EXPECT_EQ(logText(), "");
}

// ---- Lua

TEST_F(SwitchTest, LuaClassMethodsAndProperties) {
    auto s = make("s", "{}", root.get());
    // setGroup(2.7) stores 2. The property and the method forms read and write the same state, and
    // no property value is copied into the Lua table itself.
    EXPECT_EQ(check(R"lua(
        expect(s.checked == false and not s:isChecked(), "starts unchecked")
        s.checked = true
        expect(s:isChecked(), "checked property")
        s:setChecked(false)
        expect(not s.checked, "setChecked")
        s:setGroup(2.7)
        expect(s.group == 2 and s:getGroup() == 2 and s.grouped and s:isGrouped(), "group " .. tostring(s.group))
        s.group = -1
        expect(not s.grouped, "ungrouped")
        expect(s.reactWhenChecked == false, "reactWhenChecked default")
        s.reactWhenChecked = true
        expect(s.reactWhenChecked == true, "reactWhenChecked")
        expect(s:getExtraLabel() == nil, "no extra sprite")
        -- wrong self: nothing happens, nil comes back
        expect(s.isChecked({}) == nil, "wrong self")
        s.setChecked(nil, true)
        expect(not s.checked, "wrong self changes nothing")
        expect(rawget(s, "checked") == nil and rawget(s, "group") == nil, "no stored copies")
    )lua"),
              "ok");
    // Only the property set and the setChecked call changed the state, so the handler logged
    // twice.
    EXPECT_EQ(logText(), "s:true s:false");
}

}  // namespace
