// The level object's stock: the real count, the count shown to the player, the changes not yet
// shown, the limits, the indicator sprite and the count sounds. Sums are taken in 64 bits and
// brought back into 32 before the limits apply: a count near the ends of the range must not wrap.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "game/level/Object.h"

namespace {

// The indicator: which images and how it stands.
constexpr const char* kIndicatorSection = "gamescene";
constexpr const char* kIndicatorAnimation = "item_count";
constexpr int32_t kIndicatorAnchor = 4;  // centre
// The count sounds: 1 for every count well below the maximum, 9 at it.
constexpr int64_t kTopSound = 9;

int32_t toInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// −amount; the one value without a negative gives the largest.
int32_t negated(int32_t amount) { return toInt32(-int64_t{amount}); }

}  // namespace

int32_t Object::limited(int64_t value) const {
    const int32_t v = toInt32(value);
    return usesStock ? std::min(std::max(v, minStock), maxStock) : v;
}

void Object::applyStockChange(int32_t amount) {
    QV::SmartPtr<QV::GameNode> keep(this);  // the hooks may run any script
    const int32_t old = stock;
    stock = limited(int64_t{stock} + amount);
    // The amount asked for, not what the limits let through: the display takes it back.
    pendingStockChanges.push_back(amount);
    onStockChanged(old, stock);
    callHook("onStockChange");
}

void Object::changeStock(int32_t amount) { applyStockChange(amount); }

void Object::reduceStock(int32_t amount) { applyStockChange(negated(amount)); }

void Object::applyDisplayStockChange(int32_t amount) {
    displayStock = limited(int64_t{displayStock} + amount);
    for (int i = 0; i < pendingStockChanges.size(); ++i) {
        if (pendingStockChanges[i] == amount) {
            pendingStockChanges.erase(pendingStockChanges.begin() + i);
            break;
        }
    }
    if (stockIndicator) stockIndicator->setFrame(displayStock);
}

void Object::changeDisplayStock(int32_t amount) {
    QV::SmartPtr<QV::GameNode> keep(this);
    applyDisplayStockChange(amount);
    const int64_t n = std::clamp<int64_t>(int64_t{displayStock} - maxStock + kTopSound, 1, kTopSound);
    playSoundPanned("stock_sounds" + std::to_string(n) + ":sound", 1.0f, 1.0f);
    callHook("onDisplayStockChange");
    updateAppearance();
}

void Object::reduceDisplayStock(int32_t amount) {
    QV::SmartPtr<QV::GameNode> keep(this);
    applyDisplayStockChange(negated(amount));
    callHook("onDisplayStockChange");
    updateAppearance();
}

void Object::resetStock() {
    QV::SmartPtr<QV::GameNode> keep(this);
    const int32_t v = usesStock ? std::max(maxStock, minStock) : maxStock;
    stock = displayStock = v;
    pendingStockChanges.clear();
    if (stockIndicator) {
        stockIndicator->setFrame(v);
        if (maxStock == 0) {
            stockIndicator->setObsolete(true);
            stockIndicator = nullptr;
        }
    }
    callHook("onStockChange");
    callHook("onDisplayStockChange");
    updateAppearance();
}

void Object::setStock(int32_t v) {
    stock = displayStock = limited(v);
    pendingStockChanges.clear();
    if (stockIndicator) stockIndicator->setFrame(displayStock);
    updateAppearance();
}

void Object::setMaxStock(int32_t v) {
    maxStock = v;
    usesStock = true;
    stock = limited(stock);
    displayStock = limited(displayStock);
}

void Object::setStockAndDisplay(int32_t v) {
    const int32_t difference = toInt32(int64_t{v} - stock);
    changeStock(difference);
    changeDisplayStock(difference);
}

void Object::setStockPosition(const QV::Point_t<float>& point) {
    if (!stockIndicator) {
        stockIndicator = clone();
        stockIndicator->defaultSection = kIndicatorSection;
        stockIndicator->setBaseAnimation(kIndicatorAnimation);
        stockIndicator->setAnchorKind(kIndicatorAnchor);
        stockIndicator->retainFrame = true;
        addChild(stockIndicator.get());
    }
    stockIndicator->setX(point.x);
    stockIndicator->setY(point.y);
    // Only here is the frame kept to the image's: later changes show the display stock as it is.
    stockIndicator->setFrame(std::min(displayStock, stockIndicator->getFrameCount() - 1));
}
