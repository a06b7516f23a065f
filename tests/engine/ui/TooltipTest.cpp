// The tooltip component and its box: the delays frame by frame, where the box goes near the
// screen's edges, which node the search picks (drawing order, dialogs, hidden subtrees), the
// description with its bad values, the renderer's life under the tree, and the box fitted to its
// text.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaClass.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/ToolTipLabel.h"
#include "engine/ui/Tooltip.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/ui/DialogTestFixture.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/engine/ui/LabelTestSupport.h"
#include "support/Pixels.h"

namespace QV {
namespace {

// A named sprite of the given box under parent, with a tooltip text when one is given.
Sprite* addSprite(GameNode* parent, const char* name, float x, float y, float w, float h, const char* tip = "") {
    // Callers use the returned pointer after this local SmartPtr is gone, so they rely on the
    // parent's child list keeping the sprite alive.
    SmartPtr<Sprite> sprite(new Sprite());
    sprite->setName(name);
    sprite->setPosition(x, y);
    sprite->setSize(w, h);
    sprite->setTooltip(tip);
    parent->addChild(sprite.get());
    return sprite.get();
}

// Gives "none" for null, the value the search cases expect when nothing is found.
std::string nameOf(const GameNode* node) { return node ? node->getName().str() : "none"; }

// Formats the position as "(x, y)", so placements compare as one string and a failure prints both
// coordinates.
std::string place(const Sprite& sprite) {
    return "(" + labeltest::number(sprite.getX()) + ", " + labeltest::number(sprite.getY()) + ")";
}

class TooltipTest : public dialogtest::DialogFixture {
protected:
    // Registers GameNode and ToolTipLabel so that descriptions can name them. The box is made once
    // per test and reused by every tooltip that test builds.
    void SetUp() override {
        DialogFixture::SetUp();
        registry->registerFactory("GameNode", boost::make_shared<dialogtest::TestNodeFactory<GameNode>>());
        registry->registerFactory("ToolTipLabel", boost::make_shared<ToolTipLabel::ToolTipLabelFactory>());
        root = new GameNode();
        box = new Sprite();
        box->setName("box");
        box->setSize(100.0f, 20.0f);  // placed as 103 × 23
    }

    // A tooltip over root with the box as its renderer, started as the task manager would.
    boost::shared_ptr<Tooltip> makeTooltip(int32_t showDelay, int32_t removeDelay = 10000) {
        // The tooltip hangs the box under root after the children already there, as the first test
        // checks.
        auto tip = boost::make_shared<Tooltip>(root.get(), showDelay, removeDelay, box.get());
        tip->start();
        return tip;
    }

    static void pointAt(Tooltip& tip, float x, float y) {
        MouseMessageData move({x, y}, 0, false);
        // Every move must be passed on, so onMouseMove returning true fails the test at the call
        // site.
        EXPECT_FALSE(tip.onMouseMove(move)) << "the pointer must go on to the other listeners";
    }

