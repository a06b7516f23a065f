// The profile store: loading and saving "players.dtt", the current profile, deletion with its
// revision count, the device identifier and the merging of reported profile texts.
#include "engine/saves/PlayerManager.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/MutexLock.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/files/FileSystem.h"
#include "engine/files/ObservedFile.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/AtomicSave.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/SavedDataLoader.h"
#include "engine/saves/SavesHost.h"

namespace QV {
namespace {

constexpr const char* kIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kIdAlphabetSize = 36;
constexpr int kIdLength = 16;
constexpr size_t kLoggedTextBytes = 60;

utf8string applicationSavedDataFolder() { return hostSavedDataDirectory(); }

// Empty without a folder: never a path at the root of the file system.
utf8string pathIn(const utf8string& folder, const char* name) {
    const std::string& text = folder.str();
    if (text.empty()) return {};
    return text.back() == '/' ? folder + name : folder + "/" + name;
}

// Texts from save files go into the log as printable ASCII, cut short.
utf8string printable(const utf8string& text) {
    std::string out;
    for (char c : text.str()) {
        if (out.size() >= kLoggedTextBytes) {
            out += "...";
            break;
        }
        unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? c : '?';
    }
    return utf8string(std::move(out));
}

// The values of a saved "players" table in list order: numeric keys ascending, then any others
// as the table gives them. A table copied out of the loader need not keep its array part, so
// plain iteration could reorder the list.
std::vector<LuaVar> recordsInOrder(const LuaVar& list) {
    std::vector<std::pair<double, LuaVar>> numbered;
    std::vector<LuaVar> others;
    for (const auto& pair : list) {
        if (pair.key().isNumber()) {
            numbered.emplace_back(pair.key().toNumber(), pair.value());
        } else {
            others.push_back(pair.value());
        }
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LuaVar> records;
    records.reserve(numbered.size() + others.size());
    for (auto& entry : numbered) records.push_back(std::move(entry.second));
    for (auto& value : others) records.push_back(std::move(value));
    return records;
}

utf8string makeDeviceId() {
    Rand* generator = hostRandom();
    // Before the "Random" component there is no shared generator; the system's entropy seeds
    // a private one rather than giving every such device the same identifier.
    std::unique_ptr<Rand> fallback;
    if (!generator) {
        std::random_device entropy;
        int64_t seed = (static_cast<int64_t>(entropy()) << 32) ^ static_cast<int64_t>(entropy());
        fallback = std::make_unique<Rand>(seed);
        generator = fallback.get();
    }
    std::string id;
    for (int i = 0; i < kIdLength; ++i) id += kIdAlphabet[positiveModulo(generator->next(32), kIdAlphabetSize)];
    return utf8string(std::move(id));
}

}  // namespace

PlayerManager::PlayerManager(LuaState* state, bool scramble)
    : iTask("PlayerManager"), luaState(state), scramble(scramble) {
    observedFile = boost::make_shared<ObservedPlayerFile>(pathIn(applicationSavedDataFolder(), kFileName));
    getUniqueDeviceId();
}

PlayerManager::~PlayerManager() = default;

void PlayerManager::load() {
    if (!luaState || !luaState->isOpen()) return;
    const utf8string folder = applicationSavedDataFolder();
    if (folder.empty()) {
        log("PlayerManager: there is no saved-data folder; starting without profiles\n");
        return;
    }
    // Each failure is logged by the loader; none of them is an error to the player. What loads
    // is a table.
    SavedDataResult loaded =
        SavedDataLoader(luaState).loadFirst({pathIn(folder, kFileName), pathIn(folder, kBackupName)}, kVariable);
    if (!loaded.ok()) return;
    const LuaVar& saved = loaded.value;
    const utf8string source = getFileNameOnly(loaded.source);

    LuaVar savedRevisions = saved.getField("revisions");
    if (savedRevisions.isTable()) {
        for (const auto& pair : savedRevisions) {
            revisions[pair.key().toString()] = luaNumberToInteger<int32_t>(pair.value().toNumber());
        }
    }

    LuaVar list = saved.getField("players");
    if (list.isTable()) {
        std::vector<LuaVar> records = recordsInOrder(list);
        for (size_t i = 0; i < records.size(); ++i) {
            boost::shared_ptr<AbstractPlayer> profile =
                createProfile(records[i], source + " entry " + utf8string(std::to_string(i + 1)));
            if (profile) players.push_back(profile);
        }
    }
    if (players.empty()) return;

    // Only the profile that ends up current is activated: the others are never told they were.
    setCurrent(players.back());
    LuaVar named = saved.getField("currentPlayer");
    if (named.isString()) setCurrentPlayer(named.toString());
    publishCurrentPlayer();
}

bool PlayerManager::save(bool /*finalSave*/) {
    // Held for the whole save: reports arriving meanwhile wait until the file is written.
    MutexLock hold(observedFile ? observedFile->getMutex() : nullptr);
    if (!luaState || !luaState->isOpen()) {
        log("PlayerManager: no interpreter; players.dtt not saved\n");
        return false;
    }
    LuaVar saved = luaState->newTable();
    for (const auto& profile : players) revisions[toLower(profile->getName())] = profile->getRevision();
    LuaVar savedRevisions = saved.newTable();
    for (const auto& [name, revision] : revisions) {
        savedRevisions.setNamedField(name, LuaVar::fromNumber(luaState, revision));
    }
    saved.setNamedField("revisions", savedRevisions);
    if (current) saved.setNamedField("currentPlayer", LuaVar::fromString(luaState, current->getName()));
    LuaVar list = saved.newTable();
    saved.setNamedField("players", list);
    for (const auto& profile : players) {
        LuaVar record = list.appendTable();
        profile->save(record);
    }

    SaveTarget target;
    target.folder = applicationSavedDataFolder();
    target.fileName = kFileName;
    target.backupName = kBackupName;
    target.variable = kVariable;
    target.scramble = scramble;
    // A profile file that did not load (damaged, or hand-edited into an error) left the player
    // with a new profile: its bytes stay beside the new file instead of being overwritten.
    target.keepUnreadable = true;
    return saveTableAtomically(saved, target, 3);
}

void PlayerManager::addPlayer(const boost::shared_ptr<AbstractPlayer>& profile, bool atFront) {
    if (!profile) return;
    if (players.indexOf(profile) >= 0) {
        log("PlayerManager: profile \"" + printable(profile->getName()) + "\" is listed already\n");
        return;
    }
    if (atFront) {
        players.insert(players.begin(), profile);
    } else {
        players.push_back(profile);
    }
    if (players.size() == 1) setCurrent(profile);
}

void PlayerManager::setCurrentPlayer(const utf8string& name) {
    for (const auto& profile : players) {
        if (profile->getName() == name) {
            setCurrent(profile);
            break;
        }
    }
    save(false);
}

boost::shared_ptr<AbstractPlayer> PlayerManager::findPlayer(const utf8string& name) const {
    utf8string wanted = name;
    if (wanted.empty()) {
        if (!current) return {};
        wanted = current->getName();
    }
    wanted = toLower(wanted);
    for (const auto& profile : players) {
        if (toLower(profile->getName()) == wanted) return profile;
    }
    return {};
}

bool PlayerManager::hasPlayer(const utf8string& name) const {
    const utf8string wanted = toLower(name);
    for (const auto& profile : players) {
        if (toLower(profile->getName()) == wanted) return true;
    }
    return false;
}

int32_t PlayerManager::revisionFor(const utf8string& name) const {
    auto found = revisions.find(toLower(name));
    return found != revisions.end() ? found->second : 1;
}

void PlayerManager::deletePlayer(const utf8string& name) {
    boost::shared_ptr<AbstractPlayer> profile = findPlayer(name);
    if (!profile) {
        log("PlayerManager: no profile \"" + printable(name) + "\" to delete\n");
        return;
    }
    if (profile == current) setCurrent({});
    const utf8string key = toLower(profile->getName());
    auto found = revisions.find(key);
    // The profile's own revision counts too: one never saved has no entry yet, and a profile
    // made again under this name must still come after it.
    int32_t known = std::max(found != revisions.end() ? found->second : 0, profile->getRevision());
    revisions[key] = known < std::numeric_limits<int32_t>::max() ? known + 1 : known;
    players.remove(profile);
    save(true);
}

const utf8string& PlayerManager::getUniqueDeviceId() {
    if (!uniqueDeviceId.empty()) return uniqueDeviceId;
    if (!luaState || !luaState->isOpen()) return uniqueDeviceId;
    const utf8string folder = applicationSavedDataFolder();
    GameSettings::loadRegistry(luaState, folder);
    LuaVar registry = luaState->getEngineTable().getField("registry");
    if (!registry.isTable()) return uniqueDeviceId;
    utf8string id = registry.getField("uniqueDeviceId").toString();
    if (id.empty()) {
        id = makeDeviceId();
        registry.setNamedField("uniqueDeviceId", LuaVar::fromString(luaState, id));
        GameSettings::saveRegistry(luaState, folder);
    }
    uniqueDeviceId = id;
    return uniqueDeviceId;
}

void PlayerManager::setCurrent(const boost::shared_ptr<AbstractPlayer>& profile) {
    // Held here: the caller's pointer may be `current` itself, which changes below.
    boost::shared_ptr<AbstractPlayer> next = profile;
    boost::shared_ptr<AbstractPlayer> previous = current;
    if (previous) previous->setActive(false);
    current = next;
    if (current) current->setActive(true);
    publishCurrentPlayer();
}

void PlayerManager::publishCurrentPlayer() {
    if (!luaState || !luaState->isOpen()) return;
    luaState->getGlobals().setNamedField("player", current ? current->getLuaTable() : LuaVar(luaState));
}

void PlayerManager::mergeText(const utf8string& text) {
    if (!luaState || !luaState->isOpen()) return;
    SavedDataResult loaded = SavedDataLoader(luaState).loadText(text, "a reported players.dtt", kVariable);
    if (!loaded.ok()) return;
    LuaVar list = loaded.value.getField("players");
    if (!list.isTable()) return;

    bool changed = false;
    bool currentAffected = false;
    std::vector<LuaVar> records = recordsInOrder(list);
    for (size_t i = 0; i < records.size(); ++i) {
        boost::shared_ptr<AbstractPlayer> incoming =
            createProfile(records[i], "reported entry " + utf8string(std::to_string(i + 1)));
        // A copy older than a deletion of its name must not bring the profile back.
        if (!incoming || incoming->getRevision() < revisionFor(incoming->getName())) continue;

        // Found as findPlayer does, except that an empty name does not stand for the current
        // profile here: a reported record without a name must not land on it.
        boost::shared_ptr<AbstractPlayer> existing;
        const utf8string wanted = toLower(incoming->getName());
        for (const auto& profile : players) {
            if (toLower(profile->getName()) == wanted) {
                existing = profile;
                break;
            }
        }
        if (existing) {
            const int32_t incomingRevision = incoming->getRevision();
            const int32_t existingRevision = existing->getRevision();
            if (existing != current || incomingRevision < existingRevision) {
                if (incomingRevision > existingRevision) {
                    // Takes the old one's place; the current pointer is not touched.
                    int at = players.indexOf(existing);
                    if (at >= 0) players[at] = incoming;
                } else if (incomingRevision == existingRevision) {
                    existing->mergeProperties(*incoming);
                }
            } else {
                // The current profile is never swapped under the game's feet: newer data is merged in.
                existing->mergeProperties(*incoming);
            }
            if (existing == current) currentAffected = true;
        } else {
            players.push_back(incoming);
            if (players.size() == 1) setCurrent(incoming);
        }
        changed = true;
    }

    if (!changed) return;
    if (MessageSender* sender = hostSender()) {
        Message message(kMessageProfilesMerged, new TemplateMessageData<bool>(currentAffected));
        sender->send(&message, 2);
    }
}

void PlayerManager::update(int32_t) {
    if (!observedFile) return;
    MutexLock hold(observedFile->getMutex());
    QVVector<utf8string>& pending = observedFile->getPendingTexts();
    if (pending.empty()) return;
    // Taken out before merging: a text reported while the merge runs (a listener of its
    // message, on this thread) waits for the next frame instead of being cleared unread.
    QVVector<utf8string> texts;
    texts.swap(pending);
    for (const utf8string& text : texts) mergeText(text);
}

boost::shared_ptr<AbstractPlayer> PlayerManager::createProfile(const LuaVar& record, const utf8string& where) const {
    ObjectFactory* factory = hostObjectFactory();
    if (!factory) {
        log("PlayerManager: no class registry; " + where + " skipped\n");
        return {};
    }
    LuaVar className = record.isTable() ? record.getField("class") : LuaVar();
    if (!className.isString()) {
        log("PlayerManager: " + where + " names no class; skipped\n");
        return {};
    }
    const utf8string name = className.toString();
    if (!isProfileClass(*factory, name)) {
        log("PlayerManager: " + where + " names \"" + printable(name) + "\", which is not a profile class; skipped\n");
        return {};
    }
    boost::shared_ptr<AbstractPlayer> profile =
        boost::dynamic_pointer_cast<AbstractPlayer>(factory->createShared(name, record));
    if (!profile) log("PlayerManager: " + where + " made no profile; skipped\n");
    return profile;
}

bool PlayerManager::isProfileClass(ObjectFactory& factory, const utf8string& className) const {
    if (boost::shared_ptr<SharedFactory> own = factory.findSharedFactory(className)) {
        return dynamic_cast<PlayerFactoryBase*>(own.get()) != nullptr;
    }
    // A script class is built by the factory of its nearest native ancestor; asked here first,
    // so an unknown name is refused without the registry's "Type not found" box.
    if (!luaState || !luaState->isOpen()) return false;
    LuaVar ancestor = luaState->getGlobals().getField("getTopMostCppClassName").call(className);
    if (!ancestor.isString() || ancestor.toString() == className) return false;
    return dynamic_cast<PlayerFactoryBase*>(factory.findSharedFactory(ancestor.toString()).get()) != nullptr;
}

}  // namespace QV
