/*
 * Keeps a quad at a fixed offset from the eye and draws it twice, the copies turning opposite
 * ways. Reading the scene block builds the quad. Each frame turns on one flag, inView:
 * cullToFrustum sets it afresh, updateOcclusion can only clear it and so must come after, and
 * animateObject moves the fade towards it and rebuilds both matrices for drawModel. Drawing
 * therefore shows the state of the last animation step. Passes for environment maps and the second
 * view leave this state untouched.
 */
#include "scenery/Sun.h"

#include <algorithm>
#include <ostream>

#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "scenery/BlockReader.h"
#include "shell/Globals.h"
#include "world/SceneBase.h"

namespace vx {

namespace {

// Types that never block the sun, whatever their meshes cover. The sun is among them, so its own
// quad cannot hide it; a type not listed here does block.
bool hidesNothing(int type)
{
    switch (type) {
    case SKY_DOME: case SKY_BOX: case SUN: case CLOUDS: case WATER: case WATER_REF: case PART: case PART_EMIT:
    case BULLET: case THERMAL_OBJECT:
        return true;
    default:
        return false;
    }
}

// True when the ray (unit direction) passes within the sphere ahead of its origin.
bool rayMeetsSphere(const Vector3& origin, const Vector3& direction, const Vector3& centre, float radius)
{
    // The squared distance from the centre to the line is distanceSq - along * along. With the
    // centre at (3, 0, 4), a ray along +z and radius 3, that is 25 - 16 = 9, which just touches. A
    // centre behind the origin still counts when the origin lies inside the sphere.
    const Vector3 toCentre = centre - origin;
    const float along = vector3Dot(toCentre, direction);
    const float distanceSq = vector3LengthSq(toCentre);
    if (along < 0 && distanceSq > radius * radius)
        return false;
    return distanceSq - along * along <= radius * radius;
}

// Ambient is set along with diffuse because drawModel turns light 0 off and ambient light to full,
// which leaves the colour to the ambient term.
void setColourMaterial(Renderer* renderer, const Vector3& c)
{
    renderer->setMaterialDiffuse(c.x, c.y, c.z, 1);
    renderer->setMaterialAmbient(c.x, c.y, c.z, 1);
}

} // namespace

Sun::Sun(const Vector3& eye) : eye_(eye)
{
    objectType = SUN;
    position = Vector3(5000, 5000, -5000);
    alphaBlend = 1;
    isDynamic = 1;
    frustumVisible = 0;
    isCollidable = 0;
    receivesShadows = 0;
}

// The base class destructor runs after quad_ is freed, so the borrowed pointer is cleared first.
Sun::~Sun() { model = nullptr; }

// Both billboards share this one quad, two units wide, so a scale of s gives a half-width of s. On
// failure the previous quad and model stay as they were.
bool Sun::buildSunBillboards()
{
    constexpr float LO = 1.0f / 256.0f, HI = 255.0f / 256.0f;
    // Clockwise as seen from the eye, which looks along +z at the quad.
    MeshVertex vertices[4] = {};
    const float corners[4][4] = {{-1, 1, LO, LO}, {1, 1, HI, LO}, {1, -1, HI, HI}, {-1, -1, LO, HI}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
        vertices[i].nz = -1;
        vertices[i].u = corners[i][2];
        vertices[i].v = corners[i][3];
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    MeshMaterial material;
    material.material.diffuse = {1, 1, 1, 1};
    material.material.ambient = {1, 1, 1, 1};
    material.material.power = 50;
    material.textureFileName = "sun.bmp";
    std::unique_ptr<Mesh> mesh;
    if (createMeshFromArrays(mesh, vx::renderer, vertices, indices, 4, 6, &material, 1) != 0)
        return false;
    quad_ = std::move(mesh);
    model = quad_.get();
    return true;
}

// A sun without a scene is not skipped.
bool Sun::skipped() const { return scene && (scene->inEnvironmentPass || scene->inSecondView); }

void Sun::cullToFrustum(Renderer* renderer)
{
    if (skipped())
        return;
    // Set even when the test below fails: the object stays marked visible while its halo shrinks.
    frustumVisible = 1;
    // Tested where it is drawn.
    boundCentre = drawnCentre();
    inView = 1;
    for (int plane = FRUSTUM_LEFT; plane <= FRUSTUM_NEAR; ++plane) {
        // The whole sphere must lie inside each plane, so a sun that merely touches the edge of
        // the view already counts as out of it.
        if (planeDotCoord(renderer->frustumPlane(plane), boundCentre) < boundRadius) {
            inView = 0;
            break;
        }
    }
}

// Zero while in view, otherwise the squared distance from the eye; for the default position that
// is 3 * 5000 * 5000 = 75,000,000.
void Sun::cullByDistance(const Vector3& eye) { sortKey = inView ? 0.0f : vector3LengthSq(eye - boundCentre); }

void Sun::updateOcclusion(WorldObject* const* objects, int count, const Vector3& eye)
{
    if (!inView || skipped())
        return;
    const Vector3 target = eye + position;
    // The eye cancels out, so this is simply the normalised position. The sphere test needs it at
    // unit length.
    const Vector3 direction = vector3Normalize(target - eye);
    for (int i = 0; i < count && inView; ++i) {
        WorldObject* o = objects[i];
        if (!o || !o->model || hidesNothing(o->objectType))
            continue;
        // Most objects are nowhere near the line of sight: their spheres say so cheaply.
        if (!rayMeetsSphere(eye, direction, o->boundCentre, o->boundRadius))
            continue;
        // The ray is taken into the object's model space, so the mesh is tested without
        // transforming its vertices. Scaling may change the direction's length, which is harmless
        // as only hit or miss is used. A matrix without an inverse cannot be tested and hides
        // nothing.
        Matrix inverse;
        if (!matrixInverse(inverse, o->worldMatrix))
            continue;
        const Vector3 origin = vector3TransformCoord(eye, inverse);
        const Vector3 towards = vector3TransformNormal(direction, inverse);
        if (o->model->meshPointer()->intersect(origin, towards).hit)
            inView = 0;
    }
}

void Sun::animateObject(float dt)
{
    if (skipped())
        return;
    // With dt = 0.02 the fade moves by 0.2, so a full change takes five steps; the clamps keep it
    // within 0 to 1.
    if (inView && fade < 1)
        fade = std::min(1.0f, fade + FADE_RATE * dt);
    else if (!inView && fade > 0)
        fade = std::max(0.0f, fade - FADE_RATE * dt);
    haloAngle += dt * angularSpeed;

    Matrix billboard;
    // The inverse of the view matrix turns the quad to face the eye and carries it to the eye's
    // place. Scale and spin come before it in the product, so they act about the quad's own
    // centre.
    matrixInverse(billboard, matrixLookAtLH(eye_, eye_ + position, Vector3(0, 1, 0)));
    // With sizes 1000 and 4000, a fade of 0.5 gives s = 2500.
    const float s = discSize + (haloSize - discSize) * fade;
    worldMatrix = matrixMultiply(matrixMultiply(matrixScaling(s, s, 1), matrixRotationZ(haloAngle)), billboard);
    secondMatrix_ =
        matrixMultiply(matrixMultiply(matrixScaling(0.9f * s, 0.9f * s, 1), matrixRotationZ(-haloAngle)), billboard);
    // The translation row already holds the eye, so adding the position puts both quads at
    // drawnCentre().
    for (Matrix* m : {&worldMatrix, &secondMatrix_}) {
        m->m[3][0] += position.x;
        m->m[3][1] += position.y;
        m->m[3][2] += position.z;
    }
}

void Sun::drawModel(Renderer* renderer)
{
    if (!quad_ || skipped())
        return;
    GfxDevice* device = renderer->device();
    renderer->disableFog();
    renderer->disableLight(0);
    renderer->enableAlphaBlend();
    // Source plus destination times (1 - source): 0.5 over 0.5 gives 0.75, so overlapping layers
    // brighten towards white without passing it.
    device->setRenderState(RS_SRCBLEND, BLEND_ONE);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCCOLOR);
    uint32_t ambient = 0;
    device->getRenderState(RS_AMBIENT, ambient);
    renderer->setAmbientLight(0xFFFFFFFFu);
    // While any halo remains the sun is drawn over whatever is in front of it; at fade 0 the disc
    // is depth-tested again.
    const bool overDepth = fade > 0;
    if (overDepth)
        renderer->setZEnable(0);
    renderer->setZWriteEnable(false);

    // The halo is tested on COL1 and drawn in COL2.
    if (colour1.x != 0 && colour1.y != 0 && colour1.z != 0) {
        renderer->setWorldTransform(worldMatrix);
        setColourMaterial(renderer, colour2);
        renderer->drawMeshTexturesOnly(quad_.get());
    }
    renderer->setWorldTransform(secondMatrix_);
    setColourMaterial(renderer, colour1);
    renderer->drawMeshTexturesOnly(quad_.get());

    if (overDepth)
        renderer->setZEnable(1);
    renderer->setZWriteEnable(true);
    // Later draws rely on shared device state, so the usual blend factors, depth writes, light and
    // fog are put back here.
    device->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    renderer->disableAlphaBlend();
    renderer->setAmbientLight(ambient);
    renderer->enableLight(0);
    renderer->enableFog();
}

void Sun::drawReflected(Renderer*, const Plane&) {}

// The groups must keep the order in which readSceneBlock takes them.
void Sun::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    out << "TYPE " << objectTypeName(objectType) << "  \t";
    out << "SIZE " << discSize << " " << haloSize << "  \t";
    out << "POS " << position.x << " " << position.y << " " << position.z << "  \t";
    out << "SPD " << angularSpeed << "  \t";
    out << "COL1 " << colour1.x << " " << colour1.y << " " << colour1.z << "  \t";
    out << "COL2 " << colour2.x << " " << colour2.y << " " << colour2.z << "  \t";
}

bool Sun::readSceneBlock(std::istream& in, SceneBase*)
{
    // Reading stops at the first group that fails, and the groups before it have already
    // overwritten their fields.
    if (!readGroup(in, discSize, haloSize) || !readGroup(in, position.x, position.y, position.z) ||
        !readGroup(in, angularSpeed) || !readGroup(in, colour1.x, colour1.y, colour1.z) ||
        !readGroup(in, colour2.x, colour2.y, colour2.z))
        return false;
    worldMatrix = Matrix::identity();
    if (!buildSunBillboards())
        return false;
    // A placeholder until cullToFrustum adds the eye. The radius of 1 is the margin its plane test
    // uses, not the drawn size.
    boundCentre = position;
    boundRadius = 1;
    boundRadiusSq = 1;
    return true;
}

} // namespace vx
