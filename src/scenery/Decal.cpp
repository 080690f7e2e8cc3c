#include "scenery/Decal.h"

#include <algorithm>
#include <ostream>

#include "platform/Renderer.h"
#include "scenery/BlockReader.h"

namespace vx {

namespace {

// Decals are drawn before everything else of their list.
constexpr float DECAL_SORT_FACTOR = -0.0002f;

} // namespace

Decal::Decal()
{
    objectType = DECAL;
    isCollidable = 0;
}

// A polygon offset works at every depth: lowering the viewport's depth range
// instead would push decals behind their surface wherever the range starts at 0.
int Decal::depthBias() const { return std::clamp(offset + 1, 1, MAX_DEPTH_BIAS); }

void Decal::drawModel(Renderer* renderer)
{
    renderer->setZWriteEnable(false);
    renderer->setZBias(static_cast<uint32_t>(depthBias()));
    WorldObject::drawModel(renderer);
    renderer->setZBias(0);
    renderer->setZWriteEnable(true);
}

void Decal::cullByDistance(const Vector3& eye)
{
    WorldObject::cullByDistance(eye);
    sortKey *= DECAL_SORT_FACTOR;
}

void Decal::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    WorldObject::writeSceneBlock(out);
    out << "OFF " << offset << "  \t";
}

bool Decal::readSceneBlock(std::istream& in, SceneBase* owner)
{
    return WorldObject::readSceneBlock(in, owner) && readGroup(in, offset);
}

} // namespace vx
