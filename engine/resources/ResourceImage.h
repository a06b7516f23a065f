#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>

#include "engine/resources/ResourceObject.h"

namespace QV {
class Image;
class ImageLoader;
class Renderer;

// An image file turned into an image: the entry's frame layout (the template) over a texture the
// renderer makes from the decoded file. Textures are shared by file name through the renderer,
// so a second resource of the same file (or this one loaded again while the texture lives)
// decodes nothing; an image still held elsewhere after an unload is taken back by the next load.
// The loader exists only during a load. Made by the factory "Image" (registered with the
// renderer) or directly for unlisted files (font images, sprites' own files). Main thread only.
class ResourceImage : public ResourceObject {
public:
    // "buffer" of the entry, handed to the renderer's image-data creation.
    enum BufferMode : int32_t { kBufferNo = 0, kBufferYes = 1, kBufferSoftware = 2 };
    // Image data requests per load before giving up until the next request.
    static constexpr int32_t kCreateAttempts = 99;

    // The factory's: an empty template. renderer is borrowed (may be null: loads fail with 2).
    explicit ResourceImage(Renderer* renderer = nullptr);
    // An unlisted file: the file normalised as entries' are, a template of frameCount frames on
    // a grid of `columns`.
    ResourceImage(Renderer* renderer, const utf8string& file, int32_t frameCount, int32_t columns);
    ~ResourceImage() override;

    // ResourceObject
    // The base keys, the template's layout, "hitMask" (a string, stored only) and "buffer"
    // ("no", "yes" or "software"; anything else leaves it).
    void readDescription(const LuaVar& entry) override;
    // Makes the loader when none is held, shared through the manager's pool when one is given.
    void prepare(ResourceManager* manager) override;
    // Takes back the last image while it lives; else errors 4 (no file), 2 (no renderer), 0 (size
    // unknown, decoding or the copy failed), 7 (texture too big). When the renderer gives no
    // image data after kCreateAttempts requests 1 ms apart, stops without error or loaded flag.
    void load(ResourceManager* manager) override;
    // The base, then the live image goes; the loader too once the last image is gone.
    void unload() override;
    bool isSameFile(const ResourceObject& other) const override;
    // A live image is held or the last one still lives.
    bool isLoaded() const override;

    // The live image, else the last one while it lives, else empty.
    boost::shared_ptr<Image> lockImage() const;
    const boost::shared_ptr<Image>& getTemplate() const { return templateImage; }
    const boost::shared_ptr<ImageLoader>& getLoader() const { return loader; }
    Renderer* getRenderer() const { return renderer; }
    int32_t getBufferMode() const { return bufferMode; }
    const utf8string& getHitMaskName() const { return hitMaskName; }

    // "ResourceImage", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);

private:
    Renderer* renderer;                      // borrowed
    boost::shared_ptr<Image> image;          // the live image while loaded
    boost::shared_ptr<Image> templateImage;  // frames, columns and scale; no image data
    boost::weak_ptr<Image> lastImage;        // the image the last load made
    boost::shared_ptr<ImageLoader> loader;   // only during a load
    int32_t bufferMode = kBufferNo;
    utf8string hitMaskName;                  // stored only
};

// resource.lockImage(): what the manager's getImage and the fonts hand out.
boost::shared_ptr<Image> lockImage(const ResourceImage& resource);

// The application's resource manager, for the libraries above that look resources up by name
// (sprites, hit masks): the application installs its accessor while the manager lives. Null (or
// none installed): no manager. Returns the accessor it replaces.
using ResourceManagerAccessor = ResourceManager* (*)();
ResourceManagerAccessor setApplicationResourceManagerAccessor(ResourceManagerAccessor accessor);
ResourceManager* getApplicationResourceManager();

}  // namespace QV
