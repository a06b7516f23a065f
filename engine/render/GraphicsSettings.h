#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/Point.h"
#include "engine/render/AnchorValue.h"
#include "engine/render/DrawRecord.h"
#include "engine/render/Rectangle.h"

namespace QV {
class ImageFrame;
class LuaVar;
class Quad;

// What a render state passes on to its children and refuses from its parents.
enum eGraphicsSettingsFlag : uint32_t {
    kIgnoreParentsColor = 0x1,
    kIgnoreParentsAlpha = 0x2,
    kIgnoreParentsTransform = 0x4,
    kIgnoreParentsShader = 0x10,
    kColorChildren = 0x200,
    kAlphaChildren = 0x400,
    kTransformChildren = 0x800,
    kShaderChildren = 0x2000,
    kUseAlpha = 0x4000,
    kRoundPos = 0x8000,
    kNoClip = 0x10000,  // not clipped against the ancestors' clip shapes; game code only
};

// The render state of everything drawn: skew, scale, rotation, anchor and pivot, colour, flips,
// blend mode, draw style, an optional quad (the content's corners in local space), the image
// frame shown and the flag word. It turns its transform fields into two cached matrices (node to
// parent space and back). Sprites carry one as their second base; the draw context is one and
// copies a node's state into itself before drawing it. Copies share the frame and the shaders
// and deep-copy the quad. Main thread only.
class GraphicsSettings {
public:
    static constexpr uint32_t kDefaultFlags = kAlphaChildren | kTransformChildren | kUseAlpha;  // 0x4C00
    static constexpr uint32_t kFlipHorizontal = 1;
    static constexpr uint32_t kFlipVertical = 2;
    enum DrawStyle : int32_t { kDrawImage = 0, kDrawColor = 1, kDrawLines = 2 };
    // Degrees in descriptions and Lua, radians here.
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kRadiansToDegrees = 57.29578f;

    GraphicsSettings();
    // As copyFrom, plus both matrices and the transformed flag; the transform is marked dirty.
    GraphicsSettings(const GraphicsSettings& other);
    GraphicsSettings& operator=(const GraphicsSettings&) = delete;

    // The virtual operations, in slot order.
    virtual ~GraphicsSettings();
    virtual void copyFrom(const GraphicsSettings& other);
    virtual void reset();
    // Reads a description (the keys below, in order); a Sprite reads its own keys around it.
    virtual void setup(const LuaVar& description);
    // Writes the fields that differ from the defaults.
    virtual void writeDescription(LuaVar& table) const;
    virtual void setColorRGB(const Color& c);
    virtual void setColorARGB(uint32_t argb);
    virtual void setColor32(const Color& c);
    virtual void setAlpha(float alpha);
    virtual void setTileRect(const Rectangle_t<float>& rect);
    virtual void setFlipHorizontal(bool on);
    virtual void setFlipVertical(bool on);
    virtual void setBlendMode(int32_t mode);
    virtual void setImageFrame(const boost::shared_ptr<ImageFrame>& frame);
    // The frame's full size; 0 without a frame.
    virtual int32_t getFrameWidth() const;
    virtual int32_t getFrameHeight() const;
    virtual void updateTransform();
    virtual bool isTransformed();
    // m = m × forward (when transformed), then m = m × translation(−anchor) (when the anchor is
    // away from the origin); whether m changed.
    virtual bool applyTransform(Matrix3x3& m);
    // The translation; the base has none, a Sprite answers its position.
    virtual float getX() const { return 0.0f; }
    virtual float getY() const { return 0.0f; }
    virtual void setSkewX(float value);
    virtual void setSkewY(float value);
    virtual void setScaleX(float value);
    virtual void setScaleY(float value);
    virtual Point_t<float> getScale() const { return {scaleX, scaleY}; }
    virtual void setScale(const Point_t<float>& s);
    virtual void setScale(float s);
    virtual void setRotation(float radians);
    virtual void setAnchorKind(int32_t kind);
    virtual void setAnchor(const AnchorValue& value);
    virtual void setAnchorPoint(float x, float y);
    virtual void setPivotKind(int32_t kind);
    virtual void setPivot(const AnchorValue& value);
    virtual void setPivotPoint(float x, float y);
    virtual bool getLinkPivot() const { return linkPivot; }
    virtual void setLinkPivot(bool on) { linkPivot = on; }

    // Recompute the anchor's (the pivot's) point from its kind for a new content size.
    void refreshAnchor(float width, float height);
    void refreshPivot(float width, float height);
    // Sets or clears every bit of mask.
    void setFlag(uint32_t mask, bool on);
    bool isFlipHorizontal() const { return (flip & kFlipHorizontal) != 0; }
    // Shows the frame on a quad of its display size at the origin (an empty quad without a
    // frame): a second pass over a node's frame, whatever size the node was given.
    void setFrameWithRect(const boost::shared_ptr<ImageFrame>& frame);
    bool hasFlag(uint32_t mask) const { return (flags & mask) == mask; }
    // The own quad takes the rectangle's corners; a shared or missing quad is replaced by a new
    // owned one.
    void setRect(const Rectangle_t<float>& rect);
    // Holds a quad shared with others; a later setRect replaces it instead of changing it.
    void shareQuad(const boost::shared_ptr<Quad>& shared);
    // Copies into the own quad, or into a new owned copy.
    void copyQuad(const Quad& source);
    void markTransformDirty() { transformDirty = true; }
    void setAspectRatioCorrected(bool on);

    const Matrix3x3& getForward() {
        updateTransform();
        return forward;
    }
    const Matrix3x3& getInverse() {
        updateTransform();
        return inverse;
    }

    // The names descriptions and Lua use; -1 for an unknown name, null for an unknown index.
    static int32_t blendModeFromName(const char* name);
    static const char* blendModeName(int32_t mode);
    static int32_t drawStyleFromName(const char* name);
    static const char* drawStyleName(int32_t style);
    static int32_t flipFromName(const char* name);
    static const char* flipName(uint32_t flip);

    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;  // radians
    AnchorValue anchor;
    AnchorValue pivot;
    bool linkPivot = true;
    Matrix3x3 forward;
    Matrix3x3 inverse;
    bool transformed = false;
    bool transformDirty = true;
    Color color;
    Rectangle_t<float> tileRect{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t flip = 0;
    int32_t blendMode = 0;
    boost::shared_ptr<ImageFrame> imageFrame;
    ShaderHandle shader1;
    ShaderHandle shader2;
    uint32_t flags = kDefaultFlags;
    int32_t drawStyle = kDrawImage;
    bool aspectRatioCorrected = false;
    boost::shared_ptr<Quad> quad;
    bool quadOwned = false;

private:
    void copyState(const GraphicsSettings& other);
};

// A render state drawn at a position of its own rather than through the x and y readers of the
// node it belongs to: the copies that labels and buttons hand to the draw context for their
// parts.
class PlacedGraphicsSettings : public GraphicsSettings {
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
};

}  // namespace QV
