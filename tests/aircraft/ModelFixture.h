/*
 * Builds complete model folders on disk for tests that go through the real loader. A test fills
 * PartSpec records, ModelFileWriter turns them into text in the order the reader consumes it, and
 * ModelFolderTest saves that text with a box mesh per part name below a temporary root. The values
 * are positional, separated by white space, so a change to the reader's order needs the same
 * change in the writer. The root is the current directory for the length of a test, which is why
 * models are loaded by bare name. Derived fixtures that override SetUp must call the base version
 * before writing anything.
 */
#pragma once
// Test helpers: a physics world per test, a temporary models folder that is
// the current directory, box meshes written as .x files, and a writer of
// model files part by part.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "aircraft/FlyingModel.h"
#include "host/files/Files.h"
#include "platform/Mesh.h"
#include "world/PhysicsWorld.h"

namespace vx::test {

// An axis-aligned box from lo to hi, saved as a text .x file.
inline void writeBoxMesh(const std::string& path, const Vector3& lo, const Vector3& hi)
{
    // The bits of the corner number select the side: 1 for x, 2 for y, 4 for z. Corner 5, for
    // example, is (hi.x, lo.y, hi.z). The face list below relies on this numbering.
    MeshVertex v[8];
    for (int i = 0; i < 8; ++i) {
        v[i].x = (i & 1) ? hi.x : lo.x;
        v[i].y = (i & 2) ? hi.y : lo.y;
        v[i].z = (i & 4) ? hi.z : lo.z;
        v[i].ny = 1;
    }
    // Two triangles for each of the six sides, 12 in all, hence 36 indices.
    const uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    MeshMaterial material;
    material.material.diffuse = {1, 1, 1, 1};
    std::unique_ptr<Mesh> mesh;
    // ASSERT macros return from the enclosing function, so this helper has to return void, and a
    // failure here ends the helper but not the test that called it.
    ASSERT_EQ(createMeshFromArrays(mesh, nullptr, v, faces, 8, 36, &material, 1), 0);
    ASSERT_EQ(mesh->saveMeshFile(path), 0);
}

// One part of a model file as the model writer lays it out.
struct PartSpec {
    int type = PART_BODY;
    std::string name = "body";
    // A wave file in the model's folder, or "noSound".
    std::string sound = "noSound";
    // Index into the part list. 0 suits the main part itself and parts attached directly to it.
    int parent = 0;
    Vector3 offset;
    Vector3 centreOfMass;
    float mass = 2.0f;
    Vector3 inertia{0.1f, 0.1f, 0.1f};
    float maxForce = 4000.0f;
    float inc = 0, di = 0, sweep = 0;
    int material = 2;
    // Channel first, then multiplier, in the order they are written.
    std::vector<std::pair<int, int>> inputs;
    // 0: no joint record; otherwise the joint's type, joining the part to `parent`.
    int jointType = 0;
    // Engine parts: the tank; rotors: the engine.
    int linkedIndex = 0;
    // Engine parts: smoke from the exhaust.
    bool smoke = false;
    // Overrides of the joint record's indices (-1: the file's natural values).
    int jointParent = -1, jointChild = -1;
};

// Turns a list of parts into the text of a model file. It checks nothing, so tests can also
// produce files the reader must refuse.
class ModelFileWriter {
public:
    // Every label word as "x": the reader must never compare them.
    bool labelsAsX = false;
    int modelKind = 0;
    int startCategory = 1;
    // More parts than written: the file claims this count when not negative.
    int claimedPartCount = -1;
    std::vector<PartSpec> parts;
    float servoRate = 8.0f;
    // One value for all eight channel lines.
    int channelMultiplier = 1;

    // Writes the header, the part count, the parts in index order, and the servo block last. Links
    // between parts are positions in this list, so inserting a part shifts the indices that others
    // refer to.
    std::string text() const
    {
        std::ostringstream out;
        out << MODEL_FILE_MAGIC << '\n';
        out << modelKind << ' ' << 0 << ' ' << startCategory << '\n';
        out << label("waterStart") << 0 << '\n';
        out << 0.00001 << ' ' << 0.00001 << '\n';
        out << label("reserved");
        for (int i = 0; i < 16; ++i)
            out << "0 ";
        // A claim larger than the list makes the reader run on into the servo block, as if parts
        // were missing. A claim of 0 is also honoured; only negative values select the real count.
        out << '\n' << (claimedPartCount >= 0 ? claimedPartCount : static_cast<int>(parts.size())) << '\n';
        for (std::size_t i = 0; i < parts.size(); ++i)
            writePart(out, parts[i], static_cast<int>(i));
        out << label("servos") << '\n';
        for (int c = 0; c < 8; ++c)
            out << "1 0 0 " << channelMultiplier << " 0 0\n";
        out << label("r") << "100 100 100 100\n" << label("r") << "-100 -100\n" << label("r") << "1 1\n";
        out << label("rate") << servoRate << '\n';
        return out.str();
    }

