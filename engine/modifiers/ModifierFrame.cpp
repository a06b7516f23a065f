// The frame modifier: frame stepping with passes, backward runs and ping-pong turns.
#include "engine/modifiers/ModifierFrame.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <utility>

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/scene/Sprite.h"

namespace QV {

ModifierFrame::ModifierFrame() { setLuaClass("ModifierFrame"); }

ModifierFrame::ModifierFrame(int32_t frame) : loops(1), frameTime(0), startFrame(frame), endFrame(frame) {
    setLuaClass("ModifierFrame");
}

ModifierFrame::ModifierFrame(int32_t frameTime, int32_t startFrame, int32_t endFrame, int32_t loops,
                             int32_t direction, int32_t type)
    : loops(loops), frameTime(frameTime), startFrame(startFrame), endFrame(endFrame), direction(direction),
      type(type) {
    setLuaClass("ModifierFrame");
}

ModifierFrame::ModifierFrame(int32_t frameTime, int32_t loops, int32_t direction, int32_t type)
    : ModifierFrame(frameTime, 0, -1, loops, direction, type) {}

ModifierFrame::~ModifierFrame() = default;

int32_t ModifierFrame::resolve(int32_t index, int32_t n) {
    if (index >= 0) return std::min(index, n - 1);
    // An index further back than the image is long would never be reached by the stepping.
    return std::max(index + n, 0);
}

int32_t ModifierFrame::step(int32_t cur, int32_t e, int32_t n) const {
    if (direction == kBackward) return cur > e ? cur - 1 : n - 1;
    return cur < e ? cur + 1 : 0;
}

int32_t ModifierFrame::update(int32_t dt) {
    SmartPtr<Sprite> sprite = target.lock();
    if (!sprite) {
        finish();
        return dt;
    }
    // A frame time of 0 or less has no steps to count: one frame and done.
    if (frameTime <= 0) {
        sprite->setFrame(startFrame);
        finish();
        return dt;
    }
    const int32_t n = sprite->getFrameCount();
    int32_t s = resolve(startFrame, n);
    int32_t e = resolve(endFrame, n);
    if (first) {
        sprite->setFrame(s);
        first = false;
    }
    int32_t cur = sprite->getFrame();
    int64_t pending = int64_t(elapsed) + dt;  // a huge dt must not overflow the sum
    while (pending >= frameTime) {
        pending -= frameTime;
        if (cur != e) {
            cur = step(cur, e, n);
            continue;
        }
        // A pass has arrived at its end frame.
        if (loops == 1) {
            elapsed = int32_t(pending);
            finish();
            return std::min(dt, elapsed);
        }
        if (loops > 0) --loops;
        if (type == kPingPong) {
            // Turn round: the turning frame is shown once, the next step already heads back.
            std::swap(startFrame, endFrame);
            std::swap(s, e);
            direction = direction == kBackward ? kForward : kBackward;
            if (cur != e) cur = step(cur, e, n);
        } else {
            cur = s;
        }
    }
    elapsed = int32_t(pending);
    sprite->setFrame(cur);
    return -1;
}

void ModifierFrame::setClient(GameNode* node) {
    Modifier::setClient(node);
    target = dynamic_cast<Sprite*>(node);
}

void ModifierFrame::clearClient() {
    Modifier::clearClient();
    target.reset();
}

void ModifierFrame::start() {
    Modifier::start();
    if (direction == kBackward) std::swap(startFrame, endFrame);
}

void ModifierFrame::finish() {
    Modifier::finish();
    SmartPtr<Sprite> sprite = target.lock();
    if (!sprite) return;
    // Resolved as the run resolves it: an end past the image would otherwise leave it blank.
    sprite->setFrame(resolve(endFrame, sprite->getFrameCount()));
}

void ModifierFrame::setup(const LuaVar& desc) {
    // The modifier keys are left out on purpose: a frame description names only its own.
    LuaObject::setup(desc);
    if (!desc.isTable()) return;
    LuaVar value = desc.getField("loopCount");
    if (value.isNumber()) loops = luaNumberToInteger<int32_t>(value.toNumber());
    value = desc.getField("frameTime");
    if (value.isNumber()) frameTime = luaNumberToInteger<int32_t>(value.toNumber());
    value = desc.getField("frameDirection");
    if (value.isString()) {
        const utf8string text = value.toString();
        if (text == "forward") direction = kForward;
        if (text == "backward") direction = kBackward;
    }
}

boost::shared_ptr<ModifierFrame> ModifierFrame::createSingleFrame(Sprite* sprite, int32_t frame) {
    auto made = boost::make_shared<ModifierFrame>(frame);
    made->setClient(sprite);
    return made;
}

boost::shared_ptr<ModifierFrame> ModifierFrame::createRange(Sprite* sprite, int32_t frameTime, int32_t startFrame,
                                                            int32_t endFrame, int32_t loops, int32_t direction,
                                                            int32_t type) {
    auto made = boost::make_shared<ModifierFrame>(frameTime, startFrame, endFrame, loops, direction, type);
    made->setClient(sprite);
    return made;
}

boost::shared_ptr<ModifierFrame> ModifierFrame::create(Sprite* sprite, int32_t frameTime, int32_t loops,
                                                       int32_t direction, int32_t type) {
    auto made = boost::make_shared<ModifierFrame>(frameTime, loops, direction, type);
    made->setClient(sprite);
    return made;
}

}  // namespace QV
