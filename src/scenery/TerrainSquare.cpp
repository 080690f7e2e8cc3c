/*
 * Sets up a non-collidable terrain object whose drawing is skipped while the scene has a photo
 * sky.
 */
#include "scenery/TerrainSquare.h"

#include "world/SceneBase.h"

namespace vx {

TerrainSquare::TerrainSquare()
{
    objectType = TER_SQUARE;
    isCollidable = 0;
}

void TerrainSquare::drawModel(Renderer* renderer)
{
    if (scene && scene->photoSky)
        return;
    WorldObject::drawModel(renderer);
}

} // namespace vx
