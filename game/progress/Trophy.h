#pragma once
#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"

// One named trophy of a profile and whether it has been awarded. Kinds of trophies derive from it
// and keep more (their progress); this base saves the flag under "awarded". Owned by its trophy
// manager (shared pointer). Main thread only.
class Trophy {
public:
    explicit Trophy(const QV::utf8string& name = {}) : name(name) {}
    virtual ~Trophy() = default;

    virtual void reset() { awarded = false; }
    virtual void load(const QV::LuaVar& table) { table.tryGetBool("awarded", awarded); }
    virtual void save(QV::LuaVar& table) {
        table.setNamedField("awarded", QV::LuaVar::fromBool(table.getState(), awarded));
    }
    // An award in either copy stays.
    virtual void merge(const Trophy& other) { awarded = awarded || other.awarded; }

    QV::utf8string name;
    bool awarded = false;
};
