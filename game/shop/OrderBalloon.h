#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <utility>

#include "engine/core/Factory.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/level/SpriteExt.h"

namespace QV {
class GameNode;
class Image;
class LuaState;
class Sprite;
}  // namespace QV

class Step;

// The speech balloon over a customer or an object: a balloon frame with a pointer and, inside,
// a grid of slot sprites (one per product its order's current step still wants, up to
// maxSlotCount), with a truncation marker in the grid's last cell when there are more. It can
// carry a quick-bonus fill (a second frame, cut away from the top as its progress grows) and an
// attention meter (a full image over an empty one, shown up to a fraction of its height). The
// customer and the tray set the layout fields directly and fill the slots with their own
// images. The balloon's origin is the middle of its lower edge. Registered as "OrderBalloon"
// (base "SpriteExt"). Owned like every node. Main thread only.
class OrderBalloon : public SpriteExt {
public:
    static constexpr const char* kClassName = "OrderBalloon";
    static constexpr int32_t kPaddingX = 60;
    static constexpr int32_t kPaddingY = 60;
    static constexpr int32_t kColumnSpacing = 86;
    static constexpr int32_t kRowSpacing = 82;

    // Made with 2 columns and 6 slots, then set up from the description and laid out.
    class OrderBalloonFactory final : public QV::Factory {
    public:
        void registerLuaClass(QV::LuaState* state) override { OrderBalloon::registerLuaClass(state); }
        QV::SmartPtr<QV::GameNode> create(const QV::LuaVar& desc) override;
    };

    // Anchored at its bottom, with an empty slot container as its child.
    OrderBalloon(int32_t columns, int32_t maxSlotCount);
    ~OrderBalloon() override;

    // clearSlots, then addProductSlots.
    void setStep(const Step& step);
    // Empties the slot list; the old slot sprites leave the container too.
    void clearSlots();
    // A slot with the shift's icon for each remaining name of the step, in order, until there
    // are maxSlotCount slots (at least one for a step with a name).
    void addProductSlots(const Step& step);
    // A slot sprite centred on the image (none for an empty handle), appended and laid out.
    QV::Sprite* addSlot(const boost::shared_ptr<QV::Image>& image);
    // The frame rebuilt for the grid, the marker hidden; for more products than maxSlotCount
    // (count 0 or less: maxSlotCount) the last slot hidden for good and the marker shown in the
    // grid's last cell (also on a balloon without slots); then the layout.
    void update(int32_t productCount);
    // The frame of width x height (both 0: the grid's extent plus the padding) with that
    // pointer, drawn into the balloon's image; bodyHeight follows.
    void rebuildFrame(int32_t pointer, int32_t width, int32_t height);
    // The slots in rows of `columns` (all in one row for 0 or less) centred on the middle of the
    // balloon's top edge and on its body's height; the marker in the grid's last cell.
    void layoutSlots();
    // From the first slot centre to the last: (columns - 1) x columnSpacing, (rows - 1) x
    // rowSpacing, for the grid the slots fill.
    std::pair<int32_t, int32_t> getGridExtent() const;
    // The "order_truncate" marker, made on first use, shown.
    void showTruncation();
    // Spacing and padding grown for slots larger than the defaults; the caller updates.
    void autoSize();

    // ---- Quick-bonus fill: a frame of images with the suffix over the balloon's own frame.
    void createQuickBonusFill(const QV::utf8string& suffix);
    // Shows the fill from 7 + (H - 19) x progress below its top. Nothing without a fill.
    void setQuickBonusProgress(float progress);
    void removeQuickBonusFill(bool remove);

    // ---- Attention meter
    void showAttention();
    // Shows the lowest fraction of the full image. Nothing before showAttention.
    void setAttentionProgress(float fraction);

    // The Lua class "OrderBalloon" (base "SpriteExt"), in OrderBalloonLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Fields in their order; the customer and the tray write the layout fields.
    QV::SmartPtr<QV::GameNode> slotContainer;
    QV::QVVector<QV::SmartPtr<QV::Sprite>> slots;
    QV::SmartPtr<QV::Sprite> truncationMarker;
    int32_t columns = 2;
    int32_t maxSlotCount = 6;
    int32_t paddingX = kPaddingX;
    int32_t paddingY = kPaddingY;
    int32_t columnSpacing = kColumnSpacing;
    int32_t rowSpacing = kRowSpacing;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t pointerStyle = 1;
    int32_t bodyHeight = 0;
    QV::QVVector<boost::shared_ptr<QV::Image>> frameImages;
    QV::QVVector<boost::shared_ptr<QV::Image>> fillFrameImages;
    QV::SmartPtr<QV::Sprite> quickBonusFill;
    QV::SmartPtr<QV::Sprite> attentionFull;
    QV::SmartPtr<QV::Sprite> attentionEmpty;

private:
    // The number of columns and rows the grid of n slots takes.
    std::pair<int32_t, int32_t> gridShape(int32_t n) const;
};
