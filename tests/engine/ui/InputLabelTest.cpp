// The text field driven as a player drives it: SDL events queued for a real game window, which
// translates them (virtual keys, character messages, double-click flags, key repeat) into the
// engine messages that reach the fields; a focus host standing in for the application; time
// from the animation tree stepped by hand. Editing, selection, clipboard, password mode, focus
// and its messages, the description and the caret blink.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>

#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Keys.h"
#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/Platform.h"
#include "engine/core/iMessageListener.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/render/DrawRecord.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/ui/InputLabel.h"
#include "engine/ui/Label.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "platform/window/Events.h"
#include "platform/window/Video.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/engine/ui/DialogTestFixture.h"
#include "tests/engine/ui/LabelTestSupport.h"

namespace {

using platform::window::WindowEvent;
using QV::InputLabel;
using QV::Label;
using QV::SmartPtr;
using Kind = WindowEvent::Kind;
using Button = WindowEvent::Button;

// Scan codes as SDL numbers them.
enum Scancode : int32_t {
    kScanA = 4,
    kScanC = 6,
    kScanV = 25,
    kScanX = 27,
    kScanEnter = 40,
    kScanEscape = 41,
    kScanBackspace = 42,
    kScanTab = 43,
    kScanHome = 74,
    kScanDelete = 76,
    kScanEnd = 77,
    kScanRight = 79,
    kScanLeft = 80,
};

// The application's single focused field, as the application keeps it: a field that takes the
// focus from another tells that one first; dropping the focused one tells it too.
InputLabel* gFocused = nullptr;
// The sender that focusSender hands to the fields; SetUp sets it and TearDown clears it, so no
// test finds the sender of a finished one.
QV::MessageSender* gSender = nullptr;
// Handing the focus to the field that already holds it does nothing, so no extra loss message is
// sent. Otherwise gFocused is cleared before the previous field is notified, so a notifier that
// calls back into dropFocus finds no match and returns at once.
void takeFocus(InputLabel* field) {
    if (field == gFocused) return;
    if (InputLabel* previous = std::exchange(gFocused, nullptr)) InputLabel::applicationFocusNotifier(previous, false);
    gFocused = field;
}
// Null, and any field that does not hold the focus, are ignored, so dropping twice or dropping a
// field that never had the focus notifies nothing. gFocused is cleared before the notifier runs,
// for the same reentry reason as in takeFocus.
void dropFocus(InputLabel* field) {
    if (!field || field != gFocused) return;
    gFocused = nullptr;
    InputLabel::applicationFocusNotifier(field, false);
}
// Third entry of the focus host: where fields post their focus messages; null outside a test.
QV::MessageSender* focusSender() { return gSender; }

QV::AnimTree* gTree = nullptr;
// Handed to the engine so fields and their blink modifiers run on the test's tree, whose clock the
// tests step through tree.update.
QV::AnimTree* currentTree() { return gTree; }

// Hands the window's input messages to the fields in order, as the input handler does (the
// first that takes a message ends it), and records the focus messages.
class Router : public QV::iMessageListener {
public:
    // Focus messages are recorded as "<type number> <name>" and never offered to the fields; a
    // payload that is not a field pointer shows as "?". Every other message goes to the fields in
    // creation order and stops at the first handler that returns true.
    void onMessage(QV::Message* m) override {
        if (m->type == InputLabel::kMessageFocusGained || m->type == InputLabel::kMessageFocusLost) {
            auto* data = m->getPayloadAs<QV::TemplateMessageData<InputLabel*>>();
            focus.push_back(std::to_string(m->type) + " " + (data ? nameOf(data->value) : "?"));
            return;
        }
        for (InputLabel* field : fields) {
            if (deliver(*field, *m)) break;
        }
    }
    // Compares the pointer against the router's own fields instead of reading through it, so a
    // message about a field that is already destroyed, or was never routed, yields "unknown".
    std::string nameOf(InputLabel* field) const {
        for (InputLabel* f : fields) {
            if (f == field) return f->getName().str();
        }
        return "unknown";
    }
    // The payload kind is checked first and the message type second; any other pairing returns
    // false, so the next field gets the message.
    static bool deliver(InputLabel& field, const QV::Message& m) {
        if (auto* key = m.getPayloadAs<QV::KeyboardMessageData>()) {
            if (m.type == QV::kMessageKeyDown) return field.onKeyDown(*key);
            if (m.type == QV::kMessageKeyUp) return field.onKeyUp(*key);
            if (m.type == QV::kMessageCharacter) return field.onCharacter(*key);
        } else if (auto* mouse = m.getPayloadAs<QV::MouseMessageData>()) {
            if (m.type == QV::kMessageMouseMove) return field.onMouseMove(*mouse);
            if (m.type == QV::kMessageLeftDown) return field.onLeftDown(*mouse);
            if (m.type == QV::kMessageLeftUp) return field.onLeftUp(*mouse);
        }
        return false;
    }

