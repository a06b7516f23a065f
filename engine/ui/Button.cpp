/*
 * A sprite that acts as a button. Mouse and fire-key handlers change hover, pressed and disabled
 * bits through setStateFlag, which calls updateVisual to pick the shown frame, the label's style,
 * the cursor and the highlight alpha. click plays the "click" sound. When a flash is set, it runs
 * a ping-pong tween that drives currentFeedbackAlpha and may hold the application's input lock,
 * and callOnClick fires "onClick" once the tween ends. Otherwise callOnClick runs at once. draw
 * renders the frame (shrunk by downScale while pressed), the centred caption, and a highlight pass
 * of the same frame at currentFeedbackAlpha. setup and writeDescription map the Lua description
 * onto these fields.
 */
#include "engine/ui/Button.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/Lockable.h"
#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/input/InputHandler.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/NumberFormat.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/Sound.h"
#include "engine/ui/Font.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// The render state a draw hands to the context: a copy of the button's, moved and scaled.
using DrawState = PlacedGraphicsSettings;

// One tracker shared by every button, created on first use; while it tests false, click reports
// nothing.
ButtonEventTracker& eventTracker() {
    static ButtonEventTracker tracker;
    return tracker;
}

// Where the button's own Lua values live: its table's state, else the application's.
LuaState* luaStateOf(const LuaVar& table) {
    // A table with no state of its own falls back to the application's state; the result can still
    // be null, which callers check.
    if (LuaState* state = table.getState()) return state;
    return getApplicationLuaState();
}

