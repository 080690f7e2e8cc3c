/*
 * Tests how objects are filed into the cells of a grid and how neighbour pairs are found through
 * them. An object's bounding circle selects a range of cells, and the object is linked into the
 * list of each cell in that range. A neighbour pass walks the body's cells, reports candidates to
 * a visitor and raises flags on the objects; the visited flags must be cleared over the same range
 * before the next pass. The last test compares whole passes with a search over cell ranges.
 */
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vx {
namespace {

// 10 x 10 cells of 10 m from (0, 0).
struct GridFixture : ::testing::Test {
    ObjectGrid grid{10, 10, 0, 0, 100, 100};
    std::vector<std::unique_ptr<WorldObject>> objects;

    // The fixture keeps ownership, and the returned pointer stays valid as the vector grows
    // because the objects live on the heap. The object is not on the grid until a test adds it.
    WorldObject* make(float x, float z, float r)
    {
        objects.push_back(std::make_unique<WorldObject>());
        WorldObject* o = objects.back().get();
        o->boundCentre = Vector3(x, 0, z);
        o->boundRadius = r;
        o->boundRadiusSq = r * r;
        return o;
    }

    // Front to back, so the result also shows the order of insertion and not just membership.
    std::vector<WorldObject*> cellObjects(int column, int row)
    {
        std::vector<WorldObject*> list;
        for (GridCellNode* n = grid.cell(column, row).first; n; n = n->next)
            list.push_back(n->object);
        return list;
    }

    // Every cell's list, also checking that the backward links mirror the forward ones.
    int occurrences(const WorldObject* o)
    {
        int total = 0;
        for (int row = 0; row < grid.nz; ++row) {
            for (int column = 0; column < grid.nx; ++column) {
                GridCellNode* previous = nullptr;
                for (GridCellNode* n = grid.cell(column, row).first; n; n = n->next) {
                    EXPECT_EQ(n->previous, previous);
                    previous = n;
                    total += n->object == o;
                }
            }
        }
        return total;
    }
};

// Stands in for the collision code: the grid calls `collideObjects` with the body of the pass
// first and the candidate second.
struct PairRecorder {
    std::vector<std::pair<WorldObject*, WorldObject*>> pairs;
    void collideObjects(WorldObject* a, WorldObject* b) { pairs.emplace_back(a, b); }
};

TEST_F(GridFixture, ObjectStraddlingFourCellsIsListedInAllFourAndRemovedFromAll)
{
    WorldObject* o = make(20, 30, 1);
    grid.addToGrid(o);
    // The four values are first and last column, then first and last row. x from 19 to 21 touches
    // columns 1 and 2, z from 29 to 31 touches rows 2 and 3.
    EXPECT_EQ(o->gridCells[0], 1);
    EXPECT_EQ(o->gridCells[1], 2);
    EXPECT_EQ(o->gridCells[2], 2);
    EXPECT_EQ(o->gridCells[3], 3);
    for (const auto& [column, row] : {std::pair{1, 2}, {2, 2}, {1, 3}, {2, 3}})
        EXPECT_EQ(cellObjects(column, row), std::vector<WorldObject*>{o}) << column << "," << row;
    EXPECT_EQ(occurrences(o), 4);

    grid.removeFromGrid(o);
    EXPECT_EQ(occurrences(o), 0);
}

TEST_F(GridFixture, CellRangeTruncatesTowardZeroSoACentreJustLeftOfTheGridReachesColumnZero)
{
    WorldObject* o = make(-0.5f, 55, 2);
    const CellRange r = grid.cellRangeOf(-0.5f, 55, 2);
    EXPECT_EQ(r.minColumn, 0); // trunc(-0.25) is 0, not -1
    EXPECT_EQ(r.maxColumn, 0);
    grid.addToGrid(o);
    EXPECT_EQ(cellObjects(0, 5), std::vector<WorldObject*>{o});

    WorldObject* farLeft = make(-30, 55, 2);
    grid.addToGrid(farLeft);
    EXPECT_EQ(occurrences(farLeft), 0);
    // The circle ends at x = -28, whose column truncates to -2, so no cell is reached and -1 marks
    // the object as off the grid.
    EXPECT_EQ(farLeft->gridCells[0], -1);
}

TEST_F(GridFixture, NanAndHugeCoordinatesStayOffTheGridOrHeldToIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    WorldObject* lost = make(nan, 50, 1);
    grid.addToGrid(lost);
    EXPECT_EQ(occurrences(lost), 0);
    // Removing an object that was not listed must do no harm.
    grid.removeFromGrid(lost);

    WorldObject* huge = make(1e30f, 50, 1);
    grid.addToGrid(huge);
    EXPECT_EQ(occurrences(huge), 0);

    // A radius larger than the world covers every cell once.
    WorldObject* everywhere = make(50, 50, 1e30f);
    grid.addToGrid(everywhere);
    // The range is held to the 10 x 10 cells, which gives one entry in each of the 100.
    EXPECT_EQ(occurrences(everywhere), 100);
    grid.removeFromGrid(everywhere);
    EXPECT_EQ(occurrences(everywhere), 0);

    EXPECT_EQ(grid.cellIndexAt(nan, 5), -1);
    EXPECT_EQ(grid.cellIndexAt(5, std::numeric_limits<float>::infinity()), -1);
}

TEST_F(GridFixture, RemovingHeadMiddleOrTailKeepsTheRestInOrder)
{
    // The three objects share cell (0, 0), and the grid lives on across rounds. Index 0 takes out
    // the head, 1 the middle and 2 the tail, which need different links repaired.
    for (int removed = 0; removed < 3; ++removed) {
        WorldObject* a = make(5, 5, 1);
        WorldObject* b = make(5, 5, 1);
        WorldObject* c = make(5, 5, 1);
        grid.addToGrid(a);
        grid.addToGrid(b);
        grid.addToGrid(c);
        // Newest first.
        ASSERT_EQ(cellObjects(0, 0), (std::vector<WorldObject*>{c, b, a}));
        std::vector<WorldObject*> rest{c, b, a};
        WorldObject* gone = rest[removed];
        rest.erase(rest.begin() + removed);
        grid.removeFromGrid(gone);
        EXPECT_EQ(cellObjects(0, 0), rest) << "removed index " << removed;
        EXPECT_EQ(occurrences(gone), 0);
        EXPECT_EQ(occurrences(rest[0]), 1);
        EXPECT_EQ(occurrences(rest[1]), 1);
        // Removing what the cell no longer holds changes nothing.
        grid.removeFromGrid(gone);
        EXPECT_EQ(cellObjects(0, 0), rest);
        // Empties the cell so that the next round starts from the same state.
        for (WorldObject* o : rest)
            grid.removeFromGrid(o);
        EXPECT_TRUE(cellObjects(0, 0).empty());
    }
}

TEST_F(GridFixture, CellIndexAtHoldsTheFarEdgesAndRefusesOutsidePoints)
{
    EXPECT_EQ(grid.cellIndexAt(0, 0), 0);
    // Cells are numbered row by row: column 1 of row 2 is 2 * 10 + 1 = 21.
    EXPECT_EQ(grid.cellIndexAt(15, 25), 2 * 10 + 1);
    EXPECT_EQ(grid.cellIndexAt(100, 100), 99);
    // Unlike the cell range of an object, a point slightly left of the grid is refused instead of
    // being truncated into column 0.
    EXPECT_EQ(grid.cellIndexAt(-0.01f, 50), -1);
    EXPECT_EQ(grid.cellIndexAt(50, 100.01f), -1);
}

TEST_F(GridFixture, SharedCellsHandAPairOverOnce)
{
    // Two bodies sharing three cells.
    WorldObject* a = make(19, 19, 1.5f);
    WorldObject* b = make(20.5f, 19.5f, 1.5f);
    // a spans 17.5 to 20.5 both ways, b spans 19 to 22 in x and 18 to 21 in z, so both are listed
    // in columns 1 and 2 of rows 1 and 2. Their pair is met once per shared cell and must be
    // handed over only once.
    grid.addToGrid(a);
    grid.addToGrid(b);

    PairRecorder visitor;
    CellRange range;
    grid.visitNeighbours(visitor, a, range);
    EXPECT_TRUE(a->collisionDone);
    const auto withB = std::count(visitor.pairs.begin(), visitor.pairs.end(), std::pair{a, b});
    EXPECT_EQ(withB, 1);
    // The pass filled in `range`, and clearing over it resets the candidates' visited flags. A
    // flag left up would hide its object from the next pass. The done mark on a is separate and
    // remains.
    grid.clearVisitedInRange(range);
    EXPECT_FALSE(b->collisionVisited);

    // b's own pass skips a, which is done.
    visitor.pairs.clear();
    grid.visitNeighbours(visitor, b, range);
    for (const auto& pair : visitor.pairs)
        EXPECT_NE(pair.second, a);
}

// Random objects on a grid: the candidates of each object equal those found
// by testing every pair of cell ranges, and no pair is visited twice.
TEST(ObjectGridBruteForce, CandidatesEqualOverlappingCellRanges)
{
    // Cells of 10 m centred on the origin. The objects are spread 20 m further out on each side,
    // so some lie partly or wholly off the grid.
    ObjectGrid grid(16, 12, -80, -60, 160, 120);
    std::vector<std::unique_ptr<WorldObject>> objects;
    unsigned seed = 12345;
    // A fixed seed makes the numbers repeatable. Unsigned overflow wraps by definition, and 16 of
    // the middle bits are scaled to the range with both ends included.
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 300; ++i) {
        auto o = std::make_unique<WorldObject>();
        o->boundCentre = Vector3(next(-100, 100), 0, next(-80, 80));
        o->boundRadius = next(0.1f, 12);
        grid.addToGrid(o.get());
        objects.push_back(std::move(o));
    }
    // Take a third out again so removal is part of what is compared.
    std::set<WorldObject*> gridded;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i % 3 == 1)
            grid.removeFromGrid(objects[i].get());
        else if (objects[i]->gridCells[0] >= 0)
            gridded.insert(objects[i].get());
    }

    // Returns false for an object wholly off the grid and leaves its range unclamped; otherwise
    // the range is cut to existing cells, as only those can be shared.
    const auto rangeOf = [&grid](WorldObject* o, CellRange& r) {
        r = grid.cellRangeOf(o->boundCentre.x, o->boundCentre.z, o->boundRadius);
        if (r.maxColumn < 0 || r.minColumn >= grid.nx || r.maxRow < 0 || r.minRow >= grid.nz)
            return false;
        r.minColumn = std::max(r.minColumn, 0);
        r.maxColumn = std::min(r.maxColumn, grid.nx - 1);
        r.minRow = std::max(r.minRow, 0);
        r.maxRow = std::min(r.maxRow, grid.nz - 1);
        return true;
    };

    PairRecorder visitor;
    std::set<std::pair<WorldObject*, WorldObject*>> seen;
    // Objects taken out of the grid get a pass as well: they can find others but are not found
    // themselves.
    for (const auto& body : objects) {
        visitor.pairs.clear();
        CellRange range;
        grid.visitNeighbours(visitor, body.get(), range);

        std::set<WorldObject*> expected;
        CellRange mine;
        if (rangeOf(body.get(), mine)) {
            for (WorldObject* other : gridded) {
                // By now the pass has marked the body itself as done, so it needs the exception: a
                // listed body is reported as its own candidate. Other finished bodies have already
                // handled their pairs.
                if (other->collisionDone && other != body.get())
                    continue;
                CellRange theirs;
                rangeOf(other, theirs);
                // The ranges include both ends, so columns 1 to 2 and 2 to 3 overlap in column 2.
                // Sharing a cell is enough; the distance between the objects plays no part.
                if (theirs.minColumn <= mine.maxColumn && mine.minColumn <= theirs.maxColumn
                    && theirs.minRow <= mine.maxRow && mine.minRow <= theirs.maxRow)
                    expected.insert(other);
            }
        }
        std::set<WorldObject*> found;
        for (const auto& [a, b] : visitor.pairs) {
            EXPECT_EQ(a, body.get());
            EXPECT_TRUE(found.insert(b).second) << "handed over twice in one pass";
            if (b != a) {
                // Ordering the two pointers makes (a, b) and (b, a) the same entry, so a pair that
                // returns in the other body's pass is caught.
                EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second) << "pair visited in two passes";
            }
        }
        EXPECT_EQ(found, expected);
        grid.clearVisitedInRange(range);
        // Checks the whole grid and not just the range, since one flag left up would falsify a
        // later pass.
        for (WorldObject* o : gridded)
            ASSERT_FALSE(o->collisionVisited);
    }
}

} // namespace
} // namespace vx