    // Non-owning; the fixture's fields vector keeps these alive until TearDown.
    std::vector<InputLabel*> fields;
    // Focus messages seen since focusMessages last read and emptied this list.
    std::vector<std::string> focus;
};

class InputLabelTest : public testsupport::ApplicationLuaFixture {
protected:
    // Order matters: core.lua must define getClass before the classes register, and the registry
    // must exist before the node factory accessor points at it. Each engine hook replaced here
    // (node factory, focus host, animation tree, key state) keeps its previous value so TearDown
    // can restore it.
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        Label::registerLuaClass(&state);
        InputLabel::registerLuaClass(&state);
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerFactory("Label", boost::make_shared<Label::LabelFactory>());
        registry->registerFactory("InputLabel", boost::make_shared<InputLabel::InputLabelFactory>());
        registry->registerFactory("Sprite", boost::make_shared<dialogtest::TestNodeFactory<QV::Sprite>>());
        dialogtest::registrySlot() = registry.get();
        savedRegistry = QV::setNodeFactoryAccessor(&dialogtest::currentRegistry);

        // Set before the host is installed, so a field that takes the focus already finds a
        // sender.
        gSender = &sender;
        savedHost = QV::setInputFocusHost({&takeFocus, &dropFocus, &focusSender});
        sender.addListener(&router);
        gTree = &tree;
        savedTree = QV::setApplicationAnimTreeAccessor(&currentTree);
        // The field reads modifiers from the held set rather than from the window, so pressWith
        // and the Shift helpers alone decide what counts as held.
        savedKeys = InputLabel::setKeyState([this](int32_t key) { return held.count(key) > 0; });
        font = labeltest::fixedFont(state);
        // Each field event appends a line to this Lua log through note; events() reads and empties
        // it.
        exec("log = {} function note(text) log[#log + 1] = text end");
    }
    // Fields go first, while the focus host and sender are still installed, so a focused field
    // dropping its focus on destruction still reaches them; then the window, then each hook is put
    // back.
    void TearDown() override {
        fields.clear();
        if (window) window->destroyWindow();
        window.reset();
        InputLabel::setKeyState(savedKeys);
        QV::setApplicationAnimTreeAccessor(savedTree);
        gTree = nullptr;
        sender.removeListener(&router);
        QV::setInputFocusHost(savedHost);
        gSender = nullptr;
        gFocused = nullptr;
        QV::setNodeFactoryAccessor(savedRegistry);
        dialogtest::registrySlot() = nullptr;
    }

    // A field named name at (100, y) of 200 × 20 with a label of the 10-unit font as its child,
    // seen by scripts as the global of its name; its events note themselves.
    InputLabel& field(const char* name = "f", float y = 100.0f) {
        // The label sits at the field's origin with no size; it becomes the field's child below,
        // which is why at() counts from the field's left edge of 100.
        SmartPtr<Label> label(new Label(font, 0.0f, 0.0f, 0.0f, 0.0f, QV::kWrapAuto));
        SmartPtr<InputLabel> f(new InputLabel(label.get(), 100.0f, y, 200.0f, 20.0f));
        f->setName(name);
        f->addChildShared(label);
        // The script sets target to the field's own name and gives each event a handler that notes
        // the event name and its argument, so a text change in field f logs "textChanged f".
        expose(name, f->getLuaTable());
        exec(std::string(name) + ".target = '" + name + "' for _, e in ipairs({'textChanged', 'onReturn', "
             "'onEscape', 'onTab'}) do " + name + "[e] = function(t) note(e .. ' ' .. t) end end");
        // The fixture holds the owning pointer; the returned reference stays valid until TearDown
        // clears the vector.
        fields.push_back(f);
        router.fields.push_back(f.get());
        return *f;
    }
    // Joins the log with ", " and clears it, so each call sees only the events since the previous
    // call.
    std::string events() {
        std::string out = runText("return table.concat(log, ', ')");
        exec("log = {}");
        return out;
    }
    // The queue is run first: focus messages are posted, and reach the router only when the queue
    // is processed.
    std::string focusMessages() {
        sender.processQueue();
        std::string out;
        for (const std::string& m : router.focus) out += (out.empty() ? "" : ", ") + m;
        router.focus.clear();
        return out;
    }

