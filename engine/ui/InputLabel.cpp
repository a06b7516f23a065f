/*
 * A one-line text field drawn through a Label. It keeps the raw text, filters what may be typed,
 * shows a masked form in password mode, and tracks the cursor and selection as character indices.
 * Keyboard and mouse handlers go through insertText, deleteChar and moveCursor. applyText filters
 * the text, trims it to maxWidth, sets the label and fires "textChanged", and updateCaret then
 * places the caret sprite from measured prefix widths. Focus is shared with the application
 * through a file-wide host of callbacks and a replaceable key-state query. Steps that may fire
 * events hold a reference to the field first.
 */
#include "engine/ui/InputLabel.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "engine/core/Keys.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/Platform.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Font.h"
#include "engine/ui/Label.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// The application's focus callbacks, installed through setInputFocusHost. An empty take skips both
// the host and the message steps in setFocused, drop is also used by reset, and sender supplies
// the message sender.
InputFocusHost gFocusHost;

std::function<bool(int32_t)>& keyState() {
    // Allocated once and never deleted, so the query stays valid however late other statics use
    // it.
    static auto* state = new std::function<bool(int32_t)>;
    return *state;
}

// The installed query wins; when none is set, the platform's isKeyDown answers.
bool keyHeld(int32_t key) {
    const std::function<bool(int32_t)>& state = keyState();
    return state ? state(key) : isKeyDown(key);
}

// Word boundaries for double-click selection.
constexpr const char* kSeparators = "\t., ";
// setup stores the index of the matching name in `keyboard`, so the order of this list is the
// stored value.
constexpr std::array<const char*, 9> kKeyboards = {"default",   "ascii",    "numbersPunct", "url",       "numberPad",
                                                   "phonePad",  "namePhonePad", "email",    "decimalPad"};

const Color kDefaultSelectionColor{0.5f, 1.0f, 0.0f, 1.0f};
const Color kDefaultBorderColor{1.0f, 0.0f, 0.0f, 0.0f};

// Truncated and saturated to the int32 range; false (out untouched) for NaN, so that a NaN
// leaves the setting as it was.
bool toInteger(double number, int32_t& out) {
    if (std::isnan(number)) return false;
    out = luaNumberToInteger<int32_t>(number);
    return true;
}

// A number as toInteger takes it; false (out untouched) for anything else.
bool readInteger(const LuaVar& value, int32_t& out) { return value.isNumber() && toInteger(value.toNumber(), out); }

}  // namespace

// Returns the host it replaces, so a caller can put it back later.
InputFocusHost setInputFocusHost(const InputFocusHost& host) { return std::exchange(gFocusHost, host); }

// Passing an empty function returns to the platform's isKeyDown.
std::function<bool(int32_t)> InputLabel::setKeyState(std::function<bool(int32_t)> keyDown) {
    return std::exchange(keyState(), std::move(keyDown));
}

void InputLabel::applicationFocusNotifier(InputLabel* field, bool value) {
    // A null field is ignored.
    if (field) field->setFocused(value);
}

// ---- Construction

InputLabel::InputLabel(Label* shown, float x, float y, float w, float h) : Sprite(x, y, w, h), label(shown) {
    // The label may be null; with a label, its automatic height fitting is turned off and it shows
    // the shown form of the current text.
    setLuaClass("InputLabel");
    if (label) {
        label->setAutoFitHeight(false);
        label->setText(shownForm(text));
    }
    updateCaret();
}

InputLabel::~InputLabel() {
    // Unfocusing first lets the host and the focus-lost message see the field while it is still
    // whole.
    setFocused(false);
    hoverCursor.release();
    caption = nullptr;
    stopBlink();
    label = nullptr;
    caret = nullptr;
}

SmartPtr<GameNode> InputLabel::InputLabelFactory::create(const LuaVar& desc) {
    // Built with no label and an empty rectangle; setup and layout, called through the LuaObject
    // base, supply everything else.
    SmartPtr<InputLabel> field(new InputLabel(nullptr, 0.0f, 0.0f, 0.0f, 0.0f));
    LuaObject& scriptable = *field;
    scriptable.setup(desc);
    scriptable.layout();
    return field;
}

