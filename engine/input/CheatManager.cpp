/*
 * Implements cheat mode as a front global key listener. onKeyDown feeds typed text to
 * processTyped, which trims it from the front until matchTyped finds a code or the prefix of one.
 * A matched cheat either runs at once through activate or moves the state to kTypingExtra, where
 * characters collect until its extra length is reached or Enter is pressed. activate picks the
 * target from the scene manager, runs the action and returns the state to kOff. currentCheat and
 * typedText carry the progress from one key to the next.
 */
#include "engine/input/CheatManager.h"

#include <string>
#include <utility>

#include "engine/core/Platform.h"
#include "engine/input/InputHandler.h"
#include "engine/scene/GameNode.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {
const char* const kQuote = "\"";
}

CheatManager::CheatManager(const boost::shared_ptr<InputHandler>& handler, iCheatScenes* scenes)
    : sceneManager(scenes), inputHandler(handler), keyDown(&isKeyDown) {
    // At the front: in cheat mode keys must reach the manager before any scene sees them.
    if (handler) handler->addGlobalListener(this, true);
}

CheatManager::~CheatManager() {
    // The handler is held only weakly, so if it is already gone there is no list to leave.
    if (boost::shared_ptr<InputHandler> handler = inputHandler.lock()) handler->removeGlobalListener(this);
}

// While cheat mode is on, every key is swallowed (true); otherwise false lets the key pass on.
bool CheatManager::onKeyDown(const KeyboardMessageData& message) {
    if (message.key == kKeyF8 && isCtrlDown()) {
        toggleCheatMode();
        return false;  // the game still sees Ctrl+F8
    }
    if (state == kOff) return false;
    if (message.key == kKeyEnter) {
        // Only a cheat with a negative extraLength waits for Enter; one with a positive length
        // activates by itself once enough characters arrive.
        if (state == kTypingExtra && currentCheat && currentCheat->extraLength < 1) {
            boost::shared_ptr<Cheat> cheat = currentCheat;
            activate(cheat);
        } else {
            setStatus("Cheat canceled.");
        }
        cancel();
        return true;
    }
    if (message.key == kKeyEscape) {
        setStatus("Cheat canceled.");
        cancel();
        return true;
    }
    typedText += message.text;
    processTyped();
    return true;
}

boost::shared_ptr<Cheat> CheatManager::addCheat(GameNode* owner, const utf8string& name, const utf8string& code,
                                                int32_t value, int32_t extraLength, bool hotKey,
                                                Cheat::Action action) {
    auto cheat = boost::shared_ptr<Cheat>(new Cheat());
    cheat->action = std::move(action);
    cheat->name = name;
    cheat->code = toLower(code);
    cheat->value = value;
    cheat->extraLength = extraLength;
    cheat->owner = owner;
    cheat->hasOwner = owner != nullptr;
    cheat->hotKey = hotKey;
    cheats.push_back(cheat);
    return cheat;
}

void CheatManager::removeCheatsOf(GameNode* owner) {
    if (!owner) return;
    // Compared by weak block, not through lock(): owners remove their cheats from their
    // destructors, where they can no longer be locked, and the block of a dead owner never
    // matches a new object at the same address.
    const WeakPtr<GameNode> key(owner);
    // Walks backwards so that erasing an element does not shift the ones still to be visited.
    for (int i = cheats.size() - 1; i >= 0; --i) {
        if (cheats[i]->hasOwner && cheats[i]->owner == key) cheats.erase(cheats.begin() + i);
    }
    if (currentCheat && currentCheat->hasOwner && currentCheat->owner == key) currentCheat.reset();
}

void CheatManager::toggleCheatMode() {
    currentCheat.reset();
    // Toggling from kTypingExtra also ends in kOff, which drops a half-entered cheat.
    state = state == kOff ? kTyping : kOff;
    typedText = utf8string();
    setStatus(state == kOff ? "Cheat mode OFF." : "Cheat mode ON.");
}

