// Image resources: the entry's layout, the load over the renderer's shared textures, and the
// application's manager accessor.
#include "engine/resources/ResourceImage.h"

#include <boost/make_shared.hpp>

#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ImageLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/window/GameWindow.h"
#include "platform/system/Clock.h"

namespace QV {
namespace {
// Null until an accessor is installed, and while it is null getApplicationResourceManager answers
// null.
ResourceManagerAccessor managerAccessor = nullptr;
}  // namespace

// The template keeps only the layout. Each load copies it into a fresh Image that gets the
// texture.
ResourceImage::ResourceImage(Renderer* owner) : renderer(owner), templateImage(boost::make_shared<Image>()) {}

ResourceImage::ResourceImage(Renderer* owner, const utf8string& imageFile, int32_t frameCount, int32_t columns)
    : renderer(owner), templateImage(boost::make_shared<Image>()) {
    setFile(imageFile);
    templateImage->columns = columns;
    templateImage->setFrameCount(frameCount);
}

ResourceImage::~ResourceImage() = default;

void ResourceImage::readDescription(const LuaVar& entry) {
    ResourceObject::readDescription(entry);
    const GameWindow* window = renderer ? renderer->getWindow() : nullptr;
    // Without a renderer or window, readLayout is given 0 × 0 as the built-for size.
    templateImage->readLayout(entry, window ? window->getBuiltForWidth() : 0, window ? window->getBuiltForHeight() : 0);
    utf8string text;
    if (entry.tryGetStringField("hitMask", text)) hitMaskName = text;
    if (entry.tryGetStringField("buffer", text)) {
        // Any other text leaves the buffer mode as it was.
        if (text == "no") bufferMode = kBufferNo;
        else if (text == "yes") bufferMode = kBufferYes;
        else if (text == "software") bufferMode = kBufferSoftware;
    }
}

void ResourceImage::prepare(ResourceManager* manager) {
    // A loader already held is kept, even when the manager now holds a different one.
    if (loader) return;
    loader = boost::make_shared<ImageLoader>(file);
    if (!manager) return;
    // The manager may hand back another loader of the same source. Only an ImageLoader replaces
    // our own; otherwise the new one stays.
    auto shared = boost::dynamic_pointer_cast<ImageLoader>(manager->shareLoader(loader));
    if (shared) loader = shared;
}

void ResourceImage::load(ResourceManager* manager) {
    // An Image handed out earlier and still alive is taken back without touching the renderer or
    // file.
    if (!image) image = lastImage.lock();
    if (image) {
        setLoaded();
        return;
    }
    if (file.empty()) {
        setError(kErrorEmptyFileName);
        return;
    }
    if (!renderer) {
        setError(kErrorPrerequisites);
        return;
    }

    // A texture of this file that is still registered serves without decoding again.
    boost::shared_ptr<ImageData> data = renderer->findImageData(file);
    if (!data) {
        prepare(manager);
        int32_t width = 0, height = 0;
        // Each failure drops the loader, so the next load starts with a fresh one.
        if (!loader->getSize(width, height)) {
            loader.reset();
            setError(kErrorUnspecified);
            return;
        }
        if (!renderer->textureSizeAllowed(width, height)) {
            loader.reset();
            setError(kErrorTooBig);
            return;
        }
        if (!loader->decode()) {
            loader.reset();
            setError(kErrorUnspecified);
            return;
        }
        // At most kCreateAttempts tries, sleeping 1 ms before every try after the first. For
        // example, 3 attempts sleep twice.
        for (int32_t attempt = 0; attempt < kCreateAttempts && !data; ++attempt) {
            if (attempt > 0) platform::sys::sleepMs(1);
            data = renderer->createImageData(file, bufferMode, width, height, false, true);
        }
        // The next request tries again, with the decoded pixels still at hand.
        if (!data) return;
        // The whole decoded image goes to the texture's top-left, without edge extension or
        // alpha-only writing.
        const bool copied = loader->copyTo(0, 0, width, height, data.get(), 0, 0, false, false, 0xFFFFFFu);
        // Released now, so the decoded pixels go once no other resource shares the loader.
        loader.reset();
        if (!copied) {
            // The new texture holds no picture: it leaves the registry with this last owner,
            // so nobody finds it under the file's name.
            setError(kErrorUnspecified);
            return;
        }
    }
    // A copy of the template, so Images from this resource do not share layout state with it.
    image = boost::make_shared<Image>(*templateImage);
    image->attach(data);
    // Held weakly, so the resource does not keep the Image alive after unload but can still find
    // it while others use it.
    lastImage = image;
    setLoaded();
}

void ResourceImage::unload() {
    ResourceObject::unload();
    image.reset();
    // The loader goes only when no Image from this resource is still in use elsewhere.
    if (lastImage.expired()) loader.reset();
}

bool ResourceImage::isSameFile(const ResourceObject& other) const {
    // Another kind of resource of the same file never matches.
    return dynamic_cast<const ResourceImage*>(&other) != nullptr && ResourceObject::isSameFile(other);
}

// Counts as loaded while any Image it made is still alive, even after unload.
bool ResourceImage::isLoaded() const { return image != nullptr || !lastImage.expired(); }

// Null when there is neither a held nor a surviving Image.
boost::shared_ptr<Image> ResourceImage::lockImage() const { return image ? image : lastImage.lock(); }

void ResourceImage::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourceImage"); }

boost::shared_ptr<Image> lockImage(const ResourceImage& resource) { return resource.lockImage(); }

// Returns the accessor it replaces, so the caller can put it back.
ResourceManagerAccessor setApplicationResourceManagerAccessor(ResourceManagerAccessor accessor) {
    ResourceManagerAccessor previous = managerAccessor;
    managerAccessor = accessor;
    return previous;
}

ResourceManager* getApplicationResourceManager() { return managerAccessor ? managerAccessor() : nullptr; }

}  // namespace QV
