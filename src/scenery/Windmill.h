#pragma once
// The WINDMILL scene object: a tower whose rotor (the tower's model name with
// "2.x" for its last two characters, mill.x giving mill2.x) is a separate
// object of the scene turning about the ROT axis at the ROT speed.

#include "world/WorldObject.h"

namespace vx {

class Windmill : public WorldObject {
public:
    Windmill();

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void animateObject(float dt) override;
    void updateTransform() override;
    void writeSceneBlock(std::ostream& out) override;
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // The rotor's model name for a tower model; empty for none (a name
    // shorter than two characters, or no model).
    static std::string rotorModelName(const std::optional<std::string>& towerModel);

    // Owned by the scene once added; null when the tower has no rotor.
    WorldObject* rotor = nullptr;
    Matrix rotorRotation = Matrix::identity();
    Matrix rotorWorldMatrix = Matrix::identity();
    Matrix unscaledMatrix = Matrix::identity();
    Vector3 rotationAxis{0, 0, 1};
    // Radians per second.
    float rotationSpeed = 31.4159f;
    // Radians, kept within one turn.
    float angle = 0;

private:
    void drawTower(Renderer* renderer, const Matrix& world);
};

} // namespace vx
