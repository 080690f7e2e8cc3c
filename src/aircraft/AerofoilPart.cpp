/*
 * Turns the angle of attack and the control inputs into lift and drag on a wing-like part. The
 * tables from the file stay as read; deriveWingGeometry builds shifted working copies and a
 * per-degree lift table from them, and must run again after a span, chord or table changes. Each
 * step computes the angle, asks aeroCoefficients for one set of coefficients, and spreads the
 * force over five stations using the local speed at each. Lift comes from the per-degree table,
 * while drag and moment are interpolated straight from the working tables.
 */
#include "aircraft/AerofoilPart.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "aircraft/FlyingModel.h"
#include "platform/VectorHelpers.h"

namespace vx {

namespace {

// Below this a table segment has no width and is treated as a step.
constexpr float MIN_SEGMENT = 1e-4f;
// Below this the induced angle is taken as zero and the stall cap is skipped.
constexpr float MIN_INDUCED_ANGLE = 1e-4f;
// Positions as fractions of the span from the part's centre: a span of 2 puts the stations at -1,
// -0.5, 0, 0.5 and 1.
constexpr float STATION_FACTORS[5] = {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f};

// Folds an angle of attack from behind (beyond +-90) onto the front half;
// anything still outside, or not a number, is held at the nearer end.
float foldAngle(float alpha)
{
    float a = alpha;
    if (alpha < -90.0f)
        a = -180.0f - alpha;
    else if (alpha > 90.0f)
        a = 180.0f - alpha;
    // Written as a negated comparison so that a NaN, which fails every comparison, is caught too
    // and becomes -90. Without it the angle could not be used as an index later.
    if (!(a >= -90.0f))
        return -90.0f;
    return std::min(a, 90.0f);
}

// Gives p0 at s = 0 and p1 at s = 1. The slopes t0 and t1 are per whole segment, not per degree,
// so they need no scaling by the segment's width.
float hermite(float p0, float t0, float p1, float t1, float s)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * t0 + (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * t1;
}

template <int N> void readFloats(std::istream& in, float (&values)[N])
{
    for (float& v : values)
        in >> v;
}

} // namespace

AerofoilPart::AerofoilPart()
{
    partType = PART_AEROFOIL;
    category = 4;
    inputCount = 2;
    inputChannel[0] = 7;
    inputChannel[1] = 7;
    inputMultiplier[0] = 1;
    inputMultiplier[1] = 1;
    liftCo = 1.2f;
    // The field initialisers alone leave the working tables at zero; this fills them so that a
    // part never read from a file has a usable curve.
    deriveWingGeometry();
}

AerofoilPart::~AerofoilPart() = default;

// --- Tables

float AerofoilPart::inducedDragFactor(float taper) const
{
    // Linear between the points. A taper of 0.3 lies a fifth of the way from 0.25 to 0.5, giving
    // 0.01 + 0.025 * 0.2 = 0.015.
    const float t = std::clamp(taper, 0.0f, 1.0f);
    for (int i = 0; i + 1 < TAPER_POINTS; ++i) {
        if (t <= taperPoints[i + 1]) {
            const float width = taperPoints[i + 1] - taperPoints[i];
            const float s = width > 0 ? (t - taperPoints[i]) / width : 0.0f;
            return inducedDragPoints[i] + (inducedDragPoints[i + 1] - inducedDragPoints[i]) * s;
        }
    }
    return inducedDragPoints[TAPER_POINTS - 1];
}

// Starts afresh from the raw tables, so calling it again does not add the shift twice. With the
// initial values the area is 0.5, the aspect ratio 2 and the taper 1, so f = 1.163 * 1.1 * 18.24 /
// 2, about 11.67 degrees. The point at 10 degrees moves to 21.67, the one at 24 to 35.67, and the
// one at 45 by half as much, to 50.83. The points at 0 and +-90 stay.
void AerofoilPart::deriveWingGeometry()
{
    area = (rootChord + tipChord) * 0.5f * span;
    aspectRatio = (span != 0 && area != 0) ? span * span / area : 0.0f;
    // The lower bounds also keep the divisions by aspectRatio, here and in coefficientsAt, away
    // from zero when the span or a chord is zero.
    aspectRatio = std::clamp(aspectRatio, 1.0f, 15.0f);
    taperRatio = (tipChord != 0 && rootChord != 0) ? tipChord / rootChord : 0.0f;
    taperRatio = std::clamp(taperRatio, 0.3f, 1.0f);

    const float f = (1.0f + inducedDragFactor(taperRatio)) * liftTable[5] * 18.24f / aspectRatio;

    std::copy(std::begin(angleTable), std::end(angleTable), workAngles);
    std::copy(std::begin(liftTable), std::end(liftTable), workLift);
    std::copy(std::begin(dragTable), std::end(dragTable), workDrag);
    std::copy(std::begin(momentTable), std::end(momentTable), workMoment);

    // A table without lift at its working point has no induced angle: the
    // cap would divide by zero, and an uncapped table is what it describes.
    if (std::fabs(f) > MIN_INDUCED_ANGLE) {
        // With f at 11.67 the lift of 1.1 at 10 degrees is capped at 1.1 * 10 / 11.67 = 0.94,
        // while at 24 degrees the cap is above the table's 1 and changes nothing. The next loop
        // mirrors this for negative angles.
        for (int k : {5, 6})
            workLift[k] = std::min(workLift[k], liftTable[k] * angleTable[k] / f);
        for (int k : {3, 2})
            workLift[k] = std::max(workLift[k], -(liftTable[k] * angleTable[k] / f));
    }

    workAngles[2] = angleTable[2] - f;
    workAngles[3] = angleTable[3] - f;
    workAngles[5] = angleTable[5] + f;
    workAngles[6] = angleTable[6] + f;
    workAngles[1] = angleTable[1] - f / 2;
    workAngles[7] = angleTable[7] + f / 2;

    // Entry j holds the lift at j - 90 degrees. The sampling reads workAngles and workLift, so it
    // has to follow the cap and the shift.
    for (int j = 0; j < DEGREE_ENTRIES; ++j)
        liftByDegree[j] = liftSplineAt(static_cast<float>(j - 90));
    liftAtNinety = liftSplineAt(90.0f);
}

// Both ends count as inside and the first match wins, so an angle exactly on a point belongs to
// the segment below it. The last segment is the fallback when none matches, as with a NaN or
// angles out of order.
void AerofoilPart::findSegment(float a, int& lo, int& hi) const
{
    for (int i = 0; i < TABLE_POINTS - 1; ++i) {
        if (workAngles[i] <= a && a <= workAngles[i + 1]) {
            lo = i;
            hi = i + 1;
            return;
        }
    }
    lo = TABLE_POINTS - 2;
    hi = TABLE_POINTS - 1;
}

float AerofoilPart::liftSplineAt(float angle) const
{
    float a = angle;
    if (a < -90.0f)
        a = -180.0f - a;
    else if (a > 90.0f)
        a = 180.0f - a;

    int lo = 0, hi = 0;
    findSegment(a, lo, hi);
    // The zero point is skipped so that the curve runs through the linear
    // region as one segment.
    if (lo == 4)
        lo = 3;
    // Either half of the middle region ends up as points 3 to 5. The lift at point 4 still
    // matters, because the segments on either side take a slope from it.
    if (hi == 4)
        hi = 5;
    const int prev = std::max(lo - 1, 0);
    const int next = std::min(hi + 1, TABLE_POINTS - 1);

    const float width = workAngles[hi] - workAngles[lo];
    // Duplicate or crossing table angles leave no segment to interpolate in.
    if (!(std::fabs(width) > MIN_SEGMENT))
        return workLift[lo];
    // Each slope is half the lift difference between the neighbouring points. At the ends of the
    // table prev or next is the end point itself, which makes the slope there one-sided.
    const float t1 = 0.5f * (workLift[hi] - workLift[prev]);
    const float t2 = 0.5f * (workLift[next] - workLift[lo]);
    const float s = (a - workAngles[lo]) / width;
    return hermite(workLift[lo], t1, workLift[hi], t2, s);
}

// Reads the angleOfAttack member, which must be current before the call. In the outer segments
// liftIncrement is divided by a twentieth of the angle when that exceeds 1, so at 60 degrees a
// control has a third of its effect.
void AerofoilPart::coefficientsAt(float& lift, float& drag, float& moment, float /*angleIncrement*/,
                                  float liftIncrement, float dragIncrement)
{
    const float alpha = angleOfAttack;
    const float a = foldAngle(alpha);
    int lo = 0, hi = 0;
    findSegment(a, lo, hi);

    // Past the stall the controls weaken with the angle; never strengthen,
    // which a degenerate table could ask for at small angles.
    if ((lo < 2 || hi > 6) && a != 0)
        liftIncrement = liftIncrement / std::max(std::fabs(a) * 0.05f, 1.0f);

    // Whole degrees below the angle (floor, so negative angles take the
    // entries on either side of them); +90 reads the separate end value.
    const float b = a >= 90.0f ? -90.0f : a;
    // For -3.25 degrees n is -4, so the entries for -4 and -3 are blended with weights 0.25 and
    // 0.75.
    const int n = static_cast<int>(std::floor(b));
    const float below = liftByDegree[90 + n];
    // Between 89 and 90 degrees the upper index would be 180, one past the array, so liftAtNinety
    // stands in.
    const float above = 90 + n + 1 < DEGREE_ENTRIES ? liftByDegree[90 + n + 1] : liftAtNinety;
    const float wBelow = static_cast<float>(n + 1) - b;
    const float wAbove = b - static_cast<float>(n);
    lift = (below * wBelow + above * wAbove) / (wBelow + wAbove) + liftIncrement;

    const float width = workAngles[hi] - workAngles[lo];
    const bool flat = !(std::fabs(width) > MIN_SEGMENT);
    auto interpolate = [&](const float* table) {
        if (flat)
            return table[lo];
        return ((a - workAngles[lo]) * table[hi] + (workAngles[hi] - a) * table[lo]) / width;
    };
    drag = interpolate(workDrag);
    moment = role == 2 ? interpolate(workMoment) : 0.0f;

    if (alpha < -90.0f || alpha > 90.0f)
        lift *= 0.7f;

    // Uses the final lift, after the control increment and the cut for reversed flow. A lift of 1
    // at aspect ratio 2 and taper 1 adds 1.163 * 0.318 / 2, about 0.185.
    drag += (1.0f + inducedDragFactor(taperRatio)) * lift * lift * 0.318f / aspectRatio;
    // A deflection either way adds drag, hence the absolute value.
    drag += std::fabs(dragIncrement);
}

void AerofoilPart::aeroCoefficients(float& lift, float& drag, float& moment)
{
    float u = inputValue(0);
    float l0 = 0, d0 = 0, m0 = 0;
    coefficientsAt(l0, d0, m0, u * angleGain[0], u * liftGain[0], u * dragGain[0]);
    if (inputCount >= 2) {
        u = inputValue(1);
        float l1 = 0, d1 = 0, m1 = 0;
        coefficientsAt(l1, d1, m1, u * angleGain[1], u * liftGain[1], u * dragGain[1]);
        lift = (l0 + l1) * 0.5f;
        drag = (d0 + d1) * 0.5f;
    } else {
        lift = l0;
        drag = d0;
    }
    moment = 0;
}

// --- Step

void AerofoilPart::stepPart(float dt)
{
    BodyPart::stepPart(dt);
    // A part whose root is no longer the model's part 0 gets no force here. The test follows the
    // base step, which runs in either case.
    if (detached || !owner || rootPart() != owner->getPart(0) || noAero)
        return;

    // leverVelocity comes off here because each station below adds its own term from the angular
    // velocity and its own distance.
    const Vector3 vr = localVelocity - leverVelocity;
    airDensity = airDensity * (1.0f + 0.1f * turbulence.nextValue());

    computeAngleOfAttack(-localVelocity, Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0));
    Vector3 d = -localVelocity;
    vec3NormalizeSnap(d);
    // The part of the up axis at right angles to the flow. It shrinks as the flow turns towards
    // that axis, and is zero when they line up.
    const Vector3 liftDir = vector3Cross(vector3Cross(d, Vector3(0, 1, 0)), d);

