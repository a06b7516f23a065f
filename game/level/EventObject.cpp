// The event object: its custom cursor, made from the event's "customCursor" once the level is
// set up and moved with the pointer while the object is hovered.
#include "game/level/EventObject.h"

#include <boost/shared_ptr.hpp>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/GameWindow.h"
#include "engine/window/InputMessages.h"
#include "game/level/Event.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"

namespace {

// The node name under which the scene holds an open hint dialog.
constexpr const char* kHintDialogName = "DIALOG_HINT";
// The hint dialog's Lua class. The dialog lives in a library above this one, so it is known by
// its class name: a node of that class, or of one derived from it, is a hint dialog.
constexpr const char* kHintDialogClass = "HintDialog";
// More bases than any class has: a longer chain is taken to be broken.
constexpr int kMaxAncestry = 256;

// The current level's event's table, or nil.
QV::LuaVar eventTable() {
    Level* level = Level::getCurrent();
    const boost::shared_ptr<Event>& event = level ? level->getEvent() : boost::shared_ptr<Event>();
    return event ? event->getLuaTable() : QV::LuaVar();
}

bool isHintDialog(const QV::GameNode& node) {
    const QV::LuaVar& own = node.getLuaTable();
    if (!own.isTable()) return false;
    QV::LuaState* state = own.getState();
    const QV::LuaVar className = QV::LuaVar::fromString(state, "__className");
    const QV::LuaVar base = QV::LuaVar::fromString(state, "__base");
    QV::LuaVar cls = own.getMetatable();
    for (int steps = 0; cls.isTable() && steps < kMaxAncestry; ++steps) {
        if (cls.rawGetByKey(className).equalsString(kHintDialogClass)) return true;
        cls = cls.rawGetByKey(base);
    }
    return false;
}

// Whether the current scene holds an open hint dialog.
bool hintDialogOpen() {
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    QV::Scene* scene = scenes ? scenes->getCurrentScene() : nullptr;
    const QV::GameNode* found = scene ? scene->findChild(kHintDialogName, true) : nullptr;
    return found && isHintDialog(*found);
}

}  // namespace

EventObject::EventObject() { setLuaClass(kClassName); }

EventObject::~EventObject() {
    if (cursorSprite) {
        cursorSprite->removeAllModifiers();
        cursorSprite->setObsolete(true);
        cursorSprite = nullptr;
    }
}

void EventObject::draw(QV::Graphics& graphics) {
    if (!doRender) return;
    QV::SmartPtr<QV::GameNode> keep(this);  // the pointer's update may run scripts
    SpriteExt::draw(graphics);
    QV::Application* app = QV::Application::instance();
    if (QV::GameWindow* window = app ? app->getGameWindow() : nullptr) {
        const QV::Point_t<float> at = QV::getCursorPosition(window);
        updatePointer(at.x, at.y);
    }
}

void EventObject::setup(const QV::LuaVar& desc) {
    Object::setup(desc);
    readDescription(desc);
}

void EventObject::onLevelInitialized() {
    QV::SmartPtr<QV::GameNode> keep(this);
    Level* level = Level::getCurrent();
    if (!level) return;
    const QV::LuaVar own = eventTable();
    const QV::LuaVar custom = own.isTable() ? own.getField("customCursor") : QV::LuaVar();
    if (custom.isTable()) {
        if (!cursorSprite) cursorSprite = new QV::Sprite(0.0f, 0.0f);
        QV::utf8string image;
        if (custom.tryGetStringField("image", image)) {
            QV::ResourceManager* resources = QV::getApplicationResourceManager();
            cursorSprite->setImage(resources ? resources->getImage(image) : boost::shared_ptr<QV::Image>());
            cursorSprite->setVisible(false);
        }
        const QV::LuaVar x = custom.getField("x");
        const QV::LuaVar y = custom.getField("y");
        if (x.toBool() || y.toBool()) {
            QV::Point_t<float> hotSpot = cursorSprite->anchor.getPoint();
            if (x.isNumber()) hotSpot.x = static_cast<float>(x.toNumber());
            if (y.isNumber()) hotSpot.y = static_cast<float>(y.toNumber());
            cursorSprite->setAnchorPoint(hotSpot.x, hotSpot.y);
        }
        // Only shapes other than the arrow (id 0) are taken; an unknown name changes nothing.
        const QV::LuaVar pointer = custom.getField("mousePointer");
        if (!pointer.equalsString("arrow")) setCursorType(pointer);
        if (level->topLayer) level->topLayer->addChild(cursorSprite.get());
    }
    if (!cursorSprite) return;
    // Once per sprite: a second set-up replaces the animation rather than doubling its pace.
    if (boost::shared_ptr<QV::Modifier> old = cursorFrames.lock()) QV::cancelModifier(old);
    boost::shared_ptr<QV::ModifierFrame> frames = QV::ModifierFrame::create(cursorSprite.get(), kCursorFrameTime, -1,
                                                                           QV::ModifierFrame::kForward,
                                                                           QV::ModifierFrame::kLoop);
    cursorFrames = frames;
    if (const boost::shared_ptr<QV::ModifierGroup>& root = level->getAnimationRoot()) root->add(frames);
}

bool EventObject::onMouseMove(const QV::MouseMessageData& message) {
    updatePointer(message.position.x, message.position.y);
    return false;
}

bool EventObject::hasPendingTask() const {
    const TaskSystem* system = Level::taskSystemOfCurrent();
    if (!system) return false;
    const Actor* self = this;
    for (const boost::shared_ptr<Task>& task : system->getPending()) {
        if (task && task->getActor() == self) return true;
    }
    return false;
}

void EventObject::updatePointer(float x, float y) {
    QV::SmartPtr<QV::GameNode> keep(this);  // the mouse state's sound and looks may run scripts
    const QV::LuaVar own = eventTable();
    if (own.isTable() && own.getField("completed").toBool()) {
        if (cursorSprite) cursorSprite->setVisible(false);
        return;
    }
    bool hovering = false;
    Level* level = Level::getCurrent();
    if (level && level->isPlaying() && !hasPendingTask() && isVisible() && isInside(x, y)) {
        // No custom cursor over a hint.
        hovering = !hintDialogOpen();
        if (cursorSprite) {
            QV::GameNode* parent = cursorSprite->getParent();
            const QV::Point_t<float> at = parent ? parent->toLocal(x, y) : QV::Point_t<float>{x, y};
            cursorSprite->setPosition(at.x, at.y);
        }
    }
    setMouseState(hovering ? kMouseOver : kMouseNone);
    cursorHandle.setActive(useCustomCursor && hovering);
    if (cursorSprite) cursorSprite->setVisible(useCustomCursor && hovering);
}
