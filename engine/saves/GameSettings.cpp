// The settings store: defaults, the volatile marks, the registry file and crash detection.
#include "engine/saves/GameSettings.h"

#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/saves/AtomicSave.h"
#include "engine/saves/SavedDataLoader.h"
#include "engine/saves/SavesHost.h"

namespace QV {
namespace {

utf8string applicationSavedDataFolder() { return hostSavedDataDirectory(); }

utf8string pathIn(const utf8string& folder, const char* name) {
    const std::string& text = folder.str();
    return (!text.empty() && text.back() == '/') ? folder + name : folder + "/" + name;
}

// QV.registry, made a table when it is anything else; nil without the engine table.
LuaVar registryTable(LuaState* state) {
    LuaVar engine = state->getEngineTable();
    if (!engine.isTable()) return LuaVar(state);
    LuaVar registry = engine.getField("registry");
    if (!registry.isTable()) {
        registry = engine.newTable();
        engine.setNamedField("registry", registry);
    }
    return registry;
}

}  // namespace

GameSettings::GameSettings(LuaState* state) : luaState(state) {
    // A null or closed state leaves settings nil, so every setter, load and save below returns
    // early through its isTable check.
    if (!state || !state->isOpen()) return;
    settings = state->newTable();
    // The marks table holds its own key "volatile" as true, which puts the marks themselves among
    // the non-persistent fields.
    LuaVar marks = settings.newTable();
    marks.setNamedField("volatile", LuaVar::fromBool(state, true));
    settings.setNamedField("volatile", marks);
    // The third argument is persistent. Of these defaults, showmoregames, showpromos and
    // moregamesurl get a mark of true; all the others get false.
    setBool("fullscreen", true, true);
    setBool("usehints", true, true);
    setBool("customcursors", true, true);
    setNumber("soundvolume", 1.0f, true);
    setNumber("musicvolume", 1.0f, true);
    setBool("onlinescores", true, true);
    setBool("showmoregames", true, false);
    setBool("showpromos", true, false);
    setString("moregamesurl", utf8string(), false);
    setBool("shutdowncorrect", true, true);
}

GameSettings::~GameSettings() = default;

// Stores the value, then records key -> !persistent in the marks. For example, setNumber("x",
// 0.5f, false) leaves settings.x = 0.5 and volatile.x = true.
void GameSettings::setNumber(const utf8string& key, float value, bool persistent) {
    if (!settings.isTable()) return;
    settings.setNamedField(key, LuaVar::fromNumber(luaState, value));
    LuaVar marks = settings.getField("volatile");
    // A registry file may have left anything there; the marks need a table.
    if (!marks.isTable()) {
        marks = settings.newTable();
        settings.setNamedField("volatile", marks);
    }
    marks.setNamedField(key, LuaVar::fromBool(luaState, !persistent));
}

// The same three steps as setNumber, with a string value.
void GameSettings::setString(const utf8string& key, const utf8string& value, bool persistent) {
    if (!settings.isTable()) return;
    settings.setNamedField(key, LuaVar::fromString(luaState, value));
    LuaVar marks = settings.getField("volatile");
    if (!marks.isTable()) {
        marks = settings.newTable();
        settings.setNamedField("volatile", marks);
    }
    marks.setNamedField(key, LuaVar::fromBool(luaState, !persistent));
}

// The same three steps as setNumber, with a boolean value.
void GameSettings::setBool(const utf8string& key, bool value, bool persistent) {
    if (!settings.isTable()) return;
    settings.setNamedField(key, LuaVar::fromBool(luaState, value));
    LuaVar marks = settings.getField("volatile");
    if (!marks.isTable()) {
        marks = settings.newTable();
        settings.setNamedField("volatile", marks);
    }
    marks.setNamedField(key, LuaVar::fromBool(luaState, !persistent));
}

// Writes only the value, so the mark the constructor gave "fullscreen" stays.
void GameSettings::setFullscreen(bool value) {
    if (settings.isTable()) settings.setNamedField("fullscreen", LuaVar::fromBool(luaState, value));
}

void GameSettings::setUseHints(bool value) {
    if (settings.isTable()) settings.setNamedField("usehints", LuaVar::fromBool(luaState, value));
}

float GameSettings::getSoundVolume() const { return luaNumberToFloat(settings.getField("soundvolume").parseNumber()); }

float GameSettings::getMusicVolume() const { return luaNumberToFloat(settings.getField("musicvolume").parseNumber()); }

bool GameSettings::getBool(const utf8string& key) const { return settings.getField(key).parseBool(); }

// Only the field changes; it reaches registry.lua when save() runs afterwards.
void GameSettings::markShutdownCorrect() {
    if (settings.isTable()) settings.setNamedField("shutdowncorrect", LuaVar::fromBool(luaState, true));
}

bool GameSettings::loadRegistry() {
    // Without a saves host there is no folder to read from.
    if (!hasSavesHost()) return false;
    return loadRegistry(getApplicationLuaState(), hostSavedDataDirectory());
}

bool GameSettings::loadRegistry(LuaState* state, const utf8string& folder) {
    if (!state || !state->isOpen()) return false;
    // registryTable runs before the folder check, so QV.registry is a table even when the folder
    // is empty or nothing loads.
    if (registryTable(state).isNil()) return false;
    if (folder.empty()) return false;
    // The main file is tried first, then the backup.
    SavedDataResult loaded = SavedDataLoader(state).loadFirst(
        {pathIn(folder, kRegistryFile), pathIn(folder, kRegistryBackup)}, kRegistryVariable);
    // The loader only lets tables through; a file without one leaves the registry as it was.
    if (!loaded.ok()) return false;
    // Replaces QV.registry as a whole: fields set in memory but not in the loaded file are
    // dropped. This is why save() reloads before it copies the settings in.
    state->getEngineTable().setNamedField("registry", loaded.value);
    return true;
}

bool GameSettings::saveRegistry(LuaState* state, const utf8string& folder) {
    if (!state || !state->isOpen()) {
        log("GameSettings: no interpreter; registry.lua not saved\n");
        return false;
    }
    // registryTable gives a table, or nil without the engine table.
    LuaVar registry = registryTable(state);
    SaveTarget target;
    target.folder = folder;
    target.fileName = kRegistryFile;
    target.backupName = kRegistryBackup;
    target.variable = kRegistryVariable;
    target.scramble = true;
    // Every display change is saved, also the one each start reports for the window's mode.
    target.skipUnchanged = true;
    return saveTableAtomically(registry, target, 3);
}

void GameSettings::load() {
    if (!settings.isTable()) return;
    loadRegistry(luaState, applicationSavedDataFolder());
    // Each registry field overwrites the default of the same key, the volatile marks included.
    // Keys that are not settings, such as a device identifier, come along too.
    LuaVar registry = luaState->getEngineTable().getField("registry");
    if (registry.isTable()) {
        for (const auto& pair : registry) settings[pair.key()] = pair.value().copy();
    }
    // Without a registry file, the default true stands, so a first start saves right away.
    if (getBool("shutdowncorrect")) {
        // Left false until the shutdown sets it again: a run that never gets there is seen as
        // a crash by the next start.
        settings.setNamedField("shutdowncorrect", LuaVar::fromBool(luaState, false));
        // Writes the false at once, so a crash before shutdown is seen as one by the next start.
        save();
    } else {
        // After a crash the display mode may be what brought the program down.
        setFullscreen(false);
    }
}

bool GameSettings::save() {
    if (!settings.isTable()) return false;
    const utf8string folder = applicationSavedDataFolder();
    // Reloading first keeps fields that others stored in registry.lua. Every settings field then
    // overwrites its namesake, and only after that is the file written.
    loadRegistry(luaState, folder);
    LuaVar registry = registryTable(luaState);
    if (registry.isTable()) {
        for (const auto& pair : settings) registry[pair.key()] = pair.value().copy();
    }
    return saveRegistry(luaState, folder);
}

void GameSettings::onMessage(Message* message) {
    // Messages of any other type, and null, are ignored.
    if (!message || message->type != kMessageDisplayModeChanged) return;
    auto* fullscreen = message->getPayloadAs<TemplateMessageData<bool>>();
    if (!fullscreen) {
        log("GameSettings: a display mode message without its flag was ignored\n");
        return;
    }
    // Saved right after the change, so the display mode survives a crash before shutdown.
    setFullscreen(fullscreen->value);
    save();
}

}  // namespace QV