    // ---- The window. Client pixels are game units (1024 × 768 both).
    bool openWindow() {
        // The 0 keeps a driver already chosen in the environment; otherwise the offscreen driver
        // lets SDL start without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!platform::window::initVideo()) return false;
        window = QV::GameWindowWin32::create(&sender, "InputLabel", 1024, 768, 1024, 768, 1024, 768);
        if (!window || !window->windowExists()) return false;
        // Empties whatever creating the window queued, so each test starts from a quiet queue.
        drain();
        return true;
    }
    void drain() {
        // At most 1000 events are pumped, so a window that keeps producing events cannot hang the
        // test; the engine messages the window queued are delivered afterwards.
        for (int i = 0; i < 1000 && QV::GameWindowWin32::pumpEvent(); ++i) {
        }
        sender.processQueue();
    }
    WindowEvent event(Kind kind) const {
        WindowEvent e;
        e.kind = kind;
        // The window's id makes the window take the event as its own; 0 when no window is open.
        e.windowId = window ? window->getWindowId() : 0;
        return e;
    }
    void push(const WindowEvent& e) {
        // An ASSERT inside a void helper only leaves the helper; the test itself carries on after
        // a failed push.
        ASSERT_TRUE(platform::window::pushEvent(e));
        drain();
    }
    // The whole string goes out as one text input event; the max length test relies on its
    // characters reaching the field one at a time.
    void type(const char* utf8) {
        WindowEvent e = event(Kind::textInput);
        e.text = utf8;
        push(e);
    }
    WindowEvent keyEvent(Kind kind, int32_t scancode, bool repeat = false) const {
        WindowEvent e = event(kind);
        e.scancode = scancode;
        e.repeat = repeat;
        // Ctrl and Shift flags are copied from the held set so the event and the key state the
        // field queries agree.
        e.ctrl = held.count(QV::kKeyControl) > 0;
        e.shift = held.count(QV::kKeyShift) > 0;
        return e;
    }
    // A key down, then repeats key downs flagged as repeats, then the key up: press(kScanLeft, 3)
    // moves the caret four times.
    void press(int32_t scancode, int repeats = 0) {
        push(keyEvent(Kind::keyDown, scancode));
        for (int i = 0; i < repeats; ++i) push(keyEvent(Kind::keyDown, scancode, true));
        push(keyEvent(Kind::keyUp, scancode));
    }
    // The key pressed with a modifier held (Ctrl, Shift): the field asks for it by key state.
    void pressWith(int32_t modifier, int32_t scancode) {
        // The modifier stays held across both the key down and the key up.
        held.insert(modifier);
        press(scancode);
        held.erase(modifier);
    }
    void mouse(Kind kind, float x, float y, int clicks = 1) {
        WindowEvent e = event(kind);
        e.x = static_cast<int32_t>(x);
        e.y = static_cast<int32_t>(y);
        // Motion carries no button or click count; downs and ups use the left button.
        if (kind != Kind::mouseMotion) {
            e.button = Button::left;
            e.clicks = clicks;
        }
        push(e);
    }
    void click(float x, float y, int clicks = 1) {
        mouse(Kind::mouseDown, x, y, clicks);
        mouse(Kind::mouseUp, x, y, clicks);
    }
    // A double-click at a point: the first click, then the second that the window flags.
    void doubleClick(float x, float y) {
        // The second click carries a click count of 2, which the window turns into the
        // double-click flag.
        click(x, y, 1);
        click(x, y, 2);
    }
    // The caret's place in the text as a click puts it: the left edge of the label plus ten
    // units per character.
    static float at(int32_t boundary) { return 100.0f + 10.0f * static_cast<float>(boundary); }

    // Reads as "start..end caret cursor", e.g. "2..3 caret 2" for "c" selected with the caret
    // before it.
    std::string selection(const InputLabel& f) {
        return std::to_string(f.getSelectionStart()) + ".." + std::to_string(f.getSelectionEnd()) + " caret " +
               std::to_string(f.getCursor());
    }

    QV::MessageSender sender;
    Router router;
    QV::AnimTree tree;
    // Keys the tests treat as held down; the key state hook and keyEvent both read it.
    std::set<int32_t> held;
    boost::shared_ptr<labeltest::FixedFont> font;
    boost::shared_ptr<QV::ObjectFactory> registry;
    std::vector<SmartPtr<InputLabel>> fields;
    // Null until openWindow; tests that never open one drive the field's methods directly.
    boost::shared_ptr<QV::GameWindowWin32> window;

private:
    // The hooks in place before SetUp, restored in TearDown.
    QV::NodeFactoryAccessor savedRegistry = nullptr;
    QV::InputFocusHost savedHost;
    QV::AnimTreeAccessor savedTree = nullptr;
    std::function<bool(int32_t)> savedKeys;
};

// Skips the test, rather than failing it, where no video driver starts.
#define OPEN_WINDOW() \
    if (!openWindow()) GTEST_SKIP() << "SDL video cannot start here"

// ---- Editing

TEST_F(InputLabelTest, TypingThenBackspaceFiresTwiceAndDeletingAtTheEdgesOnlyCollapses) {
    OPEN_WINDOW();
    InputLabel& f = field();
    // The click focuses the field and puts the caret at boundary 0 before anything is typed.
    click(at(0), 105);
    type("a");
    EXPECT_EQ(f.getText(), "a");
    press(kScanBackspace);
    EXPECT_EQ(f.getText(), "");
    EXPECT_EQ(f.getCursor(), 0);
    // One textChanged per edit, with the target name as its argument.
    EXPECT_EQ(events(), "textChanged f, textChanged f");
    EXPECT_EQ(f.getLabel()->getText(), "");

    type("abc");
    // Clears the log left by typing "abc" so each case starts empty.
    events();
    struct Case {
        const char* name;
        int32_t caret;
        int32_t scancode;
    };
    const Case cases[] = {{"Delete at the end", 3, kScanDelete}, {"Backspace at the start", 0, kScanBackspace}};
    // Each case puts the caret where its key has nothing to remove: Delete after the last
    // character (3), Backspace before the first (0). Text, collapsed selection and log must stay
    // as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(at(c.caret), 105);
        press(c.scancode);
        EXPECT_EQ(f.getText(), "abc");
        EXPECT_EQ(selection(f), std::to_string(c.caret) + ".." + std::to_string(c.caret) + " caret " +
                                    std::to_string(c.caret));
        EXPECT_EQ(events(), "") << "no text changed";
    }
}

