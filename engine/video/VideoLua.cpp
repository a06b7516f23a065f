// The Lua classes "Video" and "TheoraVideo": every binding forwards to one video operation.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/video/TheoraVideo.h"

namespace QV {

void Video::registerLuaClass(LuaState* state) {
    // Sprite is registered first when missing, so the Video class can name it as its base. Without
    // a class table, no bindings are added.
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Video", "Sprite");
    if (!cls.isTable()) {
        log("Video: the engine scripts did not create the Lua class \"Video\"\n");
        return;
    }
    // Each getter and setter is bound under its method name and a property name. Calls go through
    // the virtual functions, so a TheoraVideo answers with its own.
    bindGetter(cls, "isPlaying", "playing", boundFunction(state, +[](Video* self) { return self->isPlaying(); }));
    bindGetter(cls, "isPaused", "paused", boundFunction(state, +[](Video* self) { return self->isPaused(); }));
    bindGetter(cls, "getVolume", "volume", boundMethod(state, &Video::getVolume));
    bindGetter(cls, "getFileName", "fileName", boundMethod(state, &Video::getFileName));
    bindGetter(cls, "getHoldLastFrame", "holdLastFrame", boundMethod(state, &Video::getHoldLastFrame));

    // Setting paused to false calls play, which on a TheoraVideo also opens the file when there is
    // no decoder, restarting a stopped video.
    bindSetter(cls, "setPaused", "paused", boundFunction(state, +[](Video* self, bool paused) {
                   if (paused) self->pause();
                   else self->play();
               }));
    bindSetter(cls, "setVolume", "volume", boundFunction(state, +[](Video* self, float v) { self->setVolume(v); }));
    bindSetter(cls, "setHoldLastFrame", "holdLastFrame",
               boundFunction(state, +[](Video* self, bool on) { self->setHoldLastFrame(on); }));
    bindSetter(cls, "setLooped", "looped", boundFunction(state, +[](Video* self, bool on) { self->setLooped(on); }));
    // The customStream property takes a resource name and resolves it through
    // setCustomStreamByName.
    bindSetter(cls, "setCustomStream", "customStream", boundMethod(state, &Video::setCustomStreamByName));

    cls["open"] = boundFunction(state, +[](Video* self, utf8string name) { return self->open(name); });
    cls["play"] = boundFunction(state, +[](Video* self) { self->play(); });
    cls["pause"] = boundFunction(state, +[](Video* self) { self->pause(); });
    cls["stop"] = boundFunction(state, +[](Video* self) { self->stop(); });
    // hide and show change only visibility unless their flag also pauses or plays.
    cls["hide"] = boundFunction(state, +[](Video* self, bool alsoPause) {
        self->setVisible(false);
        if (alsoPause) self->pause();
    });
    cls["show"] = boundFunction(state, +[](Video* self, bool alsoPlay) {
        self->setVisible(true);
        if (alsoPlay) self->play();
    });
}

void TheoraVideo::registerLuaClass(LuaState* state) {
    // TheoraVideo adds no bindings of its own and gets Video's through its base.
    if (!isLuaClassDefined(state, "Video")) Video::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "TheoraVideo", "Video");
    if (!cls.isTable()) log("TheoraVideo: the engine scripts did not create the Lua class \"TheoraVideo\"\n");
}

}  // namespace QV
