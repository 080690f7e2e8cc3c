#pragma once
// The scene of a flight: the scene base plus the physics world, the aircraft
// flying in it and the fixed 10 ms step; start positions and cameras of the
// pilots.

#include <memory>

#include <ode/ode.h>

#include "world/ContactDispatch.h"
#include "world/SceneAircraft.h"
#include "world/SceneBase.h"

namespace vx {

class Scene : public SceneBase {
public:
    static constexpr int MAX_AIRCRAFT = 100;

    Scene(int capacity, const SceneSetup& setup);
    ~Scene() override;

    // A new, empty aircraft owned by the scene; null when MAX_AIRCRAFT exist.
    template <class Aircraft> Aircraft* createFlyingModel()
    {
        if (flyingModelCount >= MAX_AIRCRAFT)
            return nullptr;
        auto* aircraft = new Aircraft();
        flyingModels[flyingModelCount++] = aircraft;
        return aircraft;
    }

    void stepScene(float dt) override;
    void collideObjects(WorldObject* a, WorldObject* b) override;
    int createContactJoints(PhysicsBody* a, PhysicsBody* b, const Vector3* positions, const Vector3* normals,
                            const float* depths, int count, int partnerType);
    void stepPhysicsWorld(float dt);
    void updateAircraftSounds();
    void stopAllSounds();
    void applySoundVolumes();

    // Start positions and placement.
    void getStartPosition(int pilot, StartPosition& out);
    void advanceStartPositions();
    void resetAllAircraft();
    void resetAircraft(int pilot);
    void launchAircraft(int pilot);
    void launchAircraftFast(int pilot);

    // The pilot's aircraft's environment, as the environment mode asks (EnvironmentMaps.cpp).
    void renderAircraftEnvironment(Renderer* renderer, int pilot);
    void renderAircraftEnvironmentMap(Renderer* renderer, int pilot);
    void renderAircraftEnvironmentTexture(Renderer* renderer, int pilot);

    // Cameras, after every physics step.
    void updateCameras();
    void cycleCamera(int pilot);

    SceneAircraft* flyingModels[MAX_AIRCRAFT] = {};
    int flyingModelCount = 0;
    int pilotCount = 0;
    int startIndex[MAX_PILOTS] = {};
    float standZoom = 20.0f;
    float chaseDistanceSq = 100.0f;

    dContact contacts[MAX_CONTACT_JOINTS] = {};

private:
    // A pilot's start and the surface under it (flat ground at 0 without a ground model).
    struct StartSite {
        StartPosition start;
        Vector3 point, heading, normal;
        float ground = 0, water = 0;
    };
    // The pilot's aircraft reset upright at the origin, and its start; null for no such pilot.
    SceneAircraft* prepareStart(int pilot, StartSite& site);
    void launch(int pilot, const Vector3& velocityScale, float verticalSpeed, float chaseRise);
};

} // namespace vx
