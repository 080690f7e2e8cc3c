#pragma once
// A plain terrain mesh of a three-dimensional landscape (a "TER_SQUARE"
// object), drawn like any static object; a photographic landscape's ground
// shows through its panorama instead.

#include "world/WorldObject.h"

namespace vx {

class TerrainSquare : public WorldObject {
public:
    TerrainSquare();

    void drawModel(Renderer* renderer) override;
};

} // namespace vx
