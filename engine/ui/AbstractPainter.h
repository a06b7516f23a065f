#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/BaseObject.h"

namespace QV {
class Image;
class ImageFrame;
class LuaState;

// The base of the painters that draw a dialog's background into an image of its own: it fits
// the sizes a dialog asks for, creates the background image and paints into it. Only what a
// dialog calls lives here so far; the frame painters extend it. Owned through shared pointers
// (a dialog holds its painter). Main thread only.
class AbstractPainter : public BaseObject {
public:
    AbstractPainter() = default;
    ~AbstractPainter() override = default;
    AbstractPainter(const AbstractPainter&) = delete;
    AbstractPainter& operator=(const AbstractPainter&) = delete;

    // ---- AbstractPainter, in the order painters override them
    // Paints the background into the frame; true on success, which clears the repaint mark.
    virtual bool paintInto(const boost::shared_ptr<ImageFrame>& frame) = 0;
    // A new image for a background of that size: here the renderer's "Painter background" of
    // ceil(width) × ceil(height) pixels; empty without a renderer.
    virtual boost::shared_ptr<Image> createBackground(float width, float height);
    // The size a painter can draw for a requested one (frames made of whole tiles).
    virtual float fitWidth(float width) = 0;
    virtual float fitHeight(float height) = 0;

    // The repaint mark: set for a new painter and whenever the background must be drawn again.
    bool getNeedsPaint() const { return needsPaint; }
    void setNeedsPaint(bool value) { needsPaint = value; }

    // The Lua class "AbstractPainter" (no base, no methods); painter factories register it.
    static void registerLuaClass(LuaState* state);

protected:
    // The renderer's new image of ceil(width) × ceil(height) pixels; empty without a renderer
    // or for a size that is not positive.
    static boost::shared_ptr<Image> createImage(float width, float height);

private:
    bool needsPaint = true;
};

}  // namespace QV
