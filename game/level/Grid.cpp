// The walk grid: its cells, their lookups from cell and world coordinates, and the locks that
// count on them.
#include "game/level/Grid.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Level.h"

namespace {

int32_t clampInto(int32_t value, int32_t count) { return std::clamp(value, 0, count - 1); }

// A cell coordinate from a world coordinate, in float arithmetic: truncated toward zero and
// saturated at the int range before the conversion, NaN giving 0 (an unresolved point may be
// NaN, infinite or FLT_MAX; the border clamp follows anyway).
int32_t cellOf(float world, int32_t cellSize, int32_t offset) {
    const float cell = world / static_cast<float>(cellSize) + static_cast<float>(offset);
    return QV::luaNumberToInteger<int32_t>(static_cast<double>(cell));
}

// Whether a product of two positive ints fits an int.
bool fitsInt(int32_t a, int32_t b) {
    return static_cast<int64_t>(a) * b <= std::numeric_limits<int32_t>::max();
}

}  // namespace

// ---- GridNode

GridNode::~GridNode() = default;

// ---- Grid

Grid::Grid() { setLuaClass(kClassName); }

Grid::~Grid() = default;

void Grid::setup(const QV::LuaVar& desc) {
    QV::Sprite::setup(desc);
    int32_t width = gridWidth;
    int32_t height = gridHeight;
    int32_t cellW = cellWidth;
    int32_t cellH = cellHeight;
    if (desc.isTable()) {
        auto readInt = [&desc](const char* key, int32_t& out) {
            QV::LuaVar value = desc.getField(key);
            if (value.isNumber()) out = QV::luaNumberToInteger<int32_t>(value.toNumber());
        };
        readInt("gridWidth", width);
        readInt("gridHeight", height);
        readInt("cellWidth", cellW);
        readInt("cellHeight", cellH);
        QV::LuaVar offsetValue = desc.getField("offset");
        if (offsetValue.toBool()) {
            auto readCoordinate = [&offsetValue](const char* key, int index, int32_t& out) {
                QV::LuaVar value = offsetValue.getField(key);
                if (!value.isNumber()) value = offsetValue.getIndex(index);
                if (value.isNumber()) out = QV::luaNumberToInteger<int32_t>(value.toNumber());
            };
            if (offsetValue.isTable()) {
                readCoordinate("x", 1, offset.x);
                readCoordinate("y", 2, offset.y);
            }
        }
    }
    init(width, height, cellW, cellH);
}

void Grid::init(int32_t width, int32_t height, int32_t cellW, int32_t cellH) {
    // Locks and targets made on the old cells compare generations, never addresses: a later
    // array may well reuse an earlier one's memory. The new cells are made before the old ones
    // go, so at least the grid just before never shares its addresses: a node address a script
    // kept from it (getNode's light userdata) then names no live node rather than a new cell.
    ++generation;
    std::unique_ptr<GridNode[]> old = std::move(nodes);
    gridWidth = gridHeight = cellWidth = cellHeight = 0;
    setSize(0.0f, 0.0f);
    if (width <= 0 || height <= 0 || cellW <= 0 || cellH <= 0) return;
    if (!fitsInt(width, height) || !fitsInt(cellW, width) || !fitsInt(cellH, height)) {
        QV::logf("Grid: %d x %d cells of %d x %d units do not fit the int range; the grid stays empty\n", width,
                 height, cellW, cellH);
        return;
    }
    const int64_t count = static_cast<int64_t>(width) * height;
    if (count > kMaxCells) {
        QV::logf("Grid: %d x %d cells is more than a level can hold; the grid stays empty\n", width, height);
        return;
    }
    nodes.reset(new (std::nothrow) GridNode[static_cast<size_t>(count)]);
    old.reset();
    if (!nodes) {
        QV::logf("Grid: no memory for %d x %d cells; the grid stays empty\n", width, height);
        return;
    }
    gridWidth = width;
    gridHeight = height;
    cellWidth = cellW;
    cellHeight = cellH;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            GridNode& node = nodes[static_cast<size_t>(row) * width + column];
            node.grid = this;
            node.x = column;
            node.y = row;
        }
    }
    setSize(static_cast<float>(cellW * width), static_cast<float>(cellH * height));
}

void Grid::setLevel(Level* owner) { level = owner; }

Level* Grid::getLevel() const { return level.lock().get(); }

GridNode* Grid::getNode(int32_t column, int32_t row) const {
    if (!nodes) return nullptr;
    const int32_t x = clampInto(column, gridWidth);
    const int32_t y = clampInto(row, gridHeight);
    return &nodes[static_cast<size_t>(y) * gridWidth + x];
}