    // The trailing space is part of the result, so that a value can follow directly. A label must
    // be one word without spaces, or the reader would be one token off from there on.
    std::string label(const char* word) const { return std::string(labelsAsX ? "x" : word) + ' '; }

private:
    // Common values come first, then the block that belongs to the part's type, then the joint.
    void writePart(std::ostream& out, const PartSpec& p, int index) const
    {
        // Name and sound are single tokens too: a space in one, or an empty one, would shift the
        // values behind it.
        out << label("myType") << p.type << ' ' << p.name << ' ' << p.parent << " 1 0 " << p.sound << '\n';
        const std::pair<const char*, float> values[] = {
            {"inc", p.inc}, {"di", p.di}, {"sweep", p.sweep}, {"density", 20}, {"densityDist", 0.1f},
            {"dinc", 0}, {"ddi", 0}, {"ddensity", 20}, {"ddensityDist", 0.1f}, {"area", 1}, {"linDamp", 0.5f},
            {"angDamp", 0.5f}, {"maxForce", p.maxForce}, {"maxTorque", 4000}, {"darea", 1}, {"dlinDamp", 0.5f},
            {"dangDamp", 0.5f}, {"dmaxForce", 4000}, {"dmaxTorque", 4000}, {"liftCo", 2}, {"dragCo", 0.198f},
            {"defLiftCo", 2}, {"defDragCo", 0.198f}, {"maxDragCo", 1}, {"defMaxDragCo", 1}};
        for (const auto& [name, value] : values)
            out << label(name) << value << ' ';
        out << label("material") << p.material << ' ';
        // floatVal gets 20 and the other four get 0.1.
        for (const char* name : {"engEffect", "defEngEffect", "surfaceVolume", "floatVal", "reflectivity"})
            out << label(name) << (std::string(name) == "floatVal" ? 20 : 0.1) << ' ';
        out << '\n' << label("alpha") << "0 " << label("hide") << "0 " << label("useColl") << "0 "
            << label("distanceCull") << "0\n";
        out << label("offset") << p.offset.x << ' ' << p.offset.y << ' ' << p.offset.z << '\n';
        out << p.centreOfMass.x << ' ' << p.centreOfMass.y << ' ' << p.centreOfMass.z << "\n0 0 0\n";
        out << label("mass") << p.mass << ' ' << p.mass << '\n';
        out << p.inertia.x << ' ' << p.inertia.y << ' ' << p.inertia.z << "\n0.1 0.1 0.1\n0\n";
        // The count must equal the number of pairs that follow, as nothing else marks the end of
        // the list.
        out << label("inputs") << p.inputs.size();
        for (const auto& [channel, multiplier] : p.inputs)
            out << ' ' << channel << ' ' << multiplier;
        out << "\n0 0\n";
        // A rotor has an aerofoil block as well, written before its own, so the two conditions
        // overlap on purpose.
        if (p.type == PART_AEROFOIL || p.type == PART_ROTOR)
            writeAerofoil(out);
        if (p.type == PART_ROTOR)
            writeRotor(out, p);
        if (p.type == PART_ENGINE)
            writeEngine(out, p);
        if (p.type == PART_FUEL_TANK)
            out << label("fuelType") << "1 " << label("capacity") << "6 " << label("dcapacity") << "6 "
                << label("fillLevel") << "100 " << label("defFillLevel") << "100\n";
        // The type is written even when it is 0; in that case the part ends here and no joint
        // record follows.
        out << label("jointType") << p.jointType << '\n';
        if (p.jointType != 0) {
            // An override counts from 0 up, so part 0 can be forced as parent or child. A negative
            // joint index cannot be written this way.
            out << label("bi1") << (p.jointParent >= 0 ? p.jointParent : p.parent) << ' ' << label("bi2")
                << (p.jointChild >= 0 ? p.jointChild : index) << '\n';
            out << label("anchor") << "0 0 0\n" << label("axis1") << "1 0 0\n" << label("axis2") << "0 1 0\n";
            out << label("maxAngle") << "30 " << label("targetVel") << "0 " << label("fMax") << "0 "
                << label("fudgeFactor") << "0.1\n";
            out << label("inputs") << "0\n1 1 0\n" << label("gear") << "0 1 0 0 0 1\n";
        }
    }

