// The button: its frame, highlight and caption style per state, the mouse and keyboard rows as
// the input handler delivers them (key messages shaped as the window layer sends them), clicks
// with and without the flash and the input lock that a flash holds, analytics, the hand cursor,
// hit testing through the caption and the image's alpha, and the Lua class "Button".
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/core/Keys.h"
#include "engine/core/Lockable.h"
#include "engine/core/WeakPtr.h"
#include "engine/input/InputHandler.h"
#include "engine/input/InputListener.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/engine/ui/DialogTestFixture.h"
#include "tests/engine/ui/LabelTestSupport.h"

namespace {

using QV::Button;
using QV::GameNode;
using QV::KeyboardMessageData;
using QV::KeyStroke;
using QV::Message;
using QV::MouseMessageData;
using QV::SmartPtr;

// A button that notes the sounds it plays instead of looking them up.
class SoundNotingButton : public Button {
public:
    using Button::Button;
    // Each id is followed by a space, so a test reads the order of sounds as one string, such as
    // "click ".
    void playSound(const QV::utf8string& id) override { played += id.str() + " "; }
    std::string played;
};

// A node below the buttons that takes left presses and notes being offered them or cancelled.
class Floor : public QV::Sprite, public QV::iInputListener {
public:
    // The floor's 1000 × 1000 area and its isInside of true let it be offered every press the
    // buttons do not take.
    Floor() : Sprite(0.0f, 0.0f, 1000.0f, 1000.0f) {}
    bool isInputListener() const override { return true; }
    bool isInside(float, float) const override { return true; }
    // Returning true claims the left press, so the trace shows whether a press reached the floor.
    bool onLeftDown(const MouseMessageData&) override {
        trace += "down ";
        return true;
    }
    void cancelInteraction() override { trace += "cancel "; }
    void resetInputState() override { trace += "reset "; }
    std::string trace;
};

// The handler pointer lives in a function-local static. That is how the captureless lambda given
// to setInputHandlerAccessor can reach it without a captured this.
QV::InputHandler*& handlerSlot() {
    static QV::InputHandler* slot = nullptr;
    return slot;
}

QV::SceneManager*& managerSlot() {
    static QV::SceneManager* slot = nullptr;
    return slot;
}
// A plain function is needed because the scene manager accessor is given &currentManager.
QV::SceneManager* currentManager() { return managerSlot(); }

// An image of `frames` frames of 100 × 20 pixels side by side.
boost::shared_ptr<QV::Image> stripImage(int32_t frames, uint32_t fill = 0xff000000u) {
    // frames is passed as both frame counts, as the helper's comment describes; each frame is 100
    // × 20.
    return boost::make_shared<QV::Image>(QV::test::memoryImage(100 * frames, 20, fill), frames, frames);
}

class ButtonTest : public dialogtest::DialogFixture {
protected:
    // The factories are registered first, so that descriptions naming class 'Label' can be set up.
    // The handler and manager are built around the same root, and the old accessors are saved for
    // TearDown to restore.
    void SetUp() override {
        DialogFixture::SetUp();
        registry->registerFactory("Button", boost::make_shared<Button::ButtonFactory>());
        registry->registerFactory("Label", boost::make_shared<QV::Label::LabelFactory>());
        root = new GameNode("root");
        handler = boost::make_shared<QV::InputHandler>(nullptr, root);
        handlerSlot() = handler.get();
        savedHandler = QV::setInputHandlerAccessor([] { return handlerSlot(); });
        manager = std::make_unique<QV::SceneManager>(root.get(), &animTree, &state, nullptr, registry.get());
        managerSlot() = manager.get();
        savedManager = QV::setApplicationSceneManagerAccessor(&currentManager);
        scene = new QV::Scene(manager.get());
        manager->registerScene("main", scene);
        manager->gotoScene(scene);
        // The scene manager is run once without advancing time, after switching to the main scene.
        manager->update(0);
        // Each tracked button event is appended as category/action/label and a space. The click
        // tests compare this whole string.
        savedTracker = QV::setButtonEventTracker([this](const QV::utf8string& category, const QV::utf8string& action,
                                                        const QV::utf8string& label) {
            events += category.str() + "/" + action.str() + "/" + label.str() + " ";
        });
        // note appends to the Lua log table; logText joins that table for the onClick text test.
        exec("log = {} function note(text) log[#log + 1] = text end");
    }
    // The restore runs in reverse order of SetUp. Each slot is cleared before its object is reset,
    // so the accessors never hand out a destroyed handler or manager.
    void TearDown() override {
        QV::setButtonEventTracker(savedTracker);
        QV::setApplicationSceneManagerAccessor(savedManager);
        managerSlot() = nullptr;
        scene = nullptr;
        manager.reset();
        QV::setInputHandlerAccessor(savedHandler);
        handlerSlot() = nullptr;
        handler.reset();
        root = nullptr;
        DialogFixture::TearDown();
    }

