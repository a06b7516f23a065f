#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// A request to play one named animation on a level sprite: the name, the cycles left, the frame
// time, what happens when the last cycle ends, the direction and whether it runs during a story.
// It does no playing itself; the sprite interprets it. Sprites hold two by value, tasks embed one
// and scripts make them from strings and tables (Lua class "Animation", base "LuaObject"). Each
// record has its own Lua table. Main thread only.
class Animation : public QV::BaseObject, public QV::LuaObject {
public:
    static constexpr const char* kClassName = "Animation";

    // whenFinished, in the order of their names ("rewind", "default", "stay").
    enum WhenFinished : int32_t { kRewind = 0, kDefault = 1, kStay = 2 };
    // playDuringStory.
    static constexpr int32_t kStoryNo = 0;
    static constexpr int32_t kStoryYes = 1;
    static constexpr int32_t kStoryUnset = 2;
    // frameTime: the animation's own frame time, or one fitted to a task's duration.
    static constexpr int32_t kFrameTimeOwn = -1;
    static constexpr int32_t kFrameTimeCalculate = -2;

    // The five values as given; playDuringStory unset.
    Animation(const QV::utf8string& name, int32_t cycles, int32_t frameTime, int32_t whenFinished, bool reversed);
    // No name, cycles 0, frame time -1, "stay", forwards, unset; then setup(value). Without a
    // value (the class registry makes records this way before it applies their description)
    // the record keeps those values.
    explicit Animation(const QV::LuaVar& value = QV::LuaVar());
    // All six fields; a Lua table of its own.
    Animation(const Animation& other);
    Animation& operator=(const Animation&) = delete;
    ~Animation() override;

    // Copies the six fields.
    void assign(const Animation& other);

    // ---- LuaObject
    // A string sets the name alone. A table goes through the base setup, then each field is
    // read by name, else by position ([1] name .. [6] playDuringStory), each only with its type:
    // "whenFinished" false or nil takes [4]; a name outside the list keeps the value;
    // "playDuringStory" nil takes [6], still nil gives unset, anything else its truth.
    void setup(const QV::LuaVar& value) override;

    // "rewind", "default", "stay"; null for any other number.
    static const char* whenFinishedName(int32_t value);
    // The index of a name of that list; -1 for anything else.
    static int32_t whenFinishedFromName(const QV::utf8string& name);

    // The Lua class "Animation" (base "LuaObject"), in AnimationLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::utf8string animation;
    int32_t cycles = 0;       // negative: without end; 0: stands on its frame
    int32_t frameTime = -1;   // ms; see kFrameTimeOwn and kFrameTimeCalculate
    int32_t whenFinished = kStay;
    bool reversed = false;
    int32_t playDuringStory = kStoryUnset;
};