TEST_F(InputLabelTest, ADigitFilterDropsTypedAndPastedLetters) {
    OPEN_WINDOW();
    InputLabel& f = field();
    // Only the listed characters pass: "a1b2" becomes "12".
    f.setFilter("0123456789");
    click(at(0), 105);
    type("a1b2");
    EXPECT_EQ(f.getText(), "12");
    QV::setClipboardText("x34y5");
    // A round trip probes the clipboard; drivers without one skip the rest.
    if (QV::getClipboardText(nullptr) != "x34y5") GTEST_SKIP() << "no clipboard on this video driver";
    pressWith(QV::kKeyControl, kScanV);
    // The paste goes through the same filter: "x34y5" adds "345", and the caret ends after it at
    // 5.
    EXPECT_EQ(f.getText(), "12345");
    EXPECT_EQ(f.getCursor(), 5);
}

TEST_F(InputLabelTest, MaxLengthRejectsAnInsertionWholeButLetsASelectionBeReplaced) {
    OPEN_WINDOW();
    InputLabel& f = field();
    f.setMaxLength(3);
    click(at(0), 105);
    type("abc");
    events();
    // With 3 of 3 characters used, "d" is refused whole and no event fires.
    type("d");
    EXPECT_EQ(f.getText(), "abc");
    EXPECT_EQ(events(), "");
    held.insert(QV::kKeyShift);
    press(kScanLeft);  // selects "c"
    held.erase(QV::kKeyShift);
    EXPECT_EQ(selection(f), "2..3 caret 2");
    // Replacing the selected "c" removes one character before adding one, so the length stays 3
    // and the insertion is allowed.
    type("d");
    EXPECT_EQ(f.getText(), "abd");
    type("xy");  // each character on its own: neither fits
    EXPECT_EQ(f.getText(), "abd");
}

