// A shift's record: its keys in the profile record and the merge of two copies.
#include "game/progress/ShiftStatistics.h"

#include <algorithm>

#include "game/progress/RecordFields.h"

ShiftStatistics::ShiftStatistics() = default;

ShiftStatistics::~ShiftStatistics() = default;

void ShiftStatistics::save(QV::LuaVar& table) const {
    if (!table.isTable()) return;
    record::setBool(table, "fms", fms);
    record::setBool(table, "hcc", hcc);
    record::setNumber(table, "hhs", hhs);
    record::setNumber(table, "ntsf", ntsf);
    record::setNumber(table, "cplvl", cplvl);
    record::setBool(table, "hsghic", hsghic);
    record::setNumber(table, "hssa", hssa);
    record::setBool(table, "sua", sua);
}

// A record that is not a table leaves every field as it is; within it, a key whose type differs
// from the field's leaves that field unchanged.
void ShiftStatistics::setup(const QV::LuaVar& table) {
    if (!table.isTable()) return;
    table.tryGetBool("fms", fms);
    table.tryGetBool("hcc", hcc);
    record::readInt(table, "hhs", hhs);
    record::readInt(table, "ntsf", ntsf);
    // Unlike the other numbers, cplvl takes any value but nil and false, so a value that does not
    // convert still overwrites it, with 0.
    record::readConverted(table, "cplvl", cplvl);
    table.tryGetBool("hsghic", hsghic);
    record::readInt(table, "hssa", hssa);
    table.tryGetBool("sua", sua);
}

void ShiftStatistics::merge(const ShiftStatistics& other) {
    fms = fms || other.fms;
    hcc = hcc || other.hcc;
    // The larger value wins: best score -1 against 1200 gives 1200, and stars -2 (never started)
    // against 3 give 3.
    hhs = std::max(hhs, other.hhs);
    ntsf = std::max(ntsf, other.ntsf);
    cplvl = std::max(cplvl, other.cplvl);
    sua = other.sua;
    hssa = other.hssa;
}