    SmartPtr<GameNode> root;
    SmartPtr<Sprite> box;
};

TEST_F(TooltipTest, ShowsAfterTheDelayBelowThePointerAndHidesAfterTheRemoveDelay) {
    addSprite(root.get(), "button", 100, 100, 50, 50, "Press me");
    auto tip = makeTooltip(1000);
    EXPECT_EQ(root->getFirstChild()->getSibling(), box.get()) << "the box hangs last under the root";
    pointAt(*tip, 110, 110);

    tip->update(16);  // the frame the sprite is found: the delay starts, no time taken off yet
    EXPECT_EQ(nameOf(tip->getHovered()), "button");
    EXPECT_FALSE(box->isVisible());
    // 999 + 1 makes exactly the 1000 ms delay: the box shows on reaching it, not only after
    // passing it.
    tip->update(999);
    EXPECT_FALSE(box->isVisible()) << "999 ms of 1000";
    EXPECT_EQ(place(*box), "(0, 0)") << "not placed before it shows";
    tip->update(1);
    EXPECT_TRUE(box->isVisible());
    // Placed at the pointer's x and 24 units below it: 110 + 24 = 134.
    EXPECT_EQ(place(*box), "(110, 134)");

    pointAt(*tip, 120, 120);  // moving on the same sprite does not move the box again
    // The remove delay runs from the frame the box showed. 9998 + 1 = 9999 ms keeps it visible,
    // and the next millisecond reaches 10000 and hides it.
    tip->update(9998);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(place(*box), "(110, 134)");
    tip->update(1);
    EXPECT_TRUE(box->isVisible()) << "the last millisecond of the remove delay";
    tip->update(1);
    EXPECT_FALSE(box->isVisible());
    tip->update(5000);
    EXPECT_FALSE(box->isVisible()) << "expired until the pointer leaves";

    // Leaving and coming back starts over.
    pointAt(*tip, 500, 500);
    tip->update(16);
    EXPECT_EQ(tip->getHovered(), nullptr);
    pointAt(*tip, 110, 110);
    tip->update(16);
    tip->update(999);
    EXPECT_FALSE(box->isVisible());
    tip->update(1);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(TooltipTest, AnotherSpriteRestartsTheDelayWithItsText) {
    addSprite(root.get(), "a", 0, 0, 50, 50, "first");
    addSprite(root.get(), "b", 100, 0, 50, 50, "second");
    auto tip = makeTooltip(100);
    pointAt(*tip, 10, 10);
    tip->update(16);
    // The find frame plus exactly the 100 ms delay shows a's text.
    tip->update(100);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->getTooltip(), "first") << "a plain sprite as renderer stores the text";
    pointAt(*tip, 110, 10);
    // Finding b replaces the text in that same frame, hides the box and resets the countdown to
    // the full 100, with the 16 ms not subtracted.
    tip->update(16);
    EXPECT_EQ(nameOf(tip->getHovered()), "b");
    EXPECT_EQ(box->getTooltip(), "second");
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(tip->getShowCountdown(), 100);
}

// Without a delay the countdown never passes zero, so the box was never placed; it now is, in
// the first frame.
TEST_F(TooltipTest, PlacementNearTheEdgesOfTheScreen) {
    struct Case {
        const char* what;
        float px, py;
        const char* expected;
    };
    // The box is 103 × 23 on a 1024 × 768 screen. Below means y + 24 (300 → 324). With no room
    // below (730 + 24 + 23 > 768), it goes 16 to the right at the pointer's height. Since 750 + 23
    // > 768, y clamps to 768 − 23 = 745. x clamps to 1024 − 103 = 921, and in the corner the box
    // goes left: 1000 − 103 − 2 = 895.
    const Case cases[] = {
        {"room below", 500, 300, "(500, 324)"},
        {"bottom edge: beside, at pointer height", 500, 730, "(516, 730)"},
        {"bottom edge, taller than what is left: clamped", 500, 750, "(516, 745)"},
        {"bottom-right corner: left of the pointer with a gap", 1000, 750, "(895, 745)"},
        {"right edge only: clamped, still below", 1000, 300, "(921, 324)"},
    };
    addSprite(root.get(), "screen", 0, 0, 1024, 768, "everywhere");
    // A zero and a negative delay must both show the box in the first frame.
    for (int32_t delay : {0, -50}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", delay " + std::to_string(delay));
            auto tip = makeTooltip(delay);
            pointAt(*tip, c.px, c.py);
            tip->update(16);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(place(*box), c.expected);
            // Every case shares the box, so it goes back to (0, 0) before the next case places it.
            box->setPosition(0, 0);
        }
    }
}

TEST_F(TooltipTest, TheScreenIsTheWindowsUnitSize) {
    // The screen limits come from the window's unit size, not the sprite: x clamps to 800 − 103 =
    // 697 at 790, though the sprite reaches 1024.
    window.setUnitSize(800, 600);
    addSprite(root.get(), "screen", 0, 0, 1024, 768, "everywhere");
    auto tip = makeTooltip(0);
    pointAt(*tip, 790, 300);
    tip->update(16);
    EXPECT_EQ(place(*box), "(697, 324)");
}