// ---- Reset

void InputLabel::resetFields() {
    text = utf8string();
    filter = utf8string();
    focused = false;
    password = false;
    // One U+2022 bullet per hidden character.
    passwordMask = utf8string(char32_t(0x2022));
    // -1 means no limit, since the limit checks only act on values above 0; maxWidth below works
    // the same way.
    maxLength = -1;
    cursor = 0;
    cursorX = 0.0f;
    cursorY = 0.0f;
    // Each existing label is marked obsolete before it is released; the caret below is handled the
    // same way.
    for (SmartPtr<Label>* slot : {&label, &caption}) {
        if (*slot) (*slot)->setObsolete(true);
        *slot = nullptr;
    }
    stopBlink();
    if (caret) caret->setObsolete(true);
    caret = nullptr;
    durationOn = 0;
    durationOff = 0;
    selectionStart = selectionEnd = 0;
    leftOffset = topOffset = rightOffset = bottomOffset = 0;
    selectionLeft = selectionRight = 0.0f;
    selectionColor = kDefaultSelectionColor;
    borderColor = kDefaultBorderColor;
    wordSelected = false;
    mouseSelecting = false;
    maxWidth = -1;
    hoverCursor.release();
    leftHeld = rightHeld = deleteHeld = backspaceHeld = false;
}

// The base reset runs first, then the input state is dropped, then the application is told about a
// held focus. resetFields comes last because it clears `focused`, which the drop step depends on.
void InputLabel::reset() {
    Sprite::reset();
    resetInputFlags();
    resetInputState();
    // Leaving the application's focus without a message: a reset field is a fresh one.
    if (gFocusHost.drop && focused) {
        // Guards against a setFocused call made from drop reaching the host again.
        focusChanging = true;
        gFocusHost.drop(this);
        focusChanging = false;
    }
    resetFields();
}

void InputLabel::resetInputState() { hoverCursor.release(); }

// ---- Shown text and measuring

utf8string InputLabel::filterText(const utf8string& s) const {
    // Walks the text by character index and decodes each code point, keeping the accepted ones in
    // their original order.
    utf8string out;
    const int32_t n = s.length();
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t c = s.decodeAt(s.charToByteIndex(i));
        if (acceptsChar(c)) out.appendCodePoint(c);
    }
    return out;
}

bool InputLabel::acceptsChar(uint32_t c) const {
    // Control characters (Backspace, Tab, Return and Escape also arrive as characters) never
    // belong in a one-line field, whatever the font answers for them.
    if (c < 0x20 || c == 0x7F) return false;
    // A non-empty filter lists the only characters allowed; an empty filter allows any.
    if (!filter.empty() && filter.findChar(c) < 0) return false;
    // The font check applies only when a label with a font is present.
    if (label && label->getFont() && !label->getFont()->hasChar(c)) return false;
    return true;
}

utf8string InputLabel::shownForm(const utf8string& t) const {
    // In password mode the mask repeats once per character, so "abc" with mask "•" becomes "•••",
    // and a two-character mask doubles the shown length.
    if (!password) return t;
    utf8string masked;
    for (int32_t i = t.length(); i > 0; --i) masked += passwordMask;
    return masked;
}

float InputLabel::prefixWidth(int32_t n, int32_t metric) const {
    if (!label || !label->getFont() || n <= 0) return 0.0f;
    // Measures the shown form, so masked text is measured as it is drawn. The result is 0 without
    // a font or when n <= 0.
    return label->getFont()->measure(shownForm(text), label->getCharSpacing(), metric, 0, n);
}

float InputLabel::widthOf(const utf8string& s) const {
    if (!label || !label->getFont()) return 0.0f;
    // Measures the string exactly as given, to its padded right edge.
    return label->getFont()->measure(s, label->getCharSpacing(), Font::kPaddedRight, 0, -1);
}

int32_t InputLabel::clampToText(int32_t position) const { return std::clamp(position, 0, text.length()); }

