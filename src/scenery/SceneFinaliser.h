#pragma once
// The last step of every landscape load: the ground model from the terrain
// meshes, the splat renderer's preparation, the "Terrain Extent" copies of
// the patches and the two object grids.

namespace vx {

class SceneBase;
class Renderer;

// Coverage meshes are made through meshRenderer (their materials' textures
// come from its cache); the one-argument form uses the program's renderer.
void finaliseScene(SceneBase& scene, Renderer* meshRenderer);
void finaliseScene(SceneBase& scene);

} // namespace vx
