/*
 * Builds a landscape scene and an aircraft from the stored settings. buildSceneSetup() turns the
 * settings into a set-up record, which loadLandscapeScene() hands to the loader for the
 * landscape's kind; loadFlyingModel() then creates the aircraft, inside that scene when one is
 * given. File names are relative, so the loads depend on the current directory, which is switched
 * for the length of a scope. Settings, name lists, renderer and sound device are globals that must
 * be ready before the calls.
 */
#include "screens/FlightLoading.h"

#include "aircraft/FlyingModel.h"
#include "aircraft/FuelTankPart.h"
#include "host/files/Files.h"
#include "platform/Mesh.h"
#include "scenery/Landscape3D.h"
#include "scenery/PhotoLandscape.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/Settings.h"
#include "world/Scene.h"

namespace vx {

// release() gives up the smart pointer's ownership, so whoever receives the raw scene pointer has
// to delete it.
LandscapeLoader landscape3dLoader = [](const std::string& sceneFile, const SceneSetup& setup, SoundDevice* device) {
    return loadLandscape3D(sceneFile, setup, device).release();
};
LandscapeLoader photoLandscapeLoader = [](const std::string& sceneFile, const SceneSetup& setup, SoundDevice* device) {
    return loadPhotoLandscape(sceneFile, setup, device).release();
};

namespace {

// 0 or 1 as stored; anything else takes `otherwise`.
std::uint8_t flagOr(int32_t value, std::uint8_t otherwise)
{
    return value == 0 || value == 1 ? std::uint8_t(value) : otherwise;
}

bool validIndex(int index, const std::vector<std::string>& names)
{
    return index >= 0 && index < int(names.size());
}

} // namespace

SceneSetup buildSceneSetup(bool photo)
{
    const GraphicsSettings& g = settings.graphics;
    SceneSetup setup;
    setup.shadowDetail = g.shadowDetail == 1 ? 256 : 128;
    setup.particleFx = flagOr(g.particleFx, 1);
    const bool sound = settings.sound.enabled;
    // With sound switched off both volumes become 0, whatever levels are stored, and the stored
    // levels stay untouched.
    setup.soundFxVolume = sound ? settings.sound.soundFxVolume : 0;
    setup.engineFxVolume = sound ? settings.sound.engineFxVolume : 0;
    // A photographic landscape ignores most graphics choices and takes fixed values; shadows,
    // particles and the photo resolution still follow the settings.
    if (photo) {
        setup.envMapping = 0;
        setup.reflectionSize = 0;
        setup.wavyReflections = 0;
        setup.terrainBumpmapping = 0;
        setup.terrainDetail = 0;
        setup.terrainObjects = 1;
        setup.terrainExtent = 0;
        setup.objectVisibility = 50000.0f;
        setup.photoRes = flagOr(g.photoRes, 0);
        return setup;
    }
    setup.envMapping = g.envMapping;
    static constexpr int32_t REFLECTION_SIZES[] = {0, 128, 256, 512, 1024};
    // The stored value is an index, so 3 gives 512, while -1 or 7 falls back to 256 instead of
    // reading outside the table.
    setup.reflectionSize = g.reflections >= 0 && g.reflections <= 4 ? REFLECTION_SIZES[g.reflections] : 256;
    setup.wavyReflections = flagOr(g.wavyReflections, 1);
    setup.terrainBumpmapping = flagOr(g.terrainBumpmapping, 1);
    setup.terrainDetail = flagOr(g.terrainDetail, 1);
    setup.terrainObjects = flagOr(g.terrainObjects, 1);
    setup.terrainExtent = flagOr(g.terrainExtent, 0);
    static constexpr float VISIBILITIES[] = {15000.0f, 50000.0f, 120000.0f};
    setup.objectVisibility = g.objectVisibility >= 0 && g.objectVisibility <= 2 ? VISIBILITIES[g.objectVisibility]
                                                                                 : 50000.0f;
    setup.photoRes = 0;
    return setup;
}

bool loadLandscapeScene(Scene*& sceneOut, int landscapeIndex, bool photo)
{
    // Cleared first so that every failure leaves null. A scene already held in this pointer is not
    // deleted, so the caller must do that beforehand.
    sceneOut = nullptr;
    const std::vector<std::string>& names = photo ? landscapePhotoNames : landscape3dNames;
    const LandscapeLoader& loader = photo ? photoLandscapeLoader : landscape3dLoader;
    // An empty std::function would throw when called, so an unset loader is refused here along
    // with a bad index.
    if (!validIndex(landscapeIndex, names) || !loader)
        return false;
    const std::string& name = names[landscapeIndex];
    {
        ScopedDirectory folder(installPath(std::string(photo ? "landscapes/photo/" : "landscapes/3d/") + name));
        if (!folder.ok())
            return false;
        sceneOut = loader(name + ".scn", buildSceneSetup(photo), soundDevice);
        const int32_t envMapping = settings.graphics.envMapping;
        if (photo && sceneOut && (envMapping == 1 || envMapping == 2))
            sceneOut->loadEnvironmentPicture(graphicsDevice, "envMap.bmp");
    }
    // The water reflection's targets, for the reflection size the scene was set up with.
    if (sceneOut)
        sceneOut->createReflectionTargets(renderer);
    if (sceneOut) {
        // Without it the fire key does nothing.
        ScopedDirectory pictures(installPath("pics"));
        if (pictures.ok())
            loadMeshFile(sceneOut->bulletMesh, renderer, "bulletmesh.x");
    }
    changeDirectory(installDir);
    return sceneOut != nullptr;
}

bool loadFlyingModel(FlyingModel*& modelOut, Scene* scene, int modelIndex)
{
    modelOut = nullptr;
    if (!validIndex(modelIndex, modelNames))
        return false;
    ScopedDirectory models(installPath("models"));
    if (!models.ok())
        return false;
    // A scene's model is created through the scene, which counts it in its list; without a scene
    // the caller alone holds the new model.
    FlyingModel* model = scene ? scene->createFlyingModel<FlyingModel>() : new FlyingModel();
    if (!model)
        return false;
    if (model->loadModelFile(modelNames[modelIndex], renderer, soundDevice) != 0) {
        // The new model sits in the scene's last slot. It is taken off the list before the delete,
        // or the scene would keep a dangling pointer.
        if (scene)
            scene->flyingModels[--scene->flyingModelCount] = nullptr;
        delete model;
        return false;
    }
    model->placeAt(Vector3());
    // The matrices are refreshed after the model is put at the origin and before its bounds are
    // taken, and it joins the scene only after that.
    model->updateWorldMatrices();
    model->computeModelBounds();
    if (scene)
        model->addToScene(scene);
    modelOut = model;
    return true;
}

void copyFailureSettingsToModel(FlyingModel* model)
{
    if (!model)
        return;
    const FailureSettings& f = settings.failures;
    for (int i = 0; i < model->numParts; ++i) {
        // Parts of other kinds give null from the cast and are skipped, so an aircraft with
        // several tanks gets the same level in each.
        if (auto* tank = dynamic_cast<FuelTankPart*>(model->parts[i])) {
            tank->unlimitedFuel = f.unlimitedFuel;
            tank->setFillLevel(float(f.fuelTank));
        }
    }
    model->setFailureSettings(f.servo, f.airframe, f.engine, f.gear);
    model->indestructible = f.indestructable;
}

} // namespace vx
