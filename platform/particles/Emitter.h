#pragma once
#include <memory>
#include <string>

namespace platform::particles {

class EffectFile;
struct EmitterTemplate;
namespace detail {
struct EmitterRun;
}

// A running instance of one of a file's emitters: its particles, its nested emitters and their
// particles. Made by EffectFile::createEmitter; borrows the file and its library, so it must be
// released before them. Times are seconds; curves are read at 50 times the emitter time.
class Emitter {
public:
    Emitter(EffectFile& file, const EmitterTemplate& emitter);
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Births due in a step of dt seconds at emitter time `time`, at the point (x, y, z); enabled
    // false births nothing. The point and flag become the emitter's current ones.
    void emit(float time, float dt, float x, float y, float z, bool enabled);
    // Advances every particle (and nested emitter) by dt seconds.
    void move(float time, float dt);
    bool hasParticles() const;
    // Removes every particle and nested emitter; a burst layer may burst again.
    void killParticles();
    // Draws every layer through the library's device; nothing without a device or its buffer.
    void render();
    int particleCount() const;  // live particles, nested emitters' included
    const std::string& name() const;
    // Seconds a particle born now can stay visible at most, through the emitters nested in it
    // too; infinite when some layer's particles never die. Older births can no longer be seen.
    float longestLife() const { return longest; }

private:
    EffectFile& file;
    std::unique_ptr<detail::EmitterRun> run;
    float longest;
};

}  // namespace platform::particles
