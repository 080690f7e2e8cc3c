/*
 * Places a mesh in the scene, reads and writes its text block, decides whether it is seen, and
 * draws it directly or mirrored. Position, orientation and scale are the inputs; updateTransform
 * turns them into the world matrix and bounding sphere that culling, collision set-up and drawing
 * use, so it has to run after they change. The culling steps share state: cullByDistance stores
 * the squared eye distance in sortKey, which cullForReflection and selectLod then read. The chosen
 * lodLevel in turn picks the shadow texture level.
 */
#include "world/WorldObject.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "host/files/Files.h"
#include "host/gfx/GfxTypes.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "world/CollisionModel.h"
#include "world/SceneBase.h"
#include "world/ShadowTextureSet.h"

namespace vx {

namespace {

// Keeps the world matrix invertible: a zero scale would flatten the mesh, and the received shadows
// need the inverse. Negative scales end up here too, so a scale cannot mirror an object.
constexpr float MIN_SCALE = 0.05f;

ShapeBounds boundsOf(const Mesh& mesh)
{
    return ShapeBounds{mesh.boxMinimum(), mesh.boxMaximum(), mesh.boundingCentre(), mesh.boundingRadius()};
}

bool isUnitScale(const Vector3& s) { return s.x == 1.0f && s.y == 1.0f && s.z == 1.0f; }

// The shape file beside a model: its last two characters (".x") become
// ".shp". A word shorter than that names no shape file.
std::optional<std::string> shapeFileName(const char* modelWord)
{
    if (!modelWord || std::strlen(modelWord) < 2)
        return std::nullopt;
    const std::string word(modelWord);
    return word.substr(0, word.size() - 2) + ".shp";
}

// Null means that the file was not found or did not open; loadCollisionShape then falls back to
// the mesh's bounds.
std::unique_ptr<CollisionModel> readShapeFile(const std::string& name, const Mesh& mesh)
{
    const std::optional<std::string> path = findPlainName(name);
    if (!path)
        return nullptr;
    std::ifstream in(*path);
    if (!in)
        return nullptr;
    return readCollisionModel(in, boundsOf(mesh), &mesh);
}

bool readFlag(std::istream& in, std::uint8_t& flag)
{
    // Read as an int because extracting into an 8-bit type would take a single character. Only the
    // lowest bit counts: 3 reads as 1, 2 as 0.
    int value = 0;
    if (!(in >> value))
        return false;
    flag = static_cast<std::uint8_t>(value & 1);
    return true;
}

bool readTriple(std::istream& in, Vector3& v)
{
    // The label is consumed without being compared, so the order of the fields decides what they
    // mean. The target changes only once all three numbers have been read.
    std::string label;
    Vector3 read;
    if (!(in >> label >> read.x >> read.y >> read.z))
        return false;
    v = read;
    return true;
}

} // namespace

WorldObject::WorldObject() { attachModel(nullptr); }

WorldObject::WorldObject(Mesh* mesh) { attachModel(mesh); }

// The collision model and the shadow set belong to the object; the mesh is only borrowed and stays
// alive.
WorldObject::~WorldObject()
{
    delete collisionModel;
    delete shadowSet;
}

void WorldObject::attachModel(Mesh* mesh)
{
    model = mesh;
    if (mesh) {
        // These bounds are still in model space; updateTransform moves them into the world.
        boundCentre = mesh->boundingCentre();
        boundRadius = mesh->boundingRadius();
    } else {
        boundCentre = Vector3();
        // A radius of 1 rather than 0 keeps the divisions by boundRadiusSq defined for an object
        // without a mesh.
        boundRadius = 1;
    }
    boundRadiusSq = boundRadius * boundRadius;
}

void WorldObject::setModel(Mesh* mesh) { attachModel(mesh); }

// ---------------------------------------------------------------------------
// Transform

Matrix WorldObject::orientationMatrix(const Vector3& o)
{
    const Matrix h = matrixRotationY(o.x);
    // Each turn is made about an axis already carried along by the turns before it: pitch about
    // the heading-turned x axis, roll about the z axis after both. With a heading of a quarter
    // turn, the pitch axis lies along world z.
    const Matrix p = matrixRotationAxis(vector3TransformNormal(Vector3(1, 0, 0), h), o.y);
    const Vector3 rollAxis = vector3TransformNormal(vector3TransformNormal(Vector3(0, 0, 1), h), p);
    const Matrix r = matrixRotationAxis(rollAxis, o.z);
    return matrixMultiply(matrixMultiply(h, p), r);
}

void WorldObject::updateTransform()
{
    // Written so that NaN takes the minimum too.
    for (float* s : {&scale.x, &scale.y, &scale.z}) {
        if (!(*s > MIN_SCALE))
            *s = MIN_SCALE;
    }
    if (!isUnitScale(scale))
        isScaled = 1;
    // Vectors multiply from the left, so the scale acts first, along the model's own axes, and the
    // translation last, unaffected by scale or rotation.
    worldMatrix = matrixMultiply(matrixMultiply(matrixScaling(scale.x, scale.y, scale.z), orientationMatrix(orientation)),
                                 matrixTranslation(position.x, position.y, position.z));
    if (model) {
        boundCentre = vector3TransformCoord(model->boundingCentre(), worldMatrix);
        // The largest factor keeps the sphere around an unevenly scaled mesh: radius 3 with scale
        // (1, 2, 0.5) gives 6.
        boundRadius = model->boundingRadius() * std::max({scale.x, scale.y, scale.z});
        boundRadiusSq = boundRadius * boundRadius;
    }
}

void WorldObject::getUnscaledTransform(Matrix& out)
{
    out = matrixMultiply(orientationMatrix(orientation), matrixTranslation(position.x, position.y, position.z));
}

void WorldObject::loadCollisionShape(CollisionModel*& target, const char* fileName, Mesh* mesh)
{
    // Without a mesh the target keeps whatever it held.
    if (!mesh)
        return;
    std::unique_ptr<CollisionModel> made;
    if (const std::optional<std::string> shapes = shapeFileName(fileName))
        made = readShapeFile(*shapes, *mesh);
    if (!made)
        made = std::make_unique<CollisionModel>(boundsOf(*mesh));
    Matrix transform = worldMatrix;
    if (!isUnitScale(scale)) {
        isScaled = 1;
        // The scale goes into the shape itself, so the transform handed over must be free of it,
        // or it would be applied twice.
        made->scaleModel(scale);
        getUnscaledTransform(transform);
    }
    // Twice, so that the previous and current transforms agree and the first
    // swept test sees no motion.
    made->setModelTransform(transform);
    made->setModelTransform(transform);
    // The old model goes only after its replacement is complete.
    delete target;
    target = made.release();
}

// ---------------------------------------------------------------------------
// Scene block

void WorldObject::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    // The field order is the contract with readSceneBlock, which begins at ALPHA: whoever reads a
    // scene has to consume TYPE and the type name first.
    out << "TYPE " << objectTypeName(objectType) << "  \t";
    out << "ALPHA " << int(alphaBlend) << " " << int(alphaTest) << "  \t";
    out << (modelFileName ? *modelFileName : std::string("NULL")) << "  \t";
    out << "POS " << position.x << " " << position.y << " " << position.z << "  \t";
    out << "OR " << orientation.x << " " << orientation.y << " " << orientation.z << "  \t";
    out << "SC " << scale.x << " " << scale.y << " " << scale.z << "  \t";
    out << "TER " << int(terrainFlag) << " " << terrainValue << "  \t";
    out << "MISC " << int(twoSided) << " " << int(specular) << "  \t";
}

