/*
 * Builds a scene from a short scene file, a ground mesh and a ring of photographs shown by a
 * PhotoSky. The extent read first fixes all scene dimensions, the light, fog and colour readers
 * are those of the three-dimensional loader, and the sky's angles, ground, photographs and start
 * positions follow before the scene is finalised. Files are looked up in the current directory,
 * which is not changed here. Bad values or a missing ground give null, while a missing photograph
 * or bump map does not stop the load.
 */
#include "scenery/PhotoLandscape.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>

#include "host/files/Files.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "scenery/Landscape3D.h"
#include "scenery/PhotoSky.h"
#include "scenery/SceneFinaliser.h"
#include "scenery/TerrainSquare.h"
#include "shell/Globals.h"
#include "widgets/UiTexture.h"
#include "world/GroundModel.h"
#include "world/Scene.h"

namespace vx {

namespace {

constexpr float BUMP_SCALE = 0.02f;

// Also refuses a value that parses but is not finite.
bool readLabelledFloat(std::istream& in, float& value)
{
    std::string label;
    return static_cast<bool>(in >> label >> value) && std::isfinite(value);
}

// Derives the scene from one length, centred on the origin. An extent of 500 gives x and z from
// -1000 to 1000, y from -1 to 999, a ten by ten grid over that square and a far clip of 1000.
void setExtent(SceneBase& scene, float e)
{
    scene.viewRange = e;
    scene.viewRangeSq = e * e;
    scene.sceneMin = Vector3(-2 * e, -1, -2 * e);
    scene.sceneSize = Vector3(4 * e, 2 * e, 4 * e);
    scene.gridOriginX = scene.gridOriginZ = -2 * e;
    scene.gridSizeX = scene.gridSizeZ = 4 * e;
    scene.gridColumns = scene.gridRows = 10;
    scene.nearClip = 0.1f;
    scene.farClip = 2 * e;
}

// In the back buffer's own format, unless that is the usual X8R8G8B8.
std::unique_ptr<UiTexture> loadPhotograph(const std::string& name)
{
    // Tested here because the device is asked for its format before loadTexture makes its own
    // check.
    if (!graphicsDevice)
        return nullptr;
    const GfxFormat format = graphicsDevice->backBufferFormat();
    return format == FMT_X8R8G8B8 ? loadTexture(name) : loadTexture(name, format, 0);
}

} // namespace

std::unique_ptr<Scene> loadPhotoLandscape(const std::string& sceneFile, const SceneSetup& setup,
                                          SoundDevice* soundDevice)
{
    const std::optional<std::string> path = findPlainName(sceneFile);
    if (!path)
        return nullptr;
    std::ifstream in(*path);
    if (!in)
        return nullptr;

    auto scene = std::make_unique<Scene>(SceneBase::MAX_OBJECTS, setup);
    auto owned = std::make_unique<PhotoSky>();
    // The reference stays valid after the move below, which passes on ownership without moving the
    // sky itself.
    PhotoSky& sky = *owned;
    scene->photoSky = std::move(owned);
    scene->soundDevice = soundDevice;

    float extent = 0, horizon = 0, fieldOfView = 0, vertical = 0;
    if (!readLabelledFloat(in, extent) || !(extent > 0))
        return nullptr;
    setExtent(*scene, extent);
    if (!readLightBlock(in, *scene) || !readFogBlock(in, *scene) || !readLabelledHex(in, scene->clearColour))
        return nullptr;
    // A field of view or vertical extent of 0 would divide the panorama's
    // texture coordinates and pitch limits by zero.
    if (!readLabelledFloat(in, horizon) || !readLabelledFloat(in, fieldOfView) ||
        !readLabelledFloat(in, vertical) || !(fieldOfView > 0) || !(vertical > 0))
        return nullptr;
    in.close();
    sky.horizonFraction = horizon;
    sky.fieldOfView = fieldOfView;
    sky.verticalExtent = vertical;
    sky.setPitchRange(horizon, vertical);

    Mesh* groundMesh = scene->getModel("ground.x");
    if (!groundMesh)
        return nullptr;
    // Held by a plain pointer until the scene accepts it; on refusal it is still ours and has to
    // be deleted.
    auto* ground = new TerrainSquare;
    ground->scene = scene.get();
    ground->modelFileName = "ground.x";
    ground->setModel(groundMesh);
    ground->updateTransform();
    if (!scene->addObject(ground)) {
        delete ground;
        return nullptr;
    }

    std::array<std::unique_ptr<UiTexture>, PHOTO_COUNT> photos;
    for (int k = 0; k < PHOTO_COUNT; ++k) {
        char name[16];
        // File numbers start at 1, so index 0 loads 1.bmp or L1.bmp.
        std::snprintf(name, sizeof name, setup.photoRes ? "%d.bmp" : "L%d.bmp", k + 1);
        photos[size_t(k)] = loadPhotograph(name);
    }
    sky.buildPhotoElements(std::move(photos), graphicsDevice);

    for (int list = 0; list < START_LIST_COUNT; ++list) {
        // This kind of scene file has no start lists, so each list receives this same single
        // position.
        StartPosition start{0, 0, 4, 0, 0, 1, 1};
        scene->addStartPosition(start, list);
    }

    finaliseScene(*scene);
    // Must follow finaliseScene, since the ground model is looked for only then.
    if (std::unique_ptr<Canvas> bumpMap = loadCanvas("bumpmap.bmp"); bumpMap && scene->groundModel)
        scene->groundModel->loadBumpMap(bumpMap.get(), BUMP_SCALE);
    scene->loadEffectSounds();
    return scene;
}

} // namespace vx
