// The resource base: its entry keys, status text and Lua class.
#include "engine/resources/ResourceObject.h"

#include "engine/files/FileSystem.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"

namespace QV {

void ResourceObject::readDescription(const LuaVar& entry) {
    utf8string text;
    // Each key is read on its own: {id = 5, file = "a.png"} keeps the old name and sets the file.
    if (entry.tryGetStringField("id", text)) name = text;
    if (entry.tryGetStringField("workDir", text)) workDir = text;
    if (entry.tryGetStringField("file", text)) setFile(text);
}

void ResourceObject::initialize() {}

void ResourceObject::prepare(ResourceManager*) {}

void ResourceObject::unload() {
    // Clearing the error lets getLoadedResource load the resource again on its next request.
    loaded = false;
    error = kErrorNone;
}

bool ResourceObject::isSameFile(const ResourceObject& other) const {
    // An empty file never matches, not even another empty one.
    return !file.empty() && other.file == file;
}

utf8string ResourceObject::describe() const {
    // The file is quoted even when empty, giving "".
    utf8string text = "\"" + file + "\"";
    if (loaded) text += " Loaded.";
    if (error != kErrorNone) {
        // Error 4 gives: Error: Filename is empty. [4]
        text += " Error: " + getErrorText(error) + " [" + utf8string(std::to_string(error)) + "]";
    }
    return text;
}

void ResourceObject::setLoaded() { loaded = true; }

void ResourceObject::setError(int32_t code) { error = code; }

utf8string ResourceObject::getErrorText(int32_t code) {
    switch (code) {
        case kErrorNone: return "None.";
        case kErrorUnspecified: return "Unspecified.";
        case kErrorOutOfMemory: return "Out of memory.";
        case kErrorPrerequisites: return "Prerequisites not fulfilled.";
        case kErrorFileNotFound: return "File not found.";
        case kErrorEmptyFileName: return "Filename is empty.";
        case kErrorInvalidFormat: return "Invalid format.";
        case kErrorSubResource: return "A sub-resource didn't load.";
        case kErrorTooBig: return "The file or the dimensions is too big.";
        default: return "Unknown.";
    }
}

void ResourceObject::setFile(const utf8string& value) { file = normaliseFile(value); }

utf8string ResourceObject::normaliseFile(const utf8string& path) { return toRelativePath(path); }

utf8string ResourceObject::toString() const { return ToStringable::toString() + " " + describe(); }

void ResourceObject::registerLuaClass(LuaState* state) { createCppClass(state, "ResourceObject", ""); }

void ResourceObject::registerKindLuaClass(LuaState* state, const utf8string& name) {
    // The base class is registered on the first kind's registration, then each kind derives from
    // it.
    if (!isLuaClassDefined(state, "ResourceObject")) registerLuaClass(state);
    createCppClass(state, name, "ResourceObject");
}

}  // namespace QV