void CheatManager::processTyped() {
    if (state == kTyping) {
        typedText = toLower(typedText);
        // Characters that start no code fall away from the front.
        while (!typedText.empty()) {
            if (matchTyped()) return;
            // Example: with the code "god", typing "x" then "g" gives "xg", which is no prefix, so
            // "x" is dropped and "g" stays as a prefix of "god".
            typedText = typedText.substr(1);
        }
    } else if (state == kTypingExtra) {
        if (!currentCheat) {
            state = kTyping;
            return;
        }
        askForExtra();
        // Extra characters are not case-folded: with extraLength 3, typing "aBc" activates with
        // the extra "aBc".
        if (currentCheat->extraLength > 0 && typedText.length() >= currentCheat->extraLength) {
            boost::shared_ptr<Cheat> cheat = currentCheat;
            activate(cheat);
            currentCheat.reset();
            state = kOff;
        }
    }
}

// The first cheat in registration order that matches wins. The result tells processTyped to keep
// the text: true when it is a strict prefix of some nonempty code.
bool CheatManager::matchTyped() {
    boost::shared_ptr<Cheat> matched;
    for (const boost::shared_ptr<Cheat>& cheat : cheats) {
        bool exact = !cheat->code.empty() && cheat->code == typedText;
        // A hot key matches when Ctrl is down and the typed text equals the lower-cased character
        // whose code point is the value.
        bool hot = cheat->hotKey && isCtrlDown() &&
                   typedText == toLowerCodePoint(static_cast<uint32_t>(cheat->value));
        if (exact || hot) {
            matched = cheat;
            break;
        }
    }
    if (matched) {
        currentCheat = matched;
        typedText = utf8string();
        if (matched->extraLength == 0) {
            // Held by the local: the action may remove the cheat from the list.
            activate(matched);
        } else {
            state = kTypingExtra;
            askForExtra();
        }
    }
    // After a match typedText is empty, which is a prefix of every nonempty code, so the trimming
    // loop stops.
    for (const boost::shared_ptr<Cheat>& cheat : cheats) {
        if (cheat->code.empty() || typedText.length() >= cheat->code.length()) continue;
        if (cheat->code.substr(0, typedText.length()) == typedText) return true;
    }
    return false;
}

void CheatManager::activate(const boost::shared_ptr<Cheat>& cheat) {
    if (!cheat) return;
    GameNode* target = sceneManager ? sceneManager->getCurrentScene() : nullptr;
    bool refused = false;
    if (cheat->hasOwner) {
        GameNode* owner = cheat->owner.lock().get();
        auto* listener = dynamic_cast<iInputListener*>(owner);
        // A dialog owner becomes the target only while it belongs to the current scene and takes
        // its own input. An owner that is the current scene itself keeps the scene as target.
        if (owner && sceneManager && target && sceneManager->isDialogOf(target, owner) && listener &&
            listener->isSelfInputActive()) {
            target = owner;
        } else if (!owner || owner != target) {
            // An owner that is gone is neither the current scene nor one of its dialogs.
            refused = true;
        }
    }
    if (refused) {
        setStatus(utf8string("Cheat ") + kQuote + cheat->name + kQuote + " not valid here.");
    } else {
        // For a cheat without extra characters, typedText was cleared on the match, so the quoted
        // extra is empty.
        setStatus(utf8string("Cheat ") + kQuote + cheat->name + kQuote + " activated with " + kQuote + typedText +
                  kQuote + " as extra parameter.");
        utf8string extra = typedText;
        if (cheat->action) cheat->action(target, cheat->value, extra);
    }
    // Every activation, refused or not, leaves cheat mode; Ctrl+F8 is needed to enter it again.
    state = kOff;
    typedText = utf8string();
}

void CheatManager::cancel() {
    currentCheat.reset();
    state = kOff;
    typedText = utf8string();
}

void CheatManager::askForExtra() {
    if (!currentCheat) return;
    if (currentCheat->extraLength < 0) {
        setStatus("Type some extra characters: " + typedText);
    } else {
        setStatus("Type the " + utf8string(std::to_string(currentCheat->extraLength)) + " extra characters: " +
                  typedText);
    }
}

void CheatManager::setStatus(const utf8string& text) {
    statusText = text;
    log("CheatManager: " + text + "\n");
}

boost::shared_ptr<CheatManager> createCheatManagerComponent(const boost::shared_ptr<InputHandler>& inputHandler,
                                                            iCheatScenes* sceneManager) {
    return boost::shared_ptr<CheatManager>(new CheatManager(inputHandler, sceneManager));
}

}  // namespace QV
