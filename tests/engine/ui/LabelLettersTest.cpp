// The letter-animated label: letters made in the draw walk (one sprite per visible letter and
// layer, last layer first, centred on the glyph plus the font's padding, in the layer's or the
// label's layer colour), old letters left obsolete for the purge, when a rebuild happens and
// when not (font change, anchor change), fonts that are no bitmap font, and the Lua class.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/ui/LabelLetters.h"
#include "support/LuaFixture.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/engine/ui/LabelTestSupport.h"

namespace QV {
namespace {

using labeltest::FixedFont;
using labeltest::number;

// Not a bitmap font: the label lays text out with it, the letters never.
class PlainFont : public Font {
public:
    void draw(Graphics&, const QVVector<QuadList>&, const QVVector<Color>*) override { ++draws; }
    void layoutLetters(const utf8string&, LetterLayout&, float, int32_t, int32_t) const override {}
    void prepareQuads(QVVector<QuadList>& lists, const QVVector<TextLine>& lines, float) const override {
        lists.resize(1);
        lists[0].clear();
        for (const TextLine& line : lines) {
            for (int32_t i = 0; i < line.text.length(); ++i) lists[0].push_back(Quad::makeShared(Rectangle_t<float>{10.0f * i, 0, 10, 10}));
        }
    }
    float measure(const utf8string& text, float, int32_t, int32_t, int32_t) const override {
        return 10.0f * text.length();
    }
    bool hasChar(uint32_t) const override { return true; }
    bool getFlagB() const override { return true; }
    void setFlagB(bool) override {}
    bool getFlagA() const override { return false; }
    float getHeight() const override { return 10.0f; }
    float getBaseline() const override { return 8.0f; }
    float getCharSpacing() const override { return 0.0f; }
    float getLineHeight() const override { return 10.0f; }
    Color getTextColor() const override { return Color::white(); }
    bool isEmpty() const override { return false; }
    boost::shared_ptr<FontLayer> getLayer(int32_t) const override { return {}; }
    int32_t getLayerCount() const override { return 1; }
    float getMaxPadding() const override { return 0.0f; }
    int draws = 0;
};

class LabelLettersTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        LabelLetters::registerLuaClass(&state);
        // Both layers draw from an image of their own, so their letters take colours.
        for (const auto& layer : font->ownLayers) layer->image = boost::make_shared<Image>(test::memoryImage(64, 64), 1, 1);
        root = new GameNode("root");
        label = new LabelLetters();
        root->addChild(label.get());
        label->setFont(font);
    }

    // The draw walk as the render task runs it: invisible and obsolete subtrees skipped; every
    // node drawn before its children are visited. Answers the letters the walk reached.
    int drawWalk() {
        int reached = 0;
        GameNode::walk(root.get(), [&](GameNode* node) {
            if (!node->isVisible() || node->isObsolete()) return 2;
            node->draw(graphics);
            if (node->getParent() == label->getContainer()) ++reached;
            return 0;
        });
        return reached;
    }

    // "x,y" of each child of the container that is not obsolete, in order.
    std::string letterPlaces() const {
        std::string out;
        for (GameNode* child = label->getContainer()->getFirstChild(); child; child = child->getSibling()) {
            if (child->isObsolete()) continue;
            out += (out.empty() ? "" : " ") + number(child->getX()) + "," + number(child->getY());
        }
        return out;
    }

    int liveLetters() const {
        int n = 0;
        for (GameNode* child = label->getContainer()->getFirstChild(); child; child = child->getSibling()) {
            if (!child->isObsolete()) ++n;
        }
        return n;
    }

    test::RecordingRenderer renderer;
    Graphics& graphics = *renderer.getBackBufferGraphics();
    boost::shared_ptr<FixedFont> font = labeltest::fixedFont(state, {.padding = 2, .layers = 2});
    SmartPtr<GameNode> root;
    SmartPtr<LabelLetters> label;
};

TEST_F(LabelLettersTest, TwoLayersOfTwoLettersMadeInTheDrawWalkLastLayerFirst) {
    label->setText("AB");
    label->setLayerColor(Color::fromARGB(0xFFFF0000u), 0);
    EXPECT_EQ(liveLetters(), 0) << "nothing is built before the draw";

    EXPECT_EQ(drawWalk(), 4) << "the walk reaches the letters made while it visited the label";
    ASSERT_EQ(label->getLetters().size(), 2);
    // Glyphs 10 × 10 at pens 0 and 10: their centres plus the padding of 2.
    EXPECT_EQ(letterPlaces(), "7,7 17,7 7,7 17,7");
    const auto& letters = label->getLetters();
    for (int32_t list = 0; list < 2; ++list) {
        SCOPED_TRACE(list);
        ASSERT_EQ(letters[list].size(), 2);
        for (const SmartPtr<Sprite>& letter : letters[list]) {
            EXPECT_EQ(letter->anchor.kind, AnchorValue::kCenter);
            EXPECT_EQ(letter->getWidth(), 10.0f);
            EXPECT_EQ(letter->getHeight(), 10.0f);
            EXPECT_EQ(letter->getImage(), font->ownLayers[1 - list]->image);
        }
    }
    // The last layer's list comes first and is linked first (drawn below). A layer with an
    // entry in the label's layer colours takes it, the others their own colour.
    EXPECT_EQ(label->getContainer()->getFirstChild(), letters[0][0].get());
    auto rgb = [](const Color& c) { return number(c.r) + " " + number(c.g) + " " + number(c.b); };
    EXPECT_EQ(rgb(letters[1][0]->color), "1 0 0");
    EXPECT_EQ(rgb(letters[0][0]->color), rgb(Color::fromARGB(0xFF000002u)));
    EXPECT_TRUE(label->hasFlag(kColorChildren));
    EXPECT_EQ(label->getImage(), nullptr);
    EXPECT_EQ(label->getWidth(), 20.0f);
}

