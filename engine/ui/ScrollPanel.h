#pragma once
#include <cstdint>

#include "engine/core/Factory.h"
#include "engine/core/SmartPtr.h"
#include "engine/input/InputListener.h"
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
class LuaVar;
class ScrollNode;
class Slider;

// A rectangular view onto a content area ("Scroll Area", its first child) that may be larger
// than the view. The content's position is the scroll offset (0 shows its top-left edge;
// in bounds it lies in [−range, 0]); the content is clipped to the view. Scrolls through an
// optional horizontal and vertical slider, the wheel, and, once getScrollNode made one, by
// dragging with inertia. Registered as "ScrollPanel" (base "Sprite"). Owned through the node's
// reference count; holds its content area, sliders and scroll node. Main thread only.
class ScrollPanel : public Sprite, public iInputListener {
public:
    class ScrollPanelFactory;

    // Half-widths of the band that stays unclipped along an axis whose clipping is off.
    static constexpr float kUnclippedBand = 99999.0f;

    ScrollPanel();
    // Releases the scroll node (detached first), both sliders and the content area.
    ~ScrollPanel() override;
    ScrollPanel(const ScrollPanel&) = delete;
    ScrollPanel& operator=(const ScrollPanel&) = delete;

    // ---- ScrollPanel, after the sprite's slots
    // Appends the node to the content area; a sprite grows the content to its right and bottom.
    virtual void addToScrollArea(const SmartPtr<GameNode>& node);

    // ---- GameNode
    bool isInputListener() const override { return true; }

    // ---- Sprite: the size hugs the sliders (each at least its minimum), the sliders move to
    // the right and bottom edges, the content grows to the view, the clipping follows.
    void setWidth(float w) override;
    void setHeight(float h) override;

    // ---- LuaObject: the sprite's keys, the input part's, then "width", "height",
    // "components"; the horizontal slider's thumb fitted; then the sizes applied again.
    void setup(const LuaVar& desc) override;

    // ---- iInputListener: never taken; fires "onScroll" on the slider buttons the wheel points
    // to (it only sees wheels no child took).
    bool onMouseWheel(const ScrollMessageData& message) override;

    // ---- Scroll node
    // Made on the first call with that axis; every call moves it to the last child.
    ScrollNode* getScrollNode(bool horizontal);
    ScrollNode* findScrollNode() const { return scrollNode.get(); }

    // ---- Sizes
    Sprite* getScrollArea() const { return content.get(); }
    void setContentWidth(float w);
    void setContentHeight(float h);
    void setViewHeight(float h);
    float getViewWidth() const;
    float getViewHeight() const;
    float getRangeX() const;
    float getRangeY() const;

    // ---- Positions
    // 0 when there is nothing to scroll, else −y / range (unclamped).
    float getScrollFraction() const;
    // Moves the content; a change fires "valueChanged"(panel, horizontal). The slider follows
    // (clamped fraction).
    void scrollToX(float x);
    void scrollToY(float y);
    // Clamped to [0, 1]; moves the content without "valueChanged"; the slider follows.
    void setHorizontalFraction(float f);
    void setVerticalFraction(float f);
    void onScrollX(Slider* slider);
    void onScrollY(Slider* slider);

    // ---- Sliders (none allowed; the old one is marked obsolete). The slider's "valueChanged"
    // becomes a native function that scrolls this panel while both live.
    void setHorizontalSlider(const SmartPtr<Slider>& slider);
    void setVerticalSlider(const SmartPtr<Slider>& slider);
    Slider* getHorizontalSlider() const { return horizontalSlider.get(); }
    Slider* getVerticalSlider() const { return verticalSlider.get(); }

    // ---- Settings
    void setContentClippingLeftRight(bool on);
    void setContentClippingTopBottom(bool on);
    void setContentClipping(bool on);
    bool isContentClippingLeftRight() const { return doContentClippingLeftRight; }
    bool isContentClippingTopBottom() const { return doContentClippingTopBottom; }
    // Stored and answered only: scrolling does not consult them.
    void setScrollLockX(bool on) { scrollLockX = on; }
    void setScrollLockY(bool on) { scrollLockY = on; }
    bool isScrollLockX() const { return scrollLockX; }
    bool isScrollLockY() const { return scrollLockY; }
    void setScrollTickDistance(float value) { scrollTickDistance = value; }
    float getScrollTickDistance() const { return scrollTickDistance; }
    void setOutOfBoundsMultiplier(float value) { outOfBoundsMultiplier = value; }
    float getOutOfBoundsMultiplier() const { return outOfBoundsMultiplier; }

    // The Lua class "ScrollPanel" (base "Sprite", registered first when missing), in
    // ScrollPanelLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    void updateClipping();
    void fireValueChanged(bool horizontal);
    // The slider's "valueChanged" field set to a function that calls onScrollX or onScrollY.
    void bindSlider(Slider* slider, bool horizontal);

    SmartPtr<Sprite> content;           // "Scroll Area"; its position is the scroll offset
    SmartPtr<Slider> horizontalSlider;
    SmartPtr<Slider> verticalSlider;
    SmartPtr<ScrollNode> scrollNode;    // made on first request
    bool doContentClippingLeftRight = true;
    bool doContentClippingTopBottom = true;
    bool scrollLockX = false;
    bool scrollLockY = false;
    float scrollTickDistance = 64.0f;   // pixels per wheel notch
    float outOfBoundsMultiplier = 0.5f; // share of a movement that takes effect beyond an edge
};

// Makes "ScrollPanel" nodes: constructed, set up, laid out.
class ScrollPanel::ScrollPanelFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { ScrollPanel::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

}  // namespace QV