// ---- Editing

void InputLabel::applyText(const utf8string& newText, bool notify) {
    // Without a label, the text is never stored.
    if (!label) return;
    utf8string t = filterText(newText);
    utf8string shown = shownForm(t);
    if (maxWidth > 0) {
        // Drops the last character from both the shown and the stored form until the shown form
        // fits. For example, with maxWidth 50 and "abcdef" measuring 60 and "abcde" measuring 49,
        // one character goes.
        while (!shown.empty() && widthOf(shown) > static_cast<float>(maxWidth)) {
            shown.erase(shown.length() - 1, 1);
            t.erase(t.length() - 1, 1);
        }
    }
    label->setText(shown);
    // "textChanged" fires only for a real change; the label is set either way.
    if (!(t == text)) {
        text = t;
        if (notify) fireEvent("textChanged");
    }
    // The text may have shrunk, so the cursor is clamped again.
    cursor = clampToText(cursor);
    updateCaret();
}

void InputLabel::insertText(const utf8string& s) {
    if (!label) return;
    // The filtered insertion replaces the selection, with its ends clamped, and goes in at
    // selectionStart. For example, "hello" with selection 1..3 and "XY" gives "hlo", then "hXYlo",
    // and the cursor ends at 3.
    utf8string t = text;
    const utf8string ins = filterText(s);
    int32_t at = cursor;
    if (selectionStart != selectionEnd) {
        const int32_t from = std::max(selectionStart, 0);
        const int32_t to = std::min(selectionEnd, t.length());
        if (to > from && from < t.length()) t.erase(from, to - from);
        at = selectionStart;
    }
    if (at <= 0) {
        t = ins + t;
    } else if (at >= t.length()) {
        t += ins;
    } else {
        t = t.substr(0, at) + ins + t.substr(at);
    }
    // An edit that would pass maxLength or maxWidth is dropped whole: text, cursor and selection
    // stay as they were.
    if (maxLength > 0 && t.length() > maxLength) return;
    if (maxWidth > 0 && widthOf(t) > static_cast<float>(maxWidth)) return;

    SmartPtr<GameNode> keep(this);  // "textChanged" may drop the last other reference
    // While "textChanged" handlers run, the cursor sits at the insertion point; it moves past the
    // inserted text only afterwards.
    cursor = clampToText(at);
    updateCaret();
    applyText(t, true);
    cursor = clampToText(at + ins.length());
    updateCaret();
    selectionStart = selectionEnd = cursor;
    mouseSelecting = false;
}

void InputLabel::deleteChar(bool backward) {
    if (!label || text.empty()) return;
    // With no selection, a one-character range behind the cursor (backward) or ahead of it is
    // deleted. At either end of the text, clamping leaves an empty range: Backspace at 0 gives
    // -1..0, which clamps to 0..0, so nothing is erased and no event fires.
    if (selectionStart == selectionEnd) {
        selectionStart = backward ? cursor - 1 : cursor;
        selectionEnd = selectionStart + 1;
    }
    utf8string copy = text;
    const int32_t from = clampToText(selectionStart);
    const int32_t to = clampToText(selectionEnd);
    if (to > from) copy.erase(from, to - from);
    SmartPtr<GameNode> keep(this);
    cursor = clampToText(selectionStart);
    updateCaret();
    applyText(copy, true);
    selectionStart = selectionEnd = cursor;
    mouseSelecting = false;
}

void InputLabel::moveCursor(int32_t position, bool extend, bool collapse) {
    // With extend, the selection end the cursor stood on follows it. For example, with selection
    // 2..5 and cursor 5, a step left gives 2..4; with no selection and cursor 3, a step left gives
    // 2..3. Without extend, collapse clears the selection; with neither flag, the selection is
    // left untouched.
    const int32_t old = cursor;
    cursor = clampToText(position);
    if (extend) {
        if (old == selectionStart && cursor < old) {
            selectionStart = cursor;
        } else if (old == selectionEnd && cursor > old) {
            selectionEnd = cursor;
        } else if (old != selectionStart) {
            selectionEnd = cursor;
        } else {
            selectionStart = cursor;
        }
        updateSelection();
    } else if (collapse) {
        selectionStart = selectionEnd = cursor;
        mouseSelecting = false;
    }
    updateCaret();
}