// A layer without an image of its own draws from the font's main image, as the font's own drawing
// does; its letters must too, or they show nothing.
TEST_F(LabelLettersTest, ALayerWithoutItsOwnImageDrawsFromTheMainImage) {
    auto main = boost::make_shared<Image>(test::memoryImage(32, 32), 1, 1);
    auto shared = labeltest::fixedFont(state, {.padding = 2, .layers = 2}, main);
    shared->ownLayers[1]->image = boost::make_shared<Image>(test::memoryImage(64, 64), 1, 1);
    label->setFont(shared);
    label->setText("A");
    label->setLayerColor(Color::fromARGB(0xFFFF0000u), 0);
    drawWalk();
    const auto& letters = label->getLetters();
    ASSERT_EQ(letters.size(), 2);
    ASSERT_EQ(letters[1].size(), 1);
    EXPECT_EQ(letters[1][0]->getImage(), main);
    EXPECT_EQ(letters[1][0]->color.r, 1.0f) << "and takes its colour";
    EXPECT_EQ(letters[0][0]->getImage(), shared->ownLayers[1]->image);
}

TEST_F(LabelLettersTest, SpacesMakeNoLettersAndOldLettersWaitObsoleteForThePurge) {
    label->setText("A B");
    drawWalk();
    EXPECT_EQ(liveLetters(), 4);
    EXPECT_EQ(letterPlaces(), "7,7 27,7 7,7 27,7");

    SmartPtr<Sprite> old = label->getLetters()[0][0];
    label->setText("C");
    EXPECT_EQ(drawWalk(), 2) << "the old letters are skipped";
    EXPECT_TRUE(old->isObsolete());
    EXPECT_EQ(old->getParent(), label->getContainer()) << "still linked until the purge";
    GameNode::purgeObsolete(root.get());
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(liveLetters(), 2);

    label->setText(" ");
    drawWalk();
    EXPECT_EQ(liveLetters(), 0);
}

TEST_F(LabelLettersTest, RebuildsOnlyAfterTheTextChanges) {
    label->setText("AB");
    drawWalk();
    SmartPtr<Sprite> first = label->getLetters()[0][0];
    first->setPosition(50, 60);  // what a script did to a letter
    drawWalk();
    EXPECT_EQ(label->getLetters()[0][0], first) << "a draw without a change keeps the letters";
    EXPECT_EQ(first->getX(), 50.0f);

    // Another bitmap font: the old letters stay until the text changes.
    boost::shared_ptr<FixedFont> wide = labeltest::fixedFont(state, {.advance = 20, .padding = 0, .layers = 1});
    label->setFont(wide);
    drawWalk();
    EXPECT_EQ(label->getLetters()[0][0], first);
    EXPECT_EQ(liveLetters(), 4);
    label->setText("AC");
    drawWalk();
    EXPECT_EQ(letterPlaces(), "10,5 30,5");
}

TEST_F(LabelLettersTest, AnchorChangeMovesTheContainerAtOnceWithoutARebuild) {
    label->setText("AB");
    drawWalk();
    SmartPtr<Sprite> first = label->getLetters()[0][0];
    EXPECT_EQ(label->getContainer()->getX(), 0.0f);
    label->setAnchorKind(AnchorValue::kCenter);
    EXPECT_EQ(number(label->getContainer()->getX()) + "," + number(label->getContainer()->getY()), "-10,-5");
    EXPECT_FALSE(label->isDirty());
    label->setAnchorPoint(3, 4);
    EXPECT_EQ(number(label->getContainer()->getX()) + "," + number(label->getContainer()->getY()), "-3,-4");
    drawWalk();
    EXPECT_EQ(label->getLetters()[0][0], first);
}

TEST_F(LabelLettersTest, AFontThatIsNoBitmapFontShowsNothing) {
    auto plain = boost::make_shared<PlainFont>();
    label->setFont(plain);
    label->setText("AB");
    EXPECT_EQ(drawWalk(), 0);
    EXPECT_EQ(liveLetters(), 0);
    EXPECT_EQ(plain->draws, 0) << "the label's own text drawing does not run";
}

TEST_F(LabelLettersTest, FactoryReadsTheDescriptionAndMakesTheLuaClass) {
    LabelLetters::LabelLettersFactory factory;
    expose("f", fontToLua(&state, font));
    SmartPtr<GameNode> node = factory.create(eval("{ font = f, text = 'AB' }"));
    auto* made = dynamic_cast<LabelLetters*>(node.get());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isDirty());
    expose("l", made->getLuaTable());
    EXPECT_EQ(runText("return getmetatable(l).className"), "LabelLetters");
    EXPECT_EQ(runText("return l.text"), "AB") << "the label's properties are inherited";
    made->buildLetters();
    EXPECT_EQ(made->getLetters().size(), 2);

    made->reset();
    EXPECT_EQ(made->getLetters().size(), 0);
    EXPECT_TRUE(made->isDirty());
}

}  // namespace
}  // namespace QV