    std::string logText() { return runText("return table.concat(log, ' ')"); }

    // A button of the image's 100 × 20 frames at (100, 100) under root, from a description.
    template <typename T = SoundNotingButton>
    SmartPtr<T> place(const std::string& description, int32_t frames = 4, GameNode* parent = nullptr) {
        // A button at (100, 100) with 100 × 20 frames covers x 100 to 200 and y 100 to 120, which
        // is why the presses land at (150, 110).
        SmartPtr<T> button(new T(100.0f, 100.0f, stripImage(frames)));
        button->setName("ok");
        (parent ? parent : root.get())->addChild(button.get());
        QV::LuaObject& scriptable = *button;
        scriptable.setup(eval(description));
        // The button's table is exposed as the Lua global b, and each call to place replaces it.
        expose("b", button->getLuaTable());
        return button;
    }

    // Messages through the input handler's queue, then one frame of it.
    void post(int32_t type, QV::Interface* payload) {
        // The message goes to the handler's onMessage. The press, release, move and keyPress
        // helpers then run a frame so the handler acts on it.
        Message message(type, payload);
        handler->onMessage(&message);
    }
    void mouse(int32_t type, float x, float y, int32_t buttons) {
        post(type, new MouseMessageData({x, y}, buttons, false));
    }
    void frame(int32_t dt = 16) {
        // Input is handled before the animation tree advances within the same frame.
        handler->update(dt);
        animTree.update(dt);
    }
    void press(float x, float y) {
        mouse(QV::kMessageLeftDown, x, y, QV::kMouseLeft);
        frame();
    }
    void release(float x, float y) {
        mouse(QV::kMessageLeftUp, x, y, 0);
        frame();
    }
    void move(float x, float y, int32_t buttons = 0) {
        mouse(QV::kMessageMouseMove, x, y, buttons);
        frame();
    }
    // The messages of one key press as the window sends them: key down, the character (only for
    // keys that have one), key up. A letter's key messages carry no engine key.
    void keyPress(int32_t code, int32_t engineKey, int32_t character) {
        // The text is the lower-case form of the code, so the key message for 'A' carries the text
        // "a".
        auto stroke = [](int32_t c, int32_t key) {
            KeyStroke s;
            s.code = c;
            s.text = QV::toLowerCodePoint(static_cast<uint32_t>(c));
            s.key = key;
            return s;
        };
        post(QV::kMessageKeyDown, new KeyboardMessageData(stroke(code, engineKey)));
        // The character message carries key 0 and is sent only when a character is given.
        if (character != 0) post(QV::kMessageCharacter, new KeyboardMessageData(stroke(character, 0)));
        post(QV::kMessageKeyUp, new KeyboardMessageData(stroke(code, engineKey)));
        frame();
    }
    // The clicks global is read from Lua; while no handler has run it is nil, and this returns 0.
    int clicks() { return static_cast<int>(eval("clicks or 0").toNumber()); }
    bool inputLocked() const { return handler->getInputLock()->isLocked(); }