    void writeAerofoil(std::ostream& out) const
    {
        // Nine rows in ascending order from -90 to 90 degrees, symmetric about 0.
        const float angles[9] = {-90, -45, -24, -10, 0, 10, 24, 45, 90};
        for (float a : angles)
            out << "0 1 0 " << a << " 0 1 0 " << a << '\n';
        out << "1 0.5 0.5 1 0.5 0.5\n0.3 0.3 3 3 0.3 0.3 3 3\n";
    }

    void writeRotor(std::ostream& out, const PartSpec& p) const
    {
        out << label("rotor") << "-3 -3 7 7 1 1\n";
        out << label("procession") << "0.001 0.001 0 0 0 0 " << p.linkedIndex << " 0.25 0.25 7 7 7 7\n";
        out << label("Gyro") << "1 1 0\n" << label("GyroSensitivity") << "4 4\n";
        out << label("offsetPitch") << "0 0 0 0\n" << label("torqueEffect") << "0.05 0.05\n";
        out << label("bladeStiffness") << "1 1\n" << label("Response") << "0 0\n";
        out << label("spinDirection") << "1 1\n" << label("props") << "10 10 6 6 0\n";
        out << label("sideDragEffect") << "0.02 0.02\n" << label("ductedFan") << "0\n"
            << label("windAdj") << "3 3\n";
    }

    void writeEngine(std::ostream& out, const PartSpec& p) const
    {
        // The linked index is the tank's position in the part list. Most other values are fixed,
        // as tests vary only the link and the smoke.
        out << label("engine") << "1 18000 18000 1 1 10 1 1 " << p.linkedIndex
            << " 2000 0.5 1 0.1 0.1 1 1 5.9 5.9 3 3\n";
        out << label("powerCurve") << "0.5 0.5 0.8 0.8 0.95 0.95 1 1 0.8 0.8\n";
        out << label("smoke") << (p.smoke ? 1 : 0) << ' ' << label("scale") << "0.1 " << label("rate") << "0.5 " << label("age")
            << "0.5 " << label("damping") << "0.005 " << label("cone") << "1 " << label("vel") << "10 "
            << label("fade") << "0.1\n";
        out << label("pos") << "0 0 0\n" << label("dir") << "0 0 -1\n";
        out << label("engIn") << "0.0005 0.0005\n" << label("clutch") << "0 " << label("bearing") << "0\n";
    }
};

// A physics world for the test's parts, and a temporary models folder that
// is the current directory while the test runs.
class ModelFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createPhysicsWorld();
        previous = currentDirectory();
        // The process id separates test programs that run at the same time, and the counter
        // separates the tests within one process.
        root = std::filesystem::temp_directory_path() /
               ("vx-models-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(root);
        // A failure here skips the test body, so no test writes its models into whatever folder
        // was current before.
        ASSERT_TRUE(changeDirectory(root.string()));
    }

    void TearDown() override
    {
        // Leave the folder before deleting it: the process should not stay in a directory that no
        // longer exists.
        changeDirectory(previous);
        std::filesystem::remove_all(root);
        destroyPhysicsWorld();
    }

    // Writes model `name` with a box mesh for every distinct part name.
    void writeModel(const std::string& name, const ModelFileWriter& writer, const Vector3& lo = {-0.5f, -0.2f, -1},
                    const Vector3& hi = {0.5f, 0.2f, 1})
    {
        // Must come first: it creates the folder into which the meshes are saved.
        writeModelText(name, writer.text());
        // Parts with the same name write the same box to the same file again, which does no harm.
        for (const PartSpec& p : writer.parts)
            writeBoxMesh((root / name / (p.name + ".x")).string(), lo, hi);
    }

    void writeModelText(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(root / name);
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a load follows. An existing file is replaced.
        std::ofstream(root / name / (name + ".zqm")) << text;
    }

    std::filesystem::path root;
    std::string previous;

private:
    // A function-local static shared by every fixture in the process, so that numbers are not
    // reused.
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

} // namespace vx::test
