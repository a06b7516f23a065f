// The hit-mask resource kind.
#include "engine/resources/ResourceMask.h"

#include "engine/lua/LuaVar.h"
#include "engine/resources/Mask.h"

namespace QV {

ResourceMask::~ResourceMask() = default;

void ResourceMask::readDescription(const LuaVar& entry) {
    ResourceObject::readDescription(entry);
    // The mask files are taken as written: the mask resolves them itself.
    utf8string text;
    if (entry.tryGetStringField("alphaMask", text)) {
        file = text;
        mode = kAlphaMask;
    }
    if (entry.tryGetStringField("bitMask", text)) {
        file = text;
        mode = kBitMask;
    }
    LuaVar v = entry.getField("hitMaskThreshold");
    if (v.isNumber()) threshold = static_cast<float>(v.toNumber());
    int frames = 0;
    if (entry.tryGetInt("frames", frames)) frameCount = frames;
}

void ResourceMask::load(ResourceManager*) {
    if (!mask) {
        // -1 success, 4 an empty file name, 0 any other failure.
        mask = boost::make_shared<Mask>(file, mode);
        setError(mask->load(threshold));
    }
    setLoaded();
}

void ResourceMask::unload() {
    ResourceObject::unload();
    mask.reset();
}

void ResourceMask::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourceMask"); }

}  // namespace QV
