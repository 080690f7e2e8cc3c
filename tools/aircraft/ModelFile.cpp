/*
 * Turns an Aircraft into the text of a model file. formatModelFile writes a header and the part
 * count, then for each part its kind, the common body block, the blocks that kind needs and a
 * joint record, and ends with the servo settings. The helpers append to one shared stream, so the
 * order of the calls is the order of the file. Many values are written twice in a row or repeated
 * under a second label, both from the same field.
 */
#include "ModelFile.h"

#include <cstdio>
#include <sstream>

namespace vxtools {

namespace {

// Shortest text that reads back as the same float.
std::string num(float v)
{
    char text[32];
    // Nine significant digits are enough to restore any float, so the last pass is exact even if
    // no shorter text was. 0.1f stops at once with "0.1", while 16777216 needs eight digits.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(v));
        float back = 0;
        std::sscanf(text, "%f", &back);
        if (back == v)
            break;
    }
    return text;
}

std::string vec(const Vector3& v) { return num(v.x) + " " + num(v.y) + " " + num(v.z); }

// Name and sound are written without quotes between spaces, so a space inside either would add a
// field to the line.
void bodyBlock(std::ostream& o, const Part& p)
{
    o << p.name << " " << p.parent << " " << p.category << " " << p.role << " " << p.sound << "\n";
    // The array order is the order in the file. Labels beginning with d or def mostly repeat the
    // part's own value, and density and damping are the same constants for every part.
    const std::pair<const char*, float> values[] = {
        {"inc", p.inc},           {"di", p.di},
        {"sweep", p.sweep},       {"density", 20},
        {"densityDist", 0.1f},    {"dinc", p.inc},
        {"ddi", p.di},            {"ddensity", 20},
        {"ddensityDist", 0.1f},   {"area", p.area},
        {"linDamp", 0.5f},        {"angDamp", 0.5f},
        {"maxForce", p.maxForce}, {"maxTorque", p.maxTorque},
        {"darea", p.area},        {"dlinDamp", 0.5f},
        {"dangDamp", 0.5f},       {"dmaxForce", p.maxForce},
        {"dmaxTorque", p.maxTorque}, {"liftCo", p.liftCo},
        {"dragCo", p.dragCo},     {"defLiftCo", p.liftCo},
        {"defDragCo", p.dragCo},  {"maxDragCo", p.maxDragCo},
        {"defMaxDragCo", p.maxDragCo}};
    for (const auto& [label, value] : values)
        o << label << " " << num(value) << " ";
    o << "material " << p.material << " engEffect " << num(p.engEffect) << " defEngEffect " << num(p.engEffect)
      << " surfaceVolume 0 floatVal 20 reflectivity 0.35\n";
    o << "alpha " << (p.alpha ? 1 : 0) << " hide " << (p.hide ? 1 : 0) << " useColl 0 distanceCull 0\n";
    o << "offset " << vec(p.offset) << "\n" << vec(p.centreOfMass) << "\n" << vec(p.centreOfMass) << "\n";
    o << "mass " << num(p.mass) << " " << num(p.mass) << "\n" << vec(p.inertia) << "\n" << vec(p.inertia) << "\n";
    o << (p.noAero ? 1 : 0) << "\n";
    // The count comes before the pairs, so a part without inputs writes just "inputs 0".
    o << "inputs " << p.inputs.size();
    for (const auto& [channel, multiplier] : p.inputs)
        o << " " << channel << " " << multiplier;
    o << "\n0 0\n";
}

// Each row holds lift, drag, a zero and the angle, then the same four again. With the default
// table, row 3 is "-1.1 0.02 0 -10 -1.1 0.02 0 -10". The loop bound must match the size of the
// arrays in WingValues.
void wingBlock(std::ostream& o, const WingValues& w)
{
    for (int i = 0; i < 9; ++i) {
        const std::string row = num(w.lift[i]) + " " + num(w.drag[i]) + " 0 " + num(w.angle[i]);
        o << row << " " << row << "\n";
    }
    const std::string lengths = num(w.span) + " " + num(w.rootChord) + " " + num(w.tipChord);
    o << lengths << " " << lengths << "\n";
    const std::string gains = num(w.liftGain) + " " + num(w.liftGain) + " 3 3";
    o << gains << " " << gains << "\n";
}

void engineBlock(std::ostream& o, const EngineValues& e)
{
    // Speed, horsepower and idle throttle go out in pairs, but kind, tank index and fixed throttle
    // only once. Adding or dropping a copy would shift every number after it.
    o << "engine " << e.kind << " " << num(e.maxRpm) << " " << num(e.maxRpm) << " " << num(e.horsepower) << " "
      << num(e.horsepower) << " 10 1 1 " << e.tankIndex << " 1000 0.5 " << num(e.fixedThrottle) << " "
      << num(e.idleThrottle) << " " << num(e.idleThrottle) << " 1 1 5.9 5.9 3 3\n";
    o << "powerCurve";
    for (const float c : e.powerCurve)
        o << " " << num(c) << " " << num(c);
    o << "\nsmoke 0 scale 0.1 rate 0.5 age 0.5 damping 0.005 cone 1 vel 10 fade 0.1\n";
    o << "pos " << vec(e.exhaust) << " dir 0 0 -1\n";
    o << "engIn 0.0005 0.0005\n";
    o << "clutch 0 bearing " << (e.freeWheel ? 1 : 0) << "\n";
}

// The labels are part of the file's text and stay as spelled here. Pitch limits, gains and sizes
// are doubled and cyclicGain is written four times, while kind, gearRatio, engineIndex and
// headingHold appear once. The defaults begin "rotor -3 -3 7 7 1 1".
void rotorBlock(std::ostream& o, const RotorValues& r)
{
    o << "rotor " << num(r.pitchMin) << " " << num(r.pitchMin) << " " << num(r.pitchMax) << " " << num(r.pitchMax)
      << " " << r.kind << " " << num(r.gearRatio) << "\n";
    o << "procession " << num(r.precessionDamping) << " " << num(r.precessionDamping) << " "
      << num(r.precessionCoupling) << " " << num(r.precessionCoupling) << " 0 0 " << r.engineIndex << " 0.25 0.25 "
      << num(r.cyclicGain) << " " << num(r.cyclicGain) << " " << num(r.cyclicGain) << " " << num(r.cyclicGain)
      << "\n";
    o << "Gyro " << num(r.gyroGain) << " " << num(r.gyroGain) << " " << (r.headingHold ? 1 : 0) << "\n";
    o << "GyroSensitivity " << num(r.gyroSensitivity) << " " << num(r.gyroSensitivity) << "\n";
    o << "offsetPitch 0 0 " << num(r.torqueFeedback) << " " << num(r.torqueFeedback) << "\n";
    o << "torqueEffect 0.05 0.05\nbladeStiffness 1 1\nResponse 0 0\nspinDirection 1 1\n";
    o << "props " << num(r.diameterInches) << " " << num(r.diameterInches) << " " << num(r.pitchInches) << " "
      << num(r.pitchInches) << " 0\n";
    o << "sideDragEffect " << num(r.sideDragEffect) << " " << num(r.sideDragEffect) << "\nductedFan 0\nwindAdj "
      << num(r.windAdj) << " " << num(r.windAdj) << "\n";
}

// Every later part rides on its parent without a physics joint: the model is
// one rigid assembly whose forces all reach part 0's body.
void jointRecord(std::ostream& o, const Part& p, int index)
{
    // bi1 is the parent's position in the part list and bi2 this part's own, so reordering
    // Aircraft::parts means renumbering every parent.
    o << "jointType 4\n";
    o << "bi1 " << p.parent << " bi2 " << index << "\n";
    o << "anchor " << vec(p.offset) << "\naxis1 1 0 0\naxis2 0 1 0\n";
    o << "maxAngle 30 targetVel 0 fMax 0 fudgeFactor 0.1\ninputs 0\n1 1 0\ngear 0 1 0 0 0 1\n";
}

} // namespace

