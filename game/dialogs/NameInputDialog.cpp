/*
 * Wires the name prompt and turns an entered name into the current profile. setup finds the field
 * and OK button and stores weakly bound native handlers in their Lua tables, and drops cancel when
 * the store is empty. onShown saves the playing volumes, plays the defaults and checks D1; tick
 * keeps the field focused. finish trims the name, selects or creates the profile through
 * selectOrCreate, stores the checked difficulty, saves, tells the neighbouring dialogs and leaves.
 * Only cancel restores the saved volumes; finish leaves the playing ones unchanged.
 */
#include "game/dialogs/NameInputDialog.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/scene/Sprite.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/PlayerManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputLabel.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/Switch.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/progress/KavPlayer.h"

namespace {

// The index is the difficulty value: finish stores 0 for D0, 1 for D1 and 2 for D2.
constexpr const char* kDifficultySwitches[] = {"D0", "D1", "D2"};

// A Lua global read as a number; anything else reads as 0.
float globalNumber(const char* name) {
    QV::LuaState* state = QV::getApplicationLuaState();
    // With no Lua state, or a global that is not a number, this returns 0, so an unset default
    // volume sets that volume to 0.
    if (!state) return 0.0f;
    QV::LuaVar value = state->getGlobals().getField(name);
    return value.isNumber() ? static_cast<float>(value.toNumber()) : 0.0f;
}

}  // namespace

NameInputDialog::NameInputDialog() { setLuaClass("NameInputDialog"); }

NameInputDialog::~NameInputDialog() {
    okButton = nullptr;
    nameInput = nullptr;
}

void NameInputDialog::setup(const QV::LuaVar& desc) {
    KavDialog::setup(desc);
    nameInput = dynamic_cast<QV::InputLabel*>(findChild("input_name", true));
    okButton = dynamic_cast<QV::Button*>(findChild("BUTTON_OK", true));
    if (!nameInput || !okButton) {
        QV::log("NameInputDialog \"" + getName() +
                "\": the description lacks the text field \"input_name\" or the button \"BUTTON_OK\"\n");
        // Both are cleared even if only one was missing, so the dialog stays inert: finish returns
        // at once and updateOkButton does nothing.
        nameInput = nullptr;
        okButton = nullptr;
        return;
    }
    bindHandler(nameInput.get(), "textChanged", &NameInputDialog::updateOkButton);
    bindHandler(nameInput.get(), "onReturn", &NameInputDialog::finish);
    bindClick(okButton.get(), &NameInputDialog::finish);
    // OK stays disabled until a textChanged arrives with non-empty text.
    okButton->setEnabled(false);
    QV::GameNode* cancelButton = findChild("BUTTON_CANCEL", true);
    QV::PlayerManager* store = KavPlayer::store();
    if (store && !store->players.empty()) {
        if (cancelButton) bindClick(cancelButton, &NameInputDialog::cancel);
        return;
    }
    // The first profile must be named: no way out but OK, which sits alone under the field.
    if (cancelButton) cancelButton->setObsolete(true);
    // Alone, OK moves to the field's x with anchor kind 1.
    okButton->setX(nameInput->getX());
    okButton->setAnchorKind(1);
}

void NameInputDialog::onShown() {
    KavDialog::onShown();
    if (QV::SoundManager* sound = QV::SoundManager::instance()) {
        // The playing levels are saved before the defaults replace them, so cancel can put them
        // back.
        savedSoundVolume = sound->getSoundVolume();
        savedMusicVolume = sound->getMusicVolume();
        sound->setSoundVolume(globalNumber("defaultSoundVolume"));
        sound->setMusicVolume(globalNumber("defaultMusicVolume"));
    }
    if (nameInput) nameInput->setFocused(true);
    // D1 is checked again on every show.
    if (auto* normal = dynamic_cast<QV::Switch*>(findChild("D1", true))) normal->setChecked(true);
    // A switch's caption works the switch too.
    for (const char* name : kDifficultySwitches) {
        auto* choice = dynamic_cast<QV::Switch*>(findChild(name, true));
        if (!choice) continue;
        auto* caption = dynamic_cast<QV::Sprite*>(findChild(QV::utf8string("LABEL_") + name, true));
        choice->setExtraSprite(QV::SmartPtr<QV::Sprite>(caption));
    }
}

void NameInputDialog::tick(int32_t elapsedMs) {
    KavDialog::tick(elapsedMs);
    // Focus is checked each tick while shown, so a click elsewhere loses it for at most one frame.
    if (nameInput && getDialogState() == kShown && !nameInput->isFocused()) nameInput->setFocused(true);
}

void NameInputDialog::updateOkButton() {
    if (nameInput && okButton) okButton->setEnabled(!nameInput->getText().empty());
}

