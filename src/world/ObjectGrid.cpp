/*
 * Sorts world objects into the cells of a flat x/z grid by their bounding circles. Adding an
 * object turns its circle into a cell range, holds that to the grid, stores it in the object's
 * gridCells and links one list node per covered cell. Removal walks the stored range instead of
 * computing it again, so the object may have moved in between, but it has to be removed before it
 * is added a second time. The cells own their nodes, while the objects belong to someone else.
 * Visited flags live in the objects themselves and are reset over a cell range.
 */
#include "world/ObjectGrid.h"

#include <algorithm>

namespace vx {

namespace {

// Truncation toward zero, with the value held to [-1, cells] in floating
// point first: NaN and huge coordinates land off the grid instead of
// overflowing the conversion.
int toCell(float value, int cells)
{
    // Written as a negated comparison so that NaN also takes this branch. With 10 cells, -0.5
    // gives 0, 9.9 gives 9 and 10.0 gives 10, one past the last cell.
    if (!(value > -1.0f))
        return -1;
    if (value >= static_cast<float>(cells))
        return cells;
    return static_cast<int>(value);
}

} // namespace

// Frees the nodes only; the objects they point to stay alive. The successor is read before its
// node is deleted.
GridCell::~GridCell()
{
    GridCellNode* node = first;
    while (node) {
        GridCellNode* next = node->next;
        delete node;
        node = next;
    }
}

void GridCell::pushFront(WorldObject* object)
{
    auto* node = new GridCellNode(object);
    node->next = first;
    if (first)
        first->previous = node;
    first = node;
}

// Stops at the first match, so one call undoes one pushFront. An object the cell does not hold
// leaves the list unchanged.
void GridCell::remove(const WorldObject* object)
{
    for (GridCellNode* node = first; node; node = node->next) {
        if (node->object != object)
            continue;
        // A node without a predecessor is the head, so first has to move on instead.
        if (node->previous)
            node->previous->next = node->next;
        else
            first = node->next;
        if (node->next)
            node->next->previous = node->previous;
        delete node;
        return;
    }
}

// Members are initialised in the order the class declares them: nx and nz must stay ahead of
// cellWidth, cellDepth and cells, which are computed from them.
ObjectGrid::ObjectGrid(int columns, int rows, float minX_, float minZ_, float width_, float depth_)
    : minX(minX_), minZ(minZ_), width(width_), depth(depth_), nx(std::max(columns, 1)), nz(std::max(rows, 1)),
      cellWidth(width_ / static_cast<float>(nx)), cellDepth(depth_ / static_cast<float>(nz)),
      cells(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz))
{
    cellCount = static_cast<int>(cells.size());
    for (int row = 0; row < nz; ++row) {
        for (int column = 0; column < nx; ++column) {
            GridCell& c = cell(column, row);
            c.minX = minX + column * cellWidth;
            c.minZ = minZ + row * cellDepth;
            c.width = cellWidth;
            c.depth = cellDepth;
        }
    }
}

ObjectGrid::~ObjectGrid() = default;

CellRange ObjectGrid::cellRangeOf(float x, float z, float r) const
{
    CellRange range;
    range.minColumn = toCell((x - r - minX) / cellWidth, nx);
    range.maxColumn = toCell((x + r - minX) / cellWidth, nx);
    range.minRow = toCell((z - r - minZ) / cellDepth, nz);
    range.maxRow = toCell((z + r - minZ) / cellDepth, nz);
    return range;
}

bool ObjectGrid::clampToGrid(CellRange& range) const
{
    // With nx = 8, columns -1 to 2 become 0 to 2, while 8 to 8 is refused. A refused range is left
    // as it came.
    if (range.maxColumn < 0 || range.minColumn >= nx || range.maxRow < 0 || range.minRow >= nz
        || range.minColumn > range.maxColumn || range.minRow > range.maxRow)
        return false;
    range.minColumn = std::max(range.minColumn, 0);
    range.maxColumn = std::min(range.maxColumn, nx - 1);
    range.minRow = std::max(range.minRow, 0);
    range.maxRow = std::min(range.maxRow, nz - 1);
    return true;
}

void ObjectGrid::addToGrid(WorldObject* object)
{
    CellRange range = cellRangeOf(object->boundCentre.x, object->boundCentre.z, object->boundRadius);
    if (!clampToGrid(range))
        return;
    object->gridCells[0] = range.minColumn;
    object->gridCells[1] = range.maxColumn;
    object->gridCells[2] = range.minRow;
    object->gridCells[3] = range.maxRow;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        for (int column = range.minColumn; column <= range.maxColumn; ++column)
            cell(column, row).pushFront(object);
    }
}

void ObjectGrid::removeFromGrid(WorldObject* object)
{
    // The stored range may come from another grid or none at all (-1): hold it to this one.
    CellRange range{object->gridCells[0], object->gridCells[1], object->gridCells[2], object->gridCells[3]};
    if (!clampToGrid(range))
        return;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        for (int column = range.minColumn; column <= range.maxColumn; ++column)
            cell(column, row).remove(object);
    }
}

// Works on a copy, so the caller's range stays as given. Only collisionVisited is reset;
// collisionDone keeps its value.
void ObjectGrid::clearVisitedInRange(const CellRange& range)
{
    CellRange held = range;
    if (!clampToGrid(held))
        return;
    for (int row = held.minRow; row <= held.maxRow; ++row) {
        for (int column = held.minColumn; column <= held.maxColumn; ++column) {
            for (GridCellNode* node = cell(column, row).first; node; node = node->next)
                node->object->collisionVisited = 0;
        }
    }
}

int ObjectGrid::cellIndexAt(float x, float z) const
{
    // Both edges count as inside, and a NaN coordinate fails the comparisons and gives -1.
    if (!(x >= minX && x <= minX + width && z >= minZ && z <= minZ + depth))
        return -1;
    // A point exactly on the far edge computes to column nx and is pulled back into the last one.
    const int column = std::min(std::max(toCell((x - minX) / cellWidth, nx), 0), nx - 1);
    const int row = std::min(std::max(toCell((z - minZ) / cellDepth, nz), 0), nz - 1);
    // Cells are numbered row by row: with nx = 4, column 1 of row 2 is 9.
    return row * nx + column;
}

} // namespace vx
