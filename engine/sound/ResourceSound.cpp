// The sound and stream resource kinds.
#include "engine/sound/ResourceSound.h"

#include <boost/make_shared.hpp>

#include "engine/files/ArchiveFile.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/LuaVar.h"
#include "engine/sound/ResourceStream.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundStream.h"

namespace QV {
namespace {

// Returns a copy of path with the text replaced, leaving the caller's string untouched, so the
// variant lambdas can chain calls.
utf8string replaced(utf8string path, const utf8string& from, const utf8string& to) {
    path.replace(from, to, true);
    return path;
}

// Tries the variants in order, each rewriting the path further; the first that exists wins.
template <typename Step, typename... Steps>
bool findVariant(utf8string& path, Step step, Steps... steps) {
    // With N steps up to N+1 names are checked. path ends at the name that was found, or at the
    // last one tried when none exists, so a caller must not rely on the original path after a
    // failure.
    if (soundFileExists(path)) return true;
    path = step(path);
    if constexpr (sizeof...(Steps) == 0) {
        return soundFileExists(path);
    } else {
        return findVariant(path, steps...);
    }
}

// A field that is missing or not a number leaves out unchanged, so the member keeps its initial
// value or whatever an earlier description set.
void readFactor(const LuaVar& entry, const char* key, float& out) {
    LuaVar v = entry.getField(key);
    if (v.isNumber()) out = static_cast<float>(v.toNumber());
}

}  // namespace

bool soundFileExists(const utf8string& path) {
    // An empty name is never looked up.
    if (path.empty()) return false;
    // When an archive manager exists, only the archives are consulted; otherwise existence is
    // probed by opening the file.
    if (ArchiveManager* archives = getArchiveManager()) return archives->exists(path);
    return openFile(path) != nullptr;
}

utf8string rewriteSoundExtension(const utf8string& path) {
    const std::string& bytes = path.str();
    const size_t slash = bytes.find_last_of('/');
    const size_t dot = bytes.find_last_of('.');
    // A dot before the last slash belongs to a directory: "sfx.v2/beep" has no extension and is
    // returned unchanged, as is a name with no dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    const std::string extension = bytes.substr(dot + 1);
    // The comparison is case-sensitive: "theme.ogg" becomes "theme.mp3", while "theme.OGG" or
    // "theme.wav" stay as they are.
    if (extension != "ogg" && extension != "m4a") return path;
    return utf8string(bytes.substr(0, dot + 1) + "mp3");
}

// ---- ResourceSound ----

ResourceSound::~ResourceSound() = default;

void ResourceSound::readDescription(const LuaVar& entry) {
    ResourceObject::readDescription(entry);
    readFactor(entry, "volume", volume);
    readFactor(entry, "panning", panning);
    readFactor(entry, "pitch", pitch);
    // The described extension is normalised to ".mp3" here, and load starts its search from that
    // name.
    file = rewriteSoundExtension(file);
}

void ResourceSound::load(ResourceManager*) {
    // After an unload the Sound may still be alive in another owner; locking the weak pointer
    // revives it without decoding the file again.
    if (!sound) sound = lastSound.lock();
    if (sound) {
        setLoaded();
        return;
    }
    // The Sound is created and remembered before the file is looked up, with the description's
    // factors as its defaults.
    sound = boost::make_shared<Sound>(volume, panning, pitch);
    lastSound = sound;
    // Starting from "sfx/hit.mp3", the names tried are "sfx/hit.mp3", the same name after the
    // first step, then "sfx/hit.m4a" and "sfx/hit.ogg"; file keeps the one found.
    const bool found = findVariant(
        file, [](const utf8string& p) { return replaced(replaced(p, "m4a", "mp3"), "ogg", "mp3"); },
        [](const utf8string& p) { return replaced(p, "mp3", "m4a"); },
        [](const utf8string& p) { return replaced(p, "m4a", "ogg"); });
    // A missing file returns before setLoaded, so the resource is not marked loaded.
    if (!found) {
        setError(kErrorFileNotFound);
        return;
    }
    // A decode failure still marks the resource loaded. Sound::load also returns true without a
    // sample when sound is off.
    if (!sound->load(file)) setError(kErrorUnspecified);
    setLoaded();
}

void ResourceSound::unload() {
    ResourceObject::unload();
    // Only the strong reference goes; lastSound still reaches the Sound while any other owner
    // keeps it.
    sound.reset();
}

// Stays loaded as long as some owner keeps the last Sound alive, even after unload.
bool ResourceSound::isLoaded() const { return sound != nullptr || !lastSound.expired(); }

boost::shared_ptr<Sound> ResourceSound::getSoundProduct() const { return sound ? sound : lastSound.lock(); }

void ResourceSound::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourceSound"); }

// ---- ResourceStream ----

ResourceStream::~ResourceStream() = default;

void ResourceStream::readDescription(const LuaVar& entry) {
    ResourceObject::readDescription(entry);
    readFactor(entry, "volume", volume);
    readFactor(entry, "panning", panning);
    file = rewriteSoundExtension(file);
}

void ResourceStream::load(ResourceManager*) {
    // Same weak revival as for sounds.
    if (!stream) stream = lastStream.lock();
    if (stream) {
        setLoaded();
        return;
    }
    stream = boost::make_shared<SoundStream>();
    lastStream = stream;
    // The stream search starts at ".ogg": "music/a.mp3" becomes "music/a.ogg", then the steps try
    // "music/a.mp3" and "music/a.m4a".
    file = replaced(replaced(file, "m4a", "ogg"), "mp3", "ogg");
    const bool found = findVariant(
        file, [](const utf8string& p) { return replaced(replaced(p, "m4a", "mp3"), "ogg", "mp3"); },
        [](const utf8string& p) { return replaced(p, "mp3", "m4a"); });
    if (!found) {
        setError(kErrorFileNotFound);
        return;
    }
    // The file is opened now and handed to the stream; the kit opens its own stream from it only
    // when it is first played.
    std::shared_ptr<ArchiveFile> opened = openFile(file);
    if (opened) {
        stream->setFile(std::move(opened), volume, panning);
    } else {
        setError(kErrorFileNotFound);
    }
    setLoaded();
}

void ResourceStream::unload() {
    ResourceObject::unload();
    stream.reset();
}

bool ResourceStream::isLoaded() const { return stream != nullptr || !lastStream.expired(); }

boost::shared_ptr<SoundStream> ResourceStream::getStreamProduct() const { return stream ? stream : lastStream.lock(); }

void ResourceStream::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourceStream"); }

}  // namespace QV