void NameInputDialog::finish() {
    // Return and OK in one frame, or a handler kept after the dialog left: accepted once.
    if (!nameInput || getDialogState() == kClosed) return;
    // The handlers below may drop the last other reference to this dialog.
    QV::SmartPtr<QV::GameNode> keep(this);
    QV::utf8string name = nameInput->getText();
    // Example: "  Ann " becomes "Ann"; a name of only spaces becomes empty and nothing changes.
    name.trim();
    if (name.empty()) return;
    // selectOrCreate fails only without a store, so store is non-null below.
    if (!selectOrCreate(name)) return;
    QV::PlayerManager* store = KavPlayer::store();
    // When the current profile is not a Player, the cast yields null and the difficulty is left as
    // it was.
    auto profile = boost::dynamic_pointer_cast<Player>(store->current);
    // The first checked switch in D0..D2 order wins; with none checked the difficulty stays
    // unchanged.
    for (int index = 0; profile && index < 3; ++index) {
        auto* choice = dynamic_cast<QV::Switch*>(findChild(kDifficultySwitches[index], true));
        if (choice && choice->isChecked()) {
            profile->difficulty = index;
            break;
        }
    }
    store->save(true);
    QV::Scene* scene = dialogs::currentScene();
    if (scene) {
        // "player_select" closes and "start_dialog" is told before this dialog closes itself.
        if (QV::SmartPtr<QV::Dialog> select = scene->findDialog("player_select")) select->close();
        if (QV::SmartPtr<QV::Dialog> start = scene->findDialog("start_dialog")) start->handleCommand("change_player", this);
    }
    close();
    hideAnimated();
    // The scene may have changed while the neighbours were told.
    if ((scene = dialogs::currentScene())) scene->handleCommand("new_player", this);
}

void NameInputDialog::cancel() {
    // A cancel arriving after the dialog closed does nothing.
    if (getDialogState() == kClosed) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    if (QV::SoundManager* sound = QV::SoundManager::instance()) {
        sound->setSoundVolume(savedSoundVolume);
        sound->setMusicVolume(savedMusicVolume);
    }
    close();
    hideAnimated();
}

bool NameInputDialog::selectOrCreate(const QV::utf8string& name) {
    QV::PlayerManager* store = KavPlayer::store();
    if (!store) {
        QV::log("NameInputDialog: no profile store; the name \"" + name + "\" is not kept\n");
        return false;
    }
    if (store->hasPlayer(name)) {
        // The store's own spelling: making current matches the letter case exactly.
        store->setCurrentPlayer(store->findPlayer(name)->getName());
        return true;
    }
    // The volumes playing now (the defaults, unless changed meanwhile) are the new player's.
    QV::Application* app = QV::Application::instance();
    QV::GameSettings* settings = app ? app->getGameSettings() : nullptr;
    QV::SoundManager* sound = QV::SoundManager::instance();
    if (settings && sound) {
        // These values are written to the game settings and saved before the new profile is added.
        settings->setNumber("soundvolume", sound->getSoundVolume(), true);
        settings->setNumber("musicvolume", sound->getMusicVolume(), true);
        settings->save();
    }
    auto profile = boost::make_shared<KavPlayer>(name);
    // The new profile gets its revision from revisionFor(name) before it enters the store.
    profile->setRevision(store->revisionFor(name));
    store->addPlayer(profile, true);
    store->setCurrentPlayer(name);
    // Progress is reset only after the profile is current.
    profile->resetProgress();
    return true;
}

QV::LuaVar NameInputDialog::handlerFor(QV::LuaState* state, void (NameInputDialog::*action)()) {
    // The native function holds the dialog weakly, so a Lua table keeping the handler neither
    // keeps the dialog alive nor reaches it once gone.
    QV::WeakPtr<NameInputDialog> weakSelf(this);
    boost::function<void()> handler = [weakSelf, action]() {
        QV::SmartPtr<NameInputDialog> self = weakSelf.lock();
        if (self) ((*self).*action)();
    };
    QV::pushLuaFunction(state, handler);
    return QV::takePushed(state);
}

void NameInputDialog::bindHandler(QV::GameNode* node, const char* field, void (NameInputDialog::*action)()) {
    QV::LuaVar table = node->getLuaTable();
    QV::LuaState* state = table.getState();
    // A node without a Lua table or state is left unbound without a log.
    if (state && table.isTable()) table[field] = handlerFor(state, action);
}

void NameInputDialog::bindClick(QV::GameNode* node, void (NameInputDialog::*action)()) {
    QV::LuaTableRef field = node->getClickHandler();
    QV::LuaState* state = field.getTable().getState();
    // A node without a valid click handler reference is left alone.
    if (state && field.getTable().isTable()) field = handlerFor(state, action);
}