    // The animation tree is built on the fixture's Lua state; frame() advances it.
    QV::AnimTree animTree{&state};
    SmartPtr<GameNode> root;
    boost::shared_ptr<QV::InputHandler> handler;
    std::unique_ptr<QV::SceneManager> manager;
    SmartPtr<QV::Scene> scene;
    std::string events;

private:
    QV::InputHandlerAccessor savedHandler;
    QV::SceneManagerAccessor savedManager = nullptr;
    QV::ButtonEventTracker savedTracker;
};

constexpr const char* kCounting = "{ onClick = function() clicks = (clicks or 0) + 1 end }";

// ---- Visual

TEST_F(ButtonTest, FrameHighlightAndCaptionStylePerState) {
    struct Case {
        const char* flags;  // h hover, p pressed, d disabled
        int32_t frames;
        const char* frameFlags;  // which of the highlight, pressed, disabled frames exist
        int32_t frame;
        float alpha;
        const char* style;
    };
    // Frames count in the order normal, highlight, pressed, disabled, but only among the frames
    // that exist. With only a pressed frame, pressed maps to frame 1. Without a disabled frame,
    // disabled falls back to frame 0. With 2 frames, the pressed index of 2 is clamped to 1.
    const Case cases[] = {
        {"", 4, "hpd", 0, 0.0f, "normal"},
        {"h", 4, "hpd", 1, 0.5f, "highlight"},
        {"hp", 4, "hpd", 2, 0.5f, "pressed"},
        {"p", 4, "hpd", 1, 0.0f, "highlight"},
        {"d", 4, "hpd", 3, 0.0f, "disabled"},
        {"hpd", 4, "hpd", 3, 0.0f, "disabled"},
        {"d", 4, "hp", 0, 0.0f, "disabled"},
        {"hp", 4, "p", 1, 0.5f, "pressed"},
        {"h", 4, "", 0, 0.5f, "highlight"},
        {"p", 4, "", 0, 0.25f, "highlight"},  // pressed only, no extra frames: alpha unchanged
        {"hp", 2, "hpd", 1, 0.5f, "pressed"},  // frame 2 clamped to the image's last
        {"d", 2, "hpd", 1, 0.0f, "disabled"},
    };
    for (const Case& c : cases) {
        const std::string f = c.frameFlags;
        auto button = place(std::string("{ highlightAlpha = 0.5, hasHighlightFrame = ") +
                                (f.find('h') != std::string::npos ? "true" : "false") +
                                ", hasPressedDownFrame = " + (f.find('p') != std::string::npos ? "true" : "false") +
                                ", hasDisabledFrame = " + (f.find('d') != std::string::npos ? "true" : "false") +
                                ", label = { class = 'Label', text = 'go' } }",
                            c.frames);
        // The alpha is also set directly after setup, so the cases do not depend on how the
        // description's highlightAlpha is read.
        button->setHighlightAlpha(0.5f);
        // 0.25 is a value that no state sets. The "p" case with no extra frames expects it
        // unchanged, which shows that updateVisual left the alpha alone.
        button->setCurrentFeedbackAlpha(0.25f);
        QV::LuaVar labelTable = button->getLabel()->getLuaTable();
        // Each style table on the label gets its own name as text. getText then reveals which
        // style the state applied.
        for (const char* style : {"normal", "highlight", "pressed", "disabled"}) {
            QV::LuaVar styleDesc = labelTable.newTable();
            styleDesc.setNamedField("text", QV::LuaVar::fromString(&state, style));
            labelTable.setNamedField(style, styleDesc);
        }
        const std::string flags = c.flags;
        button->setStateFlag(Button::kHover, flags.find('h') != std::string::npos);
        button->setStateFlag(Button::kPressed, flags.find('p') != std::string::npos);
        button->setStateFlag(Button::kDisabled, flags.find('d') != std::string::npos);
        // The state flags are set first and applied in a single updateVisual call.
        button->updateVisual();
        const std::string where = std::string("flags '") + c.flags + "' frames " + std::to_string(c.frames) + " " + f;
        EXPECT_EQ(button->getFrame(), c.frame) << where;
        EXPECT_FLOAT_EQ(button->getCurrentFeedbackAlpha(), c.alpha) << where;
        EXPECT_EQ(button->getText().str(), c.style) << where;
        // The button is marked obsolete before the next case places another one at the same
        // position.
        button->setObsolete(true);
    }
}

TEST_F(ButtonTest, HandCursorWhileHoveredUnlessTheTableSaysFalse) {
    auto hand = place("{}");
    EXPECT_FALSE(hand->getCursorHandle().isActive());
    move(150, 110);
    EXPECT_TRUE(hand->getCursorHandle().isActive());
    EXPECT_EQ(hand->getCursorHandle().getCursorId(), Button::kHandCursor);
    // Disabling a hovered button gives up the hand cursor at once.
    hand->setEnabled(false);
    EXPECT_FALSE(hand->getCursorHandle().isActive());
    hand->setObsolete(true);

    SmartPtr<SoundNotingButton> arrow(new SoundNotingButton(100.0f, 100.0f, stripImage(4)));
    root->addChild(arrow.get());
    QV::LuaVar arrowTable = arrow->getLuaTable();
    // handCursor = false is written into the button's own table before setup runs, not passed in
    // the description.
    arrowTable.setNamedField("handCursor", QV::LuaVar::fromBool(&state, false));
    QV::LuaObject& scriptable = *arrow;
    scriptable.setup(eval("{}"));
    move(150, 111);
    EXPECT_TRUE(arrow->isHovered());
    EXPECT_EQ(arrow->getCursorHandle().getCursorId(), Button::kArrowCursor);
}

// ---- Mouse rows

TEST_F(ButtonTest, PressMoveOffAndReleaseOutsideDoesNotClick) {
    // Pressing shows the pressed frame 2. Dragging off with the button held clears the hover but
    // keeps the press, which shows the highlight frame 1.
    auto button = place(kCounting);
    press(150, 110);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->getFrame(), 2);
    move(400, 400, QV::kMouseLeft);  // held and pressed: the hover follows the pointer
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(button->getFrame(), 1);  // pressed, off the button: the highlight frame
    release(400, 400);
    EXPECT_EQ(clicks(), 0);
    // Releasing outside clears every state flag without calling onClick.
    EXPECT_EQ(button->getStateFlags(), 0u);
}

