#pragma once
// Base of everything that lives in a scene: scenery, particle emitters,
// aircraft parts, bullets. A plain WorldObject is the STANDARD scene object:
// a static mesh with optional collision shapes.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/math/Matrix.h"
#include "host/math/Plane.h"
#include "host/math/Vector.h"
#include "world/ObjectType.h"

namespace vx {

class Mesh;
class Renderer;
class CollisionModel;
class ShadowTextureSet;
class ShadowRasterizer;
class SceneBase;

class WorldObject {
public:
    WorldObject();
    explicit WorldObject(Mesh* mesh);
    virtual ~WorldObject();
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    virtual void drawModel(Renderer* renderer);
    virtual bool drawObject(Renderer* renderer);
    virtual void renderShadowTexture(Renderer* renderer);
    virtual void drawReceivedShadows(Renderer* renderer);
    virtual void drawReflected(Renderer* renderer, const Plane& plane);
    virtual void stepObject(float dt);
    virtual void animateObject(float dt);
    virtual bool canCollideWith(WorldObject* other);
    // `other` is null for contacts with the ground.
    virtual void onCollision(const Vector3* positions, const Vector3* normals, const float* depths, int count,
                             WorldObject* other);
    virtual void cullToFrustum(Renderer* renderer);
    virtual void cullForReflection(Renderer* renderer, const Matrix& mirrorMatrix, const Plane& plane);
    virtual void cullByDistance(const Vector3& eye);
    virtual void selectLod();
    virtual void setModel(Mesh* mesh);
    virtual void updateTransform();
    virtual void getUnscaledTransform(Matrix& out);
    virtual void writeSceneBlock(std::ostream& out);
    // False when the stream ran out or held a malformed value; the fields read
    // up to then are kept and no mesh or collision model is attached.
    virtual bool readSceneBlock(std::istream& in, SceneBase* scene);
    virtual void loadCollisionShape(CollisionModel*& model, const char* fileName, Mesh* mesh);

    // The light camera of the object's shadow: the look-at from the sun and
    // an orthographic box shadowViewScale() shadow sizes wide; false without
    // a scene or a shadow size to project (WorldObjectShadows.cpp).
    bool shadowLightCamera(Matrix& view, Matrix& projection) const;
    virtual float shadowViewScale() const { return 2.05f; }

    // The object's whole block, derived values included, ended by a line break
    // so that a written scene reads back block by block; nothing when the
    // object is not saved in the scene.
    void writeSceneObject(std::ostream& out);
    // Orientation from heading, pitch and roll (radians), as updateTransform builds it.
    static Matrix orientationMatrix(const Vector3& orientation);

    Matrix worldMatrix = Matrix::identity();
    Vector3 boundCentre;
    float boundRadius = 1;
    float boundRadiusSq = 1;
    int objectType = STANDARD;
    Mesh* model = nullptr;
    CollisionModel* collisionModel = nullptr;
    int objectIndex = -1;
    int bodyIndex = -1;
    std::uint8_t isDynamic = 0;
    std::uint8_t isCollidable = 1;
    std::uint8_t alphaBlend = 0;
    std::uint8_t alphaTest = 0;
    float opacity = 1.0f;
    std::uint8_t frustumVisible = 0;
    std::uint8_t frustumDone = 0;
    std::uint8_t reflectionVisible = 0;
    std::uint8_t reflectionDone = 0;
    float sortKey = 0;
    std::uint8_t twoSided = 0;
    std::uint8_t specular = 0;
    std::uint8_t hiddenInEnvironment = 0;
    int lodLevel = -1;
    ShadowTextureSet* shadowSet = nullptr;
    float shadowSize = 0;
    Vector3 shadowOffset;
    Vector3 shadowCentre;
    std::uint8_t receivesShadows = 1;
    std::uint8_t collisionVisited = 0;
    std::uint8_t collisionDone = 0;
    // Minimum column, maximum column, minimum row, maximum row in the object grid.
    int gridCells[4] = {-1, -1, -1, -1};
    SceneBase* scene = nullptr;
    std::optional<std::string> modelFileName;
    Vector3 position;
    Vector3 orientation;
    Vector3 scale{1, 1, 1};
    std::uint8_t isScaled = 0;
    std::uint8_t terrainFlag = 1;
    float terrainValue = 0;
    std::uint8_t savedInScene = 1;

protected:
    // The matrix from world space onto the current shadow level's texels;
    // false when the level needs no rendering in this pass or there is no
    // shadow to project.
    bool shadowLevelToTexels(Matrix& worldToTexels) const;

private:
    void attachModel(Mesh* mesh);
};

// Whether q, projected onto the plane, lies within r1 + r2 of point.
bool isNearPlaneProjection(const Plane& plane, const Vector3& point, float r1, const Vector3& q, float r2);

} // namespace vx
