/*
 * Keeps a clipped view onto a content sprite and positions the content in response to scroll
 * nodes, sliders, the wheel and script. Content positions are not positive: x runs from 0 down to
 * -getRangeX, which is the content size minus the view size, and the sliders show the same
 * position as a fraction from 0 to 1. scrollToX and scrollToY move the content, fire the Lua
 * "valueChanged" handler and update the slider. Each slider's own "valueChanged" calls back into
 * the fraction setters through weak references. The size setters keep the panel large enough for
 * its sliders, the content at least as large as the view, and the clip rectangle matched to the
 * view.
 */
#include "engine/ui/ScrollPanel.h"

#include <boost/function.hpp>

#include <algorithm>

#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Rectangle.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollNode.h"
#include "engine/ui/Slider.h"
#include "engine/window/InputMessages.h"

namespace QV {

ScrollPanel::ScrollPanel() : content(new Sprite()) {
    setLuaClass("ScrollPanel");
    content->setName("Scroll Area");
    addChildShared(content);
}

// The scroll node keeps a raw pointer to this panel, so it is told to drop it before the members
// go.
ScrollPanel::~ScrollPanel() {
    if (scrollNode) scrollNode->detachPanel();
    scrollNode = nullptr;
    horizontalSlider = nullptr;
    verticalSlider = nullptr;
    content = nullptr;
}

// Null nodes are ignored. A sprite grows the content to reach its right and bottom edges, taken as
// position minus anchor point plus size; the content never shrinks here. Example: x 50, anchor x
// 10 and width 100 reach 140.
void ScrollPanel::addToScrollArea(const SmartPtr<GameNode>& node) {
    if (!node) return;
    content->addChildShared(node);
    if (auto* sprite = dynamic_cast<Sprite*>(node.get())) {
        const float right = sprite->getX() - sprite->anchor.getPoint().x + sprite->getWidth();
        const float bottom = sprite->getY() - sprite->anchor.getPoint().y + sprite->getHeight();
        if (content->getWidth() < right) content->setWidth(right);
        if (content->getHeight() < bottom) content->setHeight(bottom);
    }
}

// ---- Sizes

float ScrollPanel::getViewWidth() const { return getWidth() - (verticalSlider ? verticalSlider->getWidth() : 0.0f); }
float ScrollPanel::getViewHeight() const {
    return getHeight() - (horizontalSlider ? horizontalSlider->getHeight() : 0.0f);
}
// setWidth and setHeight raise the content to at least the view size, which keeps this at 0 or
// more. setContentWidth and setContentHeight can lower it again.
float ScrollPanel::getRangeX() const { return content->getWidth() - getViewWidth(); }
float ScrollPanel::getRangeY() const { return content->getHeight() - getViewHeight(); }

void ScrollPanel::setWidth(float w) {
    // Example: a width of 300 with a 20-wide vertical slider puts the slider at x 280 and leaves a
    // view 280 wide.
    if (horizontalSlider) w = std::max(w, horizontalSlider->getTotalWidth());
    if (verticalSlider) {
        w = std::max(w, verticalSlider->getWidth());
        verticalSlider->setX(w - verticalSlider->getWidth());
    }
    setSize(w, getHeight());
    if (content->getWidth() < getViewWidth()) content->setWidth(getViewWidth());
    updateClipping();
}

void ScrollPanel::setHeight(float h) {
    // Mirrors setWidth: the horizontal slider is pinned to the bottom edge.
    if (verticalSlider) h = std::max(h, verticalSlider->getTotalHeight());
    if (horizontalSlider) {
        h = std::max(h, horizontalSlider->getHeight());
        horizontalSlider->setY(h - horizontalSlider->getHeight());
    }
    setSize(getWidth(), h);
    if (content->getHeight() < getViewHeight()) content->setHeight(getViewHeight());
    updateClipping();
}

void ScrollPanel::setContentWidth(float w) { content->setWidth(w); }
void ScrollPanel::setContentHeight(float h) { content->setHeight(h); }
// The panel's height includes the horizontal slider, so a view of h needs h plus the slider's
// height.
void ScrollPanel::setViewHeight(float h) {
    setHeight(h + (horizontalSlider ? horizontalSlider->getHeight() : 0.0f));
}

// ---- Clipping

void ScrollPanel::updateClipping() {
    const float w = getViewWidth();
    const float h = getViewHeight();
    const float band = kUnclippedBand;
    // A clipped axis is cut at the view edge. When only one axis is clipped, the other is widened
    // by kUnclippedBand on both sides, so content within a band of the view stays drawn.
    if (doContentClippingLeftRight && doContentClippingTopBottom) {
        content->setClipRect({0.0f, 0.0f, w, h});
    } else if (doContentClippingLeftRight) {
        content->setClipRect({0.0f, -band, w, h + 2.0f * band});
    } else if (doContentClippingTopBottom) {
        content->setClipRect({-band, 0.0f, w + 2.0f * band, h});
    } else {
        content->removeClipShape();
    }
}

void ScrollPanel::setContentClippingLeftRight(bool on) {
    // An unchanged value returns early, so the clip is rebuilt only on a change.
    if (on == doContentClippingLeftRight) return;
    doContentClippingLeftRight = on;
    updateClipping();
}

void ScrollPanel::setContentClippingTopBottom(bool on) {
    if (on == doContentClippingTopBottom) return;
    doContentClippingTopBottom = on;
    updateClipping();
}

void ScrollPanel::setContentClipping(bool on) {
    setContentClippingLeftRight(on);
    setContentClippingTopBottom(on);
}

// ---- Positions

float ScrollPanel::getScrollFraction() const {
    // This is vertical only. Example: a range of 400 and a content y of -100 give 0.25. With no
    // range the result is 0.
    const float range = getRangeY();
    return range <= 0.0f ? 0.0f : -content->getY() / range;
}

void ScrollPanel::fireValueChanged(bool horizontal) {
    // Nothing is called without a script table or a truthy handler. The handler receives the
    // panel's table and whether the horizontal axis moved.
    if (!table.isTable()) return;
    LuaVar handler = table.getField("valueChanged");
    if (!handler.toBool()) return;
    LuaCallArgs call(handler);
    call.add(table);
    call.addBool(horizontal);
    call.run();
}

void ScrollPanel::scrollToX(float x) {
    // "valueChanged" and the slider's own handler may drop the panel's last owner. A panel
    // nobody owns yet is not held: letting go of that hold would delete it.
    SmartPtr<GameNode> keep(isUnreferenced() ? nullptr : this);
    // The handler fires only on a real change, but the slider is updated on every call.
    if (content->getX() != x) {
        content->setX(x);
        fireValueChanged(true);
    }
    if (horizontalSlider) {
        const float range = getRangeX();
        // The slider shows -x/range kept within 0 to 1, so positions beyond an edge show as the
        // end value. Example: with range 200, x -50 gives 0.25 and x 30 gives 0.
        horizontalSlider->setValue(range <= 0.0f ? 0.0f : std::clamp(-x / range, 0.0f, 1.0f));
    }
}

void ScrollPanel::scrollToY(float y) {
    SmartPtr<GameNode> keep(isUnreferenced() ? nullptr : this);  // as in scrollToX
    if (content->getY() != y) {
        content->setY(y);
        fireValueChanged(false);
    }
    if (verticalSlider) {
        const float range = getRangeY();
        verticalSlider->setValue(range <= 0.0f ? 0.0f : std::clamp(-y / range, 0.0f, 1.0f));
    }
}

void ScrollPanel::setHorizontalFraction(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    const float range = getRangeX();
    content->setX(-(range <= 0.0f ? 0.0f : range * f));
    if (horizontalSlider) horizontalSlider->setValue(f);
}

void ScrollPanel::setVerticalFraction(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    const float range = getRangeY();
    content->setY(-(range <= 0.0f ? 0.0f : range * f));
    if (verticalSlider) verticalSlider->setValue(f);
}

void ScrollPanel::onScrollX(Slider* slider) {
    if (slider) setHorizontalFraction(slider->getValue());
}

void ScrollPanel::onScrollY(Slider* slider) {
    if (slider) setVerticalFraction(slider->getValue());
}

// ---- Sliders

void ScrollPanel::bindSlider(Slider* slider, bool horizontal) {
    // Without a Lua state or table the slider stays unbound, and moving it scrolls nothing.
    LuaState* state = slider->getLuaTable().getState();
    if (!state || !slider->getLuaTable().isTable()) return;
    // Both weak: the slider's table may outlive either of them.
    WeakPtr<ScrollPanel> weakPanel(this);
    WeakPtr<Slider> weakSlider(slider);
    boost::function<void()> scroll = [weakPanel, weakSlider, horizontal]() {
        SmartPtr<ScrollPanel> panel = weakPanel.lock();
        SmartPtr<Slider> bar = weakSlider.lock();
        if (!panel || !bar) return;
        if (horizontal) {
            panel->onScrollX(bar.get());
        } else {
            panel->onScrollY(bar.get());
        }
    };
    pushLuaFunction(state, scroll);
    LuaVar table = slider->getLuaTable();
    // This replaces any "valueChanged" the slider's table already had.
    table["valueChanged"] = takePushed(state);
}

void ScrollPanel::setHorizontalSlider(const SmartPtr<Slider>& slider) {
    // A replaced slider is marked obsolete; passing the same slider again does not mark it. A null
    // slider removes the current one and stops.
    if (horizontalSlider && horizontalSlider != slider) horizontalSlider->setObsolete(true);
    horizontalSlider = slider;
    if (!slider) return;
    addChildShared(slider);
    // The slider is shifted by the width of its decrease button.
    if (Button* decrease = slider->getDecreaseButton()) slider->setX(slider->getX() + decrease->getWidth());
    bindSlider(slider.get(), true);
    if (!slider->isThumbRangeSet()) slider->fitThumbRange();
}

void ScrollPanel::setVerticalSlider(const SmartPtr<Slider>& slider) {
    if (verticalSlider && verticalSlider != slider) verticalSlider->setObsolete(true);
    verticalSlider = slider;
    if (!slider) return;
    if (!slider->getParent()) addChildShared(slider);
    if (Button* decrease = slider->getDecreaseButton()) slider->setY(slider->getY() + decrease->getHeight());
    bindSlider(slider.get(), false);
    if (!slider->isThumbRangeSet()) slider->fitThumbRange();
}

// ---- Scroll node and wheel

ScrollNode* ScrollPanel::getScrollNode(bool horizontal) {
    // The scroll node is created on the first call, with that call's axis. Later calls return the
    // same node whatever `horizontal` is.
    if (!scrollNode) scrollNode = new ScrollNode(horizontal, this);
    addChildShared(scrollNode);
    return scrollNode.get();
}

bool ScrollPanel::onMouseWheel(const ScrollMessageData& message) {
    // Held: an "onScroll" may drop the panel's last owner before the second slider is read.
    SmartPtr<GameNode> keep(this);
    const auto fire = [](Slider* slider, float delta) {
        // A negative delta fires the decrease button's "onScroll" and any other delta, zero
        // included, fires the increase button's. A missing button fires nothing.
        Button* button = delta < 0.0f ? slider->getDecreaseButton() : slider->getIncreaseButton();
        if (button) button->fireEvent("onScroll");
    };
    if (horizontalSlider) fire(horizontalSlider.get(), message.delta.x);
    if (verticalSlider) fire(verticalSlider.get(), message.delta.y);
    return false;
}

// ---- Description

void ScrollPanel::setup(const LuaVar& desc) {
    // The size is applied through setWidth and setHeight, so the slider limits and clipping take
    // effect. Each entry of "components" is built by the node factory and added to the scroll
    // area.
    Sprite::setup(desc);
    iInputListener::readDescription(desc);
    if (desc.isTable()) {
        if (LuaVar w = desc.getField("width"); w.isNumber()) setWidth(static_cast<float>(w.toNumber()));
        if (LuaVar h = desc.getField("height"); h.isNumber()) setHeight(static_cast<float>(h.toNumber()));
        if (LuaVar list = desc.getField("components"); list.isTable()) {
            ObjectFactory* registry = getNodeFactory();
            if (!registry) {
                log("ScrollPanel: no class registry, components not built\n");
            } else {
                // A failed build gives a null node, which addToScrollArea ignores.
                for (const auto& entry : list) addToScrollArea(registry->createFromDescription(entry.value()));
            }
        }
    }
    if (horizontalSlider && !horizontalSlider->isThumbRangeSet()) horizontalSlider->fitThumbRange();
    // Applying the current size again grows the content to the view and rebuilds the clip, even
    // when the description gave no size.
    setWidth(getWidth());
    setHeight(getHeight());
}

SmartPtr<GameNode> ScrollPanel::ScrollPanelFactory::create(const LuaVar& desc) {
    SmartPtr<ScrollPanel> panel(new ScrollPanel());
    LuaObject& scriptable = *panel;
    // setup runs before layout, so layout sees the built components and sizes.
    scriptable.setup(desc);
    scriptable.layout();
    return panel;
}

}  // namespace QV