TEST_F(ButtonTest, PressAndReleaseInsideClicksOnce) {
    auto button = place(kCounting);
    press(150, 110);
    EXPECT_EQ(clicks(), 0);
    release(150, 110);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(button->played, "click ");
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ButtonTest, FireOnDownClicksOnPressAndNotOnRelease) {
    // With fireOnDown the click happens on the press itself. The button does not stay pressed, so
    // the release does not click again.
    auto button = place("{ fireOnDown = true, onClick = function() clicks = (clicks or 0) + 1 end }");
    press(150, 110);
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(button->isPressed());
    release(150, 110);
    EXPECT_EQ(clicks(), 1);
}

// A disabled button plays "disabled" but does not take the press, so the floor below receives it
// and no click follows.
TEST_F(ButtonTest, DisabledPressPlaysItsSoundAndIsLeftToTheListenerBelow) {
    SmartPtr<Floor> floor(new Floor());
    root->addChild(floor.get());
    auto button = place("{ enabled = false, onClick = function() clicks = (clicks or 0) + 1 end }");
    press(150, 110);
    EXPECT_EQ(button->played, "disabled ");
    EXPECT_EQ(floor->trace, "down ");
    release(150, 110);
    EXPECT_EQ(clicks(), 0);
}

TEST_F(ButtonTest, PointerEnteringWithTheLeftButtonHeldNeitherHoversNorSounds) {
    auto button = place("{}");
    // Entering with the left button held neither hovers nor plays a sound. The next move without a
    // button both hovers and plays "over".
    move(150, 110, QV::kMouseLeft);
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(button->played, "");
    move(151, 110);
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(button->played, "over ");
    // A further move while still inside does not play "over" again.
    move(152, 110);
    EXPECT_EQ(button->played, "over ");  // once per entry
}