void WorldObject::writeSceneObject(std::ostream& out)
{
    if (!savedInScene)
        return;
    writeSceneBlock(out);
    out << '\n';
}

bool WorldObject::readSceneBlock(std::istream& in, SceneBase* owner)
{
    std::string label;
    if (!(in >> label) || !readFlag(in, alphaBlend) || !readFlag(in, alphaTest))
        return false;
    std::string word;
    if (!(in >> word))
        return false;
    if (!readTriple(in, position) || !readTriple(in, orientation) || !readTriple(in, scale))
        return false;
    float value = 0;
    if (!(in >> label) || !readFlag(in, terrainFlag) || !(in >> value))
        return false;
    terrainValue = value;
    if (!(in >> label) || !readFlag(in, twoSided) || !readFlag(in, specular))
        return false;

    // "NULL" is what the writer puts for an object without a model.
    Mesh* mesh = nullptr;
    if (word == "NULL") {
        modelFileName.reset();
    } else {
        modelFileName = word;
        // Without an owner the file name is kept but no mesh is attached.
        mesh = owner ? owner->getModel(word) : nullptr;
    }
    WorldObject::attachModel(mesh);
    // Needs the mesh for the bounds, and has to precede the collision shape, which copies
    // worldMatrix and relies on the clamped scale.
    updateTransform();
    loadCollisionShape(collisionModel, modelFileName ? modelFileName->c_str() : nullptr, model);
    return true;
}

// ---------------------------------------------------------------------------
// Culling and level of detail

void WorldObject::cullToFrustum(Renderer* renderer)
{
    if (!model) {
        frustumVisible = 0;
        return;
    }
    // One test serves until frustumDone is cleared; the earlier answer stands even if the object
    // has moved since.
    if (frustumDone)
        return;
    frustumVisible = !renderer->sphereOutsideFrustum(&boundCentre.x, boundRadius);
    frustumDone = 1;
}

void WorldObject::cullByDistance(const Vector3& eye)
{
    // Squared distance over squared radius measures apparent size without a root: radius 2 at
    // distance 100 gives 10000 / 4 = 2500. This step can only hide an object, so it belongs after
    // cullToFrustum, which would otherwise overwrite its result.
    sortKey = vector3LengthSq(eye - boundCentre);
    if (!scene)
        return;
    // A degenerate mesh has no size to be seen at.
    if (!(boundRadiusSq > 0) || sortKey / boundRadiusSq > scene->setup.objectVisibility)
        frustumVisible = 0;
}

