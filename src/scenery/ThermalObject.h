#pragma once
// The visible tube of a thermal, made by the scene for each thermal of its
// scene file and shown only while the scene's thermals are shown; never
// written to a scene file, never in reflections or environment maps.

#include <memory>

#include "world/WorldObject.h"

namespace vx {

class ThermalObject : public WorldObject {
public:
    // Takes the tube mesh.
    explicit ThermalObject(std::unique_ptr<Mesh> tube);
    ~ThermalObject() override;

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void cullToFrustum(Renderer* renderer) override;
    void cullForReflection(Renderer* renderer, const Matrix& mirrorMatrix, const Plane& plane) override;

private:
    bool shown() const;

    std::unique_ptr<Mesh> tube_;
};

// Makes the scene build a ThermalObject for every thermal it is given.
void attachThermalTubes(SceneBase& scene);

} // namespace vx
