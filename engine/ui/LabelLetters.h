#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/Factory.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/ui/Label.h"

namespace QV {
class BitmapFont;
class GameNode;
class Graphics;
class LuaState;
class LuaVar;
class Sprite;

// A label that shows each visible letter of each font layer as a sprite of its own, centred on
// its glyph, so scripts and modifiers can move, scale, tint and fade the letters one by one.
// The letters live under an unnamed container child, which sits at minus the label's anchor
// point; they are rebuilt in the first draw after the text changes (never in between, so what
// scripts did to them lasts until then). Works with bitmap fonts only: any other font shows
// nothing. Registered as "LabelLetters" (base "Label"). Owned through the node's reference
// count; holds the container and, through it, the letters. Main thread only.
class LabelLetters : public Label {
public:
    class LabelLettersFactory;

    // A label without font; the container linked as its child; the label's colour reaches the
    // letters.
    LabelLetters();
    ~LabelLetters() override;

    // ---- GameNode
    // Rebuilds the letters when they are dirty; the label's own text drawing never runs. Runs
    // inside the draw walk: new letters go under the container, which the walk visits next,
    // and old ones are only marked obsolete, so the walk skips them until the purge.
    void draw(Graphics& graphics) override;
    // The label's reset, then no letters and no font; dirty again.
    void reset() override;

    // ---- LuaObject: the label's keys; the font is kept as a bitmap font when it is one.
    void setup(const LuaVar& desc) override;

    // ---- GraphicsSettings: the label's, then the container moves to minus the anchor point at
    // once (no rebuild).
    void setAnchorKind(int32_t kind) override;
    void setAnchor(const AnchorValue& value) override;
    void setAnchorPoint(float x, float y) override;

    // ---- Label
    // The label's, then the letters are dirty.
    void setText(const utf8string& value) override;
    // The label's; the letters stay as they are until the text changes.
    void setFont(const boost::shared_ptr<Font>& value) override;

    // ---- Letters
    // Lays the text out and makes one sprite per visible letter and layer under the container,
    // the last layer's letters first (drawn below). Clears the label's image and sizes it to
    // its quad. Nothing without a bitmap font or glyphs.
    void buildLetters();
    // Marks every letter obsolete and forgets them.
    void removeLetters();
    // One list per layer, the last layer's first.
    const QVVector<QVVector<SmartPtr<Sprite>>>& getLetters() const { return letters; }
    GameNode* getContainer() const { return container.get(); }
    bool isDirty() const { return dirty; }

    // The Lua class "LabelLetters" (base "Label", registered first when missing), in
    // LabelLettersLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    void placeContainer();

    QVVector<QVVector<SmartPtr<Sprite>>> letters;
    SmartPtr<GameNode> container;
    bool dirty = true;
    boost::shared_ptr<BitmapFont> bitmapFont;  // the label's font when it is a bitmap font
};

// Makes "LabelLetters" nodes: constructed, then the description, then the layout hook of the
// Lua table.
class LabelLetters::LabelLettersFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { LabelLetters::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

}  // namespace QV
