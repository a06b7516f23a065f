/*
 * Builds and lays out the order balloon: a frame that BalloonDialog draws into the balloon's
 * images, and a container node holding a grid of slot sprites. setStep empties the slots and
 * refills them with the shift's icons for a step's names, and every added slot lays the grid out
 * again. update rebuilds the frame to fit the grid, then shows the truncation marker when more
 * products are wanted than there are slots. The quick-bonus fill and the attention meter are extra
 * sprites prepended beneath the other children and trimmed by clip rectangles. Sprites that leave
 * are marked obsolete and their handles cleared.
 */
#include "game/shop/OrderBalloon.h"

#include <algorithm>

#include "engine/render/Rectangle.h"
#include "engine/render/AnchorValue.h"
#include "engine/render/Image.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "game/hud/BalloonDialog.h"
#include "game/level/Level.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Step.h"
#include "game/shop/iShopShift.h"

namespace {

// A null handle when there is no resource manager.
boost::shared_ptr<QV::Image> imageNamed(const QV::utf8string& name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    return resources ? resources->getImage(name) : nullptr;
}

// The shift's icon of the product; none without a shift.
boost::shared_ptr<QV::Image> productIcon(const QV::utf8string& name) {
    // Both a shift and a current level are needed, because the catalogue picks the icon's design
    // from the level and the shift's icon section.
    const iShopShift* shift = getShopShift();
    Level* level = Level::getCurrent();
    if (!shift || !level) return nullptr;
    return shift->getProductCatalogue().productIconWithDesign(*level, name, shift->iconSection());
}

QV::SmartPtr<QV::Sprite> newSprite(const boost::shared_ptr<QV::Image>& image, int32_t anchor) {
    QV::SmartPtr<QV::Sprite> sprite(new QV::Sprite(0.0f, 0.0f, image));
    sprite->setAnchor(QV::AnchorValue(anchor));
    return sprite;
}

// The handle is cleared after marking, so calling this again on the same handle does nothing.
void dropSprite(QV::SmartPtr<QV::Sprite>& sprite) {
    if (!sprite) return;
    sprite->setObsolete(true);
    sprite = nullptr;
}

}  // namespace

QV::SmartPtr<QV::GameNode> OrderBalloon::OrderBalloonFactory::create(const QV::LuaVar& desc) {
    // Every balloon made by the factory gets 2 columns and 6 slots; Lua may change maxSlotCount
    // later.
    QV::SmartPtr<OrderBalloon> balloon(new OrderBalloon(2, 6));
    QV::LuaObject& scriptable = *balloon;
    scriptable.setup(desc);
    scriptable.layout();
    return balloon;
}

OrderBalloon::OrderBalloon(int32_t columns, int32_t maxSlotCount)
    : slotContainer(new QV::GameNode()), columns(columns), maxSlotCount(maxSlotCount) {
    setLuaClass(kClassName);
    addChild(slotContainer.get());
    // The engine's setter: the level sprite's would hold the balloon while nothing owns it yet,
    // and a fresh balloon has no place in the depth order, shadow or overhead to keep in step.
    QV::Sprite::setAnchor(QV::AnchorValue(QV::AnchorValue::kBottom));
}

OrderBalloon::~OrderBalloon() = default;

void OrderBalloon::setStep(const Step& step) {
    clearSlots();
    addProductSlots(step);
}

void OrderBalloon::clearSlots() {
    for (QV::SmartPtr<QV::Sprite>& slot : slots) dropSprite(slot);
    slots.clear();
}

void OrderBalloon::addProductSlots(const Step& step) {
    // A copy: the icons may come from scripts.
    const QV::QVVector<QV::utf8string> names = step.productNames;
    for (const QV::utf8string& name : names) {
        addSlot(productIcon(name));
        // The check comes after the add, so a step with names always gets at least one slot. With
        // maxSlotCount 6 and 8 names, 6 slots are made.
        if (slots.size() >= maxSlotCount) break;
    }
}

