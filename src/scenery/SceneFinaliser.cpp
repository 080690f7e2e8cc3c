/*
 * Brings a loaded scene into its final state, in an order where each step feeds the next. The
 * ground model comes first because its width and depth set how far the terrain copies are shifted.
 * The splat renderer then marks empty layers, fades its detail texture and builds coverage meshes,
 * and the copies follow so that they can share those finished meshes. The object tree and the two
 * grids come last, once the copies have joined scene.objects.
 */
#include "scenery/SceneFinaliser.h"

#include <vector>

#include "platform/Mesh.h"
#include "scenery/SplatPatch.h"
#include "scenery/SplatTerrainRenderer.h"
#include "shell/Globals.h"
#include "world/GroundModel.h"
#include "world/ObjectGrid.h"
#include "world/PhysicsBody.h"
#include "world/SceneBase.h"

namespace vx {

namespace {

// Eight copies of every patch read from the file, around the terrain, sharing
// its meshes. The object list grows while the copies are made, so the walk
// goes over the list as it was before.
void addTerrainExtentCopies(SceneBase& scene, SplatTerrainRenderer& terrain)
{
    // Example: with a width of 1000, a source at x = 200 gets copies at -800, 200 and 1200, the
    // middle one just for the rows in front and behind.
    const float width = scene.groundModel ? scene.groundModel->width : 0.0f;
    const float depth = scene.groundModel ? scene.groundModel->depth : 0.0f;
    const std::vector<WorldObject*> snapshot = scene.objects;
    for (WorldObject* object : snapshot) {
        auto* source = object && object->objectType == TER_SPLAT ? dynamic_cast<SplatPatch*>(object) : nullptr;
        // A patch that is itself a copy is never taken as a source, so copies do not multiply.
        if (!source || source->tilingCopy)
            continue;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                if (dx == 0 && dz == 0)
                    continue;
                // Checked before each copy, so the limit can end the walk partway round a source;
                // copies placed so far stay.
                if (static_cast<int>(terrain.patches.size()) >= SplatTerrainRenderer::MAX_PATCHES)
                    return;
                auto* copy = new SplatPatch;
                copy->savedInScene = 0;
                copy->orientation = source->orientation;
                copy->position = source->position;
                copy->scale = source->scale;
                copy->isScaled = source->isScaled;
                // The shift must come before updateTransform, which has to see the final position.
                copy->position.x += width * static_cast<float>(dx);
                copy->position.z += depth * static_cast<float>(dz);
                copy->setModel(source->model);
                copy->updateTransform();
                copy->modelFileName.reset();
                copy->scene = &scene;
                copy->tilingCopy = 1;
                // These are shared pointers, so a copy costs no new meshes; the source's layers
                // must already be marked and built, as finaliseScene sees to.
                copy->layerMeshes = source->layerMeshes;
                copy->layerAbsent = source->layerAbsent;
                copy->shadowMesh = source->shadowMesh;
                copy->hasShadow = source->hasShadow;
                // Until the scene accepts the copy it belongs to this function, so a refusal
                // deletes it and ends the copying.
                if (!scene.addObject(copy)) {
                    delete copy;
                    return;
                }
                // The result needs no check: the copy is not null and room was tested above.
                terrain.addPatch(copy);
            }
        }
    }
}

} // namespace

void finaliseScene(SceneBase& scene, Renderer* meshRenderer)
{
    scene.buildGroundModel();

    SplatTerrainRenderer* terrain = scene.splatRenderer.get();
    if (terrain && !terrain->patches.empty()) {
        // Must be set before the next calls, which compare the patches with this map. The renderer
        // borrows the pointer; the scene keeps the texture.
        terrain->shadowMap = scene.terrainShadowMap.get();
        terrain->markEmptyLayers();
        terrain->fadeDetailMipLevels();
        terrain->buildCoverageMeshes(meshRenderer);
        if (scene.setup.terrainExtent)
            addTerrainExtentCopies(scene, *terrain);
    }

    scene.buildObjectTree();

    // The static objects in list order; the collidable ones go into the static grid.
    std::vector<WorldObject*> statics;
    for (WorldObject* object : scene.objects) {
        if (object && !object->isDynamic)
            statics.push_back(object);
    }
    scene.staticGrid = std::make_unique<ObjectGrid>(scene.gridColumns, scene.gridRows, scene.gridOriginX,
                                                    scene.gridOriginZ, scene.gridSizeX, scene.gridSizeZ);
    for (WorldObject* object : statics) {
        if (object->isCollidable)
            scene.staticGrid->addToGrid(object);
    }
    scene.dynamicGrid = std::make_unique<ObjectGrid>(scene.gridColumns, scene.gridRows, scene.gridOriginX,
                                                     scene.gridOriginZ, scene.gridSizeX, scene.gridSizeZ);
    // Bodies enter the dynamic grid without the isCollidable test made for static objects.
    for (PhysicsBody* body : scene.bodies) {
        if (!body)
            continue;
        scene.dynamicGrid->removeFromGrid(body);
        scene.dynamicGrid->addToGrid(body);
    }
}

void finaliseScene(SceneBase& scene) { finaliseScene(scene, renderer); }

} // namespace vx
