// The tooltip's box: a label on a framed background, fitted to its text.
#include "engine/ui/ToolTipLabel.h"

#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/render/Graphics.h"

namespace QV {

ToolTipLabel::ToolTipLabel() {
    setLuaClass("ToolTipLabel");
    // The tooltip limit starts as a copy of the label's own maximum width at construction.
    tooltipMaxWidth = getMaxWidth();
    setPadStyle(kPadNone);
}

ToolTipLabel::~ToolTipLabel() = default;

void ToolTipLabel::setup(const LuaVar& desc) {
    Label::setup(desc);
    if (!desc.isTable()) return;
    LuaVar value = desc.getField("backgroundColor");
    // A colour is read from a number, a table or a string; any other type leaves the current
    // colour as it is.
    if (value.isNumber() || value.isTable() || value.isString()) backgroundColor = colorFromLua(value);
    value = desc.getField("borderColor");
    if (value.isNumber() || value.isTable() || value.isString()) borderColor = colorFromLua(value);
    value = desc.getField("padding");
    if (value.isNumber()) padding = luaNumberToFloat(value.toNumber());
    value = desc.getField("maxWidth");
    // "maxWidth" sets the tooltip's wrap limit, not the label's own limit.
    if (value.isNumber()) tooltipMaxWidth = luaNumberToFloat(value.toNumber());
    // Word wrap is switched on only when the label's limit is above 0 and the tooltip limit is not
    // 0, which includes a negative value.
    if (getMaxWidth() > 0.0f && tooltipMaxWidth != 0.0f) setWrapStyle(kWrapWord);
}

void ToolTipLabel::setTooltip(const utf8string& text) {
    const bool fit = tooltipMaxWidth > 0.0f;
    if (fit) setMaxWidth(tooltipMaxWidth);
    setText(text);
    // Shrinks the limit to the width the text actually took. For example, with a limit of 300 and
    // a text laid out 120 wide, the limit becomes 120.
    if (fit) setMaxWidth(getTextRect().width);
}

void ToolTipLabel::draw(Graphics& graphics) {
    const float w = getWidth();
    const float h = getHeight();
    const float p = padding;
    boxState.copyFrom(*this);
    // The box is drawn from the origin of the text rectangle, so it lines up with the text
    // wherever the label places it.
    boxState.x = GameNode::getX() + getTextRect().x;
    boxState.y = GameNode::getY() + getTextRect().y;
    graphics.copyFrom(boxState);
    // Only the colour's red, green and blue change: the label's alpha fades the box with the text.
    graphics.color.setRGB(borderColor);
    // The border covers the text plus the padding on every side. With w=100 and p=3 it spans -3 to
    // 103, a width of 106.
    graphics.fillRect({-p, -p, w + 2.0f * p, h + 2.0f * p});
    graphics.color.setRGB(backgroundColor);
    // The background is inset by one unit on each side: it starts at -2 and is 104 wide, which
    // leaves a one-unit border showing.
    graphics.fillRect({1.0f - p, 1.0f - p, w + 2.0f * p - 2.0f, h + 2.0f * p - 2.0f});
    // The text is drawn last, on top of the box.
    Label::draw(graphics);
}

SmartPtr<GameNode> ToolTipLabel::ToolTipLabelFactory::create(const LuaVar& desc) {
    SmartPtr<ToolTipLabel> label(new ToolTipLabel());
    LuaObject& scriptable = *label;
    scriptable.setup(desc);
    scriptable.layout();
    return label;
}

}  // namespace QV
