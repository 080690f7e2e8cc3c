#pragma once
// A lifting surface: wing, tailplane, fin or hinged control surface. A
// nine-point coefficient table over the angle of attack (degrees) is adjusted
// once for aspect ratio and taper, the lift curve is smoothed through the
// points and sampled at every whole degree, and the force is applied at five
// stations along the span so that rolling and yawing are damped.

#include <iosfwd>

#include "aircraft/BodyPart.h"

namespace vx {

class AerofoilPart : public BodyPart {
public:
    static constexpr int TABLE_POINTS = 9;
    static constexpr int DEGREE_ENTRIES = 180;
    static constexpr int TAPER_POINTS = 5;

    AerofoilPart();
    ~AerofoilPart() override;

    BodyPart* cloneMirrored() override;
    void copyMirroredTo(BodyPart* other) override;
    void aeroCoefficients(float& lift, float& drag, float& moment) override;
    void stepPart(float dt) override;
    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;
    void storeDefaults() override;
    void restoreDefaults() override;

    // Coefficients at the current angleOfAttack with control increments;
    // angleIncrement is accepted for the rotor's sake and not used.
    virtual void coefficientsAt(float& lift, float& drag, float& moment, float angleIncrement,
                                float liftIncrement, float dragIncrement);

    void deriveWingGeometry();
    float inducedDragFactor(float taper) const;
    float liftSplineAt(float angle) const;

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
    float liftByDegree[DEGREE_ENTRIES] = {};
    // The curve at +90 degrees: the upper neighbour of entry 179, which the
    // table itself does not reach.
    float liftAtNinety = 0;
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
    float taperPoints[TAPER_POINTS] = {0, 0.25f, 0.5f, 0.75f, 1.0f};
    float inducedDragPoints[TAPER_POINTS] = {0.163f, 0.01f, 0.035f, 0.11f, 0.163f};

protected:
    // The aerofoil block after the body block, shared with the rotor's reader.
    int readAerofoilBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel);
    void writeAerofoilBlock(std::ostream& out, bool withMesh);
    // The segment of the working table that holds the folded angle a.
    void findSegment(float a, int& lo, int& hi) const;
};

} // namespace vx
