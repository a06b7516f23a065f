// Text lookup with its platform fallback and padding test mode, and the description tables.
#include "engine/lua/DataManager.h"

#include <utility>

#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"

namespace QV {
namespace {

DataManagerAccessor& applicationDataManager() {
    // Never destroyed: static objects may format texts while others are being destroyed.
    static auto* accessor = new DataManagerAccessor;
    return *accessor;
}

// A global table of the state; nil when the state is missing or closed, or the global is not a
// table (indexing anything else would only log).
LuaVar globalTable(LuaState* state, const char* name) {
    if (!state || !state->isOpen()) return LuaVar();
    LuaVar table = state->getGlobals().getField(name);
    return table.isTable() ? table : LuaVar();
}

}  // namespace

DataManagerAccessor setApplicationDataManagerAccessor(DataManagerAccessor accessor) {
    return std::exchange(applicationDataManager(), std::move(accessor));
}

DataManager* getApplicationDataManager() {
    const DataManagerAccessor& accessor = applicationDataManager();
    return accessor ? accessor() : nullptr;
}

DataManager::DataManager(ObjectFactory* objectFactory, LuaState* luaState)
    : factory(objectFactory), state(luaState), liveSelf(std::make_shared<DataManager*>(this)) {}

DataManager::~DataManager() {
    *liveSelf = nullptr;
}

LuaVar DataManager::findText(const utf8string& key) const {
    LuaVar texts = globalTable(state, "texts");
    if (texts.isNil()) return LuaVar();
    // Ordinary indexing, not getField: a key may contain "|", which getField splits.
    LuaVar text = texts[key].get();
    if (text.isString()) return text;
    text = texts[key + "_" + getPlatformName()].get();
    return text.isString() ? text : LuaVar();
}

bool DataManager::hasText(const utf8string& key) const {
    return findText(key).isString();
}

utf8string DataManager::getText(const utf8string& key) {
    LuaVar found = findText(key);
    if (!found.isString()) return {};
    utf8string text = found.toDisplayString();
    if (text.length() > 2 && isPaddingOn()) return padText(text);
    return text;
}

bool DataManager::isPaddingOn() const {
    if (!state || !state->isOpen()) return false;
    return state->getGlobals().getField("PADDED_TEXT").parseBool();
}

utf8string DataManager::padText(const utf8string& text) {
    const bool hasSpace = text.findChar(' ') >= 0;
    // A single word with a "%" is probably a format; letters in front would change its meaning
    // for whoever formats it.
    if (!hasSpace && text.findChar('%') >= 0) return text;

    // 1 + 40% of the length, rounded down, computed in float as the layouts were tuned with.
    const int count = 1 - static_cast<int>(static_cast<float>(text.length()) * -0.4f);
    Rand& generator = random ? *random : ownRandom;
    const int letterCount = letters.length();
    auto drawWordLength = [&generator] { return 3 + positiveModulo(generator.next(32), 5); };

    utf8string padding;
    int wordLength = drawWordLength();
    int inWord = 0;
    for (int i = 0; i < count; ++i) {
        if (hasSpace && inWord == wordLength) {
            padding += " ";
            wordLength = drawWordLength();
            inWord = 0;
            continue;
        }
        const int pick = letterCount > 1 ? positiveModulo(generator.next(32), letterCount) : 0;
        padding += letters.substr(pick, 1);
        ++inWord;
    }
    return hasSpace ? padding + " " + text : padding + text;
}

LuaVar DataManager::findDescription(const char* tableName, const utf8string& name) const {
    LuaVar table = globalTable(state, tableName);
    if (table.isNil()) return LuaVar();
    LuaVar desc = table[name].get();
    return desc.isTable() ? desc : LuaVar();
}

}  // namespace QV
