#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/WeakPtr.h"
#include "engine/modifiers/Modifier.h"

namespace QV {
class LuaState;
class LuaVar;
class Sprite;

// Steps a sprite through the frames of its image: from a start frame to an end frame, one frame
// per frameTime, for a number of passes (-1 endless), forward or backward, looping or
// ping-ponging. A negative frame index counts from the end of the image (-1 is the last frame).
// The sprite is its client and is held weakly. Shared-pointer owned like every modifier. Main
// thread only.
class ModifierFrame : public Modifier {
public:
    static constexpr int32_t kForward = 0;
    static constexpr int32_t kBackward = 1;
    static constexpr int32_t kLoop = 0;
    static constexpr int32_t kPingPong = 1;

    // Every frame, endlessly, 100 ms each, forward, looping (the class's description default).
    ModifierFrame();
    // Shows that one frame and ends.
    explicit ModifierFrame(int32_t frame);
    ModifierFrame(int32_t frameTime, int32_t startFrame, int32_t endFrame, int32_t loops, int32_t direction,
                  int32_t type);
    // Over every frame of the image.
    ModifierFrame(int32_t frameTime, int32_t loops, int32_t direction, int32_t type);
    ~ModifierFrame() override;

    // Modifier
    // Shows the frame due after dt more milliseconds. Ends, handing on what is left of dt, when
    // the last pass arrives at the end frame; with a frame time of 0 or less it shows the start
    // frame and ends at once; without a sprite it ends at once.
    int32_t update(int32_t dt) override;
    void setClient(GameNode* node) override;
    void clearClient() override;
    // The base start; a backward run then swaps its start and end frames.
    void start() override;
    // The sprite shows the end frame, resolved as the run resolves it.
    void finish() override;

    // LuaObject: "loopCount", "frameTime" and "frameDirection" ("forward" or "backward"). The
    // modifier keys ("client", "name", "onTick") are not read.
    void setup(const LuaVar& desc) override;

    // A new modifier with the sprite as its client.
    static boost::shared_ptr<ModifierFrame> createSingleFrame(Sprite* sprite, int32_t frame);
    static boost::shared_ptr<ModifierFrame> createRange(Sprite* sprite, int32_t frameTime, int32_t startFrame,
                                                        int32_t endFrame, int32_t loops, int32_t direction,
                                                        int32_t type);
    static boost::shared_ptr<ModifierFrame> create(Sprite* sprite, int32_t frameTime, int32_t loops,
                                                   int32_t direction, int32_t type);

    int32_t getLoops() const { return loops; }
    int32_t getFrameTime() const { return frameTime; }
    int32_t getStartFrame() const { return startFrame; }
    int32_t getEndFrame() const { return endFrame; }
    int32_t getDirection() const { return direction; }
    int32_t getType() const { return type; }

    // The Lua class "ModifierFrame" (base "Modifier"), in ModifierFrameLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    // Index i of an image of n frames: past the end clamps to the last frame, a negative index
    // counts from the end; one reaching before the first frame clamps to 0.
    static int32_t resolve(int32_t index, int32_t n);
    // The frame after cur on the way to e in the current direction; past the range a forward
    // run wraps to the first frame of the image, a backward one to the last.
    int32_t step(int32_t cur, int32_t e, int32_t n) const;

    WeakPtr<Sprite> target;
    int32_t loops = -1;
    int32_t frameTime = 100;
    int32_t startFrame = 0;
    int32_t endFrame = -1;
    int32_t elapsed = 0;
    int32_t direction = kForward;
    int32_t type = kLoop;
    bool first = true;
};

}  // namespace QV