// Without a quad the box is 0 × 0 at the origin, so isInside can then only hit through a label.
Rectangle_t<float> boundsOf(const GraphicsSettings& settings) {
    return settings.quad ? settings.quad->getBounds() : Rectangle_t<float>{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace

// Returns the tracker it replaces, so a caller can put it back afterwards.
ButtonEventTracker setButtonEventTracker(ButtonEventTracker tracker) {
    return std::exchange(eventTracker(), std::move(tracker));
}

// ---- EngagedHandle

bool EngagedHandle::engage(const boost::shared_ptr<Lockable>& value, int32_t lockMode) {
    // Releasing first keeps a handle from ever holding two locks. An empty pointer counts as
    // engaged but leaves no counter, so release later has nothing to unlock. owner keeps the
    // Lockable alive while counter points into it.
    release();
    owner = value;
    counter = value.get();
    mode = lockMode;
    engaged = counter ? counter->lock(mode) : true;
    return engaged;
}

// Unlocks only a lock that was actually taken; a second call finds engaged false and only clears
// the pointers.
void EngagedHandle::release() {
    if (engaged && counter) counter->unlock();
    engaged = false;
    counter = nullptr;
    owner.reset();
}

// ---- Construction

Button::Button(float x, float y) : Sprite(x, y) { init(); }

Button::Button(float x, float y, const boost::shared_ptr<Image>& image) : Sprite(x, y, image) { init(); }

// Shared by both constructors; the cursor must know its sprite before updateVisual sets it active
// or inactive.
void Button::init() {
    cursor.setSprite(this);
    setLuaClass("Button");
    updateVisual();
}

Button::~Button() {
    label = nullptr;
    // A flash still running must not keep the whole application's input locked.
    inputLock.release();
    fireKeys.clear();
    sounds = LuaVar();
    cursor.release();
}

// ---- State and visual

void Button::updateVisual() {
    const bool disabled = (stateFlags & kDisabled) != 0;
    const bool hovered = (stateFlags & kHover) != 0;
    const bool pressed = (stateFlags & kPressed) != 0;
    // The hand cursor shows only on a live, enabled button that the pointer is over or is
    // pressing.
    cursor.setActive(!isObsolete() && !disabled && (hovered || pressed));

    // Frames are laid out as normal, then highlight if present, then pressed-down if present, then
    // disabled. With h = p = 1 that is 0, 1, 2, 3. With h = 0 and p = 1, pressed is 1 and disabled
    // is 2.
    const int32_t h = hasHighlightFrame ? 1 : 0;
    const int32_t p = hasPressedDownFrame ? 1 : 0;
    int32_t index = 0;
    const char* style = "normal";
    if (disabled) {
        index = hasDisabledFrame ? 1 + h + p : 0;
        currentFeedbackAlpha = 0.0f;
        style = "disabled";
    } else if (pressed && hovered) {
        index = h + p;
        currentFeedbackAlpha = highlightAlpha;
        style = "pressed";
    } else if (pressed) {
        if (h || p) {
            index = 1;
            currentFeedbackAlpha = 0.0f;
        }
        style = "highlight";
    } else if (hovered) {
        index = h;
        currentFeedbackAlpha = highlightAlpha;
        style = "highlight";
    } else {
        currentFeedbackAlpha = 0.0f;
    }
    // An image with fewer frames shows its last one: two frames, disabled with h = p = 1, asks for
    // 3 and gets 1. Without an image, no clamp is done, since a count of 0 would give -1.
    if (getImage() && index >= getFrameCount()) index = getFrameCount() - 1;
    setFrame(index);

    // The label's own table holds one description per style name ("normal", "highlight",
    // "pressed", "disabled"); the matching one is reapplied at every state change.
    if (label) {
        const LuaVar& labelTable = label->getLuaTable();
        if (labelTable.isTable()) {
            LuaVar styleDesc = labelTable.getField(style);
            if (styleDesc.isTable()) {
                LuaObject& scriptable = *label;
                scriptable.setup(styleDesc);
            }
        }
    }
}

void Button::setEnabled(bool enabled) { setStateFlag(kDisabled, !enabled); }

void Button::setStateFlag(uint32_t flag, bool on) {
    // flag may hold several bits; it counts as on only when all are set, and updateVisual runs
    // only on a real change.
    const bool isOn = (stateFlags & flag) == flag;
    if (isOn == on) return;
    if (on) {
        stateFlags |= flag;
    } else {
        stateFlags &= ~flag;
    }
    updateVisual();
}

void Button::setImage(const boost::shared_ptr<Image>& value) {
    // Setting the same image again does nothing, so the shown frame is not recomputed.
    if (value == getImage()) return;
    Sprite::setImage(value);
    updateVisual();
}

boost::shared_ptr<ImageFrame> Button::getHitMaskImage() { return firstSharedElement(getImage()); }

// ---- Sounds

void Button::setSoundId(const utf8string& id, const utf8string& name) {
    // An empty name overwrites the entry with a value made from the state alone, which playSound's
    // string check rejects.
    if (name.empty()) {
        if (sounds.isTable()) sounds.setNamedField(id, LuaVar(sounds.getState()));
        return;
    }
    // The sounds table is created on first use, in the button's own Lua state.
    if (!sounds.isTable()) {
        LuaState* state = luaStateOf(table);
        if (!state) return;
        sounds = state->newTable();
        if (!sounds.isTable()) return;
    }
    sounds.setNamedField(id, LuaVar::fromString(sounds.getState(), name));
}

void Button::playSound(const utf8string& id) {
    if (!sounds.isTable()) return;
    const LuaVar entry = sounds.getField(id);
    if (!entry.isString()) return;
    utf8string name = entry.toString();
    const LuaVar section = sounds.getField("section");
    // A non-empty section is appended to every name: entry "tap" with section "menu" loads the
    // sound "tap:menu".
    if (section.isString() && !section.toString().empty()) name += ":" + section.toString();
    ResourceManager* resources = getApplicationResourceManager();
    if (!resources) return;
    if (boost::shared_ptr<Sound> sound = resources->getSound(name)) sound->play(1.0f, 0.0f, 1.0f, false);
}

// ---- Clicks

bool Button::click(float /*x*/, float /*y*/) {
    // The GameNode reference keeps the button alive until click returns, even if a handler drops
    // the other references.
    SmartPtr<GameNode> keep(this);  // the handler may drop the last other reference
    playSound("click");
    InputHandler* input = getApplicationInputHandler();
    bool flashing = false;
    // Only a positive flash runs the tween; reset sets it to -1. Lock mode 1 is taken only when
    // blockInputDuringFlash is set.
    if (flash > 0 && input) {
        if (blockInputDuringFlash) inputLock.engage(input->getInputLock(), 1);
        if (boost::shared_ptr<ModifierGroup> group = addCurrentSceneAnimation(utf8string())) {
            // Both steps hold the button weakly: a button destroyed mid-flash is left alone.
            WeakPtr<Button> self(this);
            // Six ping-pong steps of flash / 6 each (integer division) make the whole flash: flash
            // 300 gives six steps of 50, so the alpha rises and falls three times before onClick.
            auto tween = ModifierFractionFunc::create(
                flash / 6,
                [self](float fraction) {
                    if (SmartPtr<Button> alive = self.lock()) alive->currentFeedbackAlpha = fraction;
                },
                0);
            tween->setRepeatCount(6);
            tween->setPingPong(true);
            group->add(tween);
            // callOnClick also frees the input lock and clears the alpha the tween left.
            tween->atEnd(ModifierFunction::create([self] {
                if (SmartPtr<Button> alive = self.lock()) alive->callOnClick();
            }));
            flashing = true;
        } else {
            // No scene to run the flash in: the click must still complete and free input.
            log("Button: no current scene for the click flash; clicking at once\n");
        }
    }
    // The tracker below reports at once, even when onClick waits for the flash to end.
    if (!flashing) callOnClick();
    if (const ButtonEventTracker& tracker = eventTracker()) {
        // The nearest named ancestor: a dialog keeps its components in an unnamed layer, and
        // its buttons are reported under the dialog's name.
        const GameNode* parent = getParent();
        while (parent && parent->getName().empty()) parent = parent->getParent();
        const utf8string parentName = parent ? parent->getName() : utf8string();
        // The reported name is "parent:button", for example "options:ok"; with no named ancestor
        // it is ":ok".
        tracker("ButtonClick", parentName + ":" + getName(), utf8string());
    }
    return true;
}

// The lock is freed and the alpha cleared before the handler runs, so the handler already sees
// input unlocked and no highlight.
void Button::callOnClick() {
    SmartPtr<GameNode> keep(this);
    inputLock.release();
    currentFeedbackAlpha = 0.0f;
    fireEvent("onClick");
}

LuaTableRef Button::getClickHandler() const {
    // Without a Lua table there is no handler to refer to, and an empty reference is returned.
    if (!table.isTable()) return {};
    return LuaTableRef(table, LuaVar::fromString(table.getState(), "onClick"));
}

// ---- Caption

void Button::setCaption(const utf8string& text) {
    if (label) label->setText(text);
}

utf8string Button::getText() const { return label ? label->getText() : utf8string(); }

void Button::setLabel(const SmartPtr<Label>& value) {
    if (value == label) return;
    // The replaced label is marked obsolete rather than kept, and every new label is centred.
    SmartPtr<Label> old = std::exchange(label, value);
    if (old) old->setObsolete(true);
    if (label) label->setAlign(Label::kAlignCenter);
}

void Button::setLabel(const LuaVar& value) {
    Label* given = nullptr;
    // Three cases follow. A label or the null object replaces the caption. A non-table, or a table
    // wrapping another C++ object, is logged and ignored. Any other table is built as a
    // description.
    if (value.toObject(given)) {  // a live label, or the "null" object (no caption)
        setLabel(SmartPtr<Label>(given));
        return;
    }
    void* other = nullptr;
    if (!value.isTable() || (value.toCppObject(other) && other)) {
        log("Button \"" + getName() + "\": \"label\" is neither a label nor a description; caption kept\n");
        return;
    }
    LuaVar desc = value;
    // A description without a class is made a Label; its "normal" style is applied before the
    // label is installed.
    if (!desc.getField("class").isString()) desc.setNamedField("class", LuaVar::fromString(desc.getState(), "Label"));
    ObjectFactory* registry = getNodeFactory();
    SmartPtr<GameNode> node = registry ? registry->createFromDescription(desc) : SmartPtr<GameNode>();
    SmartPtr<Label> made(dynamic_cast<Label*>(node.get()));
    if (!made) {
        log("Button \"" + getName() + "\": the \"label\" description made no label; caption kept\n");
        return;
    }
    made->setAlign(Label::kAlignCenter);
    const LuaVar normal = desc.getField("normal");
    if (normal.isTable()) {
        LuaObject& scriptable = *made;
        scriptable.setup(normal);
    }
    setLabel(made);
}

// ---- Fire keys

void Button::addFireKey(const utf8string& key) {
    if (key.empty()) return;
    int32_t code = 0;
    // A key starting with '#' is read as a number, which is the form writeDescription writes. Any
    // other key gives its first UTF-8 code point.
    if (key.str()[0] == '#') {
        code = parseInt(key);
    } else {
        code = static_cast<int32_t>(decodeUtf8(key.str().data(), key.str().size()));
    }
    // Keys without a character (and messages of such keys) have an empty text: a fire key of
    // code 0 would match every one of them.
    if (code <= 0) {
        log("Button \"" + getName() + "\": fire key \"" + key + "\" names no character; ignored\n");
        return;
    }
    fireKeys.push_back(FireKey{code, toLowerCodePoint(static_cast<uint32_t>(code)), 0});
}

bool Button::matchesFireKey(const KeyboardMessageData& message) const {
    // The folded text decides: engine keys that have a character (Enter, Space) carry it in
    // their key-down and key-up messages as letters do, so one press goes down, character, up.
    if (message.text.empty()) return false;
    // The comparison is exact on the stored text against the message's text.
    for (const FireKey& key : fireKeys) {
        if (key.text == message.text) return true;
    }
    return false;
}

bool Button::onKeyDown(const KeyboardMessageData& message) {
    // A matching key only presses the button; the click comes with the same press's character or
    // key-up message.
    if (!isEnabled() || !matchesFireKey(message)) return false;
    setStateFlag(kPressed, true);
    return true;
}

bool Button::fireKeyUp(const KeyboardMessageData& message) {
    if (!isEnabled() || !matchesFireKey(message)) return false;
    // One click per press: the character and the key-up message of the same press both reach
    // here, and only the first finds the button pressed by the key down.
    if (!isPressed()) return false;
    SmartPtr<GameNode> keep(this);  // "onClick" may drop the last other reference
    // The button's centre in global coordinates is passed to click, which does not use the
    // position.
    const Point_t<float> centre = getCenter();
    const Point_t<float> at = toGlobal(centre.x, centre.y);
    const bool taken = click(at.x, at.y);
    // Clearing pressed after the click is what makes the second message of the same press find the
    // button unpressed.
    setStateFlag(kPressed, false);
    return taken;
}

bool Button::onKeyUp(const KeyboardMessageData& message) { return fireKeyUp(message); }

bool Button::onCharacter(const KeyboardMessageData& message) { return fireKeyUp(message); }

// ---- Mouse

bool Button::onMouseMove(const MouseMessageData& message) {
    const float x = message.position.x;
    const float y = message.position.y;
    // The left button held over a button not pressed here is a drag from elsewhere, so hover is
    // dropped instead of shown.
    if (!isPressed() && (message.buttons & kMouseLeft) != 0) {
        setStateFlag(kHover, false);
    } else {
        const bool inside = isInside(x, y);
        if (inside && !isHovered() && isEnabled()) playSound("over");
        setStateFlag(kHover, inside);
    }
    // Returns false so that other listeners still see the move; the modal flag follows the pointer
    // being inside.
    setModal(isInside(x, y));
    return false;
}

bool Button::onLeftDown(const MouseMessageData& message) {
    const float x = message.position.x;
    const float y = message.position.y;
    if (!isInside(x, y)) {
        setStateFlag(kHover, false);
        return false;
    }
    SmartPtr<GameNode> keep(this);
    setStateFlag(kHover, true);
    // A disabled button still shows hover and plays "disabled", but leaves the press to other
    // listeners.
    if (!isEnabled()) {
        playSound("disabled");
        return false;
    }
    // In fire-on-down mode the click happens now. Hover stays only when no listener took the
    // click, so the up message that follows finds nothing pressed.
    if (fireOnDown) {
        const bool taken = click(x, y);
        setStateFlag(kHover, !taken);
        setStateFlag(kPressed, false);
        return taken;
    }
    setStateFlag(kPressed, true);
    return true;
}

bool Button::onLeftUp(const MouseMessageData& message) {
    const float x = message.position.x;
    const float y = message.position.y;
    // Releasing outside cancels the press without a click.
    if (!isInside(x, y)) {
        setStateFlag(kHover, false);
        setStateFlag(kPressed, false);
        return false;
    }
    SmartPtr<GameNode> keep(this);
    if (!isEnabled()) {
        setStateFlag(kHover, true);
        setStateFlag(kPressed, false);
        return false;
    }
    if (isPressed()) {
        const bool taken = click(x, y);
        setStateFlag(kHover, !taken);
        setStateFlag(kPressed, false);
        return taken;
    }
    // A release with no press here (or after a fire-on-down click) restores hover only in the
    // normal mode.
    setStateFlag(kHover, !fireOnDown);
    setStateFlag(kPressed, false);
    return false;
}

void Button::cancelInteraction() {
    // The modal flag came with the hover: a button that lost its hover this way must not keep
    // hiding the listeners before it (the scene's Escape) until the pointer moves.
    setModal(false);
    setStateFlag(kHover, false);
    setStateFlag(kPressed, false);
    cursor.release();
    inputLock.release();
}

// ---- Hit testing

bool Button::isInside(float px, float py) const {
    // Hit testing uses the quad's box in local units; a label lets a button with an empty quad
    // still be hit.
    const Rectangle_t<float> b = boundsOf(*this);
    const bool emptyQuad = !(b.width > 0.0f) || !(b.height > 0.0f);
    if (emptyQuad && !label) return false;
    const Point_t<float> local = toLocal(px, py);
    if (label) {
        const float lw = label->getWidth();
        const float lh = label->getHeight();
        // The label counts as centred in the box: a box of 100 × 40 with a label of 60 × 20 makes
        // local x 20 to 80 and y 10 to 30 a hit, whatever the image's pixels there.
        const float lx = local.x - (b.width - lw) * 0.5f;
        const float ly = local.y - (b.height - lh) * 0.5f;
        if (lx >= 0.0f && lx < lw && ly >= 0.0f && ly < lh) return true;
    }
    if (emptyQuad || !quad->containsPoint(local)) return false;
    // The mask's test caches a frame's bits on first use; that is all it changes.
    auto* self = const_cast<Button*>(this);
    // The local point is truncated to whole pixels for the mask; any non-zero result is a hit.
    return self->hitTest(static_cast<int32_t>(local.x), static_cast<int32_t>(local.y)) != 0;
}

// ---- Drawing

bool Button::captionDrawable() const {
    // A caption is drawn only for a visible label that has a font and laid-out glyphs.
    return label && label->isVisible() && label->getFont() && !label->getLayerGlyphs().empty();
}

void Button::drawCaption(Graphics& graphics, float offsetX, float offsetY) {
    // The context keeps the button's transform; the caption sits offset in the button's box and
    // turns and scales about its own centre.
    DrawState state;
    state.copyFrom(graphics);
    // The caption is positioned from the context's current position plus its offset in the box and
    // the label's text rectangle.
    state.x = graphics.getX() + offsetX + label->getTextRect().x;
    state.y = graphics.getY() + offsetY + label->getTextRect().y;
    state.color = label->color;
    state.setPivotPoint(label->getWidth() * 0.5f, label->getHeight() * 0.5f);
    state.markTransformDirty();
    // The button's colour tints the caption only when it colours its children and is not plain
    // white.
    const bool pushColour = hasFlag(kColorChildren) && !(color == Color::white());
    if (pushColour) graphics.pushColor(color);
    // Layers without a label colour take the font layer's own colour, or white when the font gives
    // no layer.
    QVVector<Color> colours = label->getLayerColors();
    const boost::shared_ptr<Font>& font = label->getFont();
    for (int32_t m = colours.size(); m < font->getLayerCount(); ++m) {
        boost::shared_ptr<FontLayer> layer = font->getLayer(m);
        colours.push_back(layer ? layer->color : Color::white());
    }
    // The context is restored after the font draw so the highlight pass starts again from the
    // button's state.
    DrawState saved;
    saved.copyFrom(graphics);
    saved.x = graphics.getX();
    saved.y = graphics.getY();
    graphics.copyFrom(state);
    font->draw(graphics, label->getLayerGlyphs(), &colours);
    graphics.copyFrom(saved);
    if (pushColour) graphics.popColor();
}

void Button::draw(Graphics& graphics) {
    const Rectangle_t<float> b = boundsOf(*this);
    DrawState state;
    state.copyFrom(*this);
    state.x = getX();
    state.y = getY();
    // While hovered and pressed with a downScale away from 1, the sprite shrinks about its box
    // centre. Width 100, anchor.x 0 and downScale 0.9 move x by 50 × 0.1 = 5, so the 90-wide image
    // spans x + 5 to x + 95.
    if (std::fabs(downScale - 1.0f) > 0.001f && isHovered() && isPressed()) {
        state.setScaleX(scaleX * downScale);
        state.setScaleY(scaleY * downScale);
        state.x += (b.width * 0.5f - anchor.x) * (1.0f - downScale);
        state.y += (b.height * 0.5f - anchor.y) * (1.0f - downScale);
    }
    graphics.copyFrom(state);
    graphics.draw();

    const bool caption = captionDrawable();
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (caption) {
        offsetX = (b.width - label->getWidth()) * 0.5f + b.x;
        offsetY = (b.height - label->getHeight()) * 0.5f + b.y;
        drawCaption(graphics, offsetX, offsetY);
    }

    // The highlight redraws the current frame with blend mode 1 at currentFeedbackAlpha times the
    // button's alpha, then redraws the caption over it.
    if (currentFeedbackAlpha > 0.0f) {
        DrawState highlight;
        highlight.copyFrom(state);
        highlight.x = state.x;
        highlight.y = state.y;
        highlight.setRect({0.0f, 0.0f, static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight())});
        highlight.setAlpha(currentFeedbackAlpha * color.a);
        highlight.setBlendMode(1);
        graphics.copyFrom(highlight);
        graphics.draw();
        if (caption) drawCaption(graphics, offsetX, offsetY);
    }

    if (caption) {
        // The label takes the button's alpha, and the button only grows to fit its label; the new
        // size shows from the next draw.
        label->setAlpha(color.a);
        if (label->getHeight() > getHeight()) setSize(getWidth(), label->getHeight());
        if (label->getWidth() > getWidth()) setSize(label->getWidth(), getHeight());
    }
}

// ---- Node operations

void Button::reset() {
    Sprite::reset();
    iHitMask::reset();
    resetInputFlags();
    // All state bits are cleared, so the button is enabled, unhovered and unpressed again.
    stateFlags = 0;
    cursor.release();
    cursor.setCursorId(kHandCursor);
    fireKeys.clear();
    inputLock.release();
    // -1 turns the click flash off.
    flash = -1;
    blockInputDuringFlash = true;
    currentFeedbackAlpha = 0.0f;
    hasHighlightFrame = true;
    hasPressedDownFrame = true;
    hasDisabledFrame = true;
    fireOnDown = false;
    highlightAlpha = 0.0f;
    downScale = 1.0f;
    // An existing sounds table is swapped for a new empty one, so later sound setters and merges
    // write into a fresh table.
    if (sounds.isTable()) sounds = sounds.newTable();
}

boost::shared_ptr<Modifier> Button::createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) {
    boost::shared_ptr<Modifier> last = Sprite::createAnimationStep(tree, step, duration);
    // Only a table step can add the "enabled" change; otherwise the base class's last modifier is
    // returned as is.
    if (!tree || !step.isTable()) return last;
    const LuaVar enabled = step.getField("enabled");
    if (enabled.isBoolean()) {
        WeakPtr<Button> self(this);
        const bool value = enabled.toBool();
        // The step toggles enabled at its point in the animation; the button is held weakly, so a
        // destroyed button is skipped.
        auto m = makeModifierFunction(nullptr, [self, value] {
            if (SmartPtr<Button> alive = self.lock()) alive->setEnabled(value);
        });
        if (ModifierPtr added = tree->addAnimation(this, m, duration)) last = added;
    }
    return last;
}

