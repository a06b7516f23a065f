#pragma once
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class GameNode;
}  // namespace QV

// A list of named trophies of type T (with a name, an `awarded` flag and reset, load, save and
// merge, as Trophy has), found by name, reset, merged by position with another manager's list,
// and kept in the profile record as record.trophies = { [name] = { ... } }. Main thread only.
template <typename T>
class TrophyManager : public QV::LuaObject {
public:
    TrophyManager() = default;
    ~TrophyManager() override = default;

    // Trophy i merges the other list's trophy i, for the positions both lists have: trophies are
    // matched by position, not by name. Another kind of object merges nothing.
    virtual void merge(QV::LuaObject* other) {
        auto* source = dynamic_cast<TrophyManager<T>*>(other);
        if (!source || source == this) return;
        const size_t count = std::min(trophies.size(), source->trophies.size());
        for (size_t i = 0; i < count; ++i) {
            if (trophies[i] && source->trophies[i]) trophies[i]->merge(*source->trophies[i]);
        }
    }
    virtual void reset() {
        onReset();
        // Held while they run: a trophy's reset may change the list.
        QV::QVVector<boost::shared_ptr<T>> list = trophies;
        for (const auto& trophy : list) {
            if (trophy) trophy->reset();
        }
    }
    virtual void onReset() {}
    // Told of an award that asked for notification; root is the application's game tree.
    virtual void onTrophyAwarded(int number, QV::GameNode* root) = 0;
    virtual void beforeLoad(const QV::LuaVar& /*table*/) {}
    virtual void beforeSave(QV::LuaVar& /*table*/) {}

    // The first trophy with exactly this name, or empty.
    boost::shared_ptr<T> findTrophy(const QV::utf8string& name) const {
        for (const auto& trophy : trophies) {
            if (trophy && trophy->name == name) return trophy;
        }
        return {};
    }

    // table.trophies = a new table with one table per trophy under its name.
    void save(QV::LuaVar& table) {
        if (!table.isTable()) return;
        beforeSave(table);
        QV::LuaVar list = table.newTable();
        table.setNamedField("trophies", list);
        for (const auto& trophy : trophies) {
            if (!trophy) continue;
            QV::LuaVar entry = list.newTable();
            list.setNamedField(trophy->name, entry);
            trophy->save(entry);
        }
    }
    // Each entry of table.trophies loads into the trophy its key names; unknown names are ignored.
    void load(const QV::LuaVar& table) {
        if (!table.isTable()) return;
        beforeLoad(table);
        QV::LuaVar list = table.getField("trophies");
        if (!list.isTable()) return;
        for (const auto& pair : list) {
            if (boost::shared_ptr<T> trophy = findTrophy(pair.key().toString())) trophy->load(pair.value());
        }
    }

    QV::QVVector<boost::shared_ptr<T>> trophies;
};
