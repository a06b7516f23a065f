// Hints: their definitions and the history of the hints shown.
#include "game/feedback/HintManager.h"

#include "engine/scene/Sprite.h"
#include "game/feedback/iHintPresenter.h"

#include <algorithm>
#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"

namespace {

// Every manager reads this one presenter anew on each request, show and revoke; the manager never
// deletes it, and clearing it makes requestHint refuse and revoke skip the hide.
iHintPresenter* installedPresenter = nullptr;

// A fresh table on every save, so the saved table holds exactly the map's ids; e.g. a history {a =
// 2} writes key = {a = 2} and drops whatever key held before.
void writeHistory(QV::LuaVar& table, const char* key, const std::map<QV::utf8string, int32_t>& history) {
    QV::LuaVar out = table.newTable();
    for (const auto& [id, count] : history) out.setNamedField(id, QV::LuaVar::fromNumber(table.getState(), count));
    table.setNamedField(key, out);
}

// Merges into the map: saved ids overwrite their counts, ids absent from the saved table keep
// theirs, and non-number values are skipped.
void readHistory(const QV::LuaVar& table, const char* key, std::map<QV::utf8string, int32_t>& history) {
    QV::LuaVar saved = table.getField(key);
    if (!saved.isTable()) return;
    for (const auto& pair : saved) {
        if (!pair.value().isNumber()) continue;
        history[pair.key().toString()] = QV::luaNumberToInteger<int32_t>(pair.value().toNumber());
    }
}

// find rather than operator[], so asking about a hint never shown returns 0 without adding it to
// the history that gets saved.
int32_t countIn(const std::map<QV::utf8string, int32_t>& history, const QV::utf8string& id) {
    auto found = history.find(id);
    return found != history.end() ? found->second : 0;
}

}  // namespace

void setHintPresenter(iHintPresenter* presenter) { installedPresenter = presenter; }

iHintPresenter* getHintPresenter() { return installedPresenter; }

HintManager::HintManager() { setLuaClass("HintManager"); }

HintManager::~HintManager() = default;

// Each field is replaced by whatever the global holds, nil included; only a missing or closed Lua
// state keeps the previous tables.
void HintManager::loadSettings() {
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    QV::LuaVar globals = state->getGlobals();
    settings = globals.getField("HintsSettings");
    dialogHints = globals.getField("DialogHints");
    arrowHints = globals.getField("ArrowHints");
}

// A non-table argument writes nothing; otherwise both history keys are replaced.
void HintManager::saveHistory(QV::LuaVar& table) {
    if (!table.isTable()) return;
    writeHistory(table, "arrowHistory", arrowHistory);
    writeHistory(table, "dialogHistory", dialogHistory);
}

void HintManager::loadHistory(const QV::LuaVar& table) {
    if (!table.isTable()) return;
    readHistory(table, "arrowHistory", arrowHistory);
    readHistory(table, "dialogHistory", dialogHistory);
}

int32_t HintManager::timesArrowHintShown(const QV::utf8string& id) const { return countIn(arrowHistory, id); }

int32_t HintManager::timesDialogHintShown(const QV::utf8string& id) const { return countIn(dialogHistory, id); }

void HintManager::resetIdleTimer() {
    idleTime = 0;
    idleFrames = 0;
}

// dt is unused while the step does nothing beyond the active check.
void HintManager::update(uint32_t /*dt*/) {
    if (!active) return;
    // The idle counting and the choice of the next hint come with the hint display.
}

void HintManager::clearAll() {
    // A copy: each revocation takes its root out of the list.
    const std::vector<Hint*> rootsNow = roots;
    for (Hint* root : rootsNow) {
        // A callback run while revoking an earlier root may already have revoked this one; isHeld
        // keeps it from being touched again.
        if (isHeld(root)) revoke(root, false);
    }
    // Whatever the callbacks requested meanwhile goes too, unannounced.
    roots.clear();
    // Requests made by callbacks during the loop are dropped here; clearing owned last destroys
    // them without calling their callbacks.
    requests.clear();
    owned.clear();
}

bool HintManager::isHeld(const Hint* hint) const {
    return hint && std::find(requests.begin(), requests.end(), hint) != requests.end();
}

