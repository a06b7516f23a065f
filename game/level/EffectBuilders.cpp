// The pop, balloon pop-in and pop-out, floating heart and particle trail effects.
#include "game/level/EffectBuilders.h"

#include <boost/make_shared.hpp>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFollow.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocationLine.h"
#include "engine/modifiers/ModifierLocationWave.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/render/AnchorValue.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Scene.h"

namespace {

constexpr float kPi = 3.14159265358979f;

const QV::FractionFunctionPair kLinear = QV::FractionFunctionPair::linear();

// The squash-and-stretch of the pop: each step's end as factors of the reference scale, and its
// duration. The first step starts at the pop's start scale, the last ends at its end scale.
struct PopStep {
    float x, y;
    int32_t ms;
};
constexpr PopStep kPopSteps[] = {{1.2f, 0.8f, 130}, {0.8f, 1.2f, 90}, {1.1f, 0.9f, 70}, {0.9f, 1.1f, 70}};
constexpr int32_t kPopLastStepMs = 70;

// The render state the scale and alpha steps drive; null for a node that has none.
QV::GraphicsSettings* renderStateOf(QV::GameNode* node) { return dynamic_cast<QV::GraphicsSettings*>(node); }

// The pops measure everything from the node's x scale; a node at 0 counts as natural size.
float referenceScale(const QV::GraphicsSettings* rs) {
    if (!rs || rs->scaleX == 0.0f) return 1.0f;
    return rs->scaleX;
}

// A step that shows or hides the node when it is reached.
QV::ModifierPtr visibilityStep(QV::GameNode* node, bool visible) {
    auto step = boost::make_shared<QV::ModifierVisible>(visible);
    step->setClient(node);
    return step;
}

// Appends steps one after the other, the first among the group's contents.
class Chain {
public:
    explicit Chain(const boost::shared_ptr<QV::ModifierGroup>& group) : group(group) {}
    void then(const QV::ModifierPtr& step) {
        if (last) {
            last->add(step);
        } else {
            group->add(step);
        }
        last = step;
    }

private:
    boost::shared_ptr<QV::ModifierGroup> group;
    QV::ModifierPtr last;
};

// A draw below n from the application's generator, the remainder taking the divisor's sign; 0
// without a generator.
int32_t drawBelow(int32_t n) {
    QV::Random* random = QV::Application::getRandom();
    return random ? QV::positiveModulo(random->next(32), n) : 0;
}

}  // namespace

boost::shared_ptr<QV::ModifierGroup> addPopAnimation(QV::GameNode* node, int32_t delayBefore, int32_t delayAfter,
                                                     bool remove, bool popIn, bool hide, bool popOut) {
    if (!node) return {};
    boost::shared_ptr<QV::ModifierGroup> group = QV::addCurrentSceneAnimation("Pop " + node->getName());
    if (!group) return group;
    QV::GraphicsSettings* rs = renderStateOf(node);
    const float s = referenceScale(rs);
    Chain chain(group);
    if (delayBefore > 0) chain.then(QV::ModifierDelay::create(delayBefore));
    if (popIn) chain.then(visibilityStep(node, true));
    float fromX = popIn ? 0.0f : s;
    float fromY = fromX;
    for (const PopStep& step : kPopSteps) {
        chain.then(QV::ModifierScale::createBetween(rs, fromX, fromY, step.x * s, step.y * s, step.ms, kLinear));
        fromX = step.x * s;
        fromY = step.y * s;
    }
    const float end = remove || popOut ? 0.0f : s;
    chain.then(QV::ModifierScale::createBetween(rs, fromX, fromY, end, end, kPopLastStepMs, kLinear));
    if (delayAfter > 0) chain.then(QV::ModifierDelay::create(delayAfter));
    if (remove) {
        chain.then(visibilityStep(node, false));
        chain.then(QV::ModifierObsolete::create(node));
    } else if (hide) {
        chain.then(QV::ModifierAlpha::create(rs, 0.0f, 1, false, kLinear));
    }
    return group;
}

boost::shared_ptr<QV::ModifierGroup> addPopDialogInAnimation(QV::GameNode* node) {
    if (!node) return {};
    boost::shared_ptr<QV::ModifierGroup> group = QV::addCurrentSceneAnimation("PopDialogIn " + node->getName());
    if (!group) return group;
    QV::GraphicsSettings* rs = renderStateOf(node);
    const float s = referenceScale(rs);
    if (rs) {
        rs->setAlpha(0.0f);
        rs->setScaleX(0.8f * s);
        rs->setScaleY(0.8f * s);
    }
    auto scale = QV::ModifierScale::create(rs, s, 180, QV::FractionFunctionPair::preset(3));
    auto fade = QV::ModifierAlpha::create(rs, 1.0f, 180, false, kLinear);
    group->add(fade);
    fade->also(scale);
    return group;
}

