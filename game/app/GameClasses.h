#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <span>

#include "engine/core/Factory.h"
#include "engine/core/utf8string.h"

namespace QV {
class ObjectFactory;
}

// The game's creatable classes: one ordered table of rows (number, class name, map, maker). A
// row whose class has not arrived yet keeps its place without a maker and is skipped, so the
// order of registration, and with it the order in which Lua classes come into being, never
// changes as classes arrive. Main thread only.

enum class FactoryMap : uint8_t { node, shared };

using NodeFactoryMaker = boost::shared_ptr<QV::Factory> (*)();
using SharedFactoryMaker = boost::shared_ptr<QV::SharedFactory> (*)();

struct GameClassRow {
    int number;
    const char* name;
    FactoryMap map;
    NodeFactoryMaker makeNode = nullptr;      // node rows; null while pending
    SharedFactoryMaker makeShared = nullptr;  // shared rows; null while pending

    bool pending() const { return map == FactoryMap::node ? !makeNode : !makeShared; }
};

inline constexpr int kGameClassRowCount = 111;

// The whole table in registration order: the node rows, then the shared rows.
std::span<const GameClassRow> gameClassRows();

// Registers each enabled row in order with a registry that has registerFactory and
// registerSharedFactory (the engine's registry, or a test's recording one). A name given twice
// ends with the later row's factory.
template <typename Registry>
void registerClassRows(Registry& registry, std::span<const GameClassRow> rows) {
    for (const GameClassRow& row : rows) {
        if (row.pending()) continue;
        const QV::utf8string name(row.name);
        if (row.map == FactoryMap::node) {
            registry.registerFactory(name, row.makeNode());
        } else {
            registry.registerSharedFactory(name, row.makeShared());
        }
    }
}

// The game's rows with the application's registry, after the engine's classes; then the shop's
// walk becomes the walk the scheduler sends actors on to their work.
void registerGameFactories(QV::ObjectFactory& registry);