// While hovered the button is modal, so the floor below never sees the press. Moving away ends the
// modal state.
TEST_F(ButtonTest, AHoveredButtonGoesModalAndCancelsTheListenersBelow) {
    SmartPtr<Floor> floor(new Floor());
    root->addChild(floor.get());
    auto button = place("{}");
    move(150, 110);
    EXPECT_TRUE(button->isModal());
    press(150, 110);
    EXPECT_EQ(floor->trace.find("down"), std::string::npos) << floor->trace;
    move(500, 500);
    EXPECT_FALSE(button->isModal());
}

// ---- Keys

TEST_F(ButtonTest, FireKeysFromTheirTexts) {
    auto button = place("{ fireKey = { '#0d', 'A', 'é', 7, '' } }");
    std::vector<std::pair<int32_t, std::string>> keys;
    for (const Button::FireKey& key : button->getFireKeys()) keys.emplace_back(key.codePoint, key.text.str());
    // 'A' keeps its upper-case code point but gets lower-case text. The number 7 and the empty
    // string produce no key, so only three keys remain.
    const std::vector<std::pair<int32_t, std::string>> expected = {{13, "\r"}, {65, "a"}, {0xe9, "é"}};
    EXPECT_EQ(keys, expected);
}

TEST_F(ButtonTest, OneClickPerPressOfAFireKey) {
    auto button = place("{ fireKey = { 'A', '#0d', ' ' }, onClick = function() clicks = (clicks or 0) + 1 end }");
    // Each press sends a down, possibly a character, and an up message, yet exactly one click must
    // result.
    keyPress('A', 0, 'a');  // a letter: down, character and up all match
    EXPECT_EQ(clicks(), 1);
    keyPress(13, QV::kKeyEnter, 13);  // Enter: its character comes as a control character
    EXPECT_EQ(clicks(), 2);
    keyPress(32, QV::kKeySpace, 32);
    EXPECT_EQ(clicks(), 3);
    keyPress('B', 0, 'b');
    EXPECT_EQ(clicks(), 3);
    EXPECT_FALSE(button->isPressed());
    // A disabled button ignores its fire key.
    button->setEnabled(false);
    keyPress('A', 0, 'a');
    EXPECT_EQ(clicks(), 3);
}

// The weak pointer is taken from a temporary that is dropped at the end of the statement, which
// leaves the box as the button's only owner.
TEST_F(ButtonTest, AFireKeyClickWhoseHandlerReleasesTheButtonEndsItsKeyCleanly) {
    SmartPtr<GameNode> box(new GameNode("box"));
    root->addChild(box.get());
    expose("box", box->getLuaTable());
    // The box is the button's only owner, and the handler lets go of it.
    QV::WeakPtr<Button> weak(
        place("{ fireKey = { 'A' }, onClick = function() clicks = (clicks or 0) + 1 box:releaseChildren() end }", 4,
              box.get())
            .get());
    keyPress('A', 0, 'a');
    EXPECT_EQ(clicks(), 1);
    // onClick released the box's children, so the button was destroyed inside its own key
    // handling.
    EXPECT_TRUE(weak.expired());
    // A second press finds no button and adds no click.
    keyPress('A', 0, 'a');
    EXPECT_EQ(clicks(), 1);
}

// ---- Clicks, flash and the input lock

TEST_F(ButtonTest, FlashDurations) {
    struct Case {
        const char* value;
        int32_t flash;
    };
    // true gives 372. Numbers are truncated toward zero: 5.9 becomes 5 and 0.5 becomes 0. Negative
    // numbers are kept. The string '9' gives −1, the same as false.
    const Case cases[] = {{"true", 372}, {"false", -1}, {"5.9", 5}, {"1", 1}, {"0.5", 0}, {"-3", -3}, {"'9'", -1}};
    for (const Case& c : cases) {
        auto button = place(std::string("{ flash = ") + c.value + " }");
        EXPECT_EQ(button->getFlash(), c.flash) << c.value;
        button->setObsolete(true);
    }
}

