#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/modifiers/Modifier.h"

namespace QV {
class Sound;
class SoundNode;

// Plays a sound once, at its first update, either directly or through a sound node (which is then
// its client). Without waiting it ends at once; waiting (0x2) it ends when the sound's length has
// passed; looping and waiting (0x1 | 0x2) it runs until it is removed, and removal (or its
// destruction) stops the loop. A loop that is not waited for plays on after the modifier.
// Shared-pointer owned like every modifier; holds its sound and its sound node. Main thread only.
class ModifierSound : public Modifier {
public:
    static constexpr uint32_t kLoop = 0x1;
    static constexpr uint32_t kWait = 0x2;

    // sound may be empty: the modifier then ends at its first update without a sound.
    ModifierSound(const boost::shared_ptr<Sound>& sound, float volume, float pan, float pitch, uint32_t options);
    // The sound resource of that name, through the application's resource manager.
    ModifierSound(const utf8string& name, float volume, float pan, float pitch, uint32_t options);
    // Stops a loop it waits for.
    ~ModifierSound() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // A loop it waits for stops with the removal.
    void setRemoved(bool value) override;
    // A sound finished from outside before its first update still plays once.
    void finish() override;

    // ModifierSound
    // Plays through the node instead of the sound; the node becomes the client.
    virtual void setSoundNode(SoundNode* node);

    static boost::shared_ptr<ModifierSound> create(const boost::shared_ptr<Sound>& sound, float volume, float pan,
                                                   float pitch, uint32_t options);

    const boost::shared_ptr<Sound>& getSound() const { return sound; }
    const SmartPtr<SoundNode>& getSoundNode() const { return soundNode; }
    bool hasPlayed() const { return played; }
    int32_t getRemaining() const { return remaining; }
    // The channel of a direct play, -1 for none (or once stopped).
    int32_t getChannel() const { return channel; }

private:
    bool loopsUntilRemoved() const { return (options & (kLoop | kWait)) == (kLoop | kWait); }
    void play();
    // Stops the endless loop of a loop-and-wait sound, once.
    void stopLoop();

    SmartPtr<SoundNode> soundNode;
    boost::shared_ptr<Sound> sound;
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
    bool played = false;
    int32_t remaining = 0;
    int32_t channel = -1;
    bool loopStopped = false;
};

}  // namespace QV
