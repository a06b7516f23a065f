#pragma once
#include "engine/core/Point.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/level/Object.h"

namespace QV {
class LuaState;
class SoundNode;
}  // namespace QV

// One of the two advisers, the angel and the devil, that level scripts summon into the shop scene
// (the level's "spawnConscience" and "removeConscience"). What it has so far: its kind, its place
// and its sound ("devil_disappear:sound" for the devil, "angel_disappear:sound" for any other
// kind), played when it comes and again when it leaves; it leaves the scene 600 ms after it is
// told to disappear. Registered as "Conscience" (base "Object"). Owned like Object; owns its
// sound node, which is not attached to the scene. Main thread only.
class Conscience : public Object {
public:
    static constexpr const char* kClassName = "Conscience";
    // From disappear() to the obsolete mark.
    static constexpr int32_t kLeaveDelayMs = 600;

    // Named name, of kind "devil" (exactly) or the angel for any other text, at position in the
    // coordinates of the layer that will hold it; its sound plays once. The factory makes
    // ("conscience", "angel", (0, 0)) and then applies the description.
    explicit Conscience(const QV::utf8string& name = "conscience", const QV::utf8string& kind = "angel",
                        const QV::Point_t<float>& position = {});
    ~Conscience() override;

    // ---- Conscience
    // The sound stops and plays again from the start; 600 ms later, in an animation of the
    // current scene, the adviser is marked obsolete. Asked twice, it is still removed once.
    void disappear();
    // Stops the sound at once.
    void removeSpawnEffect();

    const QV::utf8string& getKind() const { return kind; }
    bool isDevil() const { return kind == "devil"; }
    QV::SoundNode* getSound() const { return sound.get(); }

    // The Lua class "Conscience" (base "Object"), in ConscienceLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::utf8string kind;
    QV::SmartPtr<QV::SoundNode> sound;
};
