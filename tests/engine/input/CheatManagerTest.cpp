// Cheat mode: Ctrl+F8, matching typed text against the codes (exact before prefixes, leading
// characters falling away), extra parameters, hot keys, where an action runs, and the manager
// as the input handler's first global listener. Every cheat here is registered by the test.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Message.h"
#include "engine/input/CheatManager.h"
#include "engine/input/InputHandler.h"
#include "engine/input/InputListener.h"
#include "engine/scene/GameNode.h"
#include "engine/window/InputMessages.h"

namespace {

using QV::CheatManager;
using QV::GameNode;
using QV::KeyboardMessageData;
using QV::SmartPtr;

// A dialog: a node with an input part, so its selfInputActive can be switched off.
class DialogNode : public GameNode, public QV::iInputListener {
public:
    explicit DialogNode(const char* name) : GameNode(name) {}
    // Answering true marks the dialog as having an input part, so the owner cases can use its
    // selfInputActive flag to decide whether the dialog's cheat may run.
    bool isInputListener() const override { return true; }
};

// The scene manager as the cheat manager sees it.
class FakeScenes : public QV::iCheatScenes {
public:
    GameNode* getCurrentScene() const override { return current; }
    // True only when the scene asked about is the current one and the node is listed in `dialogs`;
    // the owner cases fill that list to choose whether the scene holds the dialog.
    bool isDialogOf(GameNode* scene, GameNode* node) const override {
        return scene == current && std::find(dialogs.begin(), dialogs.end(), node) != dialogs.end();
    }

    GameNode* current = nullptr;
    std::vector<GameNode*> dialogs;
};

// The fields go straight to addCheat. The value is handed back to the action: the hot key below is
// registered with 'K' and logs 75. The test cases use extraLength 0 for none, a positive count for
// a fixed extra, and -1 for an open extra ended by Enter.
struct CheatSpec {
    const char* name;
    const char* code;
    int32_t value;
    int32_t extraLength;
    bool hotKey;
};

class CheatManagerTest : public testing::Test {
protected:
    // Both scenes hang under the root and `scene` is current, so "other" is a live node that is
    // not the current scene.
    void SetUp() override {
        root->addChild(scene.get());
        root->addChild(otherScene.get());
        scenes.current = scene.get();
        fresh();
    }

    // A new manager in cheat mode off, without cheats.
    void fresh() {
        cheats = std::make_unique<CheatManager>(nullptr, &scenes);
        // Ctrl reads as down only while `ctrl` is set and every other key reads as up, so play()
        // decides per press whether Ctrl is held.
        cheats->setKeyState([this](int32_t key) { return key == CheatManager::kKeyCtrl && ctrl; });
    }

    void addCheat(const CheatSpec& c, GameNode* owner) {
        // Copied into a std::string for the lambda, so the log entry keeps the name without
        // relying on the spec.
        std::string name = c.name;
        cheats->addCheat(owner, c.name, c.code, c.value, c.extraLength, c.hotKey,
                         [this, name](GameNode* target, int32_t value, const QV::utf8string& extra) {
                             // Each run is logged as "name(target,value,'extra') ", with "null"
                             // when no target is passed; returning true reports the action as
                             // done.
                             log += name + "(" + (target ? target->getName().str() : "null") + "," +
                                    std::to_string(value) + ",'" + extra.str() + "') ";
                             return true;
                         });
    }

    bool key(int32_t code, const std::string& text) {
        QV::KeyStroke stroke;
        stroke.key = code;
        // The character code is the first byte of the text, or 0 for a key with no text such as
        // F8.
        stroke.code = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        stroke.text = text;
        return cheats->onKeyDown(KeyboardMessageData(stroke));
    }

