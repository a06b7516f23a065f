#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <unordered_map>

#include "engine/core/QVVector.h"
#include "engine/core/Task.h"
#include "engine/core/utf8string.h"
#include "engine/saves/AbstractPlayer.h"

namespace QV {
class LuaState;
class LuaVar;
class ObjectFactory;
class ObservedPlayerFile;

// The profile store: the player profiles in list order, the current one (published to scripts
// as the global "player"), the revisions of every name ever saved, and the device identifier.
// Profiles are saved to the saved-data folder's "players.dtt" (the previous file kept as
// "players.dat", which loading falls back to) and read back as data only: a saved record can
// make nothing but a profile class. Either file that does not load is kept as
// "players.dtt.unreadable" or "players.dat.unreadable" by the save that would replace it.
// Texts reported to the observed profile file are merged by revision in the per-frame update.
// Owned by the application (shared pointer) and listed in its task manager. Main thread only,
// except the observed file's reports.
class PlayerManager : public iTask {
public:
    static constexpr int32_t kMessageProfilesMerged = 2305;  // payload: bool, current affected
    static constexpr const char* kFileName = "players.dtt";
    static constexpr const char* kBackupName = "players.dat";
    static constexpr const char* kVariable = "playerManager";

    // state: the application's, borrowed, must outlive the store. scramble: whether
    // "players.dtt" is written scrambled. Makes the observed file, then the device identifier.
    PlayerManager(LuaState* state, bool scramble);
    ~PlayerManager() override;

    // Reads "players.dtt", or "players.dat" when that does not load. Records that do not make a
    // profile are skipped (logged). The last profile becomes current, or the one the file names
    // as "currentPlayer", which saves at once.
    void load();
    // Writes every profile, the revisions and the current profile's name. finalSave is passed on
    // by shutdown, deletion and "savePlayer"; it changes nothing in what is written. False
    // (logged) when nothing was saved; the previous files then stay.
    bool save(bool finalSave);

    // The first profile added to an empty list becomes current. atFront: inserted first (new
    // profiles), else appended. Null is ignored.
    void addPlayer(const boost::shared_ptr<AbstractPlayer>& profile, bool atFront);
    // Makes the first profile with exactly this name (letter case counts) current, then saves,
    // also when no profile has that name.
    void setCurrentPlayer(const utf8string& name);
    // The first profile whose name matches, letter case ignored; an empty name stands for the
    // current profile's. Empty when none.
    boost::shared_ptr<AbstractPlayer> findPlayer(const utf8string& name) const;
    bool hasPlayer(const utf8string& name) const;
    // The revision a new profile of this name gets: one above that of a deleted profile of the
    // same name, else 1.
    int32_t revisionFor(const utf8string& name) const;
    // Removes the profile (found as findPlayer does), raises its name's revision and saves. The
    // current profile leaves no current profile behind. An unknown name changes nothing.
    void deletePlayer(const utf8string& name);
    // 16 characters of A-Z and 0-9, made once per device and kept in the registry file.
    const utf8string& getUniqueDeviceId();
    // The global "player": the current profile's table, or nil.
    void publishCurrentPlayer();
    // Merges one reported profile text (see the merge rules in the source). Logged and skipped
    // when it does not load as data.
    void mergeText(const utf8string& text);

    ObservedPlayerFile* getObservedFile() const { return observedFile.get(); }
    const std::unordered_map<utf8string, int32_t>& getRevisions() const { return revisions; }
    bool isScrambled() const { return scramble; }

    // iTask: merges the texts reported since the last frame.
    void update(int32_t dt) override;

    // Read directly by game code; change them through the operations above.
    QVVector<boost::shared_ptr<AbstractPlayer>> players;
    boost::shared_ptr<AbstractPlayer> current;

private:
    // Deactivates the old current profile, activates the new one (either may be empty) and
    // publishes it.
    void setCurrent(const boost::shared_ptr<AbstractPlayer>& profile);
    // A profile from a saved record, when its "class" is a profile class; else empty, logged.
    boost::shared_ptr<AbstractPlayer> createProfile(const LuaVar& record, const utf8string& where) const;
    bool isProfileClass(ObjectFactory& factory, const utf8string& className) const;

    LuaState* luaState = nullptr;
    std::unordered_map<utf8string, int32_t> revisions;  // lower-case name -> revision
    utf8string uniqueDeviceId;
    bool scramble = true;
    boost::shared_ptr<ObservedPlayerFile> observedFile;
};

}  // namespace QV
