#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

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
class ModifierFrame;

// The drawable node: a scene node that carries its own render state. Its box is the quad
// (0, 0, w, h) (box space); the anchor and pivot resolve against that size, the node's position
// is where the anchor lies in the parent's space, and children live in node space (box space
// moved so that the anchor is the origin). Registered as "Sprite" (base "GameNode"). Owned
// through the node's reference count; shares its image, frame and tooltip text by shared
// pointers. Main thread only.
class Sprite : public GameNode, public GraphicsSettings {
public:
    // At (x, y), with an empty quad: nothing is drawn until it has a size.
    explicit Sprite(float x = 0.0f, float y = 0.0f);
    // At (x, y), sized w × h.
    Sprite(float x, float y, float w, float h);
    // At (x, y), showing the image's first frame (and sized to it).
    Sprite(float x, float y, const boost::shared_ptr<Image>& image);
    // A new node with the source's name, position, tag, flags, render state, image, frame
    // number, clip shape and tooltip text (the last two copied, so that changing one sprite's
    // never changes the other's); no links, no frame animation.
    Sprite(const Sprite& other);
    Sprite& operator=(const Sprite&) = delete;
    // Stops the animations whose client the sprite is before it lets go of anything.
    ~Sprite() override;

    // ---- GameNode
    // Both parts back to their defaults: an empty quad at the origin, no clip shape, image or
    // tooltip, frame 0, autoSize on, the frame animation stopped. resetFrameOnSetImage stays.
    void reset() override;
    // The node's keys, the render state's, then "image" (a light userdata), "currentFrame",
    // "autoSize" (false only) and "tooltip" (the text, which setup reads back as a text key).
    // The size, the clip shape and the frame animation are not written.
    void writeDescription(LuaVar& desc) const override;
    const boost::shared_ptr<ClipShape>& getClipShape() const override { return clipShape; }
    // Copies the whole render state into the context, then draws the frame onto the quad.
    void draw(Graphics& graphics) override;
    // The render state and the sprite's own matrices made the context's, as draw does first.
    void loadDrawState(Graphics& graphics);
    // The position is the node's; changing it marks the transform.
    float getX() const override { return GameNode::getX(); }
    float getY() const override { return GameNode::getY(); }
    void setX(float value) override;
    void setY(float value) override;
    // The box's corners and centre in the parent's space (rotation and scale ignored).
    Point_t<float> getTopLeft() const override;
    Point_t<float> getBottomRight() const override;
    Point_t<float> getCenter() const override;
    // toGlobal of node-space points, which subtracts the anchor once more: with an anchor
    // other than (0, 0) these lie a further anchor's length up and to the left of the box's
    // corner and centre. Scripts rely on these places; use toGlobal(0, 0) for the corner.
    Point_t<float> getScreenTopLeft() const override;
    Point_t<float> getScreenCenter() const override;
    // A screen point to a box point: through the inverse transforms from the root down, then
    // the anchor added, then the flips.
    Point_t<float> toLocal(float px, float py) const override;
    // The render state's inverse matrix; false (m untouched) when the sprite is not transformed.
    bool getInverseTransform(Matrix3x3& m) const override;
    // A box point to the screen: the flips, the anchor taken off, then the transforms up to the
    // root.
    Point_t<float> toGlobal(float px, float py) const override;
    // The render state's forward matrix; false (m untouched) when the sprite is not transformed.
    bool getTransform(Matrix3x3& m) const override;
    // The quad through m × the sprite's transform (m maps the parent's space to the target);
    // the empty box for a quad without area.
    NodeBounds getScreenBounds(const Matrix3x3& m) const override;
    // Whether the screen point hits the quad; never for a quad without area.
    bool isInside(float px, float py) const override;
    bool hasTooltip() const override { return tooltip != nullptr; }
    // The node's key groups of an animation step, then the sprite's (through the installed
    // builders, see setSpriteStepBuilder); the last modifier made.
    boost::shared_ptr<Modifier> createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) override;

    // ---- LuaObject
    // In this order: the node's keys (children included), the render state's keys, the image
    // ("imageFile" with "fileFrames", else "image" with "section"), "currentFrame", "autoSize",
    // "tooltip" (a text key), "width" and "height", "shape" (a quad table; the anchor is not
    // resolved again), "frameTime" with "frameDirection". "imageFile" names a file of the mounted
    // archives: absolute paths and ".." segments are refused with a log line.
    void setup(const LuaVar& desc) override;

    // ---- GraphicsSettings
    // A new frame resizes the sprite to it while autoSize is on; the same frame changes nothing.
    // frameIndex is left as it is.
    void setImageFrame(const boost::shared_ptr<ImageFrame>& frame) override;
    // The render state's, then named anchors and pivots resolved against the sprite's size
    // (a plain render state resolves them against its frame). The point forms keep the base's.
    void setAnchorKind(int32_t kind) override;
    void setAnchor(const AnchorValue& value) override;
    void setPivotKind(int32_t kind) override;
    void setPivot(const AnchorValue& value) override;

    // ---- Sprite, in the order derived classes override them
    // Edges in the parent's space: x − ax, y − ay, then + w and + h (rotation and scale ignored).
    virtual float getLeft() const;
    virtual float getTop() const;
    virtual float getRight() const;
    virtual float getBottom() const;
    // Edges in node space: −ay, −ax, w − ax, h − ay.
    virtual float getLocalTop() const;
    virtual float getLocalLeft() const;
    virtual float getLocalRight() const;
    virtual float getLocalBottom() const;
    virtual float getCenterX() const;
    virtual float getCenterY() const;
    virtual void setWidth(float w) { setSize(w, getHeight()); }
    virtual void setHeight(float h) { setSize(getWidth(), h); }
    // The box's centre in node space.
    virtual Point_t<float> getLocalCenter() const;
    // toGlobal(w − ax, h − ay): like the other screen getters, an anchor's length too far up and
    // left unless the anchor is (0, 0).
    virtual Point_t<float> getScreenBottomRight() const;
    // Scaled by the render state's scale, rotation and skew ignored.
    virtual Point_t<float> getScaledTopLeft() const;
    virtual Point_t<float> getScaledCenter() const;
    virtual Point_t<float> getScaledLocalCenter() const;
    virtual Point_t<float> getSize() const;
    virtual Point_t<float> getScaledSize() const;
    // The quad becomes (0, 0, w, h) (an empty quad when both are at most 0.001); the anchor and
    // pivot follow. Nothing happens when the size is already w × h.
    virtual void setSize(float w, float h);
    // Changes the anchor and moves the sprite by the difference of the anchor points, so the
    // picture stays where it is (the difference is neither scaled nor rotated).
    virtual void relocateAnchor(int32_t kind);
    virtual void relocateAnchor(const AnchorValue& value);
    // The same, and every child (obsolete ones too) moved back by that difference, so the
    // children stay where they are as well.
    virtual void relocateAnchorWithChildren(const AnchorValue& value);
    // Changes the pivot and moves the sprite by the change of its transform's translation.
    virtual void relocatePivot(int32_t kind);
    virtual void relocatePivot(const AnchorValue& value);
    // An empty text removes the tooltip; otherwise the text is stored (in place when there is
    // one already). The tooltip label overrides this.
    virtual void setTooltip(const utf8string& text);
    // Shows frame index of the image; an index outside it shows nothing but stays stored.
    virtual void setFrame(int32_t index);
    virtual const boost::shared_ptr<Image>& getImage() const { return image; }
    // A new image starts at frame 0 (or keeps the frame number, clamped, when
    // resetFrameOnSetImage is off); the same image again changes nothing.
    virtual void setImage(const boost::shared_ptr<Image>& value);
    // (x + qx, y + qy, w, h), (qx, qy) the origin of the quad's bounds.
    virtual Rectangle_t<float> getRect() const;
    // Multiply the inverse transforms (the transforms) of the sprite (with includeSelf, else
    // its parent) and its ancestors up to ancestor (excluded; null: the root) into m; whether
    // any of them contributed.
    virtual bool getInverseTransformTo(Matrix3x3& m, const GameNode* ancestor, bool includeSelf) const;
    virtual bool getTransformTo(Matrix3x3& m, const GameNode* ancestor, bool includeSelf) const;
    // Calls the Lua table's field of that name ("onClick", "valueChanged", ...) with the
    // table's "target" when the field is a function or a table; its first result, nil
    // otherwise or when the call fails. Never raises into the caller.
    virtual LuaVar fireEvent(const utf8string& name);

    // ---- Size
    float getWidth() const;
    float getHeight() const;
    void setAutoSize(bool on) { autoSize = on; }
    bool getAutoSize() const { return autoSize; }

    // ---- Image and frames
    int32_t getFrame() const { return frameIndex; }
    // The image's frame count; 1 without image.
    int32_t getFrameCount() const;
    void showFirstFrame() { setFrame(0); }
    // Frame 0 without an image, or with an image that has no frames.
    void showLastFrame() { setFrame(getFrameCount() > 1 ? getFrameCount() - 1 : 0); }
    // The size of the frame shown (0 × 0 without one).
    void sizeToFrame();
    void setresetFrameOnSetImage(bool on) { resetFrameOnSetImage = on; }
    bool getresetFrameOnSetImage() const { return resetFrameOnSetImage; }
    // The frame-stepping modifier of "frameTime"; empty when none runs.
    const boost::shared_ptr<ModifierFrame>& getFrameAnimation() const { return frameAnimation; }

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

    // ---- Tooltip
    // The localised text of the key (QV.getText) as the tooltip; a key without text removes it.
    // Nothing happens without the application's data manager.
    void setTooltipById(const LuaVar& key);
    // A copy of the text; empty without a tooltip.
    utf8string getTooltip() const { return tooltip ? *tooltip : utf8string(); }

    // ---- Commands
    // Gives every node of root's subtree (root included) whose click handler field is empty a
    // Lua function that calls onRoutedClick on this sprite with the clicked node, or with its own
    // node when called without one (a click event passes the table's "target", usually nil). The
    // function holds the sprite and its node weakly: once the sprite is gone a routed click does
    // nothing.
    void routeClicksToHandleCommand(GameNode* root);
    // The Lua table's "handleCommand"(self, name, node) when it is a function, then the native
    // handleCommand(name, node); the name is the node's (empty without a node).
    void onRoutedClick(GameNode* node);

    // The Lua class "Sprite" (base "GameNode"), in SpriteLua.cpp.
    static void registerLuaClass(LuaState* state);

    // Pushed around the sprite and its children while they are drawn; empty: no clipping.
    boost::shared_ptr<ClipShape> clipShape;

