// Random boxes and spheres: whatever the pose, contacts are well formed, and
// shapes that do not overlap never report a penetrating contact.

#include "CollisionFixtures.h"

#include "host/random/Random.h"

#include <cmath>

using namespace vx;
using namespace vx::test;

namespace {

// Draws shapes and poses from one seeded generator. Adding or reordering a draw changes every
// shape after it, and with them the totals the tests compare with their minimums.
class RandomShapes {
public:
    explicit RandomShapes(uint32_t seed) : random(seed) {}

    float uniform(float low, float high)
    {
        // The cast makes the division a floating-point one, which keeps the fraction. A draw of
        // half RANDOM_MAX between -1.5 and 1.5 gives 0.
        return low + (high - low) * static_cast<float>(random.next()) / RANDOM_MAX;
    }

    Vector3 point(float reach) { return {uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach)}; }

    Matrix pose(float reach)
    {
        const Vector3 at = point(reach);
        // Rotation comes first, so the shape turns about its own origin and the offset stays
        // within reach on each axis.
        return matrixMultiply(matrixRotationYawPitchRoll(uniform(-PI, PI), uniform(-PI, PI), uniform(-PI, PI)),
                              matrixTranslation(at.x, at.y, at.z));
    }

    std::unique_ptr<CollisionShape> shape()
    {
        // About one shape in three is a sphere. Lower bounds on radius and half extents keep
        // shapes from shrinking to nothing.
        if (random.next() % 3 == 0)
            return makeSphere(point(1.5f), uniform(0.02f, 1.5f));
        const Vector3 half{uniform(0.01f, 1), uniform(0.01f, 1), uniform(0.01f, 1)};
        auto box = makeBox(-half, half);
        box->transform(pose(1.5f));
        return box;
    }

private:
    RandomGenerator random;
};

// Checks entries from the given index on, since slots a test merely counted as taken hold no
// contact. A failed assertion leaves this function but not the calling loop.
void expectWellFormed(const ContactList& list, int from)
{
    for (int i = from; i < list.count; ++i) {
        const Vector3& n = list.normals[i];
        const Vector3& p = list.positions[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "contact " << i;
        ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << "contact " << i;
        ASSERT_NEAR(vector3Length(n), 1, 1e-4f) << "contact " << i;
        ASSERT_TRUE(std::isfinite(list.depths[i]) && list.depths[i] > 0) << "contact " << i;
    }
}

} // namespace

TEST(CollisionProperty, RandomShapePairs)
{
    RandomShapes random(20261219);
    int overlapping = 0, touching = 0;
    for (int n = 0; n < 20000; ++n) {
        auto a = random.shape();
        auto b = random.shape();
        // The property runs one way: no overlap must mean no contacts, while an overlapping pair
        // that yields none is accepted and merely counted apart.
        const bool overlap = a->overlaps(*b);
        ContactList list;
        const bool found = a->contacts(*b, list.positions, list.normals, list.depths, list.count);
        SCOPED_TRACE(testing::Message() << "pair " << n);
        EXPECT_EQ(found, list.count > 0);
        expectWellFormed(list, 0);
        if (!overlap) {
            ASSERT_EQ(list.count, 0) << "contacts between shapes that do not overlap";
        }
        overlapping += overlap;
        touching += found;
    }
    // The poses must exercise both outcomes for the property to mean anything.
    EXPECT_GT(overlapping, 2000);
    EXPECT_GT(touching, 2000);
}

TEST(CollisionProperty, RandomSweeps)
{
    RandomShapes random(7);
    int swept = 0;
    for (int n = 0; n < 2000; ++n) {
        // Two shapes against one makes the sweep deal with more than a single shape pair.
        auto a = makeModel(random.shape(), random.shape());
        auto b = makeModel(random.shape());
        a->setModelTransform(random.pose(1));
        // The second call turns the first random pose into the previous one, giving the sweep a
        // path with both travel and rotation.
        a->setModelTransform(random.pose(1));
        b->setModelTransform(random.pose(1));
        b->setModelTransform(random.pose(1));
        const Matrix aBefore = a->currentTransform(), bBefore = b->previousTransform();
        ContactList list;
        // Slot 0 counts as taken, so a find must raise the count above 1 and checking starts at
        // index 1.
        list.count = 1;
        SCOPED_TRACE(testing::Message() << "sweep " << n);
        const bool found = a->sweptContacts(list.positions, list.normals, list.depths, list.count, *b);
        EXPECT_EQ(found, list.count > 1);
        expectWellFormed(list, 1);
        EXPECT_EQ(a->currentTransform(), aBefore);
        EXPECT_EQ(b->previousTransform(), bBefore);
        swept += found;
    }
    // Guards against sweeps that nearly all miss, which would leave the contact checks with
    // nothing to examine.
    EXPECT_GT(swept, 200);
}