TEST_F(ButtonTest, FlashRunsSixHalfCyclesUnderTheInputLockThenClicks) {
    struct Case {
        const char* flash;
        int32_t halfCycle;  // -1: no flash at all
    };
    // 372 split into six half cycles gives 62. Durations of 5 and 1 split the same way come to 0
    // in whole units, yet a flash still runs. A flash of 0 or less clicks at once without locking
    // input.
    const Case cases[] = {{"true", 62}, {"5", 0}, {"1", 0}, {"0", -1}, {"-4", -1}};
    for (const Case& c : cases) {
        exec("clicks = 0");
        auto button = place(std::string("{ flash = ") + c.flash + ", onClick = function() clicks = clicks + 1 end }");
        button->click(0, 0);
        if (c.halfCycle < 0) {
            EXPECT_EQ(clicks(), 1) << c.flash;
            EXPECT_FALSE(inputLocked()) << c.flash;
            button->setObsolete(true);
            continue;
        }
        EXPECT_EQ(clicks(), 0) << c.flash;
        EXPECT_TRUE(inputLocked()) << c.flash;
        // The flash is taken to be the scene's newest animation group, and its first content is
        // the tween being checked.
        const auto& groups = scene->getAnimationRoot()->getChildren();
        ASSERT_FALSE(groups.empty()) << c.flash;
        auto group = boost::dynamic_pointer_cast<QV::ModifierGroup>(groups[groups.size() - 1]);
        ASSERT_TRUE(group) << c.flash;
        auto tween = boost::dynamic_pointer_cast<QV::ModifierFractionFunc>(group->getContent(0));
        ASSERT_TRUE(tween) << c.flash;
        EXPECT_EQ(tween->getDuration(), c.halfCycle) << c.flash;
        EXPECT_EQ(tween->getRepeatCount(), 6) << c.flash;
        EXPECT_TRUE(tween->getPingPong()) << c.flash;
        // Up to 40 frames of 16 give 640 time units, more than a 372-unit flash needs.
        for (int i = 0; i < 40 && clicks() == 0; ++i) frame(16);
        EXPECT_EQ(clicks(), 1) << c.flash;
        EXPECT_FALSE(inputLocked()) << c.flash;
        // After the flash the feedback alpha is back to 0.
        EXPECT_FLOAT_EQ(button->getCurrentFeedbackAlpha(), 0.0f) << c.flash;
        button->setObsolete(true);
    }
}

TEST_F(ButtonTest, InputIsDroppedWhileTheFlashHoldsTheLock) {
    auto button = place("{ flash = true, onClick = function() clicks = (clicks or 0) + 1 end }");
    press(150, 110);
    release(150, 110);
    EXPECT_TRUE(inputLocked());
    // The press made while the lock is held never reaches the button.
    press(150, 110);  // dropped: the button does not see it
    EXPECT_FALSE(button->isPressed());
    for (int i = 0; i < 40 && clicks() == 0; ++i) frame(16);
    EXPECT_EQ(clicks(), 1);
    press(150, 110);
    EXPECT_TRUE(button->isPressed());
}

