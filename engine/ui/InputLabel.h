#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/Color.h"
#include "engine/core/Factory.h"
#include "engine/core/Point.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/input/InputListener.h"
#include "engine/scene/Sprite.h"
#include "engine/window/Cursors.h"

namespace QV {
class Graphics;
class Image;
class Label;
class LuaState;
class LuaVar;
class MessageSender;
class ModifierBlink;

// The one-line text entry field: a sprite that shows its text in a label it owns, with a
// blinking caret sprite, a selection highlight and the text cursor while hovered. Takes the
// keyboard focus by a click, edits its text from character and key messages (typing, deleting,
// moving, Shift and mouse selection, Ctrl+A/C/V/X, word selection by double-click), filters and
// limits what is typed, can mask its text as a password and reports to its script through
// "textChanged", "onReturn", "onEscape" and "onTab". Focus changes go out as messages 1825
// (gained) and 1826 (lost) holding the field's pointer. Registered as "InputLabel" (base
// "Sprite"). Owned through the node's reference count. Main thread only.
//
// A password field keeps its real text in memory only: the label shows the mask, and the text
// never reaches the log, toString or the clipboard.
class InputLabel : public Sprite, public iInputListener {
public:
    static constexpr int32_t kMessageFocusGained = 1825;
    static constexpr int32_t kMessageFocusLost = 1826;
    static constexpr int32_t kHoverCursorId = 3;

    class InputLabelFactory;

    // A sprite with the rectangle. The label is shown and measured but not made a child here;
    // null leaves the field without one until a description gives "label".
    InputLabel(Label* label, float x, float y, float w, float h);
    // Unfocuses the field first (with its message).
    ~InputLabel() override;
    InputLabel(const InputLabel&) = delete;
    InputLabel& operator=(const InputLabel&) = delete;

    // ---- GameNode
    // Every field back to the reset values (durations 0, no label, caption or caret, unfocused
    // without a message); the sprite's and the listener's reset first.
    void reset() override;
    // The sprite, then the selection's border and fill in the label's space.
    void draw(Graphics& graphics) override;
    // The sprite's own test or the label's.
    bool isInside(float px, float py) const override;
    bool isInputListener() const override { return true; }
    void cancelInteraction() override { hoverCursor.release(); }

    // ---- LuaObject: the sprite's keys, the listener's, then "label", "caption", "cursorImage",
    // "text", "maxLength", "filter", "focused", "password", "passwordMask", "maxWidth", the
    // offsets, "cursorX|Y", the colours, "durationOn"/"durationOff" and "keyboard".
    void setup(const LuaVar& desc) override;

    // ---- iInputListener
    void resetInputState() override;
    bool onKeyDown(const KeyboardMessageData& message) override;
    bool onKeyUp(const KeyboardMessageData& message) override;
    bool onCharacter(const KeyboardMessageData& message) override;
    bool onMouseMove(const MouseMessageData& message) override;
    bool onLeftDown(const MouseMessageData& message) override;
    bool onLeftUp(const MouseMessageData& message) override;

    // ---- Focus
    // Shows or hides the caret; unfocusing puts the caret at the end and empties the selection.
    // Registers with (or leaves) the application's focus and posts one 1825 or 1826 per change
    // request; the application's own call back into a field that is already unfocusing posts
    // nothing. Losing the focus also forgets the held keys.
    void setFocused(bool value);
    bool isFocused() const { return focused; }

    // ---- Editing. Every text operation needs the label; without one it does nothing.
    // Filters newText, cuts it from its end until it fits maxWidth, shows it; fires
    // "textChanged" when the stored text changed and notify is set.
    void applyText(const utf8string& newText, bool notify);
    // Typing and pasting: replaces the selection or inserts at the caret. Rejected whole when
    // the result would exceed maxLength or maxWidth.
    void insertText(const utf8string& s);
    // Backspace (backward) and Delete: the selection, else the character before or after the
    // caret.
    void deleteChar(bool backward);
    // extend moves the selection end at which the caret stood; collapse (without extend)
    // empties the selection at the caret.
    void moveCursor(int32_t position, bool extend, bool collapse);
    void updateSelection();
    utf8string getSelectedText() const;
    // The character boundary nearest to a screen point (ties to the later one).
    int32_t charIndexAt(const Point_t<float>& point) const;
    void updateCaret();
    // With an image: a caret showing it, blinking. Without: no caret.
    void setCursorImage(const boost::shared_ptr<Image>& image);
    void restartCaretBlink();

    // ---- Settings
    void setFilter(const utf8string& value) { filter = value; }
    void setPassword(bool on);
    void setPasswordMask(const utf8string& mask);
    void setSelectionAlpha(float alpha);
    void setBorderAlpha(float alpha);
    void setMaxWidth(int32_t value) { maxWidth = value; }
    void setMaxLength(int32_t value) { maxLength = value; }
    void setLeftOffset(int32_t value) { leftOffset = value; }
    void setTopOffset(int32_t value) { topOffset = value; }
    void setRightOffset(int32_t value) { rightOffset = value; }
    void setBottomOffset(int32_t value) { bottomOffset = value; }