QV::Sprite* OrderBalloon::addSlot(const boost::shared_ptr<QV::Image>& image) {
    QV::SmartPtr<QV::Sprite> slot = newSprite(image, QV::AnchorValue::kCenter);
    slots.push_back(slot);
    slotContainer->addChild(slot.get());
    // The layout is redone on every add because the grid's shape depends on the slot count.
    layoutSlots();
    return slot.get();
}

// With columns 2 and n 5 this gives 2 columns and (1 + 5) / 2 = 3 rows. With columns 0, or more
// columns than slots, all n slots share one row. With n 0 it gives 0 by 0.
std::pair<int32_t, int32_t> OrderBalloon::gridShape(int32_t n) const {
    const int32_t cols = columns > 0 && columns <= n ? columns : n;
    const int32_t rows = cols > 0 ? (cols - 1 + n) / cols : 0;
    return {cols, rows};
}

std::pair<int32_t, int32_t> OrderBalloon::getGridExtent() const {
    const auto [cols, rows] = gridShape(slots.size());
    // For 5 slots in 2 columns the extent is (86, 164) with the default spacing.
    return {std::max(cols - 1, 0) * columnSpacing, std::max(rows - 1, 0) * rowSpacing};
}

// The container sits at the middle of the top edge. x0 centres the grid horizontally and y0
// centres it on bodyHeight. With extent (86, 164) and bodyHeight 200 the slots fall at (-43, 18),
// (43, 18), (-43, 100) and so on.
void OrderBalloon::layoutSlots() {
    slotContainer->setPosition(getWidth() * 0.5f + getLocalLeft(), getLocalTop());
    const auto [ex, ey] = getGridExtent();
    const int32_t x0 = -(ex / 2);
    const int32_t y0 = (bodyHeight - ey) / 2;
    int32_t column = 0;
    int32_t row = 0;
    for (const QV::SmartPtr<QV::Sprite>& slot : slots) {
        slot->setPosition(static_cast<float>(x0 + column * columnSpacing), static_cast<float>(y0 + row * rowSpacing));
        // When columns is 0 or less this never matches, so every slot stays in row 0.
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
    if (truncationMarker) {
        // This is the grid's last cell. With 6 slots in 2 columns it is the sixth slot's cell;
        // with 5 slots it is the empty cell next to the fifth.
        const auto [cols, rows] = gridShape(slots.size());
        truncationMarker->setPosition(static_cast<float>(x0 + (cols - 1) * columnSpacing),
                                      static_cast<float>(y0 + (rows - 1) * rowSpacing));
    }
}

void OrderBalloon::update(int32_t productCount) {
    // This holds the balloon alive until the call returns.
    const QV::SmartPtr<QV::GameNode> keep(this);
    if (productCount <= 0) productCount = maxSlotCount;
    // Pointer 1 and a size of 0 by 0 derive the frame from the grid. Extent (86, 164) plus 60
    // padding on each side gives 206 by 284.
    rebuildFrame(1, 0, 0);
    if (truncationMarker) truncationMarker->setVisible(false);
    // For productCount 8 and maxSlotCount 6, the sixth slot is hidden and the marker appears in
    // its cell. A later update hides the marker again but does not show that slot.
    if (productCount > maxSlotCount) {
        // Without slots there is nothing to hide; the marker still says that more are wanted.
        if (!slots.empty()) slots.back()->setVisible(false);
        showTruncation();
    }
    layoutSlots();
}

void OrderBalloon::rebuildFrame(int32_t pointer, int32_t width, int32_t height) {
    pointerStyle = pointer;
    if (width == 0 && height == 0) {
        const auto [ex, ey] = getGridExtent();
        frameWidth = ex + 2 * paddingX;
        frameHeight = ey + 2 * paddingY;
    } else {
        frameWidth = width;
        frameHeight = height;
    }
    // buildFrame writes bodyHeight, which layoutSlots reads, so the frame must be built before the
    // layout.
    BalloonDialog::buildFrame(this, frameImages, static_cast<float>(frameWidth), static_cast<float>(frameHeight),
                              pointerStyle, 0, false, &bodyHeight, nullptr, 0.0f, QV::utf8string());
}

void OrderBalloon::showTruncation() {
    if (!truncationMarker) {
        truncationMarker = newSprite(imageNamed("order_truncate"), QV::AnchorValue::kCenter);
        slotContainer->addChild(truncationMarker.get());
    }
    truncationMarker->setVisible(true);
}

// The defaults are restored first, so repeated calls do not pile up. A 100-wide slot raises
// columnSpacing to 96 and paddingX to 70.
void OrderBalloon::autoSize() {
    paddingX = kPaddingX;
    paddingY = kPaddingY;
    columnSpacing = kColumnSpacing;
    rowSpacing = kRowSpacing;
    for (const QV::SmartPtr<QV::Sprite>& slot : slots) {
        columnSpacing = std::max(columnSpacing, static_cast<int32_t>(slot->getWidth()) - 4);
        rowSpacing = std::max(rowSpacing, static_cast<int32_t>(slot->getHeight()) - 12);
    }
    paddingX += columnSpacing - kColumnSpacing;
    paddingY += rowSpacing - kRowSpacing;
}

void OrderBalloon::createQuickBonusFill(const QV::utf8string& suffix) {
    const QV::SmartPtr<QV::GameNode> keep(this);
    // Only one fill is kept; an earlier one is dropped.
    dropSprite(quickBonusFill);
    QV::SmartPtr<QV::Sprite> fill(new QV::Sprite(0.0f, 0.0f));
    fill->setAnchor(anchor);
    // The fill reuses the size and pointer from the last rebuildFrame, so it matches only after
    // update has run.
    BalloonDialog::buildFrame(fill.get(), fillFrameImages, static_cast<float>(frameWidth),
                              static_cast<float>(frameHeight), pointerStyle, 0, false, nullptr, nullptr, 0.0f, suffix);
    // Over the balloon's own frame, beneath its other children.
    QV::GameNode::prependChild(this, fill.get());
    quickBonusFill = fill;
}

void OrderBalloon::setQuickBonusProgress(float progress) {
    if (!quickBonusFill) return;
    const float w = quickBonusFill->getWidth();
    const float h = quickBonusFill->getHeight();
    const float left = quickBonusFill->getLocalLeft();
    const float top = quickBonusFill->getLocalTop();
    // The shape is exactly the new rectangle: adding to it every frame would only ever grow.
    quickBonusFill->setClipRect({left, top + 7.0f + (h - 19.0f) * progress, w, h});
}

void OrderBalloon::removeQuickBonusFill(bool remove) {
    // Passing false keeps the fill.
    if (remove) dropSprite(quickBonusFill);
}

void OrderBalloon::showAttention() {
    // Both sprites are made together, once. The empty one is prepended and the full one inserted
    // after it, so the full one draws over it, and both stay beneath the slots.
    if (!attentionFull && !attentionEmpty) {
        attentionFull = newSprite(imageNamed("attention_balloon_full:gamescene"), QV::AnchorValue::kBottom);
        attentionEmpty = newSprite(imageNamed("attention_balloon_empty:gamescene"), QV::AnchorValue::kBottom);
        QV::GameNode::prependChild(this, attentionEmpty.get());
        QV::GameNode::insertAfter(attentionEmpty.get(), attentionFull.get());
    }
    if (attentionFull) attentionFull->setVisible(true);
    if (attentionEmpty) attentionEmpty->setVisible(true);
}

void OrderBalloon::setAttentionProgress(float fraction) {
    if (!attentionFull) return;
    const float w = attentionFull->getWidth();
    const float h = attentionFull->getHeight();
    const float left = attentionFull->getLocalLeft();
    const float top = attentionFull->getLocalTop();
    // For a top of -80 and a height of 80, fraction 0.25 clips from -20 with height 20, which is
    // the lowest quarter.
    attentionFull->setClipRect({left, top * fraction, w, h * fraction});
}
