#pragma once
#include <cstdint>
#include <map>

#include "engine/core/BaseObject.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class LuaState;
}  // namespace QV

// The hints of a profile: the hint definitions ("HintsSettings", "DialogHints", "ArrowHints")
// and how often each arrow hint and dialog hint has been shown, which the profile saves. A
// profile owns one (shared pointer). Main thread only.
class HintManager : public QV::LuaObject, public QV::BaseObject {
public:
    HintManager();
    ~HintManager() override;

    // Takes the three definition tables again (nil where a global is missing).
    void loadSettings();
    // Stores two new tables in `table`: "arrowHistory" and "dialogHistory", hint id -> times shown.
    void saveHistory(QV::LuaVar& table);
    // Reads "arrowHistory" and "dialogHistory" of `table` back (numbers truncated; other values
    // ignored), creating nothing in the table.
    void loadHistory(const QV::LuaVar& table);

    // Counts one showing of a hint.
    void arrowHintShown(const QV::utf8string& id) { ++arrowHistory[id]; }
    void dialogHintShown(const QV::utf8string& id) { ++dialogHistory[id]; }
    int32_t timesArrowHintShown(const QV::utf8string& id) const;
    int32_t timesDialogHintShown(const QV::utf8string& id) const;

    const std::map<QV::utf8string, int32_t>& getArrowHistory() const { return arrowHistory; }
    const std::map<QV::utf8string, int32_t>& getDialogHistory() const { return dialogHistory; }
    const QV::LuaVar& getSettings() const { return settings; }
    const QV::LuaVar& getDialogHints() const { return dialogHints; }
    const QV::LuaVar& getArrowHints() const { return arrowHints; }

    // The Lua class "HintManager" (base "LuaObject"), in HintManagerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::LuaVar settings;
    QV::LuaVar dialogHints;
    QV::LuaVar arrowHints;
    std::map<QV::utf8string, int32_t> arrowHistory;
    std::map<QV::utf8string, int32_t> dialogHistory;
};
