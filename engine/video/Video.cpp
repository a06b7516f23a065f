/*
 * Keeps the video's file name and looks up its custom music stream among the application's stream
 * resources.
 */
#include "engine/video/Video.h"

#include "engine/core/Platform.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/SoundStream.h"

namespace QV {

Video::Video() { setLuaClass("Video"); }

Video::~Video() = default;

bool Video::open(const utf8string& name) {
    fileName = name;
    return !name.empty();
}

void Video::setCustomStreamByName(const utf8string& name) {
    ResourceManager* manager = getApplicationResourceManager();
    // A missing manager or an unknown name also clears any stream set before.
    customStream = manager ? manager->getStream(name) : boost::shared_ptr<SoundStream>();
    if (!customStream) logf("Video: no stream resource \"%s\" for the custom stream\n", name.c_str());
}

}  // namespace QV