boost::shared_ptr<QV::ModifierGroup> addPopDialogOutAnimation(QV::GameNode* node, int32_t delay) {
    if (!node) return {};
    boost::shared_ptr<QV::ModifierGroup> group = QV::addCurrentSceneAnimation("PopDialogOut " + node->getName());
    if (!group) return group;
    QV::GraphicsSettings* rs = renderStateOf(node);
    const float s = referenceScale(rs);
    // Always there, also for 0: the fades then start in the frame the group is first run.
    auto wait = boost::make_shared<QV::ModifierDelay>(delay);
    auto fade = QV::ModifierAlpha::create(rs, 0.0f, 300, false, kLinear);
    auto scale = QV::ModifierScale::create(rs, 0.8f * s, 300, QV::FractionFunctionPair::preset(2));
    group->add(wait);
    wait->add(fade);
    fade->also(scale);
    QV::ModifierPtr hide = visibilityStep(node, false);
    scale->add(hide);
    hide->add(QV::ModifierObsolete::create(node));
    return group;
}

void addFlyToAnimation(QV::GameNode* parent, const QV::utf8string& image, float x, float y, float scale) {
    if (!parent) return;
    // The group first: without a scene no sprite is left behind at scale 0.
    boost::shared_ptr<QV::ModifierGroup> group = QV::addCurrentSceneAnimation(QV::utf8string());
    if (!group) return;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    QV::SmartPtr<QV::Sprite> heart(new QV::Sprite(x, y, resources ? resources->getImage(image) : nullptr));
    heart->setFrame(0);
    heart->setAnchorKind(QV::AnchorValue::kBottom);
    heart->setScale(0.0f);
    parent->addChild(heart.get());

    const int32_t r1 = drawBelow(150000);
    const int32_t r2 = drawBelow(20000);
    const int32_t r3 = drawBelow(3000000);
    const float sway = static_cast<float>(15 + r1 / 10000) * (r2 / 10000 == 1 ? -1.0f : 1.0f);
    const int32_t fadeDelay = 700 + r3 / 10000;

    auto grow = QV::ModifierScale::createBetween(heart.get(), 0.0f, 0.0f, scale, scale, 300, kLinear);
    group->add(grow);
    auto rise = QV::ModifierLocationLine::createMoveYBetween(heart.get(), y, y - 80.0f, fadeDelay + 500, kLinear);
    grow->add(rise);
    const int32_t r4 = drawBelow(500);
    // Only x sways: about (x, 0), its amplitude growing to the sway while the angle turns twice.
    auto wave = QV::makeWaveStep(heart.get(), QV::Point_t<float>{x, 0.0f}, QV::Point_t<float>{0.0f, sway},
                                 QV::Point_t<float>{0.0f, 4.0f * kPi}, 1500 + r4, 3000, 1);
    rise->also(wave);
    auto wait = QV::ModifierDelay::create(fadeDelay);
    wave->also(wait);
    auto fade = boost::make_shared<QV::ModifierAlpha>(1.0f, 0.0f, 500);
    fade->setClient(heart.get());
    wait->add(fade);
    fade->add(QV::ModifierObsolete::create(heart.get()));
}

boost::shared_ptr<QV::ModifierGroup> addTrailAnimation(QV::GameNode* parent, QV::Point_t<float> from,
                                                       QV::Point_t<float> to, const QV::utf8string& emitter,
                                                       QV::Point_t<float> curve, const QV::utf8string& resource) {
    boost::shared_ptr<QV::ModifierGroup> group = QV::addCurrentSceneAnimation("TrailFromTo " + emitter);
    if (!group) return group;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    QV::SmartPtr<QV::ParticleEffect> effect(
        new QV::ParticleEffect(resources ? resources->getParticle(resource) : nullptr, emitter));
    effect->emitterPosition = from;

    // Moves only the emission point, along (from + curve f)(1 - f) + to f.
    auto flight = boost::make_shared<QV::ModifierFollow>(nullptr, from, curve, to, QV::Point_t<float>{0.0f, 0.0f},
                                                         300, kLinear);
    flight->setClient(effect.get());
    flight->setApplyFunction(&QV::setEmitterPosition);
    const QV::WeakPtr<QV::ParticleEffect> weak(effect.get());
    auto enable = QV::makeModifierFunction(effect.get(), [weak] {
        if (QV::SmartPtr<QV::ParticleEffect> e = weak.lock()) e->setEmitterEnabled(true);
    });
    auto start = QV::makeModifierFunction(effect.get(), [weak] {
        if (QV::SmartPtr<QV::ParticleEffect> e = weak.lock()) e->start();
    });
    auto disable = QV::makeModifierFunction(effect.get(), [weak] {
        if (QV::SmartPtr<QV::ParticleEffect> e = weak.lock()) e->setEmitterEnabled(false);
    });
    group->add(enable);
    enable->also(start);
    start->also(flight);
    auto linger = QV::ModifierDelay::create(75);
    flight->add(linger);
    linger->add(disable);
    disable->add(QV::ModifierDelay::create(300));
    if (parent) parent->addChild(effect.get());
    return group;
}
