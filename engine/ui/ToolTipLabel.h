#pragma once
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Factory.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/ui/Label.h"

namespace QV {
class Graphics;
class LuaState;
class LuaVar;

// The box a tooltip shows its text in: a label drawn over a background framed by a one-unit
// border, padding units around the text. Takes no input. Registered as "ToolTipLabel" (base
// "Label"). Owned through the node's reference count, usually by the tooltip component that
// hangs it under the game tree. Main thread only.
class ToolTipLabel : public Label {
public:
    class ToolTipLabelFactory;

    // A label without font, pad style "none"; the tooltip width limit is the label's own (0).
    ToolTipLabel();
    ~ToolTipLabel() override;

    // ---- GameNode
    // The border rectangle, the background inset by one unit, then the text as a label draws it.
    void draw(Graphics& graphics) override;

    // ---- LuaObject: the label's keys, then "backgroundColor" and "borderColor" (a number, a
    // table or a colour name), "padding" and "maxWidth" (numbers). A label limit above 0 with a
    // tooltip limit other than 0 switches the wrap style to "word".
    void setup(const LuaVar& desc) override;

    // ---- Sprite: the text the tooltip component hands over. With a limit above 0 the text is
    // wrapped at it and the box then shrunk to the laid-out text, so a short text gets a small box.
    void setTooltip(const utf8string& text) override;

    void setBackgroundColor(const Color& value) { backgroundColor = value; }
    const Color& getBackgroundColor() const { return backgroundColor; }
    void setBorderColor(const Color& value) { borderColor = value; }
    const Color& getBorderColor() const { return borderColor; }
    void setPadding(float value) { padding = value; }
    float getPadding() const { return padding; }
    // The width the text wraps at before the box is fitted; 0 or less: the label's own setting.
    void setTooltipMaxWidth(float value) { tooltipMaxWidth = value; }
    float getTooltipMaxWidth() const { return tooltipMaxWidth; }

    // The Lua class "ToolTipLabel" (base "Label"), in ToolTipLabelLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    Color backgroundColor{1.0f, 1.0f, 1.0f, 0.882f};
    Color borderColor{1.0f, 0.0f, 0.0f, 0.0f};
    float padding = 3.0f;
    float tooltipMaxWidth = 0.0f;
    PlacedGraphicsSettings boxState;  // reused by every draw
};

// Makes "ToolTipLabel" nodes: the defaults, then the description, then the layout hook of the
// Lua table.
class ToolTipLabel::ToolTipLabelFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { ToolTipLabel::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

}  // namespace QV
