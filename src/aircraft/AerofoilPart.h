#pragma once
// A lifting surface: wing, tailplane, fin or control surface. Its block
// carries the nine-point coefficient tables and the wing's dimensions.
// TODO(#9): the derived wing geometry, the lift curve and the force step.

#include "aircraft/BodyPart.h"

namespace vx {

class AerofoilPart : public BodyPart {
public:
    static constexpr int TABLE_POINTS = 9;

    AerofoilPart();
    ~AerofoilPart() override;

    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;

    float workLift[TABLE_POINTS] = {};
    float workDrag[TABLE_POINTS] = {};
    float workMoment[TABLE_POINTS] = {};
    float liftTable[TABLE_POINTS] = {0, -1, -1, -1.1f, 0, 1.1f, 1, 1, 0};
    float dragTable[TABLE_POINTS] = {2.0f, 1.0f, 0.2f, 0.02f, 0.012f, 0.02f, 0.2f, 1.0f, 2.0f};
    float momentTable[TABLE_POINTS] = {};
    float defaultLiftTable[TABLE_POINTS] = {};
    float defaultDragTable[TABLE_POINTS] = {};
    float defaultMomentTable[TABLE_POINTS] = {};
    float workAngles[TABLE_POINTS] = {};
    float angleTable[TABLE_POINTS] = {-90, -45, -24, -10, 0, 10, 24, 45, 90};
    float defaultAngleTable[TABLE_POINTS] = {};
    float liftByDegree[180] = {};
    float span = 1.0f;
    float rootChord = 0.5f, tipChord = 0.5f;
    float defaultSpan = 1.0f, defaultRootChord = 0.5f, defaultTipChord = 0.5f;
    float taperRatio = 1.0f;
    float aspectRatio = 2.0f;
    float liftGain[2] = {0.3f, 0.3f};
    float angleGain[2] = {3.0f, 3.0f};
    float defaultLiftGain[2] = {0.3f, 0.3f};
    float defaultAngleGain[2] = {3.0f, 3.0f};
    float dragGain[2] = {0.02f, 0.02f};
    float taperPoints[5] = {0, 0.25f, 0.5f, 0.75f, 1.0f};
    float inducedDragPoints[5] = {0.163f, 0.01f, 0.035f, 0.11f, 0.163f};

protected:
    int readAerofoilBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel);
    void writeAerofoilBlock(std::ostream& out, bool withMesh);
};

} // namespace vx
