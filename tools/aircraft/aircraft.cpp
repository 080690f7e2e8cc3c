// Writes the shipped aircraft into <content folder>/models/<Name>/: the model
// file, every part's mesh (and the spinning disc of every rotor), collision
// shapes where a box would not do, the skin texture and the engine sound.
//
// Model coordinates put the centre of gravity at the origin, so part 0 (the
// fuselage) has no centre-of-mass offset and every other part's offset is its
// place relative to the centre of gravity. A lifting surface's origin is its
// force point: quarter chord, mid-span.
//
// usage: volantrix-aircraft <content folder>

#include "Geometry.h"
#include "ModelFile.h"
#include "Sounds.h"

#include "../common/ImageFiles.h"
#include "host/xfile/XFile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>

namespace {

using namespace vxtools;
using vx::GfxColourValue;
using vx::MeshBuilder;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float DEG = PI / 180;

// Servo channels and the sense of each: a negative aileron rolls right, a
// negative elevator raises the nose, a positive rudder yaws right.
constexpr int AILERON = 0, ELEVATOR = 1, THROTTLE = 2, RUDDER = 3;

struct Build {
    Aircraft aircraft;
    std::map<std::string, MeshData> meshes;
    // Shape-file text by part name.
    std::map<std::string, std::string> shapes;
    std::string skin;
    std::function<vxtools::Picture()> paintSkin;
    std::string soundFile;
    std::function<std::vector<float>()> makeSound;
};

XMaterial colour(float r, float g, float b, const std::string& texture = {}, float alpha = 1)
{
    XMaterial m = MeshBuilder::plainMaterial({r, g, b, alpha}, texture);
    m.material.specular = {0.3f, 0.3f, 0.3f, 1};
    m.material.power = 20;
    return m;
}

std::string sphereShape(const Vector3& centre, float radius)
{
    char text[160];
    std::snprintf(text, sizeof text, "shapes 1\nSPHERE 0\n    CENTER_POSITION: %g %g %g\n    RADIUS: %g\n\n",
                  double(centre.x), double(centre.y), double(centre.z), double(radius));
    return text;
}

// Boxes in the corner order of the shape reader, all faces enabled.
std::string boxShapes(const std::vector<std::pair<Vector3, Vector3>>& boxes)
{
    std::string s = "shapes " + std::to_string(boxes.size()) + "\n";
    for (const auto& [m, M] : boxes) {
        const Vector3 corners[8] = {{M.x, M.y, m.z}, {M.x, m.y, m.z}, {m.x, m.y, m.z}, {m.x, M.y, m.z},
                                    {M.x, M.y, M.z}, {M.x, m.y, M.z}, {m.x, m.y, M.z}, {m.x, M.y, M.z}};
        s += "GENERIC 4\n";
        for (const Vector3& c : corners) {
            char line[96];
            std::snprintf(line, sizeof line, "    POINT: %g %g %g\n", double(c.x), double(c.y), double(c.z));
            s += line;
        }
        s += "    PLANES_ENABLED: 1 1 1 1 1 1 \n\n";
    }
    return s;
}

// --- Parts shared by the fixed-wing aircraft

// A wing half. The induced angle and drag follow the aspect ratio of the
// part's own span and area, which for a half is half the wing's: stretchFactor
// lengthens the span the half is computed with (keeping its area) so its
// lift slope and induced drag become those of the whole wing.
Part wingHalf(Build& b, const std::string& name, bool right, float span, float root, float tip, const Vector3& at,
              float incidenceDeg, float dihedralDeg, float liftGain, const XMaterial& material,
              float stretchFactor = 1)
{
    Part p;
    p.kind = AEROFOIL;
    p.name = name;
    p.category = 4;
    p.offset = at;
    p.inc = -incidenceDeg * DEG;
    p.di = (right ? 1 : -1) * dihedralDeg * DEG;
    p.wing.span = span * stretchFactor;
    p.wing.rootChord = root / stretchFactor;
    p.wing.tipChord = tip / stretchFactor;
    p.wing.liftGain = liftGain;
    p.inputs = {{AILERON, right ? 1 : -1}};
    b.meshes[name] = panel(span, root, tip, 0.11f, !right, material);
    return p;
}

Part tailplane(Build& b, float span, float root, float tip, const Vector3& at, float incidenceDeg, float liftGain,
               const XMaterial& material)
{
    Part p;
    p.kind = AEROFOIL;
    p.name = "tailplane";
    p.category = 4;
    p.offset = at;
    p.inc = -incidenceDeg * DEG;
    p.engEffect = 0.15f;
    p.wing.span = span;
    p.wing.rootChord = root;
    p.wing.tipChord = tip;
    p.wing.liftGain = liftGain;
    p.inputs = {{ELEVATOR, 1}};
    // Both halves taper from the middle: two panels side by side.
    MeshData m = panel(span / 2, root, tip, 0.08f, false, material);
    translate(m, {span / 4, 0, 0});
    MeshData left = panel(span / 2, root, tip, 0.08f, true, material);
    translate(left, {-span / 4, 0, 0});
    appendMesh(m, left);
    b.meshes[p.name] = std::move(m);
    return p;
}

// The fin's part x axis points up (dihedral of a quarter turn), so its lift
// is sideways: a positive lift pushes the tail to the left.
Part fin(Build& b, float height, float root, float tip, const Vector3& at, float liftGain, const XMaterial& material)
{
    Part p;
    p.kind = AEROFOIL;
    p.name = "fin";
    p.category = 4;
    p.offset = at;
    p.di = PI / 2;
    p.engEffect = 0.15f;
    p.wing.span = height;
    p.wing.rootChord = root;
    p.wing.tipChord = tip;
    p.wing.liftGain = liftGain;
    p.inputs = {{RUDDER, 1}};
    b.meshes[p.name] = panel(height, root, tip, 0.08f, false, material);
    return p;
}

Part wheelPart(Build& b, const std::string& name, float radius, float width, float strut, const Vector3& at,
               const XMaterial& tyre, const XMaterial& leg)
{
    Part p;
    p.name = name;
    p.offset = at;
    p.material = 3;
    p.noAero = true;
    p.area = 0.002f;
    b.meshes[name] = wheel(radius, width, strut, tyre, leg);
    // A sphere rolls over bumps where the box of wheel and strut would catch.
    b.shapes[name] = sphereShape({0, 0, 0}, radius);
    return p;
}

Part tankPart(Build& b, const std::string& name, int fuelType, float capacity, const Vector3& at, const Vector3& size)
{
    Part p;
    p.kind = FUEL_TANK;
    p.name = name;
    p.category = 3;
    p.role = 9;
    p.offset = at;
    p.hide = true;
    p.noAero = true;
    p.tank.fuelType = fuelType;
    p.tank.capacity = capacity;
    b.meshes[name] = box(size, colour(0.8f, 0.8f, 0.7f));
    return p;
}

Part enginePart(Build& b, const std::string& name, const Vector3& at, const EngineValues& values,
                const std::string& sound, const MeshData& mesh)
{
    Part p;
    p.kind = ENGINE;
    p.name = name;
    p.category = 2;
    p.role = 8;
    p.sound = sound;
    p.offset = at;
    p.inputs = {{THROTTLE, 1}};
    p.engine = values;
    b.meshes[name] = mesh;
    return p;
}

// A propeller: its shaft (part y) turned forward by a quarter turn of incidence.
Part propeller(Build& b, int engineIndex, float diameterInches, float pitchInches, const Vector3& at,
               const XMaterial& bladeMaterial)
{
    Part p;
    p.kind = ROTOR;
    p.name = "propeller";
    p.parent = engineIndex;
    p.category = 5;
    p.role = 5;
    p.offset = at;
    p.inc = PI / 2;
    p.maxForce = 8000;
    p.noAero = false;
    p.rotor.kind = 1;
    p.rotor.engineIndex = engineIndex;
    // The disc's in-plane drag reaches its full size at 2.5 m/s of cross-flow,
    // so on a propeller ahead of the centre of gravity any angle of attack
    // gives a pitching moment; a small effect keeps it to a light trim change
    // with power.
    p.rotor.sideDragEffect = 0.004f;
    p.rotor.diameterInches = diameterInches;
    p.rotor.pitchInches = pitchInches;
    const float radius = diameterInches * 0.0127f;
    // The blade table's aspect ratio follows the real blade.
    p.wing.span = radius;
    p.wing.rootChord = radius * 0.1642f;
    p.wing.tipChord = radius * 0.1429f;
    b.meshes["propeller"] = blades(radius, radius * 0.18f, radius * 0.1f, 2, bladeMaterial, colour(0.8f, 0.8f, 0.8f));
    b.meshes["propeller2"] = disc(radius, 0.004f, colour(0.2f, 0.2f, 0.2f, {}, 0.5f));
    return p;
}

// --- Skins

vxtools::Picture paintStripes(std::uint8_t r, std::uint8_t g, std::uint8_t bl, std::uint8_t r2, std::uint8_t g2,
                              std::uint8_t b2)
{
    vxtools::Picture p;
    p.width = p.height = 128;
    p.bgra.resize(size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Bands across v (along the loft), a thin trim line inside each band.
            const int band = (y / 16) % 4;
            const bool trim = band == 1 || (y % 16 == 0 && band == 2);
            const float shade = 0.9f + 0.1f * std::sin(float(x) * 0.05f);
            std::uint8_t* px = &p.bgra[(size_t(y) * p.width + x) * 4];
            px[0] = std::uint8_t((trim ? b2 : bl) * shade);
            px[1] = std::uint8_t((trim ? g2 : g) * shade);
            px[2] = std::uint8_t((trim ? r2 : r) * shade);
            px[3] = 255;
        }
    return p;
}

// --- Assembly of whole aircraft

Build start(const std::string& name, int startCategory, std::function<vxtools::Picture()> paintSkin)
{
    Build b;
    b.aircraft.name = name;
    b.aircraft.startCategory = startCategory;
    b.skin = name + "Skin.tga";
    b.paintSkin = std::move(paintSkin);
    return b;
}

void engineSound(Build& b, const std::string& file, std::function<std::vector<float>()> make)
{
    b.soundFile = file;
    b.makeSound = std::move(make);
}

// Part 0: the fuselage, carrying the whole aircraft's mass and inertia, with
// its centre of mass at the model's origin.
void addFuselage(Build& b, float frontalArea, float dragCo, float sideForce, float mass, const Vector3& inertia,
                 const std::vector<FuselageStation>& stations, const XMaterial& material)
{
    Part body;
    body.name = "fuselage";
    body.area = frontalArea;
    body.dragCo = dragCo;
    body.liftCo = sideForce;
    body.mass = mass;
    body.inertia = inertia;
    b.meshes["fuselage"] = fuselage(stations, material);
    b.aircraft.parts.push_back(body);
}

struct WingLayout {
    float halfSpan, rootChord, tipChord;
    // The right half's force point; the left one mirrors it.
    Vector3 right;
    float rightIncidenceDeg, leftIncidenceDeg, dihedralDeg, liftGain;
    float stretchFactor = 1;
};

void addWings(Build& b, const WingLayout& w, const XMaterial& material)
{
    const Vector3 left(-w.right.x, w.right.y, w.right.z);
    b.aircraft.parts.push_back(wingHalf(b, "rightWing", true, w.halfSpan, w.rootChord, w.tipChord, w.right,
                                        w.rightIncidenceDeg, w.dihedralDeg, w.liftGain, material, w.stretchFactor));
    b.aircraft.parts.push_back(wingHalf(b, "leftWing", false, w.halfSpan, w.rootChord, w.tipChord, left,
                                        w.leftIncidenceDeg, w.dihedralDeg, w.liftGain, material, w.stretchFactor));
}

struct WheelLayout {
    float radius, width, strut;
    Vector3 at;
};

// A nose wheel and two main wheels, the left one mirroring the right.
void addTricycle(Build& b, const WheelLayout& nose, const WheelLayout& main, const XMaterial& tyre,
                 const XMaterial& leg)
{
    std::vector<Part>& parts = b.aircraft.parts;
    parts.push_back(wheelPart(b, "noseWheel", nose.radius, nose.width, nose.strut, nose.at, tyre, leg));
    parts.push_back(wheelPart(b, "rightWheel", main.radius, main.width, main.strut, main.at, tyre, leg));
    parts.push_back(wheelPart(b, "leftWheel", main.radius, main.width, main.strut,
                              {-main.at.x, main.at.y, main.at.z}, tyre, leg));
}

// --- The four aircraft

Build trainer()
{
    Build b = start("Trainer", 1, [] { return paintStripes(235, 235, 225, 200, 30, 30); });
    engineSound(b, "TrainerEngine.wav", [] { return glowEngineLoop(200); });
    const XMaterial red = colour(0.8f, 0.12f, 0.1f);
    const XMaterial black = colour(0.08f, 0.08f, 0.08f);
    const XMaterial metal = colour(0.6f, 0.6f, 0.62f);
    addFuselage(b, 0.02f, 0.25f, 0.5f, 2.3f, {0.13f, 0.25f, 0.14f},
                {{0.44f, 0.0f, 0.025f, 0.025f},
                 {0.42f, 0.0f, 0.05f, 0.055f},
                 {0.36f, 0.0f, 0.058f, 0.068f},
                 {0.10f, 0.01f, 0.06f, 0.078f},
                 {-0.15f, 0.015f, 0.052f, 0.065f},
                 {-0.55f, 0.03f, 0.03f, 0.04f},
                 {-0.78f, 0.04f, 0.012f, 0.02f}},
                colour(1, 1, 1, b.skin));
    // Plenty of dihedral keeps the spiral stable hands-off; the left half has
    // a touch more incidence against the propeller's torque.
    addWings(b, {0.8f, 0.28f, 0.19f, {0.4f, 0.11f, 0.04f}, 3.9f, 4.1f, 12.0f, 0.25f},
             colour(0.92f, 0.92f, 0.88f, b.skin));
    std::vector<Part>& parts = b.aircraft.parts;
    parts.push_back(tailplane(b, 0.56f, 0.15f, 0.11f, {0, 0.045f, -0.68f}, -1.0f, 1.0f, red));
    parts.push_back(fin(b, 0.2f, 0.2f, 0.11f, {0, 0.15f, -0.69f}, 0.5f, red));
    parts.push_back(tankPart(b, "tank", 1, 600, {0, 0, 0.26f}, {0.06f, 0.05f, 0.1f}));
    EngineValues glow;
    glow.maxRpm = 14000;
    glow.horsepower = 0.33f;
    glow.tankIndex = 5;
    glow.exhaust = {0.05f, -0.03f, 0.4f};
    parts.push_back(enginePart(b, "engine", {0, 0.02f, 0.43f}, glow, b.soundFile, box({0.05f, 0.09f, 0.06f}, metal)));
    parts.push_back(propeller(b, 6, 10, 6, {0, 0, 0.5f}, black));
    addTricycle(b, {0.035f, 0.02f, 0.1f, {0, -0.135f, 0.33f}}, {0.042f, 0.022f, 0.09f, {0.16f, -0.128f, -0.07f}},
                black, metal);
    return b;
}

Build glider()
{
    Build b = start("Glider", 3, [] { return paintStripes(245, 245, 245, 30, 90, 200); });
    const XMaterial tail = colour(0.95f, 0.55f, 0.1f);
    addFuselage(b, 0.006f, 0.25f, 0.4f, 1.1f, {0.07f, 0.2f, 0.16f},
                {{0.42f, -0.01f, 0.01f, 0.012f},
                 {0.38f, -0.01f, 0.03f, 0.035f},
                 {0.2f, 0.0f, 0.035f, 0.045f},
                 {-0.05f, 0.01f, 0.028f, 0.035f},
                 {-0.2f, 0.02f, 0.012f, 0.014f},
                 {-0.82f, 0.03f, 0.007f, 0.008f}},
                colour(1, 1, 1, b.skin));
    // A sailplane's wing: strong taper, a low-drag section, and the span of
    // the whole wing for each half's aspect ratio, so its induced drag is
    // that of the real wing.
    addWings(b, {1.0f, 0.29f, 0.09f, {0.5f, 0.05f, 0.02f}, 3.0f, 3.0f, 7.0f, 0.25f, 1.3f},
             colour(0.95f, 0.95f, 0.95f, b.skin));
    std::vector<Part>& parts = b.aircraft.parts;
    for (size_t i = 1; i <= 2; ++i)
        parts[i].wing.drag = {2.0f, 1.0f, 0.2f, 0.019f, 0.012f, 0.019f, 0.2f, 1.0f, 2.0f};
    parts.push_back(tailplane(b, 0.4f, 0.11f, 0.08f, {0, 0.035f, -0.76f}, -0.5f, 0.6f, tail));
    parts.push_back(fin(b, 0.18f, 0.16f, 0.08f, {0, 0.12f, -0.78f}, 0.5f, tail));
    return b;
}

Build parkFlyer()
{
    Build b = start("ParkFlyer", 1, [] { return paintStripes(250, 210, 30, 30, 30, 30); });
    engineSound(b, "ParkFlyerMotor.wav", [] { return electricMotorLoop(150); });
    const XMaterial skin = colour(1, 1, 1, b.skin);
    const XMaterial blue = colour(0.15f, 0.3f, 0.8f);
    const XMaterial black = colour(0.08f, 0.08f, 0.08f);
    const XMaterial metal = colour(0.6f, 0.6f, 0.62f);
    addFuselage(b, 0.01f, 0.25f, 0.4f, 0.6f, {0.012f, 0.03f, 0.02f},
                {{0.3f, 0.0f, 0.015f, 0.015f},
                 {0.28f, 0.0f, 0.032f, 0.038f},
                 {0.1f, 0.01f, 0.04f, 0.05f},
                 {-0.1f, 0.015f, 0.03f, 0.04f},
                 {-0.5f, 0.03f, 0.01f, 0.015f}},
                skin);
    // Much dihedral, and the left half with a little more incidence against
    // the roll of the propeller's torque, as such a light model is rigged to
    // fly hands-off at full power.
    addWings(b, {0.5f, 0.2f, 0.13f, {0.25f, 0.065f, 0.03f}, 3.25f, 3.75f, 14.0f, 0.3f}, skin);
    std::vector<Part>& parts = b.aircraft.parts;
    parts.push_back(tailplane(b, 0.36f, 0.1f, 0.08f, {0, 0.035f, -0.45f}, -1.5f, 0.8f, blue));
    parts.push_back(fin(b, 0.13f, 0.12f, 0.08f, {0, 0.1f, -0.46f}, 0.5f, blue));
    parts.push_back(tankPart(b, "battery", 2, 300, {0, 0, 0.12f}, {0.035f, 0.025f, 0.1f}));
    EngineValues motor;
    motor.kind = 3;
    motor.maxRpm = 11000;
    motor.horsepower = 0.08f;
    motor.tankIndex = 5;
    MeshData can = disc(0.014f, 0.03f, metal);
    rotateAxes(can, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    parts.push_back(enginePart(b, "motor", {0, 0, 0.3f}, motor, b.soundFile, can));
    parts.push_back(propeller(b, 6, 9, 4.7f, {0, 0, 0.33f}, black));
    addTricycle(b, {0.025f, 0.012f, 0.07f, {0, -0.1f, 0.22f}}, {0.03f, 0.014f, 0.06f, {0.1f, -0.095f, -0.05f}},
                black, metal);
    return b;
}

Build helicopter()
{
    Build b = start("Helicopter", 2, [] { return paintStripes(30, 40, 60, 240, 200, 20); });
    engineSound(b, "HelicopterEngine.wav", [] { return helicopterLoop(250, 27.5); });
    Aircraft& a = b.aircraft;
    a.modelKind = 3;
    a.yawDamping = 0.001f;
    const XMaterial skin = colour(1, 1, 1, b.skin);
    const XMaterial black = colour(0.1f, 0.1f, 0.1f);
    const XMaterial metal = colour(0.6f, 0.6f, 0.62f);
    const XMaterial bladeColour = colour(0.9f, 0.9f, 0.9f);

    addFuselage(b, 0.05f, 0.35f, 0.6f, 3.5f, {0.25f, 0.2f, 0.1f},
                {{0.38f, 0.0f, 0.02f, 0.03f},
                 {0.33f, 0.0f, 0.07f, 0.09f},
                 {0.15f, 0.02f, 0.09f, 0.12f},
                 {-0.1f, 0.03f, 0.08f, 0.11f},
                 {-0.2f, 0.05f, 0.03f, 0.04f},
                 {-1.0f, 0.07f, 0.012f, 0.012f}},
                skin);
    MeshData mast = box({0.02f, 0.2f, 0.02f}, metal);
    translate(mast, {0, 0.2f, 0});
    appendMesh(b.meshes["fuselage"], mast);

    a.parts.push_back(tankPart(b, "tank", 1, 600, {0, 0.02f, 0.05f}, {0.06f, 0.06f, 0.08f}));
    EngineValues engine;
    // A governor holds the head speed; the throttle stick is the collective.
    engine.kind = 2;
    engine.maxRpm = 15000;
    engine.horsepower = 2.0f;
    engine.fixedThrottle = 1;
    engine.tankIndex = 1;
    engine.freeWheel = true;
    a.parts.push_back(enginePart(b, "engine", {0, 0.05f, -0.02f}, engine, b.soundFile,
                                 box({0.06f, 0.08f, 0.08f}, metal)));
    a.parts.back().hide = true;
    a.parts.back().inputs = {};

    Part main;
    main.kind = ROTOR;
    main.name = "mainRotor";
    main.category = 5;
    main.role = 5;
    main.offset = {0, 0.32f, 0};
    main.maxForce = 40000;
    main.maxTorque = 40000;
    // Collective on the throttle stick, cyclic on aileron and elevator.
    main.inputs = {{THROTTLE, 1}, {AILERON, 1}, {ELEVATOR, -1}};
    main.rotor.kind = 3;
    main.rotor.engineIndex = 2;
    main.rotor.pitchMin = -5;
    main.rotor.pitchMax = 7.5f;
    main.rotor.gearRatio = 9;
    main.rotor.precessionDamping = 0.03f;
    main.rotor.cyclicGain = 4;
    main.wing.span = 0.675f;
    main.wing.rootChord = 0.055f;
    main.wing.tipChord = 0.055f;
    b.meshes["mainRotor"] = blades(0.675f, 0.055f, 0.055f, 2, bladeColour, black);
    b.meshes["mainRotor2"] = disc(0.675f, 0.006f, colour(0.3f, 0.3f, 0.3f, {}, 0.4f));
    a.parts.push_back(main);

    Part tail;
    tail.kind = ROTOR;
    tail.name = "tailRotor";
    tail.category = 5;
    tail.role = 7;
    tail.offset = {0.03f, 0.08f, -1.0f};
    // The shaft (part y) points to the left: a positive pitch pushes the tail left.
    tail.di = PI / 2;
    tail.maxForce = 8000;
    tail.inputs = {{RUDDER, 1}};
    tail.rotor.kind = 2;
    tail.rotor.engineIndex = 2;
    tail.rotor.pitchMin = -12;
    tail.rotor.pitchMax = 12;
    tail.rotor.gearRatio = 2;
    tail.rotor.headingHold = true;
    tail.wing.span = 0.12f;
    tail.wing.rootChord = 0.03f;
    tail.wing.tipChord = 0.03f;
    b.meshes["tailRotor"] = blades(0.12f, 0.03f, 0.025f, 2, bladeColour, black);
    b.meshes["tailRotor2"] = disc(0.12f, 0.004f, colour(0.3f, 0.3f, 0.3f, {}, 0.4f));
    a.parts.push_back(tail);

    Part skidPart;
    skidPart.name = "skids";
    skidPart.offset = {0, -0.2f, 0.0f};
    skidPart.material = 3;
    skidPart.noAero = true;
    b.meshes["skids"] = skids(0.12f, 0.5f, 0.1f, black);
    // The runners alone touch the ground; the box of the whole frame would
    // stand on its cross tubes' ends.
    b.shapes["skids"] = boxShapes({{{-0.13f, -0.008f, -0.25f}, {-0.11f, 0.008f, 0.25f}},
                                   {{0.11f, -0.008f, -0.25f}, {0.13f, 0.008f, 0.25f}}});
    a.parts.push_back(skidPart);

    Part stab;
    stab.kind = AEROFOIL;
    stab.name = "tailplane";
    stab.category = 4;
    stab.offset = {0, 0.07f, -0.8f};
    stab.wing.span = 0.2f;
    stab.wing.rootChord = 0.07f;
    stab.wing.tipChord = 0.05f;
    stab.wing.liftGain = 0;
    b.meshes["tailplane"] = panel(0.2f, 0.07f, 0.05f, 0.08f, false, skin);
    a.parts.push_back(stab);

    Part vfin;
    vfin.kind = AEROFOIL;
    vfin.name = "fin";
    vfin.category = 4;
    vfin.offset = {0, 0.0f, -0.95f};
    vfin.di = PI / 2;
    vfin.wing.span = 0.14f;
    vfin.wing.rootChord = 0.08f;
    vfin.wing.tipChord = 0.05f;
    vfin.wing.liftGain = 0;
    b.meshes["fin"] = panel(0.14f, 0.08f, 0.05f, 0.08f, false, skin);
    a.parts.push_back(vfin);
    return b;
}

bool writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

bool write(const std::filesystem::path& folder, const Build& b)
{
    const std::filesystem::path dir = folder / b.aircraft.name;
    std::filesystem::create_directories(dir);
    bool ok = writeText(dir / (b.aircraft.name + ".zqm"), formatModelFile(b.aircraft));
    for (const auto& [name, mesh] : b.meshes)
        ok = vx::writeXFile((dir / (name + ".x")).string(), mesh) == 0 && ok;
    for (const auto& [name, text] : b.shapes)
        ok = writeText(dir / (name + ".shp"), text) && ok;
    ok = vxtools::writeFile((dir / b.skin).string(), vxtools::encodeTga(b.paintSkin())) && ok;
    if (b.makeSound)
        ok = writeWaveFile((dir / b.soundFile).string(), b.makeSound()) && ok;
    if (!ok)
        std::fprintf(stderr, "volantrix-aircraft: cannot write %s\n", dir.string().c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path models = std::filesystem::path(argv[1]) / "models";
    bool ok = true;
    for (const Build& b : {trainer(), glider(), parkFlyer(), helicopter()})
        ok = write(models, b) && ok;
    return ok ? 0 : 1;
}
