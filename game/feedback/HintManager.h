#pragma once
#include <boost/function.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/BaseObject.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class LuaState;
class Sprite;
}  // namespace QV

class HintManager;

// One hint request: a hint id about one sprite (held weakly: the request outlives neither
// its use nor the sprite's), made under a parent request or as a root. Active once the manager
// picked it for showing (or showed it at once), until it is revoked. Owned by its manager from the
// request until it is revoked.
struct Hint {
    // Called once when the request is revoked: the hint, and whether it went with its parent.
    using Callback = boost::function<void(Hint*, bool)>;
    // Called when the manager makes the request active; the requester may set it afterwards.
    using ActivateCallback = boost::function<void(Hint*)>;

    QV::utf8string hintID;
    QV::WeakPtr<QV::Sprite> target;
    bool revokeOnClick = true;
    Callback callback;
    Hint* parent = nullptr;
    std::vector<Hint*> children;  // in request order
    bool active = false;
    ActivateCallback onActivate;

    bool isActive() const { return active; }
};

// The hints of a profile: the hint definitions ("HintsSettings", "DialogHints", "ArrowHints"),
// how often each arrow hint and dialog hint has been shown, which the profile saves, the live
// hint requests, and whether hints run (active: the shop level switches it on at the start of a
// shift and off at its end) with the idle time counted towards the next hint. Which request is
// shown, and when, comes with the hint display. A profile owns one (shared pointer). Main thread
// only.
class HintManager : public QV::LuaObject, public QV::BaseObject {
public:
    HintManager();
    // Revokes nothing: the requests go without their callbacks.
    ~HintManager() override;

    // ---- Requests, shown through the installed hint presenter.
    // A new request under parent (a root for null), kept until revoked; none (logged once when no
    // presenter is installed) without a presenter, while the presenter says hints are off, when
    // neither "DialogHints" nor "ArrowHints" defines the id, or under a parent this manager does
    // not hold. Made active and shown at once when immediate or its definition's "immediate" is
    // true. Borrowed.
    Hint* requestHint(const QV::utf8string& hintID, QV::Sprite* target, bool revokeOnClick, bool immediate,
                      Hint* parent, Hint::Callback callback);
    // The first request of the list with this id and, unless target is null, this target.
    static Hint* findRequest(const std::vector<Hint*>& list, const QV::utf8string& hintID, const QV::Sprite* target);
    // Revokes the request's children (theirs first, each told it went with its parent), hides it
    // when active, calls its own callback with false and destroys it. Nothing for null or for a
    // hint this manager does not hold.
    void revokeRequest(Hint* hint);
    // Whether the request or one of its ancestors is active.
    static bool isShownInChain(const Hint* hint);
    // The first pending request in request order, made active (onActivate called); null when
    // none is pending.
    Hint* takeNextHint();
    // Shows the request through the presenter and counts the showing of its hint. Nothing for
    // null, a hint this manager does not hold, or without a presenter.
    void showHint(Hint* hint);
    // Revokes every root request (as revokeRequest, over a copy of the roots), then forgets
    // whatever is left, requests made by the callbacks meanwhile included (without callbacks).
    void clearAll();
    // Every live request, in request order; the roots, in request order.
    const std::vector<Hint*>& getRequests() const { return requests; }
    const std::vector<Hint*>& getRoots() const { return roots; }

    // ---- Running. Inactive from construction.
    bool isActive() const { return active; }
    void setActive(bool value) { active = value; }
    // The idle time and idle frames back to 0.
    void resetIdleTimer();
    // The per-frame step (dt in ms) from the shop level. Nothing while inactive; the idle
    // counting and the choice of a hint come with the hint display.
    void update(uint32_t dt);
    uint32_t getIdleTime() const { return idleTime; }
    uint32_t getIdleFrames() const { return idleFrames; }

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
    bool active = false;
    uint32_t idleTime = 0;    // ms
    uint32_t idleFrames = 0;

    // The manager owns every Hint in owned; the lists below borrow them.
    bool isHeld(const Hint* hint) const;
    // The id's table in "DialogHints", else in "ArrowHints"; nil when neither has one.
    QV::LuaVar definitionOf(const QV::utf8string& hintID) const;
    // Marks the request active and calls its onActivate.
    void activate(Hint* hint);
    void revoke(Hint* hint, bool withParent);
    std::vector<std::unique_ptr<Hint>> owned;
    std::vector<Hint*> roots;
    std::vector<Hint*> requests;
};