// Each of the four ways must release the lock at once. The flash still clicks afterwards, unless
// the button was destroyed.
TEST_F(ButtonTest, TheLockIsReleasedByCancelResetAndDestructionMidFlash) {
    const char* ways[] = {"cancel", "resetInputState", "reset", "destroy"};
    for (const char* way : ways) {
        exec("clicks = 0");
        // Not linked: the test's reference is the only one, so dropping it destroys the button.
        SmartPtr<Button> button(new Button(100.0f, 100.0f, stripImage(4)));
        expose("b", button->getLuaTable());
        QV::LuaObject& scriptable = *button;
        scriptable.setup(eval("{ flash = true, onClick = function() clicks = clicks + 1 end }"));
        button->click(0, 0);
        ASSERT_TRUE(inputLocked()) << way;
        const std::string w = way;
        if (w == "cancel") {
            button->cancelInteraction();
        } else if (w == "resetInputState") {
            exec("b:resetInputState()");
        } else if (w == "reset") {
            button->reset();
        } else {
            // Clearing the global b drops Lua's reference, so setting the pointer to null destroys
            // the button.
            expose("b", QV::LuaVar(&state));
            button = nullptr;
        }
        EXPECT_FALSE(inputLocked()) << way;
        for (int i = 0; i < 40; ++i) frame(16);  // the flash's last step finds the button or not
        // Only a destroyed button misses its click; a cancelled or reset button still clicks when
        // the flash ends.
        EXPECT_EQ(clicks(), w == "destroy" ? 0 : 1) << way;
        EXPECT_FALSE(inputLocked()) << way;
        if (button) button->setObsolete(true);
    }
}

TEST_F(ButtonTest, ClicksAreReportedAsParentColonName) {
    SmartPtr<GameNode> dialog(new GameNode("dialog"));
    root->addChild(dialog.get());
    auto button = place("{}", 4, dialog.get());
    button->click(0, 0);
    // The action is the parent's name and the button's name joined by a colon. The label is empty,
    // which leaves the trailing slash.
    EXPECT_EQ(events, "ButtonClick/dialog:ok/ ");
}

TEST_F(ButtonTest, AFailingOnClickIsLoggedAndTheClickCompletes) {
    auto button = place("{ flash = true, onClick = function() error('boom') end }");
    button->click(0, 0);
    // The flash is run out until the lock is gone, even though onClick raises an error.
    for (int i = 0; i < 40 && inputLocked(); ++i) frame(16);
    EXPECT_FALSE(inputLocked());
    // The error in onClick does not stop the click event from being reported.
    EXPECT_EQ(events, "ButtonClick/root:ok/ ");
}

TEST_F(ButtonTest, OnClickTextBecomesAFunctionOfSelf) {
    // The event hands the handler the table's "target".
    auto button = place("{ onClick = 'note(self == t and \"self\" or \"other\")' }");
    exec("t = {} b.target = t");
    // The handler's source text is kept in __onClickString, and writeDescription writes the same
    // key into a description.
    EXPECT_EQ(runText("return b.__onClickString"), "note(self == t and \"self\" or \"other\")");
    button->click(0, 0);
    EXPECT_EQ(logText(), "self");

    QV::LuaVar desc = state.newTable();
    button->writeDescription(desc);
    EXPECT_EQ(desc.getField("__onClickString").toString().str(), "note(self == t and \"self\" or \"other\")");

    // Text that does not compile leaves the handler as it was.
    QV::LuaObject& scriptable = *button;
    // Text that does not compile leaves the earlier handler in place, so the next click logs
    // "self" a second time.
    scriptable.setup(eval("{ onClick = 'this is not lua' }"));
    button->click(0, 0);
    EXPECT_EQ(logText(), "self self");
}

// ---- Hit testing

TEST_F(ButtonTest, HitsThroughTheImageAlphaAndTheCaption) {
    // Left half opaque, right half clear.
    auto data = QV::test::memoryImage(100, 20, 0x00000000u);
    // Only columns 0 to 49 are opaque; columns 50 to 99 stay at the fill value 0.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 50; ++x) data->at(x, y) = 0xff000000u;
    }
    SmartPtr<Button> button(new Button(100.0f, 100.0f, boost::make_shared<QV::Image>(data, 1, 1)));
    root->addChild(button.get());
    EXPECT_TRUE(button->isInside(175, 110));  // no threshold: the rectangle decides
    button->setHitMaskThreshold(0.5f);
    // With a threshold set, x = 120 falls on opaque column 20 and hits. x = 175 falls on clear
    // column 75 and misses. x = 90 lies left of the button.
    EXPECT_TRUE(button->isInside(120, 110));
    EXPECT_FALSE(button->isInside(175, 110));
    EXPECT_FALSE(button->isInside(90, 110));
}

