#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/Factory.h"
#include "engine/core/Point.h"
#include "engine/render/ClippedQuad.h"
#include "engine/render/Rectangle.h"
#include "engine/scene/Sprite.h"

namespace QV {
class Graphics;
class Image;
class ImageFrame;
class LuaState;
class LuaVar;
class Matrix3x3;

// A sprite that draws its image as a 3 × 3 grid, so the image's borders keep their size while
// the sprite is resized: corners as they are, edges stretched along one axis, the centre in
// both. In the "outside" mode the centre keeps the image's own middle size (moved by
// centerOffset) and the borders take up the rest. Borders are in the sprite's units, which are
// also the frame's source pixels. Registered as "BorderSprite" (base "Sprite"). Owned through the
// node's reference count. Main thread only.
class BorderSprite : public Sprite {
public:
    class BorderSpriteFactory;

    // One grid point in the renderer's vertex layout (24 bytes).
    struct GridVertex {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;       // always 0
        uint32_t color = 0;   // 0xAARRGGBB
        float u = 0.0f;
        float v = 0.0f;
    };
    static constexpr int kGridSide = 4;

    // At (x, y), showing the image's first frame and sized to it; every border 0.
    explicit BorderSprite(float x = 0.0f, float y = 0.0f, const boost::shared_ptr<Image>& image = {});
    ~BorderSprite() override;

    // ---- GameNode
    // The nine cells, laid out afresh from the current size, borders and transform; nothing for a
    // sprite without frame, quad or area, or wholly outside the clip shape; cells that cross the
    // clip shape are cut to it.
    void draw(Graphics& graphics) override;

    // ---- Sprite
    // Takes the source size of the new image's first frame (0 × 0 without one) for the outside
    // mode, then the sprite's setImage.
    void setImage(const boost::shared_ptr<Image>& value) override;

    // ---- BorderSprite
    // In the order of the arguments; nothing else changes (the grid is rebuilt at every draw).
    void setBorders(float left, float right, float top, float bottom);
    void setOutside(bool on) { outside = on ? 1 : 0; }
    bool isOutside() const { return outside != 0; }

    // Fills the grid for a sprite box (quad bounds) drawn from a frame of the given source size
    // and texture rectangle: positions through transform (none: as laid out), z 0, colour packed
    // at every point. Public for the draw and its tests; a source size of 0 on an axis leaves
    // that axis's texture coordinates at the frame's first edge.
    void layoutGrid(const Rectangle_t<float>& box, const Matrix3x3* transform, uint32_t packedColor,
                    const ImageFrame& frame);
    // Row by row from the top, four points a row.
    const GridVertex& gridAt(int row, int column) const { return grid[row * kGridSide + column]; }

    // The Lua class "BorderSprite" (base "Sprite", registered first when missing), in
    // BorderSpriteLua.cpp.
    static void registerLuaClass(LuaState* state);

    float borderLeft = 0.0f;    // width of the left column
    float borderRight = 0.0f;
    float borderTop = 0.0f;     // height of the top row
    float borderBottom = 0.0f;
    int32_t outside = 0;        // as a bool: the "outside" stretch mode
    float imageWidth = 0.0f;    // source size of the image's first frame, taken by setImage
    float imageHeight = 0.0f;
    Point_t<float> centerOffset{0.0f, 0.0f};  // moves the centre cell in the outside mode
    GridVertex grid[kGridSide * kGridSide];

private:
    // Writes the cells into one record of the context (cut to its top clip shape when clipped).
    void submitCells(Graphics& graphics, bool clipped);
    // Whether the cell below and right of grid point (row, column) covers anything.
    bool cellHasArea(int row, int column) const;

    // Reused by every draw, so a frame allocates nothing once they have grown.
    ClippedQuad clipResult;
    std::vector<GridVertex> cellVertices;
    std::vector<int32_t> cellSizes;  // vertices of each convex polygon in cellVertices
    float columnWidths[3] = {0.0f, 0.0f, 0.0f};  // of the last layout, in local units
    float rowHeights[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(BorderSprite::GridVertex) == 24);

// Makes "BorderSprite" nodes at (0, 0) without image, then applies the description.
class BorderSprite::BorderSpriteFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { BorderSprite::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

}  // namespace QV
