#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaVar;
}  // namespace QV

// The record of one shift of episode 1 in a profile: best score, stars and wins, and kept flags.
// Part of its profile (by value) and lives exactly as long; no Lua class. Main thread only.
class ShiftStatistics : public QV::LuaObject, public QV::BaseObject {
public:
    ShiftStatistics();
    ~ShiftStatistics() override;

    // Writes the eight keys, named as the fields, into `table`.
    void save(QV::LuaVar& table) const;
    // QV::LuaObject: reads them back by their types (the generic description copy is not run).
    void setup(const QV::LuaVar& table) override;
    // Flags set in either, the larger best score, wins and stars; "sua" and "hssa" from other.
    void merge(const ShiftStatistics& other);

    bool fms = false;    // the mouse was found in the shift
    bool hcc = false;    // an event of the shift was completed
    int32_t hhs = -1;    // best score; -1 until the first win
    int32_t ntsf = 0;    // won plays
    int32_t cplvl = -2;  // best stars of a won play; -2 never started, -1 started
    bool hsghic = false;
    int32_t hssa = 0;
    bool sua = false;
};
