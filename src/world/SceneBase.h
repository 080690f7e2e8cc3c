#pragma once
// The container half of a scene: every world object of the landscape and
// the aircraft, the body list the physics step walks, the mesh cache objects
// share by file name, start positions, thermals, wind, the ground model and
// object grids, camera, light and fog values and the pilots' views.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/math/Matrix.h"
#include "host/math/Vector.h"
#include "world/Cameras.h"
#include "world/CollisionShape.h"
#include "world/EnvironmentMaps.h"
#include "world/SceneRender.h"
#include "world/SceneSetup.h"
#include "world/ShadowReceiverBatch.h"
#include "world/SoundSource.h"
#include "world/StartPositions.h"
#include "world/ThermalRecord.h"
#include "world/WindField.h"

namespace vx {

class GfxBaseTexture;
class GraphicsDevice;
class Renderer;
class Mesh;
class WorldObject;
class PhysicsBody;
class WaterObject;
class GroundModel;
class ObjectGrid;
class ObjectTreeNode;
class ParticleEmitter;
class SplatTerrainRenderer;
class UiTexture;
class SoundDevice;

class SceneBase {
public:
    static constexpr int MAX_OBJECTS = 16384;
    static constexpr int MAX_MODELS = 4096;
    static constexpr int MAX_THERMALS = 16;
    static constexpr int MAX_REFLECTIVE_WATERS = 8;
    static constexpr int MAX_SOUND_SOURCES = 128;

    // The capacity value is ignored: the lists always hold MAX_OBJECTS.
    SceneBase(int capacity, const SceneSetup& setup);
    explicit SceneBase(const SceneSetup& setup) : SceneBase(0, setup) {}
    virtual ~SceneBase();
    SceneBase(const SceneBase&) = delete;
    SceneBase& operator=(const SceneBase&) = delete;

    // Without a physics world: steps every object, re-grids the bodies and
    // tells each body of its ground contacts.
    virtual void stepScene(float dt);
    // Contacts between a body and an object sharing a grid cell, reported to both.
    virtual void collideObjects(WorldObject* a, WorldObject* b);

    // False when the list is full; the caller still owns the object then.
    bool addObject(WorldObject* object);
    // True while the object is in the scene's list, and so the scene's to delete.
    bool holdsObject(const WorldObject* object) const;
    // The object leaves every list and grid of the scene but is not deleted.
    // During a step its slots stay empty until the step ends, so the loops
    // neither skip the object moved into its place nor reach a deleted one.
    void removeObject(int index);
    // Removes and deletes the object; during a step only when the step ends,
    // so an object may discard itself or its partner from any step callback.
    void discardObject(WorldObject* object);

    // Normalises the record's direction in place, then appends it to list 0 to 3.
    void addStartPosition(StartPosition& record, int list);
    void normalizeStartDirections();
    // Stores the thermal and adds its visible tube; nothing beyond MAX_THERMALS.
    void addThermal(const ThermalRecord& record);
    // Shared meshes by file name, compared without regard to case.
    // Null for an empty name, a file that does not load (a later request
    // tries again) or a new name when the cache is full.
    Mesh* getModel(const std::string& fileName);
    int modelCount() const { return static_cast<int>(cachedModels.size()); }
    // The ground model from every terrain mesh (TER_SPLAT, TER_SQUARE) in list order.
    void buildGroundModel();
    // The culling tree over the static objects in list order and the scene bounds.
    void buildObjectTree();
    void animateObjects(float dt);

    // The render pass (SceneRender.cpp).
    void renderScene(Renderer* renderer, const Matrix& view, const Vector3& eye, const Vector3& at,
                     const Vector3& direction);
    void renderFirstView(Renderer* renderer) { renderView(renderer, 0); }
    void renderView(Renderer* renderer, int pilot);
    // Without them (refused, or reflections off) every water draws without a reflection.
    void createReflectionTargets(Renderer* renderer);
    void drawSplatTerrain(Renderer* renderer);
    void renderReflection(Renderer* renderer);
    void drawObjectList(Renderer* renderer);
    // A photographic landscape's projection and panorama, before the objects.
    void renderPanorama(Renderer* renderer);