void InputLabel::updateSelection() {
    // Orders the two ends, then stores their pixel positions from the extent measure times the
    // text scale, for draw.
    if (selectionEnd < selectionStart) std::swap(selectionStart, selectionEnd);
    const float s = label ? label->getTextScale() : 1.0f;
    selectionLeft = prefixWidth(selectionStart, Font::kExtent) * s;
    selectionRight = prefixWidth(selectionEnd, Font::kExtent) * s;
}

// Relies on the selection ends being ordered and inside the text.
utf8string InputLabel::getSelectedText() const { return text.substr(selectionStart, selectionEnd - selectionStart); }

int32_t InputLabel::charIndexAt(const Point_t<float>& point) const {
    // Walks the prefix advance ends and returns the boundary nearer to the local x. With
    // boundaries 0, 10 and 20, x = 14 gives 1 and x = 16 gives 2; any x past the last boundary
    // gives the length.
    if (!label || text.empty()) return 0;
    const float x = label->toLocal(point.x, point.y).x;
    if (x <= 0.0f) return 0;
    const int32_t n = text.length();
    float a = 0.0f;
    for (int32_t i = 0; i <= n; ++i) {
        const float b = prefixWidth(i, Font::kAdvanceEnd);
        if (x < b) {
            if (i == 0) return 0;
            return std::fabs(x - b) > std::fabs(x - a) ? i - 1 : i;
        }
        a = b;
    }
    return n;
}

void InputLabel::updateCaret() {
    if (!caret || !label) return;
    // The x position is the prefix advance plus the label position plus the text-rect padding,
    // with cursorX added only after the first character, then scaled, minus the anchor. For
    // example, prefix 20, label x 5, pad 3, cursorX 1, scale 2 and anchor 4 give 2 × 29 − 4 = 54.
    const float w = prefixWidth(cursor, Font::kAdvanceEnd);
    const Rectangle_t<float>& pad = label->getTextRect();
    const float ox = label->getX() + pad.x;
    const float oy = label->getY() + pad.y;
    const float x = w + ox + (cursor > 0 ? cursorX : 0.0f);
    const float y = oy + cursorY;
    const float s = label->getTextScale();
    caret->setPosition(s * x - label->anchor.x, s * y);
    // The caret is re-attached to the field on every placement.
    addChildShared(caret);
}

// ---- Caret

void InputLabel::setCursorImage(const boost::shared_ptr<Image>& image) {
    // A null image removes the caret together with its blink.
    if (!image) {
        stopBlink();
        if (caret) caret->setObsolete(true);
        caret = nullptr;
        return;
    }
    // The caret sprite is created once and keeps it for later images.
    if (!caret) caret = SmartPtr<Sprite>(new Sprite(0.0f, 0.0f));
    caret->setImage(image);
    addChildShared(caret);
    restartCaretBlink();
    updateCaret();
}

void InputLabel::stopBlink() {
    if (caretBlink) caretBlink->setRemoved(true);
    caretBlink.reset();
}

void InputLabel::startBlink() {
    // Replaces any running blink with a new one that uses durationOn and durationOff. It is tied
    // to the caret and added to the application's animation tree when there is one.
    if (!caret) return;
    stopBlink();
    caretBlink = boost::make_shared<ModifierBlink>(0.0f, 1.0f, 0, 0, durationOn, durationOff, -1, true,
                                                   FractionFunctionPair::linear());
    caretBlink->setClient(caret.get());
    if (AnimTree* tree = getApplicationAnimTree()) tree->add(caretBlink);
}

void InputLabel::restartCaretBlink() {
    if (!caret) return;
    startBlink();
    // Re-applies the current focus, which shows or hides the caret again and also repeats the host
    // and message steps.
    setFocused(focused);
}

// ---- Focus