void WorldObject::cullForReflection(Renderer* renderer, const Matrix& mirrorMatrix, const Plane& plane)
{
    if (!model) {
        reflectionVisible = 0;
        return;
    }
    if (reflectionDone)
        return;
    const float ratio = scene ? scene->setup.objectVisibility : 0.0f;
    if (!(boundRadiusSq > 0) || (scene && sortKey / boundRadiusSq > ratio)) {
        reflectionVisible = 0;
    } else {
        // The sphere is tested where its mirror image lies; an image wholly on the plane's
        // positive side is dropped before the frustum test.
        const Vector3 mirrored = vector3TransformCoord(boundCentre, mirrorMatrix);
        if (planeDotCoord(plane, mirrored) > boundRadius)
            reflectionVisible = 0;
        else
            reflectionVisible = !renderer->sphereOutsideFrustum(&mirrored.x, boundRadius);
    }
    reflectionDone = 1;
}

void WorldObject::selectLod()
{
    if (!scene)
        return;
    lodLevel = -1;
    if (!(boundRadiusSq > 0))
        return;
    const float r = sortKey / boundRadiusSq;
    static constexpr float PHOTO[4] = {400000, 240000, 80000, 32000};
    static constexpr float MODELLED[4] = {100000, 60000, 20000, 8000};
    const float* limits = scene->photoSky ? PHOTO : MODELLED;
    // Runs from the coarsest level down, so the finest level whose limit still holds wins. With
    // the MODELLED limits a ratio of 50000 passes 100000 and 60000 but not 20000, giving level 2;
    // from 100000 upwards it stays -1, and no shadow level is drawn.
    for (int level = 3; level >= 0; --level) {
        if (r < limits[3 - level])
            lodLevel = level;
    }
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

void beginAlphaStates(Renderer* renderer, bool alphaTest, bool alphaBlend)
{
    if (alphaTest) {
        GfxDevice* device = renderer->device();
        device->setRenderState(RS_ALPHATESTENABLE, 1);
        // With a reference of 1, only texels of alpha 0 are rejected.
        device->setRenderState(RS_ALPHAREF, 1);
        device->setRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    }
    if (alphaBlend)
        renderer->enableAlphaBlend();
}

void endAlphaStates(Renderer* renderer)
{
    renderer->device()->setRenderState(RS_ALPHATESTENABLE, 0);
    renderer->disableAlphaBlend();
}

} // namespace

void WorldObject::drawModel(Renderer* renderer)
{
    if (!model)
        return;
    beginAlphaStates(renderer, alphaTest, alphaBlend);
    if (specular)
        renderer->device()->setRenderState(RS_SPECULARENABLE, 1);
    renderer->setWorldTransform(worldMatrix);
    const bool opaque = opacity == 1.0f;
    const auto draw = [&] {
        if (opaque)
            renderer->drawMesh(model);
        else
            renderer->drawMeshWithOpacity(model, opacity);
    };
    // A partly transparent object neither tests nor writes depth, so it blends over whatever the
    // frame already holds.
    if (!opaque) {
        renderer->setZWriteEnable(false);
        renderer->setZEnable(0);
    }
    // Back faces go first so that the front faces blend over them; the second mode is also the one
    // left set for later draws.
    if (twoSided) {
        renderer->setCullMode(CULL_CW);
        draw();
        renderer->setCullMode(CULL_CCW);
    }
    draw();
    if (!opaque) {
        renderer->setZWriteEnable(true);
        renderer->setZEnable(1);
    }
    endAlphaStates(renderer);
    renderer->device()->setRenderState(RS_SPECULARENABLE, 0);
}

bool WorldObject::drawObject(Renderer* renderer)
{
    if (!frustumVisible)
        return false;
    // A scaled world matrix changes the length of the normals, which would alter the lighting.
    renderer->device()->setRenderState(RS_NORMALIZENORMALS, isScaled ? 1 : 0);
    drawModel(renderer);
    // Shadows multiply what is already in the frame, so the model has to be drawn first.
    drawReceivedShadows(renderer);
    return true;
}

void WorldObject::drawReflected(Renderer* renderer, const Plane& plane)
{
    if (!model)
        return;
    beginAlphaStates(renderer, alphaTest, alphaBlend);
    // The reflection applies after the world transform because its plane is given in world space.
    renderer->setWorldTransform(matrixMultiply(worldMatrix, matrixReflect(plane)));
    // The reflection pass culls clockwise: a two-sided object's back faces show with the other mode.
    if (twoSided) {
        renderer->setCullMode(CULL_CCW);
        renderer->drawMesh(model);
        renderer->setCullMode(CULL_CW);
    }
    renderer->drawMesh(model);
    endAlphaStates(renderer);
}

// ---------------------------------------------------------------------------
// Behaviour hooks of derived objects

void WorldObject::stepObject(float) {}
void WorldObject::animateObject(float) {}
bool WorldObject::canCollideWith(WorldObject*) { return true; }
void WorldObject::onCollision(const Vector3*, const Vector3*, const float*, int, WorldObject*) {}

} // namespace vx