    float lift = 0, drag = 0, moment = 0;
    aeroCoefficients(lift, drag, moment);
    const Vector3 coefficientForce = liftDir * lift + d * drag;
    for (float c : STATION_FACTORS) {
        const Vector3 station = sideAxis * (span * c);
        const Vector3 v = vr + vector3Cross(localAngularVelocity, mainPartOffset + station);
        // Each of the five stations carries a fifth of the force, so at equal speed they add up to
        // the whole.
        const float q = dynamicPressure(airDensity, std::sqrt(vector3LengthSq(v))) * 0.2f;
        addLocalForceAtLocalPos(coefficientForce * q, station);
    }
}

// --- File

int AerofoilPart::readAerofoilBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    // The result is held back while the remaining fields are read and the geometry derived, and is
    // returned before this block's own stream check.
    const int bodyResult = readBodyBlock(in, renderer, owningModel);
    for (int i = 0; i < TABLE_POINTS; ++i)
        in >> liftTable[i] >> dragTable[i] >> momentTable[i] >> angleTable[i] >> defaultLiftTable[i] >>
            defaultDragTable[i] >> defaultMomentTable[i] >> defaultAngleTable[i];
    in >> span >> rootChord >> tipChord >> defaultSpan >> defaultRootChord >> defaultTipChord;
    in >> liftGain[0] >> liftGain[1] >> angleGain[0] >> angleGain[1];
    readFloats(in, defaultLiftGain);
    readFloats(in, defaultAngleGain);
    // The file holds no drag gains; they follow from the lift gains, so 0.3 gives 0.06.
    dragGain[0] = 0.2f * liftGain[0];
    dragGain[1] = 0.2f * liftGain[1];
    deriveWingGeometry();
    if (bodyResult != 0)
        return bodyResult;
    return in.fail() ? MODEL_FILE_ERROR : 0;
}

