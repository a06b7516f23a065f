#pragma once
#include <cstdint>

#include "engine/core/iMessageListener.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class LuaState;
class Message;

// The user's settings in one Lua table (scripts see it as QV.settings): display mode, hints,
// cursors, volumes, promotions and the mark of a correct shutdown. The persistent ones are saved
// with the device identifier in the saved-data folder's "registry.lua", which assigns
// QV.registry; that file is only ever read as data. "volatile" maps each setting that is not
// meant to persist to true. Owned by the application (shared pointer); listens to its messages.
// Main thread only.
class GameSettings : public iMessageListener {
public:
    static constexpr int32_t kMessageDisplayModeChanged = 514;  // payload: bool, fullscreen
    static constexpr const char* kRegistryFile = "registry.lua";
    static constexpr const char* kRegistryBackup = "registry.lua.bak";
    static constexpr const char* kRegistryVariable = "QV.registry";

    // Makes the table with its defaults, in their fixed order. state: borrowed, must outlive
    // the store; null leaves every operation without effect.
    explicit GameSettings(LuaState* state);
    ~GameSettings() override;
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;

    // Each sets the field and marks it volatile unless persistent.
    void setNumber(const utf8string& key, float value, bool persistent);
    void setString(const utf8string& key, const utf8string& value, bool persistent);
    void setBool(const utf8string& key, bool value, bool persistent);

    // These leave the volatile marks alone.
    void setFullscreen(bool value);
    void setUseHints(bool value);
    float getSoundVolume() const;
    float getMusicVolume() const;
    // A setting as a truth value: booleans as they are, numbers when not 0, texts only "true".
    bool getBool(const utf8string& key) const;
    // "shutdowncorrect" = true, as shutdown does before it saves.
    void markShutdownCorrect();

    // Reads "registry.lua" (or, when that does not load, "registry.lua.bak") of the
    // application's saved-data folder into QV.registry, as data. QV.registry is a table
    // afterwards in any case; a file that does not load leaves it as it was. False when
    // nothing was loaded.
    static bool loadRegistry();
    static bool loadRegistry(LuaState* state, const utf8string& folder);
    // Writes QV.registry to the folder's "registry.lua" (scrambled, the previous file kept as
    // "registry.lua.bak"); a file that holds the same already is left as it is. False, logged,
    // when it could not be saved or there is no folder.
    static bool saveRegistry(LuaState* state, const utf8string& folder);

    // Takes in the registry, then marks this run as not yet shut down correctly: saved at once
    // when the previous run ended well; after a crash the file is kept and the program starts
    // in a window.
    void load();
    // Copies every field into QV.registry (reloaded first, so fields others keep there stay)
    // and writes it. False when it could not be saved.
    bool save();

    // iMessageListener: a display mode change is remembered and saved.
    void onMessage(Message* message) override;

    // The settings table (nil without a state).
    const LuaVar& getSettings() const { return settings; }

private:
    LuaVar settings;
    LuaState* luaState = nullptr;
};

}  // namespace QV