void InputLabel::postFocusMessage(bool gained) {
    // Nothing is sent without a sender callback or when it returns null; the message carries the
    // field itself.
    MessageSender* sender = gFocusHost.sender ? gFocusHost.sender() : nullptr;
    if (!sender) return;
    Message message(gained ? kMessageFocusGained : kMessageFocusLost, new TemplateMessageData<InputLabel*>(this));
    sender->send(&message, 1);
}

void InputLabel::setFocused(bool value) {
    const bool wasFocused = focused;
    focused = value;
    if (caret) caret->setVisible(value);
    // Losing focus moves the cursor to the end of the text and clears any selection.
    if (!value) {
        // Held keys must not edit a field that no longer has the focus.
        leftHeld = rightHeld = deleteHeld = backspaceHeld = false;
        cursor = text.length();
        selectionStart = selectionEnd = cursor;
        mouseSelecting = false;
        updateCaret();
    }
    // The application calls back into the field it drops; that call must not post again.
    if (focusChanging || !gFocusHost.take) return;
    focusChanging = true;
    if (value) {
        gFocusHost.take(this);
    } else if (gFocusHost.drop) {
        gFocusHost.drop(this);
    }
    focusChanging = false;
    // 1826 means a loss: a field that had no focus has nothing to report.
    if (value || wasFocused) postFocusMessage(value);
}

void InputLabel::updateHoverCursor(bool active) {
    // The hover cursor is active only while asked for and while the field is not obsolete.
    if (active && !isObsolete()) {
        hoverCursor.setActive(true);
    } else {
        hoverCursor.setActive(false);
    }
}

// ---- Input

bool InputLabel::onCharacter(const KeyboardMessageData& message) {
    // While focused, every character message is consumed, even one that is rejected; a code of 0
    // or below inserts nothing.
    if (!focused) return false;
    if (message.code > 0 && acceptsChar(static_cast<uint32_t>(message.code))) {
        insertText(utf8string(static_cast<char32_t>(message.code)));
    }
    return true;
}

// Key-down records held keys, runs the Control shortcuts (matched on message.code), then takes one
// held-key step. Left wins over Right, then Delete, then Backspace. Any key-down while one of
// these keys is held takes another step.
bool InputLabel::onKeyDown(const KeyboardMessageData& message) {
    SmartPtr<GameNode> keep(this);
    if (focused) {
        switch (message.key) {
            case kKeyBackspace: backspaceHeld = true; break;
            case kKeyDelete: deleteHeld = true; break;
            case kKeyLeft: leftHeld = true; break;
            case kKeyRight: rightHeld = true; break;
            default: break;
        }
        if (keyHeld(kKeyControl)) {
            switch (message.code) {
                case 'A':
                    // Ctrl+A selects everything and puts the cursor at the end.
                    selectionStart = 0;
                    selectionEnd = text.length();
                    updateSelection();
                    cursor = text.length();
                    updateCaret();
                    break;
                case 'C':
                    // In password mode the clipboard is never written; with no selection, the
                    // whole text is copied.
                    if (!password) setClipboardText(selectionStart == selectionEnd ? text : getSelectedText());
                    break;
                // The paste goes through insertText, so the filter and both limits apply, and an
                // oversized paste is dropped whole.
                case 'V': insertText(getClipboardText(nullptr)); break;
                case 'X':
                    // Ctrl+X with no selection cuts everything. In password mode the text is still
                    // deleted, though nothing reaches the clipboard.
                    if (selectionStart == selectionEnd) {
                        selectionStart = 0;
                        selectionEnd = text.length();
                    }
                    if (!password) setClipboardText(getSelectedText());
                    insertText(utf8string());
                    break;
                default: break;
            }
        }
        // The held-key step edits only a focused field (the flags are cleared on unfocus too).
        const bool shift = keyHeld(kKeyShift);
        if (leftHeld) {
            moveCursor(cursor - 1, shift, true);
        } else if (rightHeld) {
            moveCursor(cursor + 1, shift, true);
        } else if (deleteHeld) {
            deleteChar(false);
        } else if (backspaceHeld) {
            deleteChar(true);
        }
    }
    return focused;
}