int AerofoilPart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    return readAerofoilBlock(in, renderer, owningModel);
}

void AerofoilPart::writeAerofoilBlock(std::ostream& out, bool withMesh)
{
    // The order must match readAerofoilBlock, which reads bare numbers with no labels. The working
    // tables are left out because reading derives them again.
    writeBodyBlock(out, withMesh);
    for (int i = 0; i < TABLE_POINTS; ++i)
        out << liftTable[i] << ' ' << dragTable[i] << ' ' << momentTable[i] << ' ' << angleTable[i] << ' '
            << defaultLiftTable[i] << ' ' << defaultDragTable[i] << ' ' << defaultMomentTable[i] << ' '
            << defaultAngleTable[i] << '\n';
    out << span << ' ' << rootChord << ' ' << tipChord << ' ' << defaultSpan << ' ' << defaultRootChord << ' '
        << defaultTipChord << '\n';
    out << liftGain[0] << ' ' << liftGain[1] << ' ' << angleGain[0] << ' ' << angleGain[1] << ' '
        << defaultLiftGain[0] << ' ' << defaultLiftGain[1] << ' ' << defaultAngleGain[0] << ' '
        << defaultAngleGain[1] << '\n';
}

int AerofoilPart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeAerofoilBlock(out, withMesh);
    return 0;
}