    const utf8string& getText() const { return text; }
    const utf8string& getFilter() const { return filter; }
    bool isPassword() const { return password; }
    int32_t getCursor() const { return cursor; }
    int32_t getSelectionStart() const { return selectionStart; }
    int32_t getSelectionEnd() const { return selectionEnd; }
    float getSelectionLeft() const { return selectionLeft; }
    float getSelectionRight() const { return selectionRight; }
    int32_t getMaxLength() const { return maxLength; }
    int32_t getMaxWidth() const { return maxWidth; }
    int32_t getDurationOn() const { return durationOn; }
    int32_t getDurationOff() const { return durationOff; }
    int32_t getKeyboard() const { return keyboard; }
    const Color& getSelectionColor() const { return selectionColor; }
    const Color& getBorderColor() const { return borderColor; }
    Label* getLabel() const { return label.get(); }
    Label* getCaption() const { return caption.get(); }
    Sprite* getCaret() const { return caret.get(); }
    const boost::shared_ptr<ModifierBlink>& getCaretBlink() const { return caretBlink; }
    const CursorHandle& getHoverCursor() const { return hoverCursor; }

    // How the application tells a field that it lost the focus (its InputFocusNotifier).
    static void applicationFocusNotifier(InputLabel* field, bool focused);
    // Which keys are held (Ctrl, Shift); QV::isKeyDown unless replaced (tests). Returns the
    // one it replaces.
    static std::function<bool(int32_t)> setKeyState(std::function<bool(int32_t)> keyDown);

    // The Lua class "InputLabel" (base "Sprite"), in InputLabelLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    utf8string filterText(const utf8string& s) const;
    bool acceptsChar(uint32_t c) const;
    utf8string shownForm(const utf8string& t) const;
    // The first n characters of the shown form (metric: Font::Measure); 0 without font.
    float prefixWidth(int32_t n, int32_t metric) const;
    float widthOf(const utf8string& s) const;
    int32_t clampToText(int32_t position) const;
    // "label" and "caption": the current one, or what the value makes (null: none made).
    SmartPtr<Label> labelFromValue(const LuaVar& value, bool& given) const;
    void adoptLabel(SmartPtr<Label>& slot, const LuaVar& value, const char* key);
    void setCursorImageFromDescription(const LuaVar& desc);
    // A new blink with the current durations replaces the running one.
    void startBlink();
    void stopBlink();
    void updateHoverCursor(bool active);
    void postFocusMessage(bool gained);
    void resetFields();

    utf8string text;
    utf8string filter;
    bool focused = false;
    bool password = false;
    utf8string passwordMask{char32_t(0x2022)};
    bool leftHeld = false;
    bool rightHeld = false;
    bool deleteHeld = false;
    bool backspaceHeld = false;
    bool mouseSelecting = false;
    bool wordSelected = false;
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    int32_t leftOffset = 0;
    int32_t topOffset = 0;
    int32_t rightOffset = 0;
    int32_t bottomOffset = 0;
    float selectionLeft = 0.0f;
    float selectionRight = 0.0f;
    Color selectionColor{0.5f, 1.0f, 0.0f, 1.0f};
    Color borderColor{1.0f, 0.0f, 0.0f, 0.0f};
    int32_t maxWidth = -1;
    int32_t maxLength = -1;
    int32_t cursor = 0;
    SmartPtr<Sprite> caret;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    int32_t durationOn = 500;  // ms
    int32_t durationOff = 500;
    SmartPtr<Label> label;
    boost::shared_ptr<ModifierBlink> caretBlink;
    SmartPtr<Label> caption;
    CursorHandle hoverCursor{kHoverCursorId};
    int32_t keyboard = 0;
    bool focusChanging = false;  // inside setFocused: the application's call back posts nothing
};

// Makes "InputLabel" nodes: no label, a zero rectangle, then the description (which must give
// "label"), then the layout hook of the Lua table.
class InputLabel::InputLabelFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { InputLabel::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

// What a field needs of the application, which engine/ui cannot include: its one focused-input
// pointer (take: Application::setFocusedInputLabel, drop: clearFocusedInputLabel) and its
// message sender. Installed by the application; without `take` there is no application, and
// focusing registers nothing and posts nothing. Returns the host it replaces. Main thread only.
struct InputFocusHost {
    void (*take)(InputLabel* field) = nullptr;
    void (*drop)(InputLabel* field) = nullptr;
    MessageSender* (*sender)() = nullptr;
};
InputFocusHost setInputFocusHost(const InputFocusHost& host);

}  // namespace QV
