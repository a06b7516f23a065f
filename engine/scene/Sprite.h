#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/render/AnchorValue.h"
#include "engine/render/Fans.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"

namespace QV {
class Graphics;
class Image;
class ImageFrame;
class LuaState;
class LuaVar;

// The drawable node: a scene node that carries its own render state. Its box is the quad
// (0, 0, w, h); the anchor and pivot resolve against that size, and the node's position is where
// the anchor lies in the parent's space. Registered as "Sprite" (base "GameNode"). Owned through
// the node's reference count. Main thread only.
class Sprite : public GameNode, public GraphicsSettings {
public:
    // At (x, y), with an empty quad: nothing is drawn until it has a size.
    explicit Sprite(float x = 0.0f, float y = 0.0f);
    // At (x, y), sized w × h.
    Sprite(float x, float y, float w, float h);
    // At (x, y), showing the image's first frame (and sized to it).
    Sprite(float x, float y, const boost::shared_ptr<Image>& image);
    ~Sprite() override;

    // Both parts back to their defaults; the image goes, frame 0, autoSize on.
    void reset() override;
    // The node's keys (children included), the render state's keys, the image ("imageFile" with
    // "fileFrames", else "image" with "section"), "currentFrame", "autoSize", then "width" and
    // "height". "imageFile" names a file of the mounted archives: absolute paths and ".."
    // segments are refused with a log line.
    void setup(const LuaVar& desc) override;
    const boost::shared_ptr<ClipShape>& getClipShape() const override { return clipShape; }
    // Copies the whole render state and the position into the context, then draws by style.
    void draw(Graphics& graphics) override;

    // The position is the node's; changing it marks the transform.
    float getX() const override { return GameNode::getX(); }
    float getY() const override { return GameNode::getY(); }
    void setX(float value) override;
    void setY(float value) override;

    // The node's key groups of an animation step, then the sprite's (through the installed
    // builders, see setSpriteStepBuilder); the last modifier made.
    boost::shared_ptr<Modifier> createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) override;

    // The render state's, resolving named anchors and pivots against the sprite's size.
    void setImageFrame(const boost::shared_ptr<ImageFrame>& frame) override;
    void setAnchorKind(int32_t kind) override;
    void setAnchor(const AnchorValue& value) override;
    void setPivotKind(int32_t kind) override;
    void setPivot(const AnchorValue& value) override;

    // The quad becomes (0, 0, w, h) (an empty quad when both are at most 0.001); the anchor and
    // pivot follow. Nothing happens when the size is already w × h.
    virtual void setSize(float w, float h);
    virtual void setWidth(float w) { setSize(w, getHeight()); }
    virtual void setHeight(float h) { setSize(getWidth(), h); }
    float getWidth() const;
    float getHeight() const;
    void setAutoSize(bool on) { autoSize = on; }
    bool getAutoSize() const { return autoSize; }

    // ---- Image and frames
    // A new image starts at frame 0 (or keeps the frame number, clamped, when
    // resetFrameOnSetImage is off); the same image again changes nothing.
    virtual void setImage(const boost::shared_ptr<Image>& value);
    const boost::shared_ptr<Image>& getImage() const { return image; }
    // Shows frame index of the image; an index outside it shows nothing but stays stored.
    virtual void setFrame(int32_t index);
    int32_t getFrame() const { return frameIndex; }
    // The image's frame count; 1 without image.
    int32_t getFrameCount() const;
    void showFirstFrame() { setFrame(0); }
    void showLastFrame() { setFrame(getFrameCount() - 1); }
    // The size of the frame shown (0 × 0 without one).
    void sizeToFrame();
    void setresetFrameOnSetImage(bool on) { resetFrameOnSetImage = on; }
    bool getresetFrameOnSetImage() const { return resetFrameOnSetImage; }

    // ---- Clip shape
    // Makes the clip shape exactly this rectangle, kept as given (a negative width or height
    // counts from the other edge), with one fan of its corners from the minimum to the maximum
    // edges; an earlier rectangle or fans are replaced. The shape is created on first use and
    // changed in place afterwards.
    void setClipRect(const Rectangle_t<float>& rect);
    // No clipping afterwards.
    void removeClipShape() { clipShape.reset(); }
    bool hasClipShape() const { return clipShape != nullptr; }
    // The shape's rectangle as it was set; for a shape of fans only, the box around their
    // points; (0, 0, 0, 0) without a shape or points.
    Rectangle_t<float> getClipBounds() const;

    static void registerLuaClass(LuaState* state);

    // Pushed around the sprite and its children while they are drawn; empty: no clipping.
    boost::shared_ptr<ClipShape> clipShape;

private:
    void resolveAnchors();
    // "imageFile": a private image resource of a file of the mounted archives, loaded now.
    void setImageFromFile(const utf8string& file, int32_t frames);
    // "image": an image object or a resource name.
    void setImageFromValue(const LuaVar& value, const LuaVar& desc);

    int32_t frameIndex = 0;               // the frame shown (may lie outside the image)
    boost::shared_ptr<Image> image;       // whose frames are shown
    bool autoSize = true;                 // a new frame resizes the sprite to the frame's size
    bool resetFrameOnSetImage = true;     // a new image starts at frame 0
};

}  // namespace QV
