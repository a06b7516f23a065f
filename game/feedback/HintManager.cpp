// Hints: their definitions and the history of the hints shown.
#include "game/feedback/HintManager.h"

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"

namespace {

void writeHistory(QV::LuaVar& table, const char* key, const std::map<QV::utf8string, int32_t>& history) {
    QV::LuaVar out = table.newTable();
    for (const auto& [id, count] : history) out.setNamedField(id, QV::LuaVar::fromNumber(table.getState(), count));
    table.setNamedField(key, out);
}

void readHistory(const QV::LuaVar& table, const char* key, std::map<QV::utf8string, int32_t>& history) {
    QV::LuaVar saved = table.getField(key);
    if (!saved.isTable()) return;
    for (const auto& pair : saved) {
        if (!pair.value().isNumber()) continue;
        history[pair.key().toString()] = QV::luaNumberToInteger<int32_t>(pair.value().toNumber());
    }
}

int32_t countIn(const std::map<QV::utf8string, int32_t>& history, const QV::utf8string& id) {
    auto found = history.find(id);
    return found != history.end() ? found->second : 0;
}

}  // namespace

HintManager::HintManager() { setLuaClass("HintManager"); }

HintManager::~HintManager() = default;

void HintManager::loadSettings() {
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    QV::LuaVar globals = state->getGlobals();
    settings = globals.getField("HintsSettings");
    dialogHints = globals.getField("DialogHints");
    arrowHints = globals.getField("ArrowHints");
}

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
