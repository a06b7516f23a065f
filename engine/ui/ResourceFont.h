#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"

namespace QV {
class BitmapFont;
class Image;
class Renderer;

// A bitmap font (list class "Font"): a description read as a Lua script when the file name ends
// in ".lua" (exactly), else as a property file with a "font" node, whose images ("image" and each
// layer's "file") lie beside it. Holds its font while loaded and remembers it weakly after an
// unload, so a font still in use is taken back instead of read again. Made by the factory the
// renderer's component registers; the renderer is borrowed. Main thread only.
class ResourceFont : public ResourceObject, public iFontResource {
public:
    explicit ResourceFont(Renderer* renderer = nullptr) : renderer(renderer) {}
    ~ResourceFont() override;

    // ResourceObject
    // A Lua description that gives nil or false makes no font and no error (not loaded). A
    // property file that does not read or has no "font" node: error 6, no font. An image that
    // does not load leaves the font (or that layer) without it, and no error.
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isSameFile(const ResourceObject& other) const override;
    bool isLoaded() const override;

    // iFontResource
    boost::shared_ptr<Font> getFontProduct() const override;

    // The held font, else the last one while it lives.
    boost::shared_ptr<BitmapFont> getFont() const;
    Renderer* getRenderer() const { return renderer; }

    // "ResourceFont", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);

private:
    void loadLuaDescription(ResourceManager* manager);
    void loadPropertyDescription(ResourceManager* manager);
    // The image beside the font's file, loaded through an image resource kept nowhere; empty when
    // it does not load.
    boost::shared_ptr<Image> loadImage(const utf8string& name, ResourceManager* manager) const;

    Renderer* renderer;  // borrowed
    boost::shared_ptr<BitmapFont> font;
    boost::weak_ptr<BitmapFont> lastFont;
};

}  // namespace QV
