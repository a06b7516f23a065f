// The animation record: its constructors and its set-up from a string or a table.
#include "game/level/Animation.h"

#include <iterator>

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

namespace {

// Each name's index is its whenFinished value, so this order must match the enum: "rewind" 0,
// "default" 1, "stay" 2.
constexpr const char* kWhenFinishedNames[] = {"rewind", "default", "stay"};

int32_t truncated(const QV::LuaVar& value) { return QV::luaNumberToInteger<int32_t>(value.toNumber()); }

// The named field, else the element at index, when it has the Lua type the test accepts; an
// empty handle otherwise.
template <typename Test>
QV::LuaVar namedOrAt(const QV::LuaVar& table, const char* name, int index, Test test) {
    // A named field of the wrong type falls through to the position; for example {cycles = "x",
    // "walk", 3} gives cycles 3, read from [2].
    QV::LuaVar named = table.getField(name);
    if (test(named)) return named;
    QV::LuaVar at = table.getIndex(index);
    if (test(at)) return at;
    return QV::LuaVar();
}

}  // namespace

Animation::Animation(const QV::utf8string& name, int32_t cycles, int32_t frameTime, int32_t whenFinished,
                     bool reversed)
    : animation(name), cycles(cycles), frameTime(frameTime), whenFinished(whenFinished), reversed(reversed) {
    setLuaClass(kClassName);
}

Animation::Animation(const QV::LuaVar& value) {
    setLuaClass(kClassName);
    // The empty default handle skips setup, so records built without a value keep the member
    // defaults.
    if (!value.isEmpty()) setup(value);
}

// The LuaObject base is default-constructed rather than copied, and the class is set again on it.
Animation::Animation(const Animation& other)
    : QV::BaseObject(other),
      QV::LuaObject(),
      animation(other.animation),
      cycles(other.cycles),
      frameTime(other.frameTime),
      whenFinished(other.whenFinished),
      reversed(other.reversed),
      playDuringStory(other.playDuringStory) {
    setLuaClass(kClassName);
}

Animation::~Animation() = default;

// Only the six fields change; this record's Lua table and class stay as they are.
void Animation::assign(const Animation& other) {
    animation = other.animation;
    cycles = other.cycles;
    frameTime = other.frameTime;
    whenFinished = other.whenFinished;
    reversed = other.reversed;
    playDuringStory = other.playDuringStory;
}

void Animation::setup(const QV::LuaVar& value) {
    // A string returns before the base setup, so every other field, playDuringStory included,
    // keeps its value.
    if (value.isString()) {
        animation = value.toString();
        return;
    }
    if (!value.isTable()) {
        // Nothing to read: an absent play-during-story setting is unset.
        playDuringStory = kStoryUnset;
        return;
    }
    // The base setup runs first; the six keys it does not handle are read below.
    QV::LuaObject::setup(value);
    auto isString = [](const QV::LuaVar& v) { return v.isString(); };
    auto isNumber = [](const QV::LuaVar& v) { return v.isNumber(); };
    auto isBoolean = [](const QV::LuaVar& v) { return v.isBoolean(); };
    // Each field keeps its current value when neither the name nor the position has the accepted
    // type; {"walk", "x"} sets the name and keeps cycles.
    if (QV::LuaVar v = namedOrAt(value, "animation", 1, isString); v.isString()) animation = v.toString();
    if (QV::LuaVar v = namedOrAt(value, "cycles", 2, isNumber); v.isNumber()) cycles = truncated(v);
    if (QV::LuaVar v = namedOrAt(value, "frameTime", 3, isNumber); v.isNumber()) frameTime = truncated(v);
    QV::LuaVar finished = value.getField("whenFinished");
    // This tests truth, not type: whenFinished = 1 is truthy, so [4] is not read, and since 1 is
    // no string the value is kept.
    if (!finished.toBool()) finished = value.getIndex(4);
    if (finished.isString()) {
        const int32_t index = whenFinishedFromName(finished.toString());
        if (index >= 0) whenFinished = index;
    }
    if (QV::LuaVar v = namedOrAt(value, "reversed", 5, isBoolean); v.isBoolean()) reversed = v.toBool();
    QV::LuaVar story = value.getField("playDuringStory");
    // Only nil falls through, so {playDuringStory = false, [6] = true} gives kStoryNo.
    if (story.isNil()) story = value.getIndex(6);
    if (story.isNil()) {
        playDuringStory = kStoryUnset;
    } else {
        playDuringStory = story.toBool() ? kStoryYes : kStoryNo;
    }
}

const char* Animation::whenFinishedName(int32_t value) {
    // The bounds check keeps out-of-range values from indexing the array; 3 or -1 gives null.
    if (value < 0 || value >= static_cast<int32_t>(std::size(kWhenFinishedNames))) return nullptr;
    return kWhenFinishedNames[value];
}

int32_t Animation::whenFinishedFromName(const QV::utf8string& name) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kWhenFinishedNames)); ++i) {
        if (name == kWhenFinishedNames[i]) return i;
    }
    return -1;
}