Hint* HintManager::requestHint(const QV::utf8string& hintID, QV::Sprite* target, bool revokeOnClick,
                               bool immediate, Hint* parent, Hint::Callback callback) {
    iHintPresenter* presenter = getHintPresenter();
    if (!presenter) {
        // Function-local, so the refusal is logged once per process, not once per manager.
        static bool told = false;
        if (!told) QV::log("HintManager: no hint presenter is installed; hint requests are refused\n");
        told = true;
        return nullptr;
    }
    if (!presenter->areHintsEnabled()) return nullptr;
    const QV::LuaVar definition = definitionOf(hintID);
    if (!definition.isTable()) return nullptr;
    // A parent this manager does not hold (already revoked) would adopt a child nobody revokes.
    if (parent && !isHeld(parent)) return nullptr;
    auto hint = std::make_unique<Hint>();
    hint->hintID = hintID;
    hint->target = QV::WeakPtr<QV::Sprite>(target);
    hint->revokeOnClick = revokeOnClick;
    hint->callback = std::move(callback);
    hint->parent = parent;
    Hint* made = hint.get();
    // owned takes the unique_ptr; requests and the parent's children (or roots) only borrow the
    // raw pointer.
    owned.push_back(std::move(hint));
    requests.push_back(made);
    (parent ? parent->children : roots).push_back(made);
    // Either the caller's flag or a true "immediate" in the definition shows the hint at once,
    // skipping takeNextHint.
    if (immediate || definition.getField("immediate").isTrue()) {
        activate(made);
        showHint(made);
    }
    // The presenter's showHint may revoke the request and destroy it; returning null then keeps
    // the caller from holding a dangling pointer.
    return isHeld(made) ? made : nullptr;
}

QV::LuaVar HintManager::definitionOf(const QV::utf8string& hintID) const {
    // "DialogHints" is searched first, so an id defined in both tables takes its dialog
    // definition.
    for (const QV::LuaVar* table : {&dialogHints, &arrowHints}) {
        if (!table->isTable()) continue;
        QV::LuaVar entry = table->getField(hintID);
        if (entry.isTable()) return entry;
    }
    return QV::LuaVar();
}

Hint* HintManager::findRequest(const std::vector<Hint*>& list, const QV::utf8string& hintID,
                               const QV::Sprite* target) {
    for (Hint* hint : list) {
        // A null target matches any request with the id; a request whose sprite is gone locks to
        // null and so never matches a non-null target.
        if (hint->hintID == hintID && (!target || hint->target.lock().get() == target)) return hint;
    }
    return nullptr;
}

bool HintManager::isShownInChain(const Hint* hint) {
    // Walks the parent pointers up to the root, so an active ancestor counts even while the hint
    // itself is pending.
    for (; hint; hint = hint->parent) {
        if (hint->active) return true;
    }
    return false;
}

void HintManager::activate(Hint* hint) {
    hint->active = true;
    // A copy: the callback may replace itself or revoke the request.
    const Hint::ActivateCallback onActivate = hint->onActivate;
    if (onActivate) onActivate(hint);
}

Hint* HintManager::takeNextHint() {
    // Returns right after the first pending request, so no iteration goes on over a list the
    // callback may have changed.
    for (Hint* hint : requests) {
        if (hint->active) continue;
        activate(hint);
        return isHeld(hint) ? hint : nullptr;
    }
    return nullptr;
}

void HintManager::showHint(Hint* hint) {
    iHintPresenter* presenter = getHintPresenter();
    if (!presenter || !isHeld(hint)) return;
    // An id that "DialogHints" no longer defines, after loadSettings, is counted as an arrow hint.
    if (dialogHints.isTable() && dialogHints.getField(hint->hintID).isTable()) {
        dialogHintShown(hint->hintID);
    } else {
        arrowHintShown(hint->hintID);
    }
    presenter->showHint(*hint);
}

void HintManager::revokeRequest(Hint* hint) {
    if (!isHeld(hint)) return;
    revoke(hint, false);
}

// withParent is false only for the hint revokeRequest or clearAll named; every descendant is
// revoked with true.
void HintManager::revoke(Hint* hint, bool withParent) {
    auto dropFrom = [hint](std::vector<Hint*>& list) {
        list.erase(std::remove(list.begin(), list.end(), hint), list.end());
    };
    // Out of the live list first: a callback below that revokes this hint again (or an ancestor,
    // which would come back here) then finds nothing to do.
    dropFrom(requests);
    // Over a copy: each child's revocation takes it out of the list, and a callback may have
    // revoked a later child already.
    const std::vector<Hint*> children = hint->children;
    for (Hint* child : children) {
        if (isHeld(child)) revoke(child, true);
    }
    // Leaves either its parent's children or the roots; the parent's pointer is still valid
    // because a parent is revoked only after its children.
    dropFrom(hint->parent ? hint->parent->children : roots);
    // Only requests that were activated reach the presenter's hideHint.
    if (hint->active) {
        if (iHintPresenter* presenter = getHintPresenter()) presenter->hideHint(*hint);
    }
    // The hint itself lives until its callback returns.
    if (hint->callback) hint->callback(hint, withParent);
    // Destroys the hint; the pointer is invalid for every caller from here on.
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [hint](const std::unique_ptr<Hint>& held) { return held.get() == hint; }),
                owned.end());
}
