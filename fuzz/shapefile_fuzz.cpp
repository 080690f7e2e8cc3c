// The shape file reader on arbitrary bytes. Whatever it accepts must collide
// without faults and write back into a file that reads the same shapes.

#include "world/CollisionModel.h"
#include "world/GenericShape.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace vx;

namespace {

// Aborts in every build, where an assert would vanish under NDEBUG.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Moves a box 2 units wide to four places around the model and collides it there. The two
// placements in a row give the sweep a downward path, for the last place from y = 1.5 to y = -1.5.
void collideWithProbes(CollisionModel& model)
{
    const Vector3 min{-1, -1, -1}, max{1, 1, 1};
    CollisionModel probe(ShapeBounds{min, max, {0, 0, 0}, vector3Length(max)});
    Vector3 positions[CONTACT_LIST_CAPACITY], normals[CONTACT_LIST_CAPACITY];
    float depths[CONTACT_LIST_CAPACITY];
    const Vector3 places[] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {2, 0, 0}, {0, -1.5f, 0.5f}};
    for (const Vector3& at : places) {
        probe.setModelTransform(matrixTranslation(at.x, at.y + 3, at.z));
        probe.setModelTransform(matrixTranslation(at.x, at.y, at.z));
        int count = 0;
        probe.sweptContacts(positions, normals, depths, count, model);
        // Has to come before the loop below, which trusts count as an index limit for the fixed
        // arrays.
        check(count <= CONTACT_LIST_CAPACITY);
        for (int i = 0; i < count; ++i)
            check(depths[i] > 0);
        // The answer is not checked, only that the call returns for a point at each place.
        model.containsPoint(at);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const Vector3 min{-2, -2, -2}, max{2, 2, 2};
    const ShapeBounds bounds{min, max, {0, 0, 0}, vector3Length(max)};
    auto model = readCollisionModel(in, bounds);
    // A null model means the text was refused, which is a valid outcome.
    if (!model)
        return 0;
    check(model->shapeCount() >= 1 && model->shapeCount() <= CollisionModel::MAX_SHAPES);
    model->setModelTransform(Matrix::identity());
    model->setModelTransform(Matrix::identity());
    collideWithProbes(*model);

    std::ostringstream out;
    // The count line is written here, ahead of the shapes, because each shape's write is called
    // separately and the reader needs the total.
    out << "SHAPES: " << model->shapeCount() << "\n";
    for (int i = 0; i < model->shapeCount(); ++i)
        model->localShape(i).write(out);
    std::istringstream back(out.str());
    auto reread = readCollisionModel(back, bounds);
    // The pointer is tested first, so a refused rereading fails the check instead of being
    // dereferenced. The comparison is of the number of shapes.
    check(reread && reread->shapeCount() == model->shapeCount());
    return 0;
}
