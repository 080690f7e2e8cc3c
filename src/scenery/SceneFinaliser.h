#pragma once
// The last step of every landscape load: the ground model from the terrain
// meshes, the splat renderer's preparation, the "Terrain Extent" copies of
// the patches and the two object grids.

namespace vx {

class SceneBase;
class Renderer;

// The ground model over every TER_SPLAT and TER_SQUARE mesh (mesh
// coordinates), the view range of a modelled landscape, and the repeat of the
// ground when the terrain extends.
void buildGroundModel(SceneBase& scene);

// Coverage meshes are made through meshRenderer (their materials' textures
// come from its cache); the one-argument form uses the program's renderer.
void finaliseScene(SceneBase& scene, Renderer* meshRenderer);
void finaliseScene(SceneBase& scene);

} // namespace vx