// ---- Descriptions

void Button::setup(const LuaVar& desc) {
    Sprite::setup(desc);
    iHitMask::readDescription(desc);
    iInputListener::readDescription(desc);
    if (!desc.isTable()) return;

    desc.readBoolField("enabled", this, &Button::setEnabled);
    desc.readBoolField("hasHighlightFrame", this, &Button::setHasHighlightFrame);
    desc.readBoolField("hasPressedDownFrame", this, &Button::setHasPressedDownFrame);
    desc.readBoolField("hasDisabledFrame", this, &Button::setHasDisabledFrame);
    desc.readFloatField("currentFeedbackAlpha", this, &Button::setCurrentFeedbackAlpha);
    desc.readBoolField("fireOnDown", this, &Button::setFireOnDown);
    desc.readBoolField("blockInputDuringFlash", this, &Button::setBlockInputDuringFlash);

    const LuaVar soundTable = desc.getField("sounds");
    if (soundTable.isTable()) {
        // Entries from the description overwrite matching keys; other existing sounds stay.
        if (!sounds.isTable()) sounds = soundTable.newTable();
        for (const auto& entry : soundTable) sounds[entry.key()] = entry.value();
    }

    const LuaVar flashValue = desc.getField("flash");
    if (flashValue.isNumber()) {
        const double ms = flashValue.toNumber();
        // Truncated toward zero like a cast, without a cast's undefined result out of range.
        flash = std::isnan(ms) ? -1 : ms >= 2147483647.0 ? 2147483647 : ms <= -2147483648.0 ? -2147483647 - 1
                                                                                             : static_cast<int32_t>(ms);
    } else if (flashValue.isBoolean()) {
        // true selects kDefaultFlash, false turns the flash off.
        flash = flashValue.toBool() ? kDefaultFlash : -1;
    }

    utf8string name;
    if (desc.tryGetStringField("clickSound", name)) setSoundId("click", name);
    if (desc.tryGetStringField("overSound", name)) setSoundId("over", name);
    if (desc.tryGetStringField("disabledSound", name)) setSoundId("disabled", name);
    // The section is stored as the "section" entry, which playSound appends to every sound name.
    if (desc.tryGetStringField("soundSection", name)) setSoundId("section", name);

    const LuaVar keys = desc.getField("fireKey");
    if (keys.isTable()) {
        for (const auto& entry : keys) {
            if (entry.value().isString()) addFireKey(entry.value().toString());
        }
    }

    const LuaVar onClick = desc.getField("onClick");
    // Code text goes through setOnClickCode; a callable is stored directly under the table's
    // "onClick".
    if (onClick.isString()) {
        setOnClickCode(onClick.toString());
    } else if (onClick.isCallable() && table.isTable()) {
        table.setNamedField("onClick", onClick);
    }

    if (table.isTable()) {
        const LuaVar hand = table.getField("handCursor");
        // Only an explicit false for "handCursor" switches to the arrow cursor.
        if (hand.isBoolean() && !hand.toBool()) cursor.setCursorId(kArrowCursor);
    }
}