    // Tokens: "^F8" Ctrl+F8; "^x" Ctrl with the letter x; "Enter"; "Esc"; "?" notes the state
    // in the log as "[n]"; anything else is typed character by character. Returns which key
    // presses the manager took, one letter per press: 't' taken, '-' passed on.
    std::string play(const std::vector<std::string>& tokens) {
        std::string taken;
        auto note = [&taken](bool t) { taken += t ? 't' : '-'; };
        for (const std::string& token : tokens) {
            if (token == "^F8") {
                // Ctrl is held for this one press only and released right after it, so the next
                // token types without Ctrl.
                ctrl = true;
                note(key(CheatManager::kKeyF8, ""));
                ctrl = false;
            } else if (token.size() == 2 && token[0] == '^') {
                ctrl = true;
                // The key code is the upper-case letter and the text is the letter as written:
                // "^k" sends key 75 with text "k".
                note(key(std::toupper(static_cast<unsigned char>(token[1])), token.substr(1)));
                ctrl = false;
            } else if (token == "Enter") {
                note(key(CheatManager::kKeyEnter, "\r"));
            } else if (token == "Esc") {
                note(key(CheatManager::kKeyEscape, "\x1b"));
            } else if (token == "?") {
                // No key is pressed here. The cases read 0 as off, 1 as typing a code (just after
                // Ctrl+F8) and 2 as typing the extra (after "lvl").
                log += "[" + std::to_string(cheats->getState()) + "] ";
            } else {
                // Each character becomes one press whose key is its upper-case code and whose text
                // is the character itself: "gold" sends 71, 79, 76 and 68 with texts "g", "o",
                // "l", "d".
                for (char ch : token) note(key(std::toupper(static_cast<unsigned char>(ch)), std::string(1, ch)));
            }
        }
        return taken;
    }

    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<GameNode> scene{new GameNode("scene")};
    SmartPtr<GameNode> otherScene{new GameNode("other")};
    FakeScenes scenes;
    std::unique_ptr<CheatManager> cheats;
    bool ctrl = false;
    std::string log;
};

struct TypingCase {
    const char* name;
    std::vector<CheatSpec> cheats;  // all owned by the current scene
    std::vector<std::string> keys;
    const char* log;
};

TEST_F(CheatManagerTest, TypedTextRunsTheMatchingCheat) {
    const CheatSpec money{"Money", "gold", 7, 0, false};
    const CheatSpec go{"Go", "go", 1, 0, false};
    const CheatSpec level{"Level", "lvl", 2, 3, false};
    const CheatSpec say{"Say", "say", 3, -1, false};
    // A hot key has no code to type; its value is the letter, which the log shows as 75.
    const CheatSpec hot{"Hot", "", 'K', 0, true};
    const TypingCase cases[] = {
        {"cheat mode off: nothing matches", {money}, {"gold", "?"}, "[0] "},
        {"the exact code runs and ends cheat mode", {money}, {"^F8", "?", "gold", "?"}, "[1] Money(scene,7,'') [0] "},
        {"one cheat per cheat mode", {money}, {"^F8", "gold", "gold"}, "Money(scene,7,'') "},
        {"upper-case letters match a code registered in any case", {{"Money", "GoLd", 7, 0, false}},
         {"^F8", "GOLD"}, "Money(scene,7,'') "},
        {"characters no code starts with fall away", {money}, {"^F8", "xqgold"}, "Money(scene,7,'') "},
        {"a wrong letter inside a code drops what was typed", {money}, {"^F8", "goxld", "?", "gold"},
         "[1] Money(scene,7,'') "},
        {"an exact match wins before a longer code", {go, money}, {"^F8", "go", "?"}, "Go(scene,1,'') [0] "},
        {"registration order decides between equal codes", {money, {"Later", "gold", 9, 0, false}},
         {"^F8", "gold"}, "Money(scene,7,'') "},
        {"three extra characters run the cheat at the third", {level}, {"^F8", "lvl", "?", "ab", "?", "c", "?"},
         "[2] [2] Level(scene,2,'abc') [0] "},
        {"the extra characters are not case-folded", {level}, {"^F8", "lvl", "AbC"}, "Level(scene,2,'AbC') "},
        {"an open length runs on Enter with what was typed", {say}, {"^F8", "say", "hi", "Enter", "?"},
         "Say(scene,3,'hi') [0] "},
        {"an open length may be empty", {say}, {"^F8", "say", "Enter"}, "Say(scene,3,'') "},
        {"Enter with nothing due cancels", {money}, {"^F8", "gol", "Enter", "?", "d"}, "[0] "},
        {"Enter before the fixed extra is complete cancels", {level}, {"^F8", "lvl", "ab", "Enter", "?", "c"}, "[0] "},
        {"Escape cancels", {level}, {"^F8", "lvl", "a", "Esc", "?", "bc"}, "[0] "},
        {"Ctrl+F8 while typing ends cheat mode", {money}, {"^F8", "gol", "^F8", "?", "d"}, "[0] "},
        {"Ctrl+F8 while typing the extra ends cheat mode", {level}, {"^F8", "lvl", "a", "^F8", "?", "bc"}, "[0] "},
        {"a hot key runs on Ctrl and its letter", {hot}, {"^F8", "^k", "?"}, "Hot(scene,75,'') [0] "},
        {"a hot key's letter without Ctrl does nothing", {hot}, {"^F8", "k", "?"}, "[1] "},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new manager in cheat mode off, so no state or cheat leaks from
        // the case before.
        fresh();
        for (const CheatSpec& cheat : c.cheats) addCheat(cheat, scene.get());
        log.clear();
        play(c.keys);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(CheatManagerTest, CtrlF8IsPassedOnAndEveryKeyInCheatModeIsTaken) {
    addCheat({"Money", "gold", 7, 0, false}, scene.get());
    // With cheat mode off, both letters are passed on.
    EXPECT_EQ(play({"ab"}), "--");
    // The first Ctrl+F8 is passed on but switches the mode on, so a and b are taken. The second
    // Ctrl+F8 is passed on and switches the mode off, so the last a and b are passed on: "-tt---".
    EXPECT_EQ(play({"^F8", "ab", "^F8", "ab"}), "-tt---");
    // Keys without a character are taken too, and append nothing.
    play({"^F8"});
    // A key with no text is still taken while in cheat mode, and the typed text stays empty.
    EXPECT_TRUE(key(61, ""));
    EXPECT_EQ(cheats->getTypedText(), "");
    // The textless key left no trace, so "gold" still matches from its first letter.
    EXPECT_EQ(play({"gold"}), "tttt");
    EXPECT_EQ(log, "Money(scene,7,'') ");
}

struct OwnerCase {
    const char* name;
    const char* owner;        // "scene", "other", "dialog", "none", "dead"
    bool dialogListed;
    bool dialogActive;
    const char* log;
    const char* status;
};

TEST_F(CheatManagerTest, ACheatRunsOnlyForItsSceneOrAnActiveDialogOfIt) {
    const OwnerCase cases[] = {
        {"the current scene's cheat", "scene", false, true, "Money(scene,7,'') ",
         "Cheat \"Money\" activated with \"\" as extra parameter."},
        {"another scene's cheat is refused", "other", false, true, "", "Cheat \"Money\" not valid here."},
        {"an active dialog's cheat runs on the dialog", "dialog", true, true, "Money(dialog,7,'') ",
         "Cheat \"Money\" activated with \"\" as extra parameter."},
        {"a dialog without input is refused", "dialog", true, false, "", "Cheat \"Money\" not valid here."},
        {"a dialog the scene does not hold is refused", "dialog", false, true, "",
         "Cheat \"Money\" not valid here."},
        {"a cheat of no one runs on the scene", "none", false, true, "Money(scene,7,'') ",
         "Cheat \"Money\" activated with \"\" as extra parameter."},
        {"a cheat whose owner is gone is refused", "dead", false, true, "", "Cheat \"Money\" not valid here."},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // A new dialog each case, a child of the current scene, with its input switched on or off
        // as the case says; it reaches the fake scene list only when the case lists it.
        SmartPtr<DialogNode> dialog(new DialogNode("dialog"));
        scene->addChild(dialog.get());
        dialog->setSelfInputActive(c.dialogActive);
        scenes.dialogs.clear();
        if (c.dialogListed) scenes.dialogs.push_back(dialog.get());

        std::string owner = c.owner;
        // "none" and "dead" both start from a null owner here; "dead" is given a node just below.
        GameNode* node = owner == "scene" ? scene.get() : owner == "other" ? otherScene.get()
                         : owner == "dialog" ? static_cast<GameNode*>(dialog.get()) : nullptr;
        SmartPtr<GameNode> doomed;
        if (owner == "dead") {
            doomed = new GameNode("doomed");
            node = doomed.get();
        }
        addCheat({"Money", "gold", 7, 0, false}, node);
        // `doomed` held the only reference in this test, so the owner node is released while its
        // cheat stays registered, and the manager answers "not valid here".
        doomed = nullptr;  // the owner dies without removing its cheat

        log.clear();
        play({"^F8", "gold"});
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(cheats->getStatusText(), c.status);
        // Whether the cheat ran or was refused, cheat mode ends.
        EXPECT_EQ(cheats->getState(), CheatManager::kOff);

        // Drops the dialog from the scene so the next case starts with a scene without children.
        GameNode::releaseChildren(scene.get());
    }
}

TEST_F(CheatManagerTest, StatusTextsFollowEachStep) {
    addCheat({"Level", "lvl", 2, 3, false}, scene.get());
    addCheat({"Say", "say", 3, -1, false}, scene.get());
    struct Step {
        std::vector<std::string> keys;
        const char* status;
    };
    // The steps share one manager and each continues from the state the step before left. The
    // second Ctrl+F8 turns the mode off again, and the open-length cheat shows "some" instead of a
    // count.
    const Step steps[] = {
        {{"^F8"}, "Cheat mode ON."},
        {{"^F8"}, "Cheat mode OFF."},
        {{"^F8", "lvl"}, "Type the 3 extra characters: "},
        {{"a"}, "Type the 3 extra characters: a"},
        {{"bc"}, "Cheat \"Level\" activated with \"abc\" as extra parameter."},
        {{"^F8", "say", "h"}, "Type some extra characters: h"},
        {{"Esc"}, "Cheat canceled."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.status);
        play(step.keys);
        EXPECT_EQ(cheats->getStatusText(), step.status);
    }
}

// A scene that removes its cheats when it dies, as scenes and dialogs do.
class CheatOwningScene : public GameNode {
public:
    explicit CheatOwningScene(CheatManager& manager) : GameNode("owning"), manager(manager) {}
    // The manager must outlive this scene, since the destructor calls back into it through the
    // stored reference.
    ~CheatOwningScene() override { manager.removeCheatsOf(this); }
    CheatManager& manager;
};

TEST_F(CheatManagerTest, AnOwnerRemovesItsCheatsWhenItDies) {
    // The fixture's manager is passed in and lives past `owning`.
    SmartPtr<GameNode> owning(new CheatOwningScene(*cheats));
    scenes.current = owning.get();
    addCheat({"Level", "lvl", 2, 3, false}, owning.get());
    addCheat({"Money", "gold", 7, 0, false}, scene.get());
    // Stops in the middle of the owning scene's fixed extra: one of three characters is typed.
    play({"^F8", "lvl", "a"});
    ASSERT_EQ(cheats->getState(), CheatManager::kTypingExtra);

    // Destroying the scene runs its destructor, which removes the cheat being typed. Only the
    // scene's "Money" cheat is left, and the manager no longer has a current cheat.
    owning = nullptr;
    ASSERT_EQ(cheats->getCheats().size(), 1);
    EXPECT_EQ(cheats->getCheats()[0]->name, "Money");
    EXPECT_FALSE(cheats->getCurrentCheat());
    // Without its cheat the next character goes back to typing a code.
    play({"b", "?"});
    // State 1 and no action: "b" was read as the start of a code, not as the second extra
    // character.
    EXPECT_EQ(log, "[1] ");

    scenes.current = scene.get();
    // Removing the cheats of a null owner leaves the cheat owned by `scene`.
    cheats->removeCheatsOf(nullptr);
    EXPECT_EQ(cheats->getCheats().size(), 1);
}

// A listener of the tree that notes the keys it is offered.
class KeyProbe : public GameNode, public QV::iInputListener {
public:
    explicit KeyProbe(std::string& keys) : GameNode("probe"), keys(keys) {}
    bool isInputListener() const override { return true; }
    bool onKeyDown(const KeyboardMessageData& m) override {
        // Keys with text are noted as that text and keys without it by their key number; every key
        // is taken.
        keys += m.text.empty() ? "<" + std::to_string(m.key) + ">" : m.text.str();
        return true;
    }
    std::string& keys;
};

TEST(CheatManagerInput, SitsBeforeEveryOtherListenerAndLeavesWhenDestroyed) {
    std::string seen;
    SmartPtr<GameNode> root(new GameNode("root"));
    root->addChild(new KeyProbe(seen));
    auto handler = boost::shared_ptr<QV::InputHandler>(new QV::InputHandler(nullptr, root));
    QV::iInputListener earlier;
    // With true the listener goes to the end of the list. The manager created below still ends up
    // first, as the asserts after it check.
    handler->addGlobalListener(&earlier, true);

    std::string log;
    bool ctrl = false;
    // Creating the component puts the manager at the front of the handler's global listeners and
    // keeps it there until the component is released.
    auto cheats = QV::createCheatManagerComponent(handler, nullptr);
    cheats->setKeyState([&ctrl](int32_t key) { return key == CheatManager::kKeyCtrl && ctrl; });
    cheats->addCheat(nullptr, "Money", "gold", 7, 0, false,
                     [&log](GameNode*, int32_t value, const QV::utf8string&) {
                         log += "money" + std::to_string(value);
                         return true;
                     });
    ASSERT_EQ(handler->getGlobalListeners().size(), 2);
    EXPECT_EQ(handler->getGlobalListeners()[0], cheats.get());

    auto press = [&handler](int32_t key, const char* text) {
        QV::KeyStroke stroke;
        stroke.key = key;
        stroke.text = text;
        // A real key-down message goes through the handler's queue, so nothing reaches a listener
        // until update().
        QV::Message message(QV::kMessageKeyDown, new KeyboardMessageData(stroke));
        handler->onMessage(&message);
    };
    // Before cheat mode, "a" passes the manager and reaches the probe in the tree.
    press('A', "a");
    ctrl = true;
    press(CheatManager::kKeyF8, "");
    handler->update(16);  // the manager reads Ctrl as the frame dispatches
    ctrl = false;
    // The four letters are taken by the manager and run the cheat, which ends cheat mode, so the
    // following "b" reaches the probe again.
    for (const char* letter : {"g", "o", "l", "d"}) press(std::toupper(letter[0]), letter);
    press('B', "b");
    handler->update(16);
    // The probe saw "a", the Ctrl+F8 press (textless, so shown by its key number) that the manager
    // passed on, and "b"; none of the cheat letters.
    EXPECT_EQ(seen, "a<60>b");
    EXPECT_EQ(log, "money7");

    // Releasing the component takes the manager out of the list and leaves the listener added
    // before it.
    cheats.reset();
    ASSERT_EQ(handler->getGlobalListeners().size(), 1);
    EXPECT_EQ(handler->getGlobalListeners()[0], &earlier);
    // The stack listener is taken out by hand, before it goes out of scope.
    handler->removeGlobalListener(&earlier);
}

}  // namespace