// --- Mirroring and defaults

void AerofoilPart::copyMirroredTo(BodyPart* other)
{
    BodyPart::copyMirroredTo(other);
    auto* wing = dynamic_cast<AerofoilPart*>(other);
    if (!wing)
        return;
    wing->span = span;
    wing->rootChord = rootChord;
    wing->tipChord = tipChord;
    std::copy(std::begin(liftTable), std::end(liftTable), wing->liftTable);
    std::copy(std::begin(dragTable), std::end(dragTable), wing->dragTable);
    std::copy(std::begin(momentTable), std::end(momentTable), wing->momentTable);
    std::copy(std::begin(angleTable), std::end(angleTable), wing->angleTable);
    // A part may have up to four inputs but the gain arrays hold two, hence the limit.
    for (int i = 0; i < std::min(inputCount, 2); ++i) {
        wing->liftGain[i] = liftGain[i];
        wing->angleGain[i] = angleGain[i];
        wing->dragGain[i] = dragGain[i];
    }
}

BodyPart* AerofoilPart::cloneMirrored()
{
    auto* wing = new AerofoilPart();
    copyMirroredTo(wing);
    wing->parentIndex = parentIndex;
    return wing;
}

void AerofoilPart::storeDefaults()
{
    BodyPart::storeDefaults();
    std::copy(std::begin(liftTable), std::end(liftTable), defaultLiftTable);
    std::copy(std::begin(dragTable), std::end(dragTable), defaultDragTable);
    std::copy(std::begin(momentTable), std::end(momentTable), defaultMomentTable);
    std::copy(std::begin(angleTable), std::end(angleTable), defaultAngleTable);
    for (int i = 0; i < std::min(inputCount, 2); ++i) {
        defaultLiftGain[i] = liftGain[i];
        defaultAngleGain[i] = angleGain[i];
    }
    defaultSpan = span;
    defaultRootChord = rootChord;
    defaultTipChord = tipChord;
}

void AerofoilPart::restoreDefaults()
{
    BodyPart::restoreDefaults();
    std::copy(std::begin(defaultLiftTable), std::end(defaultLiftTable), liftTable);
    std::copy(std::begin(defaultDragTable), std::end(defaultDragTable), dragTable);
    std::copy(std::begin(defaultMomentTable), std::end(defaultMomentTable), momentTable);
    std::copy(std::begin(defaultAngleTable), std::end(defaultAngleTable), angleTable);
    for (int i = 0; i < std::min(inputCount, 2); ++i) {
        liftGain[i] = defaultLiftGain[i];
        angleGain[i] = defaultAngleGain[i];
    }
    span = defaultSpan;
    rootChord = defaultRootChord;
    tipChord = defaultTipChord;
    // Must come last, since it rebuilds the working tables from the restored values. It also
    // replaces the area that the base class has just restored.
    deriveWingGeometry();
}

} // namespace vx