bool Grid::isValid(int32_t column, int32_t row) const {
    return column >= 0 && column < gridWidth && row >= 0 && row < gridHeight;
}

GridNode* Grid::getNodeAtPoint(const QV::Point_t<float>& point) const {
    if (!nodes) return nullptr;
    return getNode(cellOf(point.x, cellWidth, offset.x), cellOf(point.y, cellHeight, offset.y));
}

QV::Point_t<float> Grid::getCellCenter(int32_t column, int32_t row) const {
    const auto w = static_cast<float>(cellWidth);
    const auto h = static_cast<float>(cellHeight);
    // In 64 bits: an offset read from an extreme number is saturated, and the difference may not
    // fit an int.
    const auto dx = static_cast<float>(static_cast<int64_t>(column) - offset.x);
    const auto dy = static_cast<float>(static_cast<int64_t>(row) - offset.y);
    return {dx * w + w * 0.5f, dy * h + h * 0.5f};
}

void Grid::applyCellFlags(const QV::LuaVar& rows) {
    if (!rows.isTable() || !nodes) return;
    int32_t row = 0;
    for (const auto& entry : rows) {
        const int32_t y = row++;
        if (!entry.value().isString() || y >= gridHeight) continue;
        const std::string text = entry.value().toString().str();
        int32_t column = 0;
        std::size_t at = 0;
        while (column < gridWidth && at < text.size()) {
            int32_t cell = 0;
            for (; at < text.size(); ++at) {
                const char c = text[at];
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                if (digit < 0) break;
                // Unsigned, so that an overlong cell wraps instead of overflowing.
                cell = static_cast<int32_t>(static_cast<uint32_t>(cell) * 16u + static_cast<uint32_t>(digit));
            }
            ++at;  // the separator that ended the cell
            nodes[static_cast<std::size_t>(y) * gridWidth + column].flags |= cell;
            ++column;
        }
    }
}

void Grid::lockFlaggedCells(QV::QVVector<GridNodeLock>& locks) const {
    for (int32_t y = 0; y < gridHeight; ++y) {
        for (int32_t x = 0; x < gridWidth; ++x) {
            GridNode* node = &nodes[static_cast<std::size_t>(y) * gridWidth + x];
            if (node->flags & 0x01) locks.push_back(GridNodeLock(0, x, y, node));
        }
    }
}

// ---- GridNodeLock

GridNodeLock::GridNodeLock(int32_t kind, int32_t x, int32_t y, GridNode* node) : kind(kind), x(x), y(y) {
    if (node) lock();
}

GridNodeLock::GridNodeLock(const GridNodeLock& other) : kind(other.kind), x(other.x), y(other.y) {
    if (other.node) lock();
}

GridNodeLock::GridNodeLock(GridNodeLock&& other) noexcept
    : kind(other.kind),
      x(other.x),
      y(other.y),
      node(std::exchange(other.node, nullptr)),
      grid(std::move(other.grid)),
      generation(other.generation) {}

GridNodeLock& GridNodeLock::operator=(const GridNodeLock& other) {
    if (this == &other) return *this;
    unlock();
    kind = other.kind;
    x = other.x;
    y = other.y;
    if (other.node) lock();
    return *this;
}

GridNodeLock& GridNodeLock::operator=(GridNodeLock&& other) noexcept {
    if (this == &other) return *this;
    unlock();
    kind = other.kind;
    x = other.x;
    y = other.y;
    node = std::exchange(other.node, nullptr);
    grid = std::move(other.grid);
    generation = other.generation;
    return *this;
}

int32_t& GridNodeLock::counterOf(GridNode& target) const {
    return kind == kObstruction ? target.obstructionLocks : target.positionLocks;
}

void GridNodeLock::lock() {
    node = nullptr;
    grid.reset();
    Grid* current = Level::gridOfCurrent();
    if (!current || !current->isValid(x, y)) return;
    node = current->getNode(x, y);
    grid = current;
    generation = current->getGeneration();
    ++counterOf(*node);
}

GridNode* GridNodeLock::getNode() const {
    if (!node) return nullptr;
    // The count goes back to the grid it was taken on, as long as that grid keeps the same cells
    // (no init since), whichever level is current by then: a level's locks released after its
    // unloading still leave its grid's counters at 0.
    QV::SmartPtr<Grid> held = grid.lock();
    if (!held || held->getGeneration() != generation) return nullptr;
    return node;
}

void GridNodeLock::unlock() {
    if (GridNode* held = getNode()) --counterOf(*held);
    node = nullptr;
    grid.reset();
}
