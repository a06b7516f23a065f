/*
 * Builds the event's progress bar from blueprints. setup adds the bar strip and hides the bar.
 * setEvent then sets the icon, lays one check box per event step in a row, sizes the frame and
 * subscribes to step changes. Each later change goes to onStepChanged, which updates and pops that
 * step's mark and, for a passed step, bursts particles at its box. The checkmarks and boxPositions
 * lists run parallel to the event's steps, index for index.
 */
#include "game/hud/EventBar.h"

#include <string>

#include "engine/core/Platform.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/BorderSprite.h"
#include "engine/ui/Scene.h"
#include "game/level/Event.h"

namespace {

// Blueprints and the names inside them.
constexpr const char* kBarBlueprint = "event_bar";
constexpr const char* kBoxBlueprint = "event_bar_checkbox";
constexpr const char* kMarkName = "checkmark";
// Frames of a mark.
constexpr int32_t kPassedFrame = 0;
constexpr int32_t kFailedFrame = 1;

void showMark(QV::Sprite* mark, int32_t state) {
    if (!mark) return;
    // Any state other than passed or failed hides the mark.
    const bool decided = state == EventStep::kPassed || state == EventStep::kFailed;
    mark->setVisible(decided);
    if (decided) mark->setFrame(state == EventStep::kPassed ? kPassedFrame : kFailedFrame);
}

// A decided mark pops: up to 1.5 and back to 1, in the current scene's animations.
void pop(QV::Sprite* mark) {
    boost::shared_ptr<QV::ModifierGroup> group = QV::addCurrentSceneAnimation({});
    if (!group) return;
    QV::ModifierPtr grow = group->add(QV::ModifierScale::create(mark, 1.5f, 350, QV::FractionFunctionPair::preset(2)));
    grow->add(QV::ModifierScale::create(mark, 1.0f, 150, QV::FractionFunctionPair::preset(5)));
}

// The blueprint's node, or null (logged).
QV::SmartPtr<QV::GameNode> instantiate(const char* name) {
    QV::DataManager* data = QV::getApplicationDataManager();
    QV::SmartPtr<QV::GameNode> made = data ? data->instantiateBlueprint(name) : nullptr;
    if (!made) QV::log("EventBar: no blueprint \"%s\"; the bar goes without it\n", name);
    return made;
}

}  // namespace

EventBar::EventBar() { setLuaClass(kClassName); }

// Disconnecting keeps the event from calling the captured this after the bar is gone.
EventBar::~EventBar() { connection.disconnect(); }

void EventBar::setup(const QV::LuaVar& desc) {
    QV::SmartPtr<QV::GameNode> keep(this);  // the blueprint's set-up runs scripts
    QV::Sprite::setup(desc);
    if (QV::SmartPtr<QV::GameNode> strip = instantiate(kBarBlueprint)) {
        addChild(strip.get());
        checkmarksNode = findChild("checkmarks", true);
        frame = dynamic_cast<QV::BorderSprite*>(findChild(kBarBlueprint, true));
        // The frame starts with no width until setEvent sizes it.
        if (frame) frame->setWidth(0.0f);
    }
    setVisible(false);
}

void EventBar::setEvent(Event* event, int32_t episode, int32_t shift) {
    if (!event) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    if (auto* icon = dynamic_cast<QV::Sprite*>(findChild("icon", true))) {
        QV::ResourceManager* resources = QV::getApplicationResourceManager();
        // Example: episode 2 and shift 3 give "event_icon_2_3:gamescene".
        const std::string name = "event_icon_" + std::to_string(episode) + "_" + std::to_string(shift) + ":gamescene";
        if (resources) icon->setImage(resources->getImage(name));
    }
    // Without the node the boxes go below the bar itself.
    QV::GameNode* row = checkmarksNode ? checkmarksNode : this;
    float lastX = 0.0f;
    const QV::QVVector<EventStep>& steps = event->getSteps();
    for (int i = 0; i < steps.size(); ++i) {
        QV::SmartPtr<QV::GameNode> box = instantiate(kBoxBlueprint);
        QV::SmartPtr<QV::Sprite> mark;
        if (box) {
            row->addChild(box.get());
            const auto* boxSprite = dynamic_cast<QV::Sprite*>(box.get());
            const float width = boxSprite ? boxSprite->getWidth() : 0.0f;
            // Example: with boxes 40 wide, box 0 sits at x 40 and box 1 at 80 plus one gap.
            lastX = static_cast<float>(i + 1) * width + static_cast<float>(i) * kBoxGap;
            box->setPosition(lastX, 0.0f);
            mark = QV::SmartPtr<QV::Sprite>(dynamic_cast<QV::Sprite*>(box->findChild(kMarkName, true)));
            if (!mark) QV::log("EventBar: the check box has no sprite \"%s\"\n", kMarkName);
        }
        showMark(mark.get(), steps[i].state);
        // A missing box or mark still pushes an empty entry and the previous x, which keeps both
        // lists aligned with the steps.
        checkmarks.push_back(mark);
        boxPositions.push_back({lastX, 0.0f});
    }
    // Shifting the row left by the last box's x puts that box at x 0 of the row's parent.
    row->setX(-lastX);
    setVisible(true);
    if (frame) frame->setWidth(frame->borderLeft + lastX + frame->borderRight);
    // Dropping the old subscription first leaves a single connection even when setEvent is called
    // again.
    connection.disconnect();
    connection = event->connectStepChanged(
        [this](int32_t index, const EventStep& step) { onStepChanged(index, step.state); });
}

void EventBar::onStepChanged(int32_t index, int32_t state) {
    // Indices outside the boxes, and steps whose box had no mark, are ignored.
    if (index < 0 || index >= checkmarks.size() || !checkmarks[index]) return;
    QV::Sprite* mark = checkmarks[index].get();
    showMark(mark, state);
    pop(mark);
    if (state != EventStep::kPassed) return;
    QV::GameNode* row = checkmarksNode ? checkmarksNode : this;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    QV::SmartPtr<QV::ParticleEffect> burst(
        new QV::ParticleEffect(resources ? resources->getParticle("effects:particles") : nullptr, "target_reached"));
    burst->setScale(1.0f);
    burst->start();
    row->addChild(burst.get());
    // The burst is placed at the box's stored position, in the row's coordinates.
    burst->setPosition(boxPositions[index].x, boxPositions[index].y);
}