void Button::writeDescription(LuaVar& desc) const {
    Sprite::writeDescription(desc);
    if (!desc.isTable()) return;
    iHitMask::writeDescription(desc);
    iInputListener::writeDescription(desc);
    LuaState* lua = desc.getState();
    // "enabled" is written only when false, since setup starts from an enabled button.
    if (!isEnabled()) desc.setNamedField("enabled", LuaVar::fromBool(lua, false));
    desc.setNamedField("hasHighlightFrame", LuaVar::fromBool(lua, hasHighlightFrame));
    if (sounds.isTable()) {
        LuaVar out = desc.getField("sounds");
        if (!out.isTable()) {
            out = desc.newTable();
            desc.setNamedField("sounds", out);
        }
        for (const auto& entry : sounds) out[entry.key()] = entry.value();
    }
    if (!fireKeys.empty()) {
        LuaVar list = desc.newTable();
        char text[16];
        for (const FireKey& key : fireKeys) {
            // Each key is written as '#' and its code in hex, so a stored 'a' (97) becomes "#61".
            std::snprintf(text, sizeof text, "#%x", static_cast<unsigned>(key.codePoint));
            list.appendValue(LuaVar::fromString(lua, text));
        }
        desc.setNamedField("fireKey", list);
    }
    // The click code's source text is copied so the description carries the handler text.
    if (table.isTable()) desc.setNamedField("__onClickString", table.getField("__onClickString"));
}

// ---- Factory

SmartPtr<GameNode> Button::ButtonFactory::create(const LuaVar& desc) {
    // The factory builds a button at (0, 0) without an image; the description then fills it in and
    // layout runs last.
    SmartPtr<Button> button(new Button(0.0f, 0.0f));
    LuaObject& scriptable = *button;
    scriptable.setup(desc);
    scriptable.layout();
    return button;
}

}  // namespace QV
