#pragma once
// Uniform grid over the ground plane whose cells list the world objects whose
// bounding circles touch them: collision candidates are the objects sharing a
// cell.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/WorldObject.h"

namespace vx {

// Columns and rows a bounding circle covers, inclusive at both ends.
struct CellRange {
    int minColumn = -1, maxColumn = -1, minRow = -1, maxRow = -1;
};

class GridCellNode {
public:
    explicit GridCellNode(WorldObject* object_) : object(object_) {}
    virtual ~GridCellNode() = default;

    GridCellNode* previous = nullptr;
    GridCellNode* next = nullptr;
    WorldObject* object;
};

class GridCell {
public:
    GridCell() = default;
    virtual ~GridCell();
    GridCell(const GridCell&) = delete;
    GridCell& operator=(const GridCell&) = delete;

    void pushFront(WorldObject* object);
    // Unlinks and deletes the node of the object, if the cell holds it.
    void remove(const WorldObject* object);

    GridCellNode* first = nullptr;
    float minX = 0, minZ = 0, width = 0, depth = 0;
};

class ObjectGrid {
public:
    // Columns and rows below 1 count as 1.
    ObjectGrid(int columns, int rows, float minX, float minZ, float width, float depth);
    virtual ~ObjectGrid();
    ObjectGrid(const ObjectGrid&) = delete;
    ObjectGrid& operator=(const ObjectGrid&) = delete;

    // Unclamped: columns and rows may lie off the grid (-1 or nx/nz at most).
    CellRange cellRangeOf(float x, float z, float r) const;
    void addToGrid(WorldObject* object);
    void removeFromGrid(WorldObject* object);
    // Hands every object sharing a cell with `object` that is neither done nor
    // visited to visitor.collideObjects(object, other), once, and marks it
    // visited; then marks `object` done. `range` receives the cells visited.
    template <class Visitor> void visitNeighbours(Visitor& visitor, WorldObject* object, CellRange& range);
    void clearVisitedInRange(const CellRange& range);
    int cellIndexAt(float x, float z) const;

    GridCell& cell(int column, int row) { return cells[static_cast<std::size_t>(row) * nx + column]; }
    const GridCell& cell(int column, int row) const { return cells[static_cast<std::size_t>(row) * nx + column]; }

    int cellCount;
    float minX, minZ, width, depth;
    int nx, nz;
    float cellWidth, cellDepth;

private:
    // False when the range lies wholly off the grid; otherwise held to it.
    bool clampToGrid(CellRange& range) const;

    std::vector<GridCell> cells;
};

template <class Visitor>
void ObjectGrid::visitNeighbours(Visitor& visitor, WorldObject* object, CellRange& range)
{
    range = cellRangeOf(object->boundCentre.x, object->boundCentre.z, object->boundRadius);
    if (clampToGrid(range)) {
        for (int row = range.minRow; row <= range.maxRow; ++row) {
            for (int column = range.minColumn; column <= range.maxColumn; ++column) {
                GridCellNode* next = nullptr;
                for (GridCellNode* node = cell(column, row).first; node; node = next) {
                    // Read ahead: the visitor may take the other object out of the grid.
                    next = node->next;
                    WorldObject* other = node->object;
                    if (other->collisionDone || other->collisionVisited)
                        continue;
                    other->collisionVisited = 1;
                    visitor.collideObjects(object, other);
                }
            }
        }
    }
    object->collisionDone = 1;
}

} // namespace vx