    // Environment maps and the second view (EnvironmentMaps.cpp, SecondView.cpp).
    // Without their targets (refused, or the mode not chosen) each does nothing.
    void createEnvironmentTextureTargets(Renderer* renderer);
    void createEnvironmentCubeTargets(Renderer* renderer);
    void renderEnvironmentMap(Renderer* renderer, const Vector3& position);
    void renderEnvironmentTexture(Renderer* renderer, const Vector3& position, const Vector3& towards,
                                  const Vector3& up);
    // The shadow receiver batch and the environment targets of this device
    // (the flight makes the reflection targets once the landscape is loaded).
    void createDeviceTargets(Renderer* renderer);
    // A picture of the surroundings as the environment texture, where no
    // target renders one (a photographic landscape); none when it does not load.
    void loadEnvironmentPicture(GraphicsDevice* graphics, const std::string& fileName);
    // Pilot 0's second camera in a corner of the current viewport.
    void renderMulticam(Renderer* renderer);

    float groundHeightAt(float x, float z) const;
    float waterLevelAt(const Vector3& point) const;
    float surfaceHeightAt(float x, float z) const;
    void keepAboveGround(Vector3& point) const;
    // Top of the STANDARD object the point is inside of, 0 when none.
    float standardObjectTopAt(const Vector3& point) const;

    bool isStepping() const { return stepping; }

    // Sound sources (SoundSource.cpp). The wave file is looked for in the
    // current directory's "sounds" folder, or in the current directory when
    // there is none. Index, or -1 when MAX_SOUND_SOURCES exist.
    int addSound(const std::string& fileName);
    // The shot, hit, splash and break-off sounds, in that order.
    void loadEffectSounds();
    // Plays the source once at the position; nothing for a negative index or
    // a source without sound.
    void playSoundAt(int index, const Vector3& position);
    // Once per frame: moves, stops, loops or repeats every ambient source.
    void updateSoundSources(const Vector3& listener, int elapsedMs);
    void stopSoundSources();
    void applySoundSourceVolumes();

    // Object tree bounds.
    Vector3 sceneMin{-1000, -1, -1000};
    Vector3 sceneSize{2000, 1000, 2000};
    // Object grid layout.
    float gridOriginX = -2000, gridOriginZ = -2000;
    float gridSizeX = 4000, gridSizeZ = 4000;
    int gridColumns = 100, gridRows = 100;

    float nearClip = 0.2f;
    float farClip = 10000.0f;
    float cullingDistance = 2000.0f;
    float viewRange = 5000.0f;
    float viewRangeSq = 25000000.0f;
    float fieldOfView = 0.7853982f;
    // fieldOfView times the aspect ratio, set with the flight's view.
    float horizontalFieldOfView = 1.0471976f;

    StartPosition startLists[START_LIST_COUNT][START_LIST_CAPACITY];
    int startCounts[START_LIST_COUNT] = {0, 0, 0, 0};
    StartPosition customStart;

    ThermalRecord thermals[MAX_THERMALS];
    int thermalCount = 0;
    std::uint8_t thermalsShown = 0;
    // Builds the visible tube object around a tube mesh; unset, thermals have no tube.
    std::function<std::unique_ptr<WorldObject>(std::unique_ptr<Mesh>)> makeThermalTube;

    WindField windField;

    std::vector<WorldObject*> objects;
    std::vector<WorldObject*> visibleObjects;
    std::vector<WorldObject*> visibleBlended;
    std::vector<WorldObject*> reflectedObjects;
    std::vector<WorldObject*> reflectedBlended;
    // Dynamic and collidable objects, each with its own rigid body.
    std::vector<PhysicsBody*> bodies;

    std::vector<std::unique_ptr<Mesh>> cachedModels;
    std::vector<std::string> cachedModelNames;

    std::unique_ptr<GroundModel> groundModel;
    // The culling tree over the static objects; without one every object is culled singly.
    std::unique_ptr<ObjectTreeNode> objectTree;
    std::unique_ptr<ObjectGrid> staticGrid;
    std::unique_ptr<ObjectGrid> dynamicGrid;