// ---- Drawing

TEST_F(ButtonTest, TheCaptionIsCentredDrawnAgainByTheHighlightAndGrowsTheButton) {
    auto font = boost::make_shared<labeltest::FixedFont>(state, labeltest::FixedFont::Metrics{});
    SmartPtr<QV::Label> caption(new QV::Label(font, 0, 0, 0, 0, QV::kWrapAuto));
    // 14 characters in the fixed font give the 140-pixel width asserted below.
    caption->setText("abcdefghijklmn");  // 140 × 10 in the fixed font
    auto button = place("{ highlightAlpha = 0.5 }");
    button->setLabel(caption);
    ASSERT_FLOAT_EQ(caption->getWidth(), 140.0f);
    QV::Graphics& g = *renderer.getBackBufferGraphics();

    button->draw(g);
    EXPECT_EQ(font->draws, 1);
    // The caption is centred on the 100-wide frame: x = 100 + (100 − 140) / 2 = 80. y = 100 + (20
    // − 10) / 2 = 105.
    EXPECT_FLOAT_EQ(font->drawnAt.x, 100.0f + (100.0f - 140.0f) * 0.5f);
    EXPECT_FLOAT_EQ(font->drawnAt.y, 100.0f + (20.0f - 10.0f) * 0.5f);
    EXPECT_FLOAT_EQ(button->getWidth(), 140.0f);  // grown to the caption, not shrunk in height
    EXPECT_FLOAT_EQ(button->getHeight(), 20.0f);
    // The grown width of 140 makes x = 235 a hit, past the image's own 200.
    EXPECT_TRUE(button->isInside(100.0f + 135.0f, 110.0f));

    // In the highlight pass the caption is drawn a second time, so one hovered draw adds two font
    // draws.
    button->setStateFlag(Button::kHover, true);  // highlight pass: image and caption again
    button->draw(g);
    EXPECT_EQ(font->draws, 3);
}

// ---- Lua

TEST_F(ButtonTest, LuaClassMethodsAndProperties) {
    auto button = place("{}");
    // Calls with the wrong self must change nothing and return nil. Giving another object's table
    // as the label must leave the caption as it was.
    EXPECT_EQ(check(R"lua(
        assert(b:getText() == "", "text without a caption")
        b:setCaption("x")
        assert(b:getLabel() == nil)
        b.enabled = false
        assert(b.enabled == false and not b:isEnabled())
        b:setEnabled(true)
        b.label = { text = "Go", normal = { text = "Normal" } }
        assert(b.label ~= nil and b.text == "Normal", tostring(b.text))
        b.text = "Set"
        assert(b:getText() == "Set")
        b.downScale = 0.9
        assert(math.abs(b.downScale - 0.9) < 1e-6)
        b:setSoundId("click", "tap")
        b:setSoundId("over", "")
        -- wrong self: nothing happens, nil comes back
        assert(b.getText({}) == nil)
        b.setEnabled(nil, false)
        assert(b.enabled == true)
        -- another object's table is no label: the caption stays
        b.label = b
        assert(b.text == "Set", tostring(b.text))
        assert(rawget(b, "class") == nil)
    )lua"),
              "ok");
    // The sound id set from Lua is stored in the button's sounds table under the same name.
    EXPECT_EQ(button->getSounds().getField("click").toString().str(), "tap");
}

TEST_F(ButtonTest, StepKeyEnabled) {
    auto button = place("{}");
    animTree.beginAnimation(scene->getAnimationRoot(), "step");
    QV::LuaVar step = eval("{ enabled = false }");
    // The step { enabled = false } is applied through the animation tree, and a few frames later
    // the button is disabled.
    button->createAnimationStep(&animTree, step, 0);
    for (int i = 0; i < 3; ++i) frame(16);
    EXPECT_FALSE(button->isEnabled());
}

}  // namespace