bool InputLabel::onKeyUp(const KeyboardMessageData& message) {
    // Enter, Escape and Tab unfocus before their events fire, so handlers see an unfocused field
    // with the cursor at the end.
    if (!focused) return false;
    SmartPtr<GameNode> keep(this);
    switch (message.key) {
        case kKeyBackspace: backspaceHeld = false; return true;
        case kKeyDelete: deleteHeld = false; return true;
        case kKeyLeft: leftHeld = false; return true;
        case kKeyRight: rightHeld = false; return true;
        case kKeyEnter:
            setFocused(false);
            fireEvent("onReturn");
            return true;
        case kKeyEscape:
            setFocused(false);
            hoverCursor.setActive(false);
            fireEvent("onEscape");
            return true;
        case kKeyTab:
            setFocused(false);
            fireEvent("onTab");
            return true;
        case kKeyEnd: moveCursor(text.length(), keyHeld(kKeyShift), true); return true;
        case kKeyHome: moveCursor(0, keyHeld(kKeyShift), true); return true;
        default: return false;
    }
}

bool InputLabel::onLeftDown(const MouseMessageData& message) {
    // A press outside the field unfocuses it; a press inside focuses it first.
    SmartPtr<GameNode> keep(this);
    wordSelected = false;
    if (!isInside(message.position.x, message.position.y)) {
        setFocused(false);
        return false;
    }
    setFocused(true);
    if (message.doubleClick) {
        const int32_t k = charIndexAt(message.position);
        const utf8string separators(kSeparators);
        // A double-click selects from just after the separator found before the clicked index to
        // just after the one found from it on. A period or comma ends the selection before itself.
        // For example, a space at 2 and a comma at 5 give 3..5.
        const int32_t before = text.findLastOf(separators, k);
        selectionStart = before >= 0 ? before + 1 : 0;
        const int32_t after = text.findFirstOf(separators, k);
        int32_t end = -1;
        if (after >= 0) {
            end = after + 1;
            const uint32_t c = text.decodeAt(text.charToByteIndex(after));
            if (c == '.' || c == ',') --end;
        }
        selectionEnd = (end < 0 || end > text.length()) ? text.length() : end;
        updateSelection();
        cursor = clampToText(selectionEnd);
        updateCaret();
        wordSelected = true;
    } else {
        // A single press places the cursor (Shift extends the selection) and starts a drag
        // selection.
        moveCursor(charIndexAt(message.position), keyHeld(kKeyShift), true);
        mouseSelecting = true;
    }
    updateHoverCursor(focused);
    return false;
}

bool InputLabel::onMouseMove(const MouseMessageData& message) {
    // Dragging extends the selection without collapsing it; the hover cursor stays active while
    // dragging or while the pointer is inside.
    if (focused && mouseSelecting) moveCursor(charIndexAt(message.position), true, false);
    updateHoverCursor((focused && mouseSelecting) || isInside(message.position.x, message.position.y));
    return false;
}

bool InputLabel::onLeftUp(const MouseMessageData& message) {
    SmartPtr<GameNode> keep(this);
    if (focused) {
        // A drag ends at the release point unless a double-click word selection is in place. A
        // release outside while not dragging unfocuses the field.
        if (mouseSelecting) {
            if (!wordSelected) moveCursor(charIndexAt(message.position), true, false);
        } else if (!isInside(message.position.x, message.position.y)) {
            setFocused(false);
        }
    }
    mouseSelecting = false;
    return false;
}

bool InputLabel::isInside(float px, float py) const {
    // The field counts as hit inside its own rectangle or inside its label's.
    return Sprite::isInside(px, py) || (label && label->isInside(px, py));
}

// ---- Settings

void InputLabel::setPassword(bool on) {
    password = on;
    updateCaret();
}

void InputLabel::setPasswordMask(const utf8string& mask) {
    passwordMask = mask;
    updateCaret();
}

