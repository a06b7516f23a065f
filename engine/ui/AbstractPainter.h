#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {
class Image;
class ImageFrame;
class LuaState;
class LuaVar;

// The base of the painters that draw a dialog's background into an image of its own: it keeps
// the names of the painter's images and resolves them in its resource section, fits the sizes a
// dialog asks for, creates the background image and paints into it. Images are addressed row by
// row: 0 top-left, 1 top, 2 top-right, 3 left, 4 centre, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right. Owned through shared pointers (a dialog holds its painter); no Lua table of
// its own. Main thread only.
class AbstractPainter : public BaseObject {
public:
    AbstractPainter();
    ~AbstractPainter() override;
    AbstractPainter(const AbstractPainter&) = delete;
    AbstractPainter& operator=(const AbstractPainter&) = delete;

    // ---- AbstractPainter, in the order painters override them
    // "section" (string), "images" (a table of names; "" leaves that index without image) and
    // "clearImageOnLock" (boolean); every key is optional.
    virtual void readDescription(const LuaVar& description);
    // No caller; does nothing.
    virtual void reserved3() {}
    // Paints the background into the frame; true on success, which clears the repaint mark.
    virtual bool paintInto(const boost::shared_ptr<ImageFrame>& frame) = 0;
    // A new image for a background of that size: here the renderer's "Painter background" of
    // ceil(width) × ceil(height) pixels; empty without a renderer.
    virtual boost::shared_ptr<Image> createBackground(float width, float height);
    // The first frame of image `index`, the images being resolved on the first call; empty
    // past the last name, for an empty name or an image that does not load.
    virtual boost::shared_ptr<ImageFrame> getImage(int32_t index);
    // The size a painter can draw for a requested one (frames made of whole tiles).
    virtual float fitWidth(float width) = 0;
    virtual float fitHeight(float height) = 0;

    // The repaint mark: set for a new painter and whenever the background must be drawn again.
    bool getNeedsPaint() const { return needsPaint; }
    void setNeedsPaint(bool value) { needsPaint = value; }
    // A new section marks the painter for repainting and resolves the images again.
    void setSection(const utf8string& value);
    const utf8string& getSection() const { return section; }
    const QVVector<utf8string>& getImageNames() const { return imageNames; }
    bool getClearImageOnLock() const { return clearImageOnLock; }
    void setClearImageOnLock(bool value) { clearImageOnLock = value; }

    // The Lua class "AbstractPainter" (no base, no methods); painter factories register it.
    static void registerLuaClass(LuaState* state);

protected:
    // The renderer's new image of ceil(width) × ceil(height) pixels; empty without a renderer
    // or for a size that is not positive.
    static boost::shared_ptr<Image> createImage(float width, float height);
    // The game window's built-for scale; 1 without a game window or while it is not positive.
    static float builtForScale();
    // Resolves every name as name ":" section through the application's resource manager.
    void loadImages();

    bool needsPaint = true;
    bool imagesLoaded = false;
    utf8string section;
    QVVector<utf8string> imageNames;
    QVVector<boost::shared_ptr<ImageFrame>> images;  // first frames, at the names' indices
    bool clearImageOnLock = false;
};

}  // namespace QV
