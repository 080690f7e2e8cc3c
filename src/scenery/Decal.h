#pragma once
// The DECAL scene object: a mesh lying on another surface (markings, paths,
// patches), drawn just in front of it without depth writes and before the
// objects around it.

#include "world/WorldObject.h"

namespace vx {

class Decal : public WorldObject {
public:
    // The polygon offset toward the eye is 1 for OFF 0 and one more per OFF step, at most this.
    static constexpr int MAX_DEPTH_BIAS = 16;

    Decal();

    void drawModel(Renderer* renderer) override;
    void cullByDistance(const Vector3& eye) override;
    void writeSceneBlock(std::ostream& out) override;
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // The depth bias drawn with for the current OFF.
    int depthBias() const;

    int offset = 1;
};

} // namespace vx
