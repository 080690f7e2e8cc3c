#pragma once
// The meshes the sky and water objects build for themselves: one white
// material of power 50 with an optional texture, normals computed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/xfile/XFile.h"

namespace vx {

class Mesh;

// Through the program's renderer (its texture cache); null when the mesh cannot be made.
std::unique_ptr<Mesh> makeSceneryMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices,
                                      const std::string& texture, float alpha = 1.0f);

} // namespace vx
