#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/Modifier.h"

namespace QV {
class GameNode;

// The modifiers that act once, in the frame the sequence reaches them (or when finished from
// outside before that), and hand the whole step on to their continuations. Each does its work in
// finish() (the new child, the command and the callback at most once); without a client, those
// that act on it do nothing and still finish.
// Shared-pointer owned like every modifier. Main thread only.

// Builds a node from a description through the node registry and adds it to the client as its
// last child when it is a sprite; anything else is dropped.
class ModifierLuaNewChild : public Modifier {
public:
    explicit ModifierLuaNewChild(const LuaVar& description);

    // Modifier
    int32_t update(int32_t dt) override { return finishAtOnce(dt); }
    void finish() override;

private:
    LuaVar description;
};

// Hands a command to the client's handleCommand, then lets go of the client and the sender.
class ModifierSendCommand : public Modifier {
public:
    // sender may be null; it is held weakly and passed as null once it is gone.
    ModifierSendCommand(const utf8string& command, GameNode* sender);

    // Modifier
    int32_t update(int32_t dt) override { return finishAtOnce(dt); }
    void finish() override;

private:
    WeakPtr<GameNode> sender;
    utf8string command;
};

// Runs a native callback once. The callback must not be empty.
class ModifierFunction : public Modifier {
public:
    explicit ModifierFunction(std::function<void()> callback);
    // Without a client.
    static boost::shared_ptr<ModifierFunction> create(std::function<void()> callback);

    // Modifier
    int32_t update(int32_t dt) override { return finishAtOnce(dt); }
    void finish() override;

private:
    std::function<void()> callback;
};

// With node (when not null) as its client.
boost::shared_ptr<ModifierFunction> makeModifierFunction(GameNode* node, std::function<void()> callback);

// Marks the client obsolete; the next purge of the node tree unlinks it.
class ModifierObsolete : public Modifier {
public:
    ModifierObsolete() = default;
    // With node (when not null) as its client.
    static boost::shared_ptr<ModifierObsolete> create(GameNode* node);

    // Modifier
    int32_t update(int32_t dt) override { return finishAtOnce(dt); }
    void finish() override;
};

// Hides, shows or toggles the client.
class ModifierVisible : public Modifier {
public:
    static constexpr int32_t kHide = 0;
    static constexpr int32_t kShow = 1;
    static constexpr int32_t kToggle = 2;  // as is any other value

    explicit ModifierVisible(int32_t mode);
    explicit ModifierVisible(bool show) : ModifierVisible(show ? kShow : kHide) {}

    // Modifier
    int32_t update(int32_t dt) override { return finishAtOnce(dt); }
    void finish() override;

    int32_t getMode() const { return mode; }

private:
    int32_t mode;
};

}  // namespace QV