    // The terrain shadow map of a three-dimensional landscape; null without one.
    std::unique_ptr<UiTexture> terrainShadowMap;
    // The scenery layer makes the splat terrain renderer and hands its own
    // deleter along, as this layer cannot see the class.
    std::unique_ptr<SplatTerrainRenderer, void (*)(SplatTerrainRenderer*)> splatRenderer{nullptr, nullptr};
    // The program's sound device, handed over by the landscape loader; may be null.
    SoundDevice* soundDevice = nullptr;
    std::vector<std::unique_ptr<SoundSource>> soundSources;
    int fireSoundIndex = -1;
    int hitSoundIndex = -1;
    int splashSoundIndex = -1;
    int breakSoundIndex = -1;
    // The puff of a bullet's hit; emits only when asked and is not in the object list.
    std::unique_ptr<ParticleEmitter> bulletSmoke;
    // Loaded by the flight; null until then, and no bullet is fired without it.
    std::unique_ptr<Mesh> bulletMesh;

    Matrix viewMatrix = Matrix::identity();
    Vector3 cameraEye, cameraAt, cameraDirection;

    std::uint32_t ambientColour = 0xff777777;
    Vector3 sunPosition{5000, 10000, 5000};
    Vector3 sunDiffuse{1, 1, 1};
    Vector3 sunSpecular{1, 1, 1};
    std::uint32_t fogColour = 0xffccccee;
    float fogStart = 3000.0f;
    float fogEnd = 9000.0f;
    // 0: only the depth buffer is cleared.
    std::uint32_t clearColour = 0;
    // Read from the scene file; nothing uses it.
    std::uint32_t secondColour = 0x774444ff;

    std::uint8_t inEnvironmentPass = 0;
    std::uint8_t inSecondView = 0;
    std::uint8_t previewMode = 0;

    SceneSetup setup;
    WorldObject* sun = nullptr;
    WaterObject* reflectiveWaters[MAX_REFLECTIVE_WATERS] = {};
    int reflectiveWaterCount = 0;

    // The splat renderer as the render pass sees it; set beside splatRenderer.
    TerrainRenderer* terrainRenderer = nullptr;
    ReflectionTargets reflectionTargets;
    // The visible patches handed to the terrain renderer.
    std::vector<WorldObject*> splatPatches;
    // Not owned: the environment targets or the landscape loader fill these.
    GfxBaseTexture* environmentTexture = nullptr;
    GfxBaseTexture* secondEnvironmentTexture = nullptr;
    EnvironmentTargets environmentTargets;
    std::unique_ptr<UiTexture> environmentPicture;
    ShadowReceiverBatch shadowReceiverBatch;

    // The second view: 0 off, else 1 to 4 (smaller as it grows); corners
    // 0 to 3 from the top right clockwise; the pilot's camera it shows.
    int multicamSize = 0;
    int multicamCorner = 0;
    int multicamMode = CAMERA_STAND;

    // The panorama of a photographic landscape, set by its loader.
    std::unique_ptr<Panorama> photoSky;

    Vector3 secondViewTarget;
    PilotView views[MAX_PILOTS];

    // Shared by every call of one step; room for any producer's overshoot.
    Vector3 contactPositions[CONTACT_LIST_CAPACITY];
    Vector3 contactNormals[CONTACT_LIST_CAPACITY];
    float contactDepths[CONTACT_LIST_CAPACITY] = {};

protected:
    void beginStep() { stepping = true; }
    // Closes the gaps removals left during the step and deletes what was discarded.
    void endStep();
    void takeOut(WorldObject* object);
    // Contacts of a with b into the scene's lists: floating contacts against
    // water, swept contacts between two collision models.
    int gatherContacts(WorldObject* a, WorldObject* b);

    bool stepping = false;

private:
    void compactLists();

    bool listsHaveGaps = false;
    std::vector<WorldObject*> discarded;
};

} // namespace vx
