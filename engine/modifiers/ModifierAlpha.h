#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/RenderStateTween.h"

namespace QV {
class LuaState;
class LuaVar;

// Fades the alpha of a node's render state from startAlpha to endAlpha (option 0x8: endAlpha is
// a change added to the start). With 0x4 the start is the node's alpha when the tween starts;
// with 0x4 and 0x10 the tween resumes where the node's alpha stands; with 0x20 the duration is
// for a full fade and shrinks with the distance left. Lua class "ModifierAlpha". Owned by
// boost::shared_ptr. Main thread only.
class ModifierAlpha : public RenderStateTween<ModifierFraction> {
public:
    // For the factory: no time, start and end 1.
    ModifierAlpha();
    // To endAlpha (a change when relative) from the alpha the node has when the tween starts.
    ModifierAlpha(float endAlpha, int32_t duration, bool relative, const FractionFunctionPair& curves);
    // From startAlpha to endAlpha, linear.
    ModifierAlpha(float startAlpha, float endAlpha, int32_t duration);
    ~ModifierAlpha() override;

    // Modifier
    int32_t update(int32_t dt) override;
    void finish() override;

    // ModifierFraction
    void captureStart() override;
    void resumeFromCurrent() override;
    // The distance from the node's alpha to endAlpha; 0 without a target.
    float getDurationScale() override;

    // LuaObject: the fraction keys, then "endAlpha|alpha" and, only with it, "startAlpha" (the
    // start is captured when "startAlpha" is not given).
    void setup(const LuaVar& desc) override;

    float getStartAlpha() const { return startAlpha; }
    void setStartAlpha(float value) { startAlpha = value; }
    float getEndAlpha() const { return endAlpha; }
    void setEndAlpha(float value) { endAlpha = value; }

    // The capturing form with its target.
    static boost::shared_ptr<ModifierAlpha> create(GraphicsSettings* renderState, float alpha, int32_t duration,
                                                   bool relative, const FractionFunctionPair& curves);

    // The Lua class "ModifierAlpha" (base "ModifierFraction"), in ModifierAlphaLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    void apply();

    float startAlpha = 1.0f;
    float endAlpha = 1.0f;
};

}  // namespace QV