void InputLabel::setSelectionAlpha(float alpha) {
    // set takes alpha first, so only the alpha changes and the RGB stays.
    selectionColor.set(alpha, selectionColor.r, selectionColor.g, selectionColor.b);
}

void InputLabel::setBorderAlpha(float alpha) { borderColor.set(alpha, borderColor.r, borderColor.g, borderColor.b); }

// ---- Drawing

void InputLabel::draw(Graphics& graphics) {
    Sprite::draw(graphics);
    // The selection is drawn over the sprite, in the field's transform combined with the label's.
    if (selectionStart == selectionEnd || !label) return;
    float x0 = selectionLeft - label->anchor.x;
    const float y0 = static_cast<float>(topOffset) - label->anchor.y;
    float w = selectionRight - selectionLeft;
    // topOffset and bottomOffset always trim the height. leftOffset applies only when the
    // selection starts at 0, and rightOffset only when it ends at the text's end. For example,
    // left 0, right 40, leftOffset 3, rightOffset 2 and the whole text selected give x0 = 3 −
    // anchor and w = 35.
    const float h = label->getTextRect().height - static_cast<float>(topOffset) - static_cast<float>(bottomOffset);
    if (selectionStart == 0) {
        x0 += static_cast<float>(leftOffset);
        w -= static_cast<float>(leftOffset);
    }
    if (selectionEnd == text.length()) w -= static_cast<float>(rightOffset);

    graphics.reset();
    graphics.pushTransform(Matrix3x3::multiply(getForward(), label->getForward()));
    graphics.setColor32(borderColor);
    // The border colour fills a rectangle one pixel larger on every side; the selection colour
    // then covers all but that one-pixel edge.
    graphics.fillRect({x0 - 1.0f, y0 - 1.0f, w + 2.0f, h + 2.0f});
    graphics.setColor32(selectionColor);
    graphics.fillRect({x0, y0, w, h});
    graphics.popTransform();
}

// ---- Description

SmartPtr<Label> InputLabel::labelFromValue(const LuaVar& value, bool& given) const {
    // An object counts as given only when it is non-null. A table is built through the node
    // factory and kept only if the result is a Label. Anything else counts as not given.
    given = false;
    Label* object = nullptr;
    if (value.toObject(object)) {
        // The "null" object, like a dead or foreign address, counts as nil.
        given = object != nullptr;
        return SmartPtr<Label>(object);
    }
    if (!value.isTable()) return nullptr;
    given = true;
    ObjectFactory* registry = getNodeFactory();
    if (!registry) return nullptr;
    SmartPtr<GameNode> node = registry->createFromDescription(value);
    return SmartPtr<Label>(dynamic_cast<Label*>(node.get()));
}

void InputLabel::adoptLabel(SmartPtr<Label>& slot, const LuaVar& value, const char* key) {
    // When nothing is given, the slot stays. A given value that makes no label is logged and the
    // old label kept. A new label replaces the old one, which is marked obsolete. Newline
    // conversion is turned off, and the label is attached when it has no parent.
    bool given = false;
    SmartPtr<Label> made = labelFromValue(value, given);
    if (!given) return;
    if (!made) {
        logf("InputLabel %s: \"%s\" made no label; the previous one stays\n", getName().c_str(), key);
        return;
    }
    if (made != slot) {
        if (slot) slot->setObsolete(true);
        slot = made;
    }
    slot->setConvertNewlines(false);
    if (!slot->getParent()) addChildShared(slot);
}

void InputLabel::setCursorImageFromDescription(const LuaVar& desc) {
    // A name, with ":section" appended when a section is given, is looked up in the resource
    // manager, and an empty name is ignored. Otherwise a C++ object pointer is converted to an
    // image.
    const LuaVar value = desc.getField("cursorImage");
    if (value.isString()) {
        utf8string name = value.toString();
        if (name.empty()) return;
        const LuaVar section = desc.getField("section");
        if (section.isString() && !section.toString().empty()) name += ":" + section.toString();
        ResourceManager* resources = getApplicationResourceManager();
        if (!resources) return;
        setCursorImage(resources->getImage(name));
        return;
    }
    void* address = nullptr;
    if (value.toCppObject(address) && address) {
        if (boost::shared_ptr<Image> image = Image::fromLuaPointer(address)) setCursorImage(image);
    }
}