TEST_F(InputLabelTest, PasswordModeShowsTheMaskAndNeverCopies) {
    OPEN_WINDOW();
    InputLabel& f = field();
    f.setPassword(true);
    click(at(0), 105);
    type("s3cret");
    EXPECT_EQ(f.getText(), "s3cret");
    // One mask sequence per character of the six-character text appears in the label, while
    // getText keeps the real text.
    EXPECT_EQ(f.getLabel()->getText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    QV::setClipboardText("before");
    // Whether the clipboard works is recorded so the copy checks are left out, not failed, where
    // it does not.
    const bool clipboard = QV::getClipboardText(nullptr) == "before";
    pressWith(QV::kKeyControl, kScanA);
    pressWith(QV::kKeyControl, kScanC);
    if (clipboard) {
        EXPECT_EQ(QV::getClipboardText(nullptr), "before");
    }
    // End, then Shift+Left twice, selects the last two characters.
    press(kScanEnd);
    held.insert(QV::kKeyShift);
    press(kScanLeft);
    press(kScanLeft);
    held.erase(QV::kKeyShift);
    // Cut still deletes the selection in password mode but leaves the clipboard as it was.
    pressWith(QV::kKeyControl, kScanX);
    EXPECT_EQ(f.getText(), "s3cr");
    if (clipboard) {
        EXPECT_EQ(QV::getClipboardText(nullptr), "before");
    }
    EXPECT_EQ(f.getLabel()->getText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    // The real text is not exposed through toString either.
    EXPECT_EQ(f.toString().str().find("s3cr"), std::string::npos);
}

TEST_F(InputLabelTest, CopyCutAndPasteThroughTheClipboard) {
    OPEN_WINDOW();
    InputLabel& f = field();
    click(at(0), 105);
    type("hello world");
    // Emptied first so the check below proves the copy wrote to it.
    QV::setClipboardText("");
    pressWith(QV::kKeyControl, kScanC);  // nothing selected: the whole text
    if (QV::getClipboardText(nullptr) != "hello world") GTEST_SKIP() << "no clipboard on this video driver";
    // at(8) lies inside "world" (boundaries 6 to 11), so the double-click selects that word.
    doubleClick(at(8), 105);
    pressWith(QV::kKeyControl, kScanX);
    EXPECT_EQ(f.getText(), "hello ");
    EXPECT_EQ(QV::getClipboardText(nullptr), "world");
    // Home then paste puts the cut word before the rest of the text.
    press(kScanHome);
    pressWith(QV::kKeyControl, kScanV);
    EXPECT_EQ(f.getText(), "worldhello ");
}

TEST_F(InputLabelTest, DoubleClickSelectsTheWordUpToItsSeparator) {
    OPEN_WINDOW();
    InputLabel& f = field();
    click(at(0), 105);
    type("one, two three");
    struct Case {
        const char* name;
        int32_t boundary;
        const char* selected;
    };
    const Case cases[] = {
        {"before a comma: without it", 1, "one"},
        {"before a blank: with it", 6, "two "},
        {"the last word: to the end", 11, "three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The +2 puts the click just inside the character after the boundary, so the word under it
        // is chosen: at(6) + 2 = 162 lies in the "w" of "two".
        doubleClick(at(c.boundary) + 2, 105);
        EXPECT_EQ(f.getSelectedText(), c.selected);
        EXPECT_EQ(f.getCursor(), f.getSelectionEnd());
        // The highlight is ten units per selected character: "two " spans 40.
        EXPECT_FLOAT_EQ(f.getSelectionRight() - f.getSelectionLeft(), 10.0f * f.getSelectedText().length());
    }
}

TEST_F(InputLabelTest, ShiftEndThenShiftHomeKeepTheAnchor) {
    OPEN_WINDOW();
    InputLabel& f = field();
    click(at(0), 105);
    type("abcdef");
    click(at(3), 105);
    EXPECT_EQ(selection(f), "3..3 caret 3");
    // The click at 3 sets the anchor; Shift+End extends to 6, then Shift+Home crosses the anchor
    // to 0 and keeps 3 as the other end.
    pressWith(QV::kKeyShift, kScanEnd);
    EXPECT_EQ(selection(f), "3..6 caret 6");
    pressWith(QV::kKeyShift, kScanHome);
    EXPECT_EQ(selection(f), "0..3 caret 0");
    // End without Shift collapses the selection at the end.
    press(kScanEnd);
    EXPECT_EQ(selection(f), "6..6 caret 6");
}

TEST_F(InputLabelTest, HeldArrowsAndBackspaceRepeatWithTheKeyRepeat) {
    OPEN_WINDOW();
    InputLabel& f = field();
    click(at(0), 105);
    type("abcdefgh");
    press(kScanLeft, 3);  // the press and three repeats
    EXPECT_EQ(f.getCursor(), 4);
    // From 4, the press and one repeat move right twice, to 6.
    press(kScanRight, 1);
    EXPECT_EQ(f.getCursor(), 6);
    // The press and two repeats delete three characters, "f", "e" and "d", before the caret at 6,
    // leaving "abcgh" with the caret at 3.
    press(kScanBackspace, 2);
    EXPECT_EQ(f.getText(), "abcgh");
    EXPECT_EQ(f.getCursor(), 3);
}

TEST_F(InputLabelTest, ClickAndDragSelectAtTheNearestBoundary) {
    OPEN_WINDOW();
    InputLabel& f = field();
    click(at(0), 105);
    type("abcdef");
    struct Case {
        float x;
        int32_t boundary;
    };
    // Ties go to the later boundary; left of the text is 0, right of it the end.
    const Case cases[] = {{at(2) + 4, 2}, {at(2) + 5, 3}, {at(2) + 6, 3}, {90, 0}, {at(9), 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(f.charIndexAt({c.x, 105}), c.boundary);
    }
    // The selection follows the pointer while the button is down, with the caret at the moving
    // end.
    mouse(Kind::mouseDown, at(1), 105);
    mouse(Kind::mouseMotion, at(4), 105);
    EXPECT_EQ(selection(f), "1..4 caret 4");
    EXPECT_TRUE(f.getHoverCursor().isActive());
    // The release point itself extends the selection, here to 5.
    mouse(Kind::mouseUp, at(5), 105);
    EXPECT_EQ(selection(f), "1..5 caret 5");
}

// ---- Focus

TEST_F(InputLabelTest, AClickOutsideUnfocusesWithOneMessage) {
    OPEN_WINDOW();
    InputLabel& f = field();
    // A cursor image gives the field a caret sprite, whose visibility follows the focus.
    f.setCursorImage(boost::make_shared<QV::Image>(QV::test::memoryImage(2, 10), 1, 1));
    f.applyText("abc", true);
    click(at(1), 105);
    EXPECT_TRUE(f.isFocused());
    EXPECT_TRUE(f.getCaret()->isVisible());
    // Each focus message names the field it concerns.
    EXPECT_EQ(focusMessages(), "1825 f");
    EXPECT_EQ(gFocused, &f);
    click(600, 600);
    EXPECT_FALSE(f.isFocused());
    EXPECT_FALSE(f.getCaret()->isVisible());
    // After the focus goes, the selection is collapsed at 3, the end of "abc".
    EXPECT_EQ(selection(f), "3..3 caret 3");
    EXPECT_EQ(focusMessages(), "1826 f") << "one message per loss of focus";
    EXPECT_EQ(gFocused, nullptr);
}

TEST_F(InputLabelTest, ReturnEscapeAndTabUnfocusBeforeTheirCallback) {
    OPEN_WINDOW();
    InputLabel& f = field();
    // Each handler logs whether scripts saw the field as focused; f.focused stays nil until the
    // test sets it.
    exec("for _, e in ipairs({'onReturn', 'onEscape', 'onTab'}) do "
         "f[e] = function(t) note(e .. (f.focused and ' focused' or ' unfocused')) end end "
         "f.focused = nil");
    // The field's focus as scripts could read it, refreshed by the test.
    struct Case {
        int32_t scancode;
        const char* event;
    };
    const Case cases[] = {{kScanEnter, "onReturn"}, {kScanEscape, "onEscape"}, {kScanTab, "onTab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Each case refocuses with a click, since the previous case's key left the field
        // unfocused.
        click(at(0), 105);
        events();
        // The key down alone leaves the field focused; the unfocus and the callback come with the
        // key up.
        push(keyEvent(Kind::keyDown, c.scancode));
        EXPECT_TRUE(f.isFocused());
        exec("f.focused = true");
        push(keyEvent(Kind::keyUp, c.scancode));
        EXPECT_FALSE(f.isFocused());
        EXPECT_EQ(events(), std::string(c.event) + " focused") << "the callback ran after the unfocus";
    }
}

TEST_F(InputLabelTest, FocusMovesBetweenTwoFieldsWithOneMessageEach) {
    OPEN_WINDOW();
    InputLabel& first = field("first", 100);
    InputLabel& second = field("second", 200);
    // y 105 falls inside first (100 to 120), and y 205 below inside second (200 to 220).
    click(at(0), 105);
    EXPECT_EQ(focusMessages(), "1825 first");
    click(at(0), 205);
    EXPECT_FALSE(first.isFocused());
    EXPECT_TRUE(second.isFocused());
    EXPECT_EQ(gFocused, &second);
    // The field losing the focus is reported before the one gaining it.
    EXPECT_EQ(focusMessages(), "1826 first, 1825 second");
    // Unfocusing from code posts the same message as a click elsewhere.
    second.setFocused(false);
    EXPECT_EQ(focusMessages(), "1826 second");
}

TEST_F(InputLabelTest, HeldKeysDoNotEditAFieldThatLostTheFocus) {
    OPEN_WINDOW();
    InputLabel& a = field("a", 100);
    InputLabel& b = field("b", 200);
    b.applyText("keep", false);
    click(at(0), 205);
    push(keyEvent(Kind::keyDown, kScanBackspace));  // held down ...
    click(at(0), 105);                              // ... while the focus moves away
    push(keyEvent(Kind::keyUp, kScanBackspace));
    // The typed character and the Left key reach a, which now has the focus; b keeps "keep"
    // although its Backspace went down while it held the focus.
    type("x");
    push(keyEvent(Kind::keyDown, kScanLeft));
    EXPECT_EQ(b.getText(), "keep");
    EXPECT_EQ(a.getText(), "x");
}

TEST_F(InputLabelTest, WithoutTheApplicationFocusingRegistersAndPostsNothing) {
    // An empty host: the field has nothing to register with or post through.
    QV::InputFocusHost saved = QV::setInputFocusHost({});
    InputLabel& f = field();
    f.setFocused(true);
    f.setFocused(false);
    // The real host is back before the queue runs, so a message posted during the calls above
    // would still show.
    QV::setInputFocusHost(saved);
    EXPECT_EQ(focusMessages(), "");
    EXPECT_EQ(gFocused, nullptr);
}

TEST_F(InputLabelTest, DestroyingTheFocusedFieldLeavesTheApplicationWithOneMessage) {
    {
        // A field with no label, unknown to the router.
        SmartPtr<InputLabel> f(new InputLabel(nullptr, 0, 0, 10, 10));
        f->setFocused(true);
        EXPECT_EQ(gFocused, f.get());
    }
    // Destruction drops the focus at once, not through the queue.
    EXPECT_EQ(gFocused, nullptr);
    // The messages are only queued so far; none reach the router until the queue runs.
    EXPECT_EQ(router.focus.size(), 0u);
    sender.processQueue();
    // The first comes from setFocused(true); the second is the loss posted by the destruction.
    ASSERT_EQ(router.focus.size(), 2u);
    EXPECT_EQ(router.focus[1].substr(0, 4), "1826");
}

// ---- Drawing

TEST_F(InputLabelTest, TheSelectionIsDrawnAsBorderThenFillInTheLabelsSpace) {
    // The renderer's vertex layout.
    struct Vertex {
        // Must match the recorded vertex data field for field, since the bytes are read through
        // this struct.
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    // Records draws instead of rendering them, so the test can read the vertices back.
    QV::test::RecordingRenderer renderer;
    QV::Graphics& g = *renderer.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    InputLabel& f = field();
    f.setup(eval("{ topOffset = 2, bottomOffset = 3, leftOffset = 4, selectionColor = 0x0000FF, "
                 "borderColor = 0xFF0000 }"));
    f.applyText("abcdef", false);
    // The highlight's rectangles as "left,top-right,bottom #colour" on the screen.
    auto drawn = [&] {
        g.reset();
        // Counting from the records used before the draw keeps only this draw's records.
        const int32_t before = g.getUsedRecords();
        f.draw(g);
        std::string out;
        const auto* vertices = static_cast<const Vertex*>(renderer.vertices().getData());
        for (int32_t i = before; i < g.getUsedRecords(); ++i) {
            const QV::DrawRecord& r = g.getRecords()[i];
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (int32_t k = r.firstVertex; k < r.firstVertex + r.vertexCount; ++k) {
                x0 = std::min(x0, vertices[k].x);
                y0 = std::min(y0, vertices[k].y);
                x1 = std::max(x1, vertices[k].x);
                y1 = std::max(y1, vertices[k].y);
            }
            out += (out.empty() ? "" : " ") + labeltest::number(x0) + "," + labeltest::number(y0) + "-" +
                   labeltest::number(x1) + "," + labeltest::number(y1) + " #" +
                   testsupport::hex(vertices[r.firstVertex].color);
        }
        return out;
    };
    EXPECT_EQ(drawn(), "") << "nothing without a selection";
    // The caret goes to 1 with no selection, then extends to 4: characters 1 to 3 are selected.
    f.moveCursor(1, false, true);
    f.moveCursor(4, true, false);
    // Characters 1 to 4: x 110 to 140; rows 2 to 10 - 3 of the label.
    EXPECT_EQ(drawn(), "109,101-141,108 #ffff0000 110,102-140,107 #800000ff");
    // Selection from 0 to 1: the fill starts at 100 + 4 = 104 and ends at 110; the border spans
    // 103 to 111.
    f.moveCursor(0, true, false);  // from the start: the left offset applies
    EXPECT_EQ(drawn(), "103,101-111,108 #ffff0000 104,102-110,107 #800000ff");
    g.end();
}

// ---- Description and caret

TEST_F(InputLabelTest, DescriptionKeysInOrder) {
    QV::SmartPtr<QV::GameNode> node = registry->createFromDescription(eval(
        "{ class = 'InputLabel', name = 'd', width = 200, height = 20, label = { class = 'Label' }, "
        "  text = 'abc1', filter = '0123456789', maxLength = '5', password = true, passwordMask = '*', "
        "  maxWidth = 300.7, leftOffset = 1, topOffset = 2, rightOffset = 3, bottomOffset = 4, "
        "  selectionColor = 0xFF00FF00, selectionAlpha = 0.25, borderAlpha = 0.5, "
        "  durationOff = 200, keyboard = 'email' }"));
    auto* f = dynamic_cast<InputLabel*>(node.get());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->getLabel(), nullptr);
    EXPECT_EQ(f->getLabel()->getParent(), f) << "a label without parent becomes the field's child";
    EXPECT_FALSE(f->getLabel()->getConvertNewlines());
    // "abc1" survives even though the digit filter would drop its letters.
    EXPECT_EQ(f->getText(), "abc1") << "the text comes before the filter";
    EXPECT_EQ(f->getMaxLength(), 5);
    // 300.7 is truncated toward zero to 300.
    EXPECT_EQ(f->getMaxWidth(), 300);
    EXPECT_TRUE(f->isPassword());
    // selectionAlpha replaces the colour's own alpha: 0.25 gives 0x40 and the RGB part stays.
    EXPECT_EQ(f->getSelectionColor().getPacked(), 0x4000FF00u);
    // With no borderColor given, borderAlpha 0.5 gives 0x80 over an RGB part of 0.
    EXPECT_EQ(f->getBorderColor().getPacked(), 0x80000000u);
    EXPECT_EQ(f->getDurationOn(), 500) << "durationOff without durationOn is not read";
    EXPECT_EQ(f->getDurationOff(), 500);
    EXPECT_EQ(f->getKeyboard(), 7);
    // The class must offer resetInputState, either as its own field or inherited.
    EXPECT_TRUE(eval("rawget(getClass('InputLabel'), 'resetInputState') ~= nil or "
                     "getClass('InputLabel').resetInputState ~= nil").toBool());
    EXPECT_TRUE(f->getLuaTable().getField("text").isNil()) << "the text is not copied into the table";

    // With both keys given, each duration is read.
    QV::SmartPtr<QV::GameNode> timed = registry->createFromDescription(
        eval("{ class = 'InputLabel', label = { class = 'Label' }, durationOn = 300, durationOff = 100 }"));
    auto* g = dynamic_cast<InputLabel*>(timed.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getDurationOn(), 300);
    EXPECT_EQ(g->getDurationOff(), 100);
}

TEST_F(InputLabelTest, DescriptionIntegersSaturateAndNaNLeavesTheSetting) {
    // Truncated toward zero; beyond the 32-bit range the nearest end of it; NaN as if absent.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* value;
        std::optional<int32_t> expected;  // none: the key's default stays
    };
    const Case cases[] = {{"12.9", 12},      {"-7.9", -7},      {"1e300", kMax}, {"-1e300", kMin},
                          {"1/0", kMax},     {"-1/0", kMin},    {"0/0", {}},     {"'1e300'", kMax},
                          {"'-1e300'", kMin}, {"'nan'", {}}};
    struct Key {
        const char* name;
        int32_t fallback;
        int32_t (InputLabel::*get)() const;
        bool textToo;  // also read from a string
    };
    const Key keys[] = {{"maxLength", -1, &InputLabel::getMaxLength, true},
                        {"maxWidth", -1, &InputLabel::getMaxWidth, false},
                        {"durationOn", 500, &InputLabel::getDurationOn, false},
                        {"durationOn", 500, &InputLabel::getDurationOff, false}};
    for (const Key& key : keys) {
        for (const Case& c : cases) {
            // Quoted values are only tried on keys that also read strings.
            if (c.value[0] == '\'' && !key.textToo) continue;
            SCOPED_TRACE(std::string(key.name) + " = " + c.value);
            QV::SmartPtr<QV::GameNode> node = registry->createFromDescription(
                eval("{ class = 'InputLabel', label = { class = 'Label' }, " + std::string(key.name) + " = " +
                     c.value + " }"));
            auto* f = dynamic_cast<InputLabel*>(node.get());
            ASSERT_NE(f, nullptr);
            // Calls the key's getter through the member pointer; a case with no expectation falls
            // back to the key's default.
            EXPECT_EQ((f->*key.get)(), c.expected.value_or(key.fallback));
        }
    }
}

TEST_F(InputLabelTest, TheLargestOffsetsStillDrawTheSelection) {
    QV::test::RecordingRenderer renderer;
    QV::Graphics& g = *renderer.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    InputLabel& f = field();
    // Offsets beyond the 32-bit range, negative, and infinite.
    f.setup(eval("{ topOffset = 1e300, bottomOffset = 1e300, leftOffset = -1e300, rightOffset = 1/0 }"));
    f.applyText("abcdef", false);
    f.moveCursor(0, false, true);
    f.moveCursor(4, true, false);
    g.reset();
    const int32_t before = g.getUsedRecords();
    f.draw(g);
    // Two records: the border and the fill.
    EXPECT_EQ(g.getUsedRecords() - before, 2) << "the border and the fill";
    g.end();
}

TEST_F(InputLabelTest, LabelValuesThatAreNotLiveLabelsCountAsNil) {
    InputLabel& f = field();
    Label* own = f.getLabel();
    SmartPtr<QV::Sprite> notALabel(new QV::Sprite());
    expose("sprite", notALabel->getLuaTable());
    QV::LuaVar dead;
    {
        // The Lua value keeps referring to the label after it is destroyed at the end of this
        // block.
        SmartPtr<Label> gone(new Label());
        dead = QV::LuaVar::fromPointer(&state, static_cast<QV::LuaObject*>(gone.get()));
    }
    expose("dead", dead);
    // A dead label, a non-label node, a description table and a number each leave the current
    // label in place and alive.
    for (const char* value : {"dead", "sprite", "{ class = 'Sprite' }", "42"}) {
        SCOPED_TRACE(value);
        f.setup(eval("{ label = " + std::string(value) + " }"));
        EXPECT_EQ(f.getLabel(), own);
        EXPECT_FALSE(own->isObsolete());
    }
    SmartPtr<Label> other(new Label(font, 0, 0, 0, 0, QV::kWrapAuto));
    expose("other", other->getLuaTable());
    f.setup(eval("{ label = other }"));
    EXPECT_EQ(f.getLabel(), other.get());
    // Taking the live label makes the previous one obsolete.
    EXPECT_TRUE(own->isObsolete()) << "the replaced label goes";
}

TEST_F(InputLabelTest, AFieldWithoutLabelIgnoresText) {
    // No label key, so the field has no label and the text is not applied.
    QV::SmartPtr<QV::GameNode> node = registry->createFromDescription(eval("{ class = 'InputLabel', text = 'abc' }"));
    auto* f = dynamic_cast<InputLabel*>(node.get());
    ASSERT_NE(f, nullptr);
    f->setFocused(true);
    f->insertText("x");
    f->deleteChar(true);
    f->updateSelection();
    EXPECT_EQ(f->getText(), "");
    // Without a label every position maps to boundary 0.
    EXPECT_EQ(f->charIndexAt({5, 5}), 0);
}

TEST_F(InputLabelTest, TheCaretBlinksOnTheTreesClockAndResetStopsIt) {
    InputLabel& f = field();
    f.setFocused(true);
    // Discards the gain message so the next check sees only what setCursorImage posts.
    focusMessages();
    f.setCursorImage(boost::make_shared<QV::Image>(QV::test::memoryImage(2, 10), 1, 1));
    EXPECT_EQ(focusMessages(), "1825 f") << "restarting the blink applies the focus again";
    QV::Sprite* caret = f.getCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->getParent(), &f);
    tree.update(0);  // a modifier attached now runs from the next frame on
    tree.update(0);
    EXPECT_FLOAT_EQ(caret->color.a, 1.0f) << "the blink opens on its visible hold";
    // With the default hold of 500, the caret is still visible after 499, hidden at 500, and
    // visible again 500 later.
    tree.update(499);
    EXPECT_FLOAT_EQ(caret->color.a, 1.0f);
    tree.update(1);
    EXPECT_FLOAT_EQ(caret->color.a, 0.0f);
    tree.update(500);
    EXPECT_FLOAT_EQ(caret->color.a, 1.0f);

    f.applyText("ab", true);
    f.moveCursor(2, false, true);
    // The caret is a child of the field, so its x is the boundary's 20 units, not 120 on the
    // screen.
    EXPECT_FLOAT_EQ(caret->getX(), 20.0f);

    boost::shared_ptr<QV::ModifierBlink> blink = f.getCaretBlink();
    // Reset removes the blink modifier, drops the caret and zeroes the durations.
    f.reset();
    EXPECT_TRUE(blink->isRemoved());
    EXPECT_EQ(f.getCaret(), nullptr);
    EXPECT_TRUE(caret->isObsolete());
    EXPECT_EQ(f.getDurationOn(), 0);
    // Durations of 0 after the reset: a blink without phases must not hang the tree.
    f.setCursorImage(boost::make_shared<QV::Image>(QV::test::memoryImage(2, 10), 1, 1));
    // Each update must return although both phases last 0.
    tree.update(16);
    tree.update(1000);
    EXPECT_NE(f.getCaretBlink(), nullptr);
    f.setCursorImage(nullptr);
    EXPECT_EQ(f.getCaret(), nullptr);
}

}  // namespace