private:
    void resolveAnchors();
    // "imageFile": a private image resource of a file of the mounted archives, loaded now.
    void setImageFromFile(const utf8string& file, int32_t frames);
    // "image": an image object or a resource name.
    void setImageFromValue(const LuaVar& value, const LuaVar& desc);
    // "frameTime": stops the running frame animation; a time above 0 starts a new one.
    void restartFrameAnimation(int32_t frameTime, int32_t direction);
    // The anchor point in box space.
    float anchorX() const { return anchor.x; }
    float anchorY() const { return anchor.y; }
    // The render state's matrices brought up to date; they are a cache of the const state.
    Sprite& cache() const { return const_cast<Sprite&>(*this); }

    int32_t frameIndex = 0;                          // the frame shown (may lie outside the image)
    boost::shared_ptr<Image> image;                  // whose frames are shown
    boost::shared_ptr<utf8string> tooltip;           // never a handle to an empty text
    bool autoSize = true;                            // a new frame resizes the sprite to the frame's size
    bool resetFrameOnSetImage = true;                // a new image starts at frame 0
    boost::shared_ptr<ModifierFrame> frameAnimation;  // kept only to stop it again
};

// "frameTime" makes a frame animation, which lives with the modifiers above this layer: the
// animation code installs the animator, and tests install their own. The animator stops
// `running` (marks it removed) when it is not empty and, for a frameTime above 0, returns a new
// endless, looping frame animation over every frame of the sprite, in direction 0 (forward) or
// 1 (backward), with the sprite as its client, added to the application's animation tree;
// otherwise it returns empty. Without an animator no frame animation runs. Returns the animator
// it replaces. Main thread only.
using SpriteFrameAnimator = boost::shared_ptr<ModifierFrame> (*)(Sprite* sprite,
                                                                 const boost::shared_ptr<ModifierFrame>& running,
                                                                 int32_t frameTime, int32_t direction);
SpriteFrameAnimator setSpriteFrameAnimator(SpriteFrameAnimator animator);
SpriteFrameAnimator getSpriteFrameAnimator();

// Frames reach scripts as light userdata ("imageFrame"). Only an address handed out here is
// taken back, and only while that frame lives, so a stray or stale address is never used.
// Main thread only.
LuaVar imageFrameToLua(LuaState* state, const boost::shared_ptr<ImageFrame>& frame);
// Empty for anything else, nil included.
boost::shared_ptr<ImageFrame> imageFrameFromLua(const LuaVar& value);

}  // namespace QV