TEST_F(TooltipTest, TheSearchFollowsTheDrawingOrder) {
    struct Case {
        const char* what;
        void (*build)(GameNode* root);
        const char* found;
    };
    const Case cases[] = {
        {"overlapping siblings: the later one",
         [](GameNode* r) {
             addSprite(r, "under", 0, 0, 100, 100, "u");
             addSprite(r, "over", 10, 10, 100, 100, "o");
         },
         "over"},
        {"a child over its parent",
         [](GameNode* r) {
             Sprite* parent = addSprite(r, "parent", 0, 0, 200, 200, "p");
             addSprite(parent, "child", 0, 0, 100, 100, "c");
         },
         "child"},
        {"a later sprite without a text does not cover",
         [](GameNode* r) {
             addSprite(r, "tipped", 0, 0, 100, 100, "t");
             addSprite(r, "plain", 0, 0, 100, 100);
         },
         "tipped"},
        {"a dialog above, the pointer outside it",
         [](GameNode* r) {
             // The dialog comes after tipped and lies away from the pointer, yet nothing is found:
             // the dialog keeps the search from reaching the nodes drawn before it.
             addSprite(r, "tipped", 0, 0, 100, 100, "t");
             SmartPtr<Dialog> dialog(new Dialog());
             dialog->setPosition(400, 400);
             dialog->setSize(100, 100);
             r->addChild(dialog.get());
         },
         "none"},
        {"a dialog with a text of its own, the pointer outside it",
         [](GameNode* r) {
             // The dialog's own text does not count while the pointer is outside its box.
             addSprite(r, "tipped", 0, 0, 100, 100, "t");
             SmartPtr<Dialog> dialog(new Dialog());
             dialog->setSize(10, 10);
             dialog->setPosition(400, 400);
             dialog->setTooltip("d");
             r->addChild(dialog.get());
         },
         "none"},
        {"a tipped node inside the dialog under the pointer",
         [](GameNode* r) {
             addSprite(r, "tipped", 0, 0, 100, 100, "t");
             SmartPtr<Dialog> dialog(new Dialog());
             dialog->setPosition(0, 0);
             dialog->setSize(300, 300);
             r->addChild(dialog.get());
             addSprite(dialog.get(), "inDialog", 0, 0, 100, 100, "i");
         },
         "inDialog"},
        {"a tipped node after the dialog",
         [](GameNode* r) {
             SmartPtr<Dialog> dialog(new Dialog());
             dialog->setSize(300, 300);
             r->addChild(dialog.get());
             // A node drawn after the dialog is still searched.
             addSprite(r, "after", 0, 0, 100, 100, "a");
         },
         "after"},
        {"an invisible parent",
         [](GameNode* r) {
             addSprite(r, "behind", 0, 0, 100, 100, "b");
             Sprite* parent = addSprite(r, "parent", 0, 0, 100, 100, "p");
             addSprite(parent, "child", 0, 0, 100, 100, "c");
             // Hiding the parent hides its child too, so the search falls back to the sprite
             // behind.
             parent->setVisible(false);
         },
         "behind"},
        {"an obsolete parent",
         [](GameNode* r) {
             addSprite(r, "behind", 0, 0, 100, 100, "b");
             SmartPtr<GameNode> group(new GameNode());
             r->addChild(group.get());
             addSprite(group.get(), "child", 0, 0, 100, 100, "c");
             // An obsolete group is skipped along with its children, just like an invisible one.
             group->setObsolete(true);
         },
         "behind"},
        {"nothing under the pointer", [](GameNode* r) { addSprite(r, "far", 500, 500, 10, 10, "f"); }, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root = new GameNode();
        c.build(root.get());
        auto tip = makeTooltip(1000);
        pointAt(*tip, 20, 20);
        // findTooltipNode is checked directly, then through a frame; both must give the same node.
        EXPECT_EQ(nameOf(tip->findTooltipNode()), c.found);
        tip->update(16);
        EXPECT_EQ(nameOf(tip->getHovered()), c.found);
    }
}

TEST_F(TooltipTest, AnInvisibleOrObsoleteRootHidesEverything) {
    addSprite(root.get(), "button", 0, 0, 100, 100, "b");
    auto tip = makeTooltip(0);
    pointAt(*tip, 10, 10);
    // The pointer stays over the button in both checks; only the root's state changes.
    root->setVisible(false);
    EXPECT_EQ(tip->findTooltipNode(), nullptr);
    root->setVisible(true);
    root->setObsolete(true);
    EXPECT_EQ(tip->findTooltipNode(), nullptr);
}

TEST_F(TooltipTest, ADescriptionSetsTheDelaysAndBuildsTheRenderer) {
    struct Case {
        const char* what;
        const char* desc;
        int32_t showDelay, removeDelay;
        const char* renderer;  // the renderer's class name, "none" for none
    };
    const Case cases[] = {
        {"all keys", "{ showDelay = 250.9, removeDelay = 3000, renderer = { class = 'ToolTipLabel', name = 'r' } }", 250,
         3000, "ToolTipLabel"},
        {"wrong types ignored key by key", "{ showDelay = '5', removeDelay = true, renderer = 'ToolTipLabel' }", 1000,
         10000, "none"},
        {"a renderer that is no sprite", "{ renderer = { class = 'GameNode' } }", 1000, 10000, "none"},
        {"an unknown class", "{ renderer = { class = 'Nope' } }", 1000, 10000, "none"},
        {"no table at all", "42", 1000, 10000, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root = new GameNode();
        Tooltip tip(root.get(), 1000, 10000, nullptr);
        // Bad values leave the constructor's 1000 and 10000 in place key by key, and 250.9 becomes
        // 250. A renderer that is not a table, not a sprite class or not registered builds
        // nothing.
        tip.readDescription(eval(c.desc));
        EXPECT_EQ(tip.getShowDelay(), c.showDelay);
        EXPECT_EQ(tip.getRemoveDelay(), c.removeDelay);
        Sprite* renderer = tip.getRenderer();
        EXPECT_EQ(renderer ? (dynamic_cast<ToolTipLabel*>(renderer) ? "ToolTipLabel" : "other") : "none",
                  std::string(c.renderer));
        if (renderer) {
            // A built renderer is hung under the tooltip's root and starts hidden.
            EXPECT_EQ(renderer->getParent(), root.get());
            EXPECT_FALSE(renderer->isVisible());
        }
        // Never taken, whatever the input flags say.
        EXPECT_FALSE(tip.onLeftDown(MouseMessageData({0, 0}, 1, false)));
    }
}

TEST_F(TooltipTest, AReplacedOrReleasedRendererLeavesTheTree) {
    addSprite(root.get(), "button", 0, 0, 100, 100, "b");
    auto tip = makeTooltip(0);
    pointAt(*tip, 10, 10);
    tip->update(16);
    ASSERT_TRUE(box->isVisible());

    SmartPtr<Sprite> other(new Sprite());
    // The replaced box is marked obsolete. The new one joins the tree hidden and shows only in the
    // next frame.
    tip->setRenderer(other.get());
    EXPECT_TRUE(box->isObsolete());
    EXPECT_EQ(other->getParent(), root.get());
    EXPECT_FALSE(other->isVisible());
    tip->setRenderer(other.get());
    EXPECT_FALSE(other->isObsolete()) << "setting the same renderer again changes nothing";

    tip->update(16);
    EXPECT_TRUE(other->isVisible()) << "the new box shows the hovered text again";
    // Releasing the last reference to the tooltip marks its current renderer obsolete.
    tip.reset();
    EXPECT_TRUE(other->isObsolete());
}

TEST_F(TooltipTest, WithoutRendererOrRootNothingHappens) {
    addSprite(root.get(), "button", 0, 0, 100, 100, "b");
    {
        // With no renderer, the frame finds nothing hovered, and no child is added after the
        // button.
        Tooltip tip(root.get(), 0, 1000, nullptr);
        tip.start();
        pointAt(tip, 10, 10);
        tip.update(16);
        EXPECT_EQ(tip.getHovered(), nullptr);
        EXPECT_EQ(root->getFirstChild()->getSibling(), nullptr);
    }
    auto tip = makeTooltip(0);
    pointAt(*tip, 10, 10);
    tip->update(16);
    ASSERT_TRUE(box->isVisible());
    root = nullptr;  // the tree goes; the box, held by the tooltip, stays
    // With the tree released, the next frame hides the box, forgets the hovered node and reports
    // no root.
    tip->update(16);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(tip->getHovered(), nullptr);
    EXPECT_EQ(tip->getRoot(), nullptr);
}

// ---- The box

class ToolTipLabelTest : public TooltipTest {};

TEST_F(ToolTipLabelTest, DefaultsAndDescription) {
    ToolTipLabel fresh;
    // The defaults are white at 0.882 alpha, an opaque black border, padding 3, no width limit and
    // automatic wrapping.
    EXPECT_EQ(fresh.getBackgroundColor().getPacked(), Color(1.0f, 1.0f, 1.0f, 0.882f).getPacked());
    EXPECT_EQ(fresh.getBorderColor().getPacked(), 0xFF000000u);
    EXPECT_EQ(fresh.getPadding(), 3.0f);
    EXPECT_EQ(fresh.getTooltipMaxWidth(), 0.0f);
    EXPECT_EQ(fresh.getPadStyle(), Label::kPadNone);
    EXPECT_EQ(fresh.getWrapStyle(), kWrapAuto);

    // A colour name, a packed number, padding and a width limit are set; giving maxWidth also
    // switches to word wrapping.
    SmartPtr<GameNode> node = registry->createFromDescription(
        eval("{ class = 'ToolTipLabel', backgroundColor = 'red', borderColor = 0xFF00FF00, padding = 5, maxWidth = 200 }"));
    auto* label = dynamic_cast<ToolTipLabel*>(node.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getBackgroundColor().getPacked(), 0xFFFF0000u);
    EXPECT_EQ(label->getBorderColor().getPacked(), 0xFF00FF00u);
    EXPECT_EQ(label->getPadding(), 5.0f);
    EXPECT_EQ(label->getTooltipMaxWidth(), 200.0f);
    EXPECT_EQ(label->getWrapStyle(), kWrapWord);

    // Values of the wrong type are ignored, except the empty table for borderColor. Since maxWidth
    // is ignored, the wrap stays automatic.
    node = registry->createFromDescription(
        eval("{ class = 'ToolTipLabel', backgroundColor = true, borderColor = {}, padding = '5', maxWidth = 'wide' }"));
    label = dynamic_cast<ToolTipLabel*>(node.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getBackgroundColor().getPacked(), fresh.getBackgroundColor().getPacked());
    EXPECT_EQ(label->getBorderColor().getPacked(), 0xFFFFFFFFu) << "an empty table is opaque white";
    EXPECT_EQ(label->getPadding(), 3.0f);
    EXPECT_EQ(label->getWrapStyle(), kWrapAuto);
}

TEST_F(ToolTipLabelTest, TheBoxFitsTheWrappedText) {
    auto font = labeltest::fixedFont(state);  // 10 units a character
    SmartPtr<GameNode> node = registry->createFromDescription(eval("{ class = 'ToolTipLabel', maxWidth = 200 }"));
    auto* label = dynamic_cast<ToolTipLabel*>(node.get());
    ASSERT_NE(label, nullptr);
    label->setFont(font);

    // Five characters at 10 units give 50: below the limit, the width follows the text.
    label->setTooltip("Short");
    EXPECT_EQ(label->getText(), "Short");
    EXPECT_EQ(label->getWidth(), 50.0f) << "as wide as the text, not 200";
    EXPECT_EQ(label->getLineCount(), 1);

    // The limit of the last text must not narrow the next one.
    label->setTooltip("a text long enough to wrap twice at two hundred");
    EXPECT_LE(label->getWidth(), 200.0f);
    EXPECT_GT(label->getWidth(), 100.0f);
    EXPECT_EQ(label->getLineCount(), 3);
    EXPECT_FALSE(label->hasTooltip()) << "the box carries no tooltip of its own";

    // Without maxWidth nothing wraps, so 29 characters make one line of 290 units.
    ToolTipLabel unlimited;
    unlimited.setFont(font);
    unlimited.setTooltip("one line of text that is long");
    EXPECT_EQ(unlimited.getLineCount(), 1);
    EXPECT_EQ(unlimited.getWidth(), 290.0f);
}

// The border fills the padded box, the background the same box one unit in: a one-unit frame in
// the border colour remains; both take the label's alpha.
TEST_F(ToolTipLabelTest, DrawsTheFrameAndTheBackgroundAroundTheText) {
    test::RecordingRenderer recorder;
    Graphics& g = *recorder.getBackBufferGraphics();
    SmartPtr<ToolTipLabel> label(new ToolTipLabel());
    // Padding 3 around the box 10,20 to 60,30 gives the border 7,17 to 63,33 and the background
    // 8,18 to 62,32. The border's black at half alpha packs to 80000000.
    label->setPosition(10, 20);
    label->setSize(50, 10);
    label->setAlpha(0.5f);

    ASSERT_TRUE(g.begin());
    g.reset();
    label->draw(g);
    // Reads the recorder's vertex data with this layout: position, packed colour, then texture
    // coordinates.
    struct FrameVertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    const auto* vertices = static_cast<const FrameVertex*>(recorder.vertices().getData());
    std::string drawn;
    // Each draw record becomes its first vertex's colour and the bounding box of its vertices,
    // joined in drawing order.
    for (int32_t i = 0; i < g.getUsedRecords(); ++i) {
        const DrawRecord& r = g.getRecords()[i];
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int32_t k = 0; k < r.vertexCount; ++k) {
            const FrameVertex& v = vertices[r.firstVertex + k];
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
        drawn += (drawn.empty() ? "" : " | ") + testsupport::hex(vertices[r.firstVertex].color) + " " +
                 labeltest::number(x0) + "," + labeltest::number(y0) + "-" + labeltest::number(x1) + "," +
                 labeltest::number(y1);
    }
    g.end();
    const std::string background = testsupport::hex(Color(0.5f, 1.0f, 1.0f, 0.882f).getPacked());
    EXPECT_EQ(drawn, "80000000 7,17-63,33 | " + background + " 8,18-62,32");
}

TEST_F(ToolTipLabelTest, TheInputNamesDoNothingInLua) {
    SmartPtr<GameNode> node = registry->createFromDescription(eval("{ class = 'ToolTipLabel' }"));
    ASSERT_NE(node, nullptr);
    expose("t", node->getLuaTable());
    // Each line runs under pcall and must print "true nil": no error, nothing read back, and
    // rawget shows that nothing was stored in the table.
    for (const char* code : {"t.inputActive = false", "t.selfInputActive = true", "t.childrenInputActive = false",
                             "return t.selfInputActive", "return t.childrenInputActive", "return t:resetInputState()",
                             "return rawget(t, 'selfInputActive')", "return rawget(t, 'inputActive')"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(runText(std::string("local ok, v = pcall(function() ") + code +
                          " end) return tostring(ok) .. ' ' .. tostring(v)"),
                  "true nil");
    }
    EXPECT_TRUE(isLuaClassDefined(&state, "ToolTipLabel"));
    // The Tooltip class is registered through this explicit call.
    Tooltip::registerLuaClass(&state);
    EXPECT_TRUE(isLuaClassDefined(&state, "Tooltip"));
}

}  // namespace
}  // namespace QV
