// Animation step tables: the ease style, the key groups of every node, the sequence call that
// adds one step to the animation being built, and the installation of the scene layer's seams.
#include "engine/modifiers/AnimationSteps.h"

#include <boost/make_shared.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationStepFields.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFollow.h"
#include "engine/modifiers/ModifierLocationLine.h"
#include "engine/modifiers/ModifierLocationPolygonicPath.h"
#include "engine/modifiers/ModifierLocationWave.h"
#include "engine/modifiers/ModifierLuaFunction.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/render/Geometry.h"
#include "engine/render/PolygonF.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

namespace QV {
namespace {

using namespace stepfields;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;
constexpr int kNoSelf = -100;

SceneAnimationRootAccessor sceneRootAccessor = nullptr;

// The modifiers of one step as they are handed to the builder; last is what the step returns.
struct StepBuild {
    GameNode* node;
    AnimTree* tree;
    const LuaVar& step;
    FractionFunctionPair pair;
    ModifierPtr last;

    void add(GameNode* client, const ModifierPtr& m, int32_t time) { last = tree->addAnimation(client, m, time); }
};

// "x", "y", "dX|dx", "dY|dy": absolute and relative coordinates may be mixed. Once one of them
// is relative the move is relative, and an absolute coordinate becomes its distance from where
// the node stands now (an absent one 0).
void addLineMove(StepBuild& b, int32_t duration) {
    GameNode* node = b.node;
    float x = node->getX();
    float y = node->getY();
    bool moveX = false, moveY = false, relative = false;
    float value = 0.0f;
    if (readFloat(b.step, "x", value)) {
        x = value;
        moveX = true;
    }
    if (readFloat(b.step, "y", value)) {
        y = value;
        moveY = true;
    }
    if (readFloat(b.step, "dX|dx", value)) {
        x = value;
        y -= node->getY();
        relative = true;
        moveX = true;
    }
    if (readFloat(b.step, "dY|dy", value)) {
        y = value;
        if (!relative) x -= node->getX();
        relative = true;
        moveY = true;
    }
    if (!moveX && !moveY) return;
    auto move = boost::make_shared<ModifierLocationLine>(x, y, duration, relative, b.pair);
    move->setMoveX(moveX);
    move->setMoveY(moveY);
    b.add(node, move, duration);
}

// "path" and its options. A path without a usable vertex makes no modifier (it would have
// nothing to walk). "pathLoops" above 0 multiplies the step's duration for every later group of
// the step.
void addPathMove(StepBuild& b, int32_t& duration) {
    LuaVar entries;
    if (!readTable(b.step, "path", entries)) return;
    auto path = boost::make_shared<PolygonF>();
    for (const auto& entry : entries) {
        float x = 0.0f, y = 0.0f;
        if (readFloatAt(entry.value(), "x", 1, x) && readFloatAt(entry.value(), "y", 2, y)) path->append(Vertex(x, y));
    }
    if (path->empty()) return;
    bool closed = false;
    readBool(b.step, "closed", closed);
    path->setClosed(closed);
    int32_t start = 0, end = path->segmentCount(), smooth = 10, loops = 1;
    bool sharp = false;
    readInt(b.step, "pathStart|pathstart", start);
    readInt(b.step, "pathEnd|pathend", end);
    readInt(b.step, "smooth", smooth);
    readBool(b.step, "sharp", sharp);
    if (smooth > 0 && path->size() >= 2) Geometry::smoothPath(*path, *path, start, end, smooth, sharp);
    readInt(b.step, "pathLoops|pathloops", loops);
    // Each loop takes the step's duration, so the loops together take the multiplied one, which
    // is what the builder is told.
    const int32_t loopTime = duration;
    if (loops > 0) duration = multiply(duration, loops);
    b.add(b.node, boost::make_shared<ModifierLocationPolygonicPath>(path, loopTime, loops, b.pair, 0), duration);
}

// "remove" or "obsolete" with any value, false included.
void addRemoval(StepBuild& b, int32_t duration) {
    LuaVar value;
    if (!readAny(b.step, "remove", value) && !readAny(b.step, "obsolete", value)) return;
    b.add(b.node, boost::make_shared<ModifierObsolete>(), duration);
}

// "visible": "flip" or "invert" toggles, another text shows, anything else shows when it is true
// in Lua (0 included) and hides when it is false.
void addVisibility(StepBuild& b, int32_t duration) {
    LuaVar value;
    if (!readAny(b.step, "visible", value)) return;
    int32_t mode = value.toBool() ? ModifierVisible::kShow : ModifierVisible::kHide;
    if (value.isString()) {
        const utf8string text = value.toString();
        mode = text == "flip" || text == "invert" ? ModifierVisible::kToggle : ModifierVisible::kShow;
    }
    b.add(b.node, boost::make_shared<ModifierVisible>(mode), duration);
}

void addSound(StepBuild& b, int32_t duration) {
    utf8string name;
    if (!readString(b.step, "play", name) && !readString(b.step, "sound", name)) return;
    bool loop = false;
    float volume = 1.0f, pan = 0.0f, pitch = 1.0f;
    readBool(b.step, "loop", loop);
    readFloat(b.step, "volume", volume);
    readFloat(b.step, "pan", pan);
    readFloat(b.step, "pitch", pitch);
    LuaVar wait;
    uint32_t options = loop ? ModifierSound::kLoop : 0u;
    if (readAny(b.step, "wait", wait) && wait.toBool()) options |= ModifierSound::kWait;
    b.add(b.node, boost::make_shared<ModifierSound>(name, volume, pan, pitch, options), duration);
}

// The effect becomes a child of the target; the builder is handed no time for it.
void addParticles(StepBuild& b, GameNode* target) {
    utf8string name;
    if (!readString(b.step, "particle", name) || name.empty()) return;
    utf8string section;
    if (readString(b.step, "section", section) && !section.empty()) name += ":" + section;
    float ex = 0.0f, ey = 0.0f, scale = 1.0f;
    utf8string emitter;
    readFloat(b.step, "ex", ex);
    readFloat(b.step, "ey", ey);
    readFloat(b.step, "scale", scale);
    readString(b.step, "emitter", emitter);
    ResourceManager* resources = getApplicationResourceManager();
    boost::shared_ptr<ParticleLibrary> particle = resources ? resources->getParticle(name) : nullptr;
    b.add(target, ModifierParticles::create(target, particle, emitter, ex, ey, scale), 0);
}

void addNewChild(StepBuild& b, int32_t duration) {
    LuaVar description;
    if (readTable(b.step, "newChild|newchild", description)) {
        b.add(b.node, boost::make_shared<ModifierLuaNewChild>(description), duration);
    }
}

void addCall(StepBuild& b, int32_t duration) {
    LuaVar function;
    if (readCallable(b.step, "call", function)) {
        b.add(b.node, boost::make_shared<ModifierLuaFunction>(LuaVar(b.step.getState()), function), duration);
    }
}

// The target node receives the command; this node sends it.
void addCommand(StepBuild& b, GameNode* target, int32_t duration) {
    utf8string command;
    if (readString(b.step, "command", command)) {
        b.add(target, boost::make_shared<ModifierSendCommand>(command, b.node), duration);
    }
}

// A function is called every frame until it answers false; a number waits that long. Either
// way the builder is handed the step's duration.
void addDelay(StepBuild& b, int32_t duration) {
    LuaVar function;
    int32_t ms = 0;
    if (readCallable(b.step, "delay", function)) {
        b.add(b.node, boost::make_shared<ModifierLuaFunctionDelay>(LuaVar(b.step.getState()), function), duration);
    } else if (readInt(b.step, "delay", ms)) {
        b.add(b.node, ModifierDelay::create(ms), duration);
    }
}

// "follow" = { follow = node, offset = y or point, target = point }.
void addFollow(StepBuild& b, int32_t duration) {
    LuaVar follow;
    if (!readTable(b.step, "follow", follow)) return;
    GameNode* followed = readNode(follow, "follow");
    Point_t<float> offset{0.0f, -440.0f};
    LuaVar offsetValue = follow.getField("offset");
    if (offsetValue.isNumber()) {
        offset = {0.0f, static_cast<float>(offsetValue.toNumber())};
    } else if (offsetValue.isTable()) {
        setFromLua(offset, offsetValue);
    }
    Point_t<float> target{0.0f, 0.0f};
    LuaVar targetValue = follow.getField("target");
    if (targetValue.toBool()) setFromLua(target, targetValue);
    b.add(b.node, boost::make_shared<ModifierFollow>(followed, offset, target, offset, duration, false, b.pair),
          duration);
}

// "wave" = { x, y, amplitudeStart, amplitudeEnd, angleStart, angleEnd, amplitudeDuration } by name
// or position. "angle" is radians; the start and end angles are degrees. Only the axes whose
// centre coordinate is given move.
void addWave(StepBuild& b, int32_t duration) {
    LuaVar wave;
    if (!readTable(b.step, "wave", wave)) return;
    Point_t<float> centre{0.0f, 0.0f};
    const bool moveX = readFloatAt(wave, "x", 1, centre.x);
    const bool moveY = readFloatAt(wave, "y", 2, centre.y);
    float amplitude = 0.0f;
    Point_t<float> amplitudes{0.0f, 0.0f};
    if (readFloat(wave, "amplitude", amplitude)) amplitudes = {amplitude, amplitude};
    readFloatAt(wave, "amplitudeStart", 3, amplitudes.x);
    readFloatAt(wave, "amplitudeEnd", 4, amplitudes.y);
    Point_t<float> angles{0.0f, kFullTurn};
    float angle = 0.0f;
    if (readFloat(wave, "angle", angle)) angles = {angle, angle};
    if (readFloatAt(wave, "angleStart", 5, angle)) angles.x = angle * kDegreesToRadians;
    if (readFloatAt(wave, "angleEnd", 6, angle)) angles.y = angle * kDegreesToRadians;
    int32_t amplitudeDuration = duration, angleDuration = duration, loops = 1;
    readIntAt(wave, "amplitudeDuration", 7, amplitudeDuration);
    readInt(wave, "angleDuration", angleDuration);
    readInt(wave, "loops", loops);
    int32_t time = amplitudeDuration > angleDuration ? amplitudeDuration : angleDuration;
    if (loops > 0) time = multiply(time, loops);
    auto move = boost::make_shared<ModifierLocationWave>(centre, amplitudes, angles, amplitudeDuration, angleDuration,
                                                         loops);
    move->setMoveX(moveX);
    move->setMoveY(moveY);
    b.add(b.node, move, time);
}

}  // namespace

FractionFunctionPair readEaseStyle(const LuaVar& step) {
    FractionFunctionPair pair;
    utf8string style;
    if (!readString(step, "style", style)) return pair;
    if (style == "easeInOut" || style == "easeinout") {
        pair.easeIn = &FractionFunctionPair::square;
        pair.easeOut = &FractionFunctionPair::square;
    } else if (style == "easeIn" || style == "easein") {
        pair.easeIn = &FractionFunctionPair::zero;
    } else if (style == "easeOut" || style == "easeout") {
        pair.easeOut = &FractionFunctionPair::zero;
    }
    return pair;
}

ModifierPtr buildNodeAnimationStep(GameNode* node, AnimTree* tree, const LuaVar& step, int32_t duration) {
    if (!node || !tree || !step.isTable()) return ModifierPtr();
    StepBuild b{node, tree, step, readEaseStyle(step), ModifierPtr()};
    addLineMove(b, duration);
    addPathMove(b, duration);
    addRemoval(b, duration);
    addVisibility(b, duration);
    addSound(b, duration);
    GameNode* target = readNode(step, "target");
    if (!target) target = node;
    addParticles(b, target);
    addNewChild(b, duration);
    addCall(b, duration);
    addCommand(b, target, duration);
    addDelay(b, duration);
    addFollow(b, duration);
    addWave(b, duration);
    return b.last;
}

void addSequentialAnimation(const LuaVar& self, const LuaVar& index, const LuaVar& step) {
    AnimTree* tree = getApplicationAnimTree();
    if (!tree) return;
    if (!step.isTable()) {
        debugTrace(3, "Missing description table.");
        return;
    }
    GameNode* node = readNode(step, "client|sprite");
    if (!node) node = castLuaObject<GameNode>(self.getCppPointer());
    if (!node) {
        debugTrace(kNoSelf, "Failed to provide self pointer or a 'target' field.");
        return;
    }
    int32_t duration = 0;
    readInt(step, "duration", duration);
    if (ModifierPtr made = node->createAnimationStep(tree, step, duration)) {
        tree->setCurrent(made);
    } else {
        debugTrace(2, "Animation step " + index.toString() + " makes no modifier.");
    }
}

void installAnimationSteps(bool on) {
    setNodeStepBuilder(on ? &buildNodeAnimationStep : nullptr);
    setSpriteStepBuilder(on ? &buildSpriteAnimationStep : nullptr);
    setNodeAnimationBinder(on ? &bindNodeAnimationCalls : nullptr);
    setSpriteFrameAnimator(on ? &runSpriteFrameAnimation : nullptr);
}

SceneAnimationRootAccessor setSceneAnimationRootAccessor(SceneAnimationRootAccessor accessor) {
    SceneAnimationRootAccessor previous = sceneRootAccessor;
    sceneRootAccessor = accessor;
    return previous;
}

ModifierPtr getSceneAnimationRoot() { return sceneRootAccessor ? sceneRootAccessor() : ModifierPtr(); }

}  // namespace QV
