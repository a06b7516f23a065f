// The tooltip component: which sprite the pointer rests on, when its text shows, where the box
// goes.
#include "engine/ui/Tooltip.h"

#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Label.h"
#include "engine/window/GameWindow.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// The game window's logical screen size; the default unit size without a window.
void screenSize(float& width, float& height) {
    width = 1024.0f;
    height = 768.0f;
    Renderer* renderer = getApplicationRenderer();
    if (const GameWindow* window = renderer ? renderer->getWindow() : nullptr) {
        width = window->getUnitWidth();
        height = window->getUnitHeight();
    }
}

}  // namespace

Tooltip::Tooltip(GameNode* rootNode, int32_t showDelayMs, int32_t removeDelayMs, Sprite* rendererNode)
    : iTask("Tooltip"), renderer(rendererNode), showDelay(showDelayMs), removeDelay(removeDelayMs) {
    root = rootNode;
}

Tooltip::~Tooltip() {
    if (renderer) renderer->setObsolete(true);
    renderer = nullptr;
    hovered = nullptr;
    found = nullptr;
    root = nullptr;
}

void Tooltip::readDescription(const LuaVar& table) {
    iInputListener::readDescription(table);
    if (!table.isTable()) return;
    LuaVar value = table.getField("renderer");
    if (value.isTable()) {
        // A font named by the box is loaded when the box first gets a text, not with the
        // component: the first hover may come late, or never.
        utf8string font;
        LuaVar description = value;
        if (value.tryGetStringField("font", font) && !font.empty()) {
            utf8string section;
            if (value.tryGetStringField("section", section) && !section.empty()) font += ":" + section;
            description = value.copy(1);
            description.setNamedField("font", LuaVar());
        } else {
            font = utf8string();
        }
        ObjectFactory* registry = getNodeFactory();
        SmartPtr<GameNode> node = registry ? registry->createFromDescription(description) : SmartPtr<GameNode>();
        if (auto* sprite = dynamic_cast<Sprite*>(node.get())) {
            setRenderer(sprite);
            pendingFont = font;
        } else if (node) {
            log("Tooltip: the \"renderer\" is no sprite; the tooltip has none\n");
        }
    }
    value = table.getField("showDelay");
    if (value.isNumber()) showDelay = luaNumberToInteger<int32_t>(value.toNumber());
    value = table.getField("removeDelay");
    if (value.isNumber()) removeDelay = luaNumberToInteger<int32_t>(value.toNumber());
}

bool Tooltip::onMouseMove(const MouseMessageData& message) {
    pointerX = message.position.x;
    pointerY = message.position.y;
    return false;
}

void Tooltip::setRenderer(Sprite* value) {
    if (value == renderer.get()) return;
    if (renderer) renderer->setObsolete(true);
    renderer = value;
    pendingFont = utf8string();
    hovered = nullptr;
    start();
}

void Tooltip::loadPendingFont() {
    if (pendingFont.empty()) return;
    const utf8string name = std::exchange(pendingFont, utf8string());
    auto* label = dynamic_cast<Label*>(renderer.get());
    ResourceManager* manager = getApplicationResourceManager();
    if (label && manager) label->setFont(manager->getFont(name));
}

void Tooltip::start() {
    SmartPtr<GameNode> tree = root.lock();
    if (!tree || !renderer) return;
    renderer->setVisible(false);
    tree->addChild(renderer.get());
}

void Tooltip::hide() {
    if (renderer) renderer->setVisible(false);
    hovered = nullptr;
}

void Tooltip::update(int32_t dt) {
    if (!renderer) {
        hovered = nullptr;
        return;
    }
    if (root.expired()) {
        hide();
        return;
    }
    found = nullptr;
    SmartPtr<GameNode> target = findTooltipNode();
    auto* sprite = dynamic_cast<Sprite*>(target.get());
    if (!sprite || !sprite->hasTooltip()) {
        // Coming back to the same sprite starts the delay again.
        hide();
        return;
    }
    // The renderer is held here: setTooltip is virtual and may be anybody's.
    SmartPtr<Sprite> box = renderer;
    if (target.get() != hovered.lock().get()) {
        hovered = target;
        showCountdown = showDelay;
        removeCountdown = removeDelay;
        loadPendingFont();
        box->setTooltip(sprite->getTooltip());
        // Without a delay the countdown never passes zero below; it is placed at once instead.
        if (showCountdown <= 0) place();
    } else if (showCountdown > 0) {
        showCountdown -= dt;
        if (showCountdown <= 0) place();
    }
    const bool visible = showCountdown <= 0 && removeCountdown > 0;
    box->setVisible(visible);
    if (visible) removeCountdown -= dt;
}

GameNode* Tooltip::findTooltipNode() {
    found = nullptr;
    SmartPtr<GameNode> top = root.lock();
    GameNode* node = top.get();
    // Depth first, children in sibling order, so that what is drawn later wins. Iterative, as a
    // deep tree would otherwise cost a stack frame per level.
    while (node) {
        bool descend = false;
        if (!node->isObsolete() && node->isVisible()) {
            const bool isDialog = dynamic_cast<const Dialog*>(node) != nullptr;
            const Sprite* sprite = node->hasTooltip() ? dynamic_cast<const Sprite*>(node) : nullptr;
            if (sprite && sprite->isInside(pointerX, pointerY)) {
                found = node;
            } else if (isDialog) {
                found = nullptr;
            }
            descend = node->getFirstChild() != nullptr;
        }
        if (descend) {
            node = node->getFirstChild();
            continue;
        }
        while (node && node != top.get() && !node->getSibling()) node = node->getParent();
        if (!node || node == top.get()) break;
        node = node->getSibling();
    }
    return found.lock().get();
}

void Tooltip::place() {
    if (!renderer) return;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    screenSize(screenWidth, screenHeight);
    const float w = renderer->getWidth() + 3.0f;
    const float h = renderer->getHeight() + 3.0f;
    float x = pointerX;
    float y = pointerY + kOffsetBelow;
    bool beside = false;
    if (y + h > screenHeight) {
        y = pointerY;
        x = pointerX + kOffsetBeside;
        beside = true;
        if (y + h > screenHeight) y = screenHeight - h;
    }
    if (x + w > screenWidth) x = beside ? pointerX - w - kGapLeft : screenWidth - w;
    renderer->setPosition(x, y);
}

}  // namespace QV