std::string formatModelFile(const Aircraft& a)
{
    std::ostringstream o;
    o << "Copyright_2004_Hollowbright_Physics_File_v4\n";
    o << a.modelKind << " 0 " << a.startCategory << "\n";
    o << "waterStart 0\n" << num(a.yawDamping) << " 0.00001\n";
    o << "reserved 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // The count precedes the blocks, and the loop below must write exactly that many.
    o << a.parts.size() << "\n";
    for (size_t i = 0; i < a.parts.size(); ++i) {
        const Part& p = a.parts[i];
        // The enumerator's number goes into the file, so changing PartKind's values changes the
        // format.
        o << "myType " << int(p.kind) << "\n";
        bodyBlock(o, p);
        // A rotor gets both blocks, wing first: its blades use the same coefficient table as an
        // aerofoil. A BODY part goes straight from its body block to the joint.
        if (p.kind == AEROFOIL || p.kind == ROTOR)
            wingBlock(o, p.wing);
        if (p.kind == ROTOR)
            rotorBlock(o, p.rotor);
        if (p.kind == ENGINE)
            engineBlock(o, p.engine);
        if (p.kind == FUEL_TANK)
            o << "fuelType " << p.tank.fuelType << " capacity " << num(p.tank.capacity) << " dcapacity "
              << num(p.tank.capacity) << " fillLevel 100 defFillLevel 100\n";
        // Part 0 is the root and has no parent to join, so its record is only the type.
        if (i == 0)
            o << "jointType 0\n";
        else
            jointRecord(o, p, int(i));
    }
    o << "servos\n";
    // Eight identical servo rows are written whatever the parts use; of the servo settings only
    // the rate comes from the aircraft.
    for (int c = 0; c < 8; ++c)
        o << "1 0 0 1 0 0\n";
    o << "r 100 100 100 100\nr -100 -100\nr 1 1\nrate " << num(a.servoRate) << "\n";
    return o.str();
}

} // namespace vxtools
