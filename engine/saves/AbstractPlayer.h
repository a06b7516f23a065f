#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/Factory.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class LuaState;

// One player profile: its name, its revision (raised each time a profile of that name is
// deleted, so copies from elsewhere can be ordered), the checkpoints it reached and the Lua
// table "properties" where scripts keep their own data. The game derives its profile classes
// from it. Owned by the profile store and by scripts' hands (shared pointer). Main thread only.
class AbstractPlayer : public BaseObject, public LuaObject {
public:
    explicit AbstractPlayer(const utf8string& name = {});
    ~AbstractPlayer() override;

    // Fills a new profile table: "_name", "_rev", "_checkpointReached" and "properties" (the
    // profile's own table, not a copy). Derived classes call this first, then add their keys,
    // among them "class", by which the store makes the profile again.
    virtual void save(LuaVar& table);
    // Takes in a copy of the same profile made elsewhere: the larger revision, the checkpoints
    // this one lacks, then the scripts' "mergeProperties"(self, properties, otherProperties).
    virtual void mergeProperties(const AbstractPlayer& other);
    // Told when the profile becomes the store's current one (true) and when it stops (false).
    virtual void setActive(bool active);

    // LuaObject: reads a saved profile table back ("properties" arrives through the scripts'
    // copy of the description; the native keys are read here).
    void setup(const LuaVar& desc) override;

    const utf8string& getName() const { return name; }
    void setName(const utf8string& value) { name = value; }
    int32_t getRevision() const { return revision; }
    void setRevision(int32_t value) { revision = value; }
    const QVVector<utf8string>& getCheckpointsReached() const { return checkpointsReached; }
    // Appends the checkpoint unless it is listed already.
    void addCheckpointReached(const utf8string& checkpoint);
    bool hasReachedCheckpoint(const utf8string& checkpoint) const;
    // The table "properties"; nil without a Lua table.
    LuaVar getProperties() const;

    // The Lua class "AbstractPlayer" (base "LuaObject") with its method "name", in
    // AbstractPlayerLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    utf8string name;
    int32_t revision = 1;
    QVVector<utf8string> checkpointsReached;
};

// The factories of profile classes. Saved profile records name their class, and the store only
// builds classes whose factory is one of these: a save file can make profiles and nothing else.
// Owned by the factory registry. Main thread only.
class PlayerFactoryBase : public SharedFactory {
public:
    ~PlayerFactoryBase() override = default;
};

// The factory of one profile class T (default-constructible, derived from AbstractPlayer): the
// first owner is made before the description is applied, as for every scriptable object.
template <typename T>
class PlayerFactory final : public PlayerFactoryBase {
public:
    void registerLuaClass(LuaState* state) override { T::registerLuaClass(state); }

    boost::shared_ptr<BaseObject> create(const LuaVar& desc) override {
        boost::shared_ptr<T> profile(new T());
        AbstractPlayer& base = *profile;
        base.setup(desc);
        base.layout();
        return profile;
    }
};

}  // namespace QV
