#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/input/InputListener.h"

namespace QV {
class GameNode;
class InputHandler;

// What the cheat manager asks of the scene manager: where a cheat's action runs.
class iCheatScenes {
public:
    virtual ~iCheatScenes() = default;
    // The current scene; during a transition the one being switched to. Null when none.
    virtual GameNode* getCurrentScene() const = 0;
    // Whether node is a dialog (not a scene) that the scene's dialog list holds.
    virtual bool isDialogOf(GameNode* scene, GameNode* node) const = 0;
};

// A code the user can type in cheat mode, registered by a scene or a dialog. Shared between
// the manager's list and a running activation.
struct Cheat {
    // target: the current scene, or the owning dialog (a Dialog in either case, seen as a node
    // because the dialogs live above this layer); true when it did something.
    using Action = std::function<bool(GameNode* target, int32_t value, const utf8string& extra)>;

    Action action;
    utf8string name;        // for the status texts
    utf8string code;        // what to type, case-folded
    int32_t value = 0;      // passed to the action; also the code point of the hot key
    int32_t extraLength = 0;  // extra characters wanted; 0 none, negative: any, ended by Enter
    WeakPtr<GameNode> owner;
    bool hasOwner = false;  // an owner was given (so a dead owner refuses the cheat)
    bool hotKey = false;    // Ctrl with the value's character also matches
};

// Cheat mode: Ctrl+F8 switches it on; typed keys are then matched against the registered
// codes, and a matched cheat's action runs with the current scene or its dialog as target.
// Owned by the application through a shared pointer; a global listener of the input handler,
// at the front. Main thread only.
class CheatManager : public BaseObject, public iInputListener {
public:
    // Engine key codes it reacts to.
    static constexpr int32_t kKeyEnter = 5;
    static constexpr int32_t kKeyCtrl = 9;
    static constexpr int32_t kKeyEscape = 16;
    static constexpr int32_t kKeyF8 = 60;

    enum State : int32_t { kOff = 0, kTyping = 1, kTypingExtra = 2 };

    // Both may be null. The scene manager is borrowed and must outlive the manager.
    CheatManager(const boost::shared_ptr<InputHandler>& inputHandler, iCheatScenes* sceneManager);
    ~CheatManager() override;

    // iInputListener: the only input taken; the other slots keep their defaults.
    bool onKeyDown(const KeyboardMessageData& message) override;

    // Registers a cheat for a scene or dialog (null: no owner); the code is case-folded here.
    boost::shared_ptr<Cheat> addCheat(GameNode* owner, const utf8string& name, const utf8string& code,
                                      int32_t value, int32_t extraLength, bool hotKey, Cheat::Action action);
    // Drops every cheat of that owner; a null owner matches nothing. Owners call it from their
    // destructors.
    void removeCheatsOf(GameNode* owner);

    void toggleCheatMode();
    void processTyped();
    bool matchTyped();
    void activate(const boost::shared_ptr<Cheat>& cheat);

    int32_t getState() const { return state; }
    const utf8string& getTypedText() const { return typedText; }
    const boost::shared_ptr<Cheat>& getCurrentCheat() const { return currentCheat; }
    const QVVector<boost::shared_ptr<Cheat>>& getCheats() const { return cheats; }
    // The last status text; each is also logged, since nothing on screen shows it.
    const utf8string& getStatusText() const { return statusText; }
    // The scene manager asked for a cheat's target; borrowed, null for none. The application
    // points it at a scene manager that replaces the one it was given.
    iCheatScenes* getScenes() const { return sceneManager; }
    void setScenes(iCheatScenes* scenes) { sceneManager = scenes; }
    // Which engine keys are down; QV::isKeyDown unless replaced (tests).
    void setKeyState(std::function<bool(int32_t)> value) { keyDown = std::move(value); }

private:
    void cancel();
    void setStatus(const utf8string& text);
    void askForExtra();
    bool isCtrlDown() const { return keyDown && keyDown(kKeyCtrl); }

    iCheatScenes* sceneManager;
    boost::weak_ptr<InputHandler> inputHandler;
    QVVector<boost::shared_ptr<Cheat>> cheats;  // registration order
    int32_t state = kOff;
    boost::shared_ptr<Cheat> currentCheat;
    utf8string typedText;
    utf8string statusText;
    std::function<bool(int32_t)> keyDown;
};

// The component "CheatManager": a manager over the input handler and the scene manager as they
// are at this moment (either may be missing).
boost::shared_ptr<CheatManager> createCheatManagerComponent(const boost::shared_ptr<InputHandler>& inputHandler,
                                                            iCheatScenes* sceneManager);

}  // namespace QV