void InputLabel::setup(const LuaVar& desc) {
    // "textChanged" may drop the last other reference before the rest is read. A field nobody
    // owns yet is not held: letting go of that hold would delete it.
    SmartPtr<GameNode> keep(isUnreferenced() ? nullptr : this);
    // The label must be adopted before "text" is read, because applyText ignores text without a
    // label. "text" is read before "maxLength" and "filter", so those limits and filter are not
    // applied to it here.
    Sprite::setup(desc);
    iInputListener::readDescription(desc);
    if (!desc.isTable()) return;

    adoptLabel(label, desc.getField("label"), "label");
    if (!label) logf("InputLabel %s: no \"label\"; the field ignores text\n", getName().c_str());
    adoptLabel(caption, desc.getField("caption"), "caption");
    setCursorImageFromDescription(desc);

    if (const LuaVar v = desc.getField("text"); v.isString()) applyText(v.toString(), true);
    // A number or a numeric string is accepted; NaN leaves the previous limit.
    if (const LuaVar v = desc.getField("maxLength"); v.isNumber()) {
        toInteger(v.toNumber(), maxLength);
    } else if (v.isString()) {
        toInteger(v.parseNumber(), maxLength);
    }
    if (const LuaVar v = desc.getField("filter"); v.isString()) setFilter(v.toString());
    if (const LuaVar v = desc.getField("focused"); v.isBoolean()) setFocused(v.toBool());
    if (const LuaVar v = desc.getField("password"); v.isBoolean()) setPassword(v.toBool());
    if (const LuaVar v = desc.getField("passwordMask"); v.isString()) setPasswordMask(v.toString());
    // Each integer setting keeps its old value unless the key holds a number.
    readInteger(desc.getField("maxWidth"), maxWidth);
    readInteger(desc.getField("leftOffset"), leftOffset);
    readInteger(desc.getField("rightOffset"), rightOffset);
    readInteger(desc.getField("topOffset"), topOffset);
    readInteger(desc.getField("bottomOffset"), bottomOffset);
    if (const LuaVar v = desc.getField("cursorX"); v.isNumber()) cursorX = luaNumberToFloat(v.toNumber());
    if (const LuaVar v = desc.getField("cursorY"); v.isNumber()) cursorY = luaNumberToFloat(v.toNumber());

    // For each colour, only the RGB is taken from the parsed colour key; alpha comes from its own
    // key.
    for (auto [colorKey, alphaKey, color] : {std::tuple{"selectionColor", "selectionAlpha", &selectionColor},
                                             std::tuple{"borderColor", "borderAlpha", &borderColor}}) {
        const LuaVar v = desc.getField(colorKey);
        if (v.isNumber() || v.isTable() || v.isString()) {
            Color read;
            if (parseColor(read, v)) color->setRGB(read);
        }
        if (const LuaVar a = desc.getField(alphaKey); a.isNumber()) {
            color->set(luaNumberToFloat(a.toNumber()), color->r, color->g, color->b);
        }
    }

    // durationOff defaults to durationOn. A durationOff given without durationOn is not read.
    if (readInteger(desc.getField("durationOn"), durationOn)) {
        durationOff = durationOn;
        readInteger(desc.getField("durationOff"), durationOff);
        // The running blink takes the new times; replacing it keeps its focus state.
        if (caretBlink) startBlink();
    }
    if (const LuaVar v = desc.getField("keyboard"); v.isString()) {
        // A name not in kKeyboards leaves `keyboard` unchanged.
        const utf8string name = v.toString();
        for (int32_t i = 0; i < static_cast<int32_t>(kKeyboards.size()); ++i) {
            if (name == kKeyboards[static_cast<size_t>(i)]) keyboard = i;
        }
    }
    // Places the caret once more after every setting that affects it has been read.
    updateCaret();
}

}  // namespace QV
