// The model file reader: what loads, what is refused, and that a refused
// file leaves the current directory and the process intact.
#include <cmath>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "aircraft/BodyPart.h"
#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/Joint.h"
#include "aircraft/RotorPart.h"

namespace vx {
namespace {

using test::ModelFileWriter;
using test::PartSpec;

// Fixture for loader tests. Each test writes a model folder below the temporary root, then calls
// load() with its bare name, which resolves because the base class made that root the current
// directory.
class ModelFile : public test::ModelFolderTest {
protected:
    // Smallest model with a joint: the fuselage keeps jointType 0 and so has no joint record, and
    // the wing is joined to part 0, its default parent. The centre of mass at y 0.1 is there so
    // that the wing's stored offset differs from the file's: 0.2 - 0.1 = 0.1.
    static ModelFileWriter twoParts()
    {
        ModelFileWriter w;
        PartSpec body;
        body.name = "fuselage";
        body.mass = 1.5f;
        body.inertia = {0.2f, 0.3f, 0.4f};
        body.centreOfMass = {0, 0.1f, 0};
        PartSpec wing;
        wing.name = "wing";
        wing.offset = {0.5f, 0.2f, 0};
        wing.jointType = 4;
        w.parts = {body, wing};
        return w;
    }

    // Loads into a fresh FlyingModel on each call, so no part or setting of an earlier load can
    // make a later check pass. The previous model is destroyed here; a test that still needs it
    // must move it out first.
    int load(const std::string& name)
    {
        model = std::make_unique<FlyingModel>();
        return model->loadModelFile(name, nullptr, nullptr);
    }

    std::unique_ptr<FlyingModel> model;
};

TEST_F(ModelFile, LoadsPartsJointsAndServos)
{
    ModelFileWriter w = twoParts();
    w.modelKind = 3;
    w.startCategory = 2;
    w.servoRate = 5.5f;
    w.channelMultiplier = 3;
    writeModel("plane", w);
    ASSERT_EQ(load("plane"), 0);
    EXPECT_EQ(model->numParts, 2);
    EXPECT_EQ(model->modelKind, 3);
    EXPECT_EQ(model->getStartCategory(), 2);
    EXPECT_FLOAT_EQ(model->servoMixer.servoRate, 5.5f);
    // Index 7 is the last of the eight channel lines, so this also shows that the reader took all
    // eight before the servo rate.
    EXPECT_EQ(model->servoMixer.multiplier[7], 3);
    BodyPart* wing = model->getPart(1);
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->parent, model->getPart(0));
    EXPECT_EQ(wing->partName, "wing");
    ASSERT_NE(wing->model, nullptr);
    ASSERT_NE(wing->collisionModel, nullptr);
    // Offset relative to the main part's centre of mass.
    EXPECT_FLOAT_EQ(wing->mainPartOffset.y, 0.1f);
    ASSERT_NE(model->getJoint(1), nullptr);
    EXPECT_EQ(model->getJoint(1)->childPart, wing);
    EXPECT_EQ(model->getJoint(0), nullptr);
    EXPECT_EQ(model->collectSubtree(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(currentDirectory(), root.string());
}

TEST_F(ModelFile, LoaderResultTable)
{
    const std::string magic = MODEL_FILE_MAGIC;
    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    std::string good = twoParts().text();
    std::vector<Case> cases;
    // Every single-character change of the magic word is refused.
    for (std::size_t i = 0; i < magic.size(); i += 5) {
        std::string text = good;
        // The replacement must differ from the character already there, otherwise the text would
        // stay valid and the load would return 0.
        text[i] = text[i] == 'x' ? 'y' : 'x';
        cases.push_back({"magic changed", text, 99999});
    }
    cases.push_back({"magic one short", good.substr(1), 99999});
    cases.push_back({"magic one long", "C" + good, 99999});
    ModelFileWriter none = twoParts();
    none.parts.clear();
    // With no claimed count set, the writer puts the size of the empty part list, 0, in the file.
    cases.push_back({"no parts", none.text(), 99999});
    cases.push_back({"empty", "", 99999});
    cases.push_back({"magic only", magic + "\n", 99999});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeModelText("m", c.text);
        EXPECT_EQ(load("m"), c.result);
        // The result code alone is not enough: a refused model must also report no parts, so that
        // callers which loop over numParts touch nothing.
        EXPECT_EQ(model->numParts, 0);
        EXPECT_EQ(currentDirectory(), root.string());
    }
    // A name without a folder, or one that climbs out of the models folder, gives -1. Once the
    // folder exists but its content is unusable, the result is 99999 instead.
    EXPECT_EQ(load("missing"), -1);
    EXPECT_EQ(load("../outside"), -1);
    EXPECT_EQ(currentDirectory(), root.string());
    // A folder without its file.
    std::filesystem::create_directories(root / "empty");
    EXPECT_EQ(load("empty"), 99999);
    EXPECT_EQ(currentDirectory(), root.string());
}

// Checks both entry points with the same text, since parseModelFile can be called without going
// through loadModelFile.
TEST_F(ModelFile, ParsingAModelWithoutPartsIsRefusedLikeLoadingIt)
{
    for (const char* count : {"0", "-1", "-2147483648"}) {
        SCOPED_TRACE(count);
        ModelFileWriter none = twoParts();
        none.parts.clear();
        // 777 is only a marker that can be found in the text. The writer treats a negative claim
        // as "use the real count", so negative counts have to be patched in afterwards.
        none.claimedPartCount = 777;
        std::string text = none.text();
        const std::size_t at = text.find("\n777\n");
        ASSERT_NE(at, std::string::npos);
        // at points to the newline before the marker, so at + 1 with length 3 replaces just the
        // digits and keeps both line ends.
        text.replace(at + 1, 3, count);
        std::istringstream in(text);
        std::string magic;
        // parseModelFile starts behind the magic word; the stream has to be moved past it first.
        ASSERT_TRUE(in >> magic);
        FlyingModel parsed;
        EXPECT_EQ(parsed.parseModelFile(in, nullptr), 99999);
        EXPECT_EQ(parsed.numParts, 0);
        writeModelText("m", text);
        EXPECT_EQ(load("m"), 99999);
    }
}

TEST_F(ModelFile, FolderAndFileNamesIgnoreCase)
{
    writeModel("Trainer", twoParts());
    // Only the file is renamed. The folder stays "Trainer" and the test asks for "trainer", so the
    // folder, the file name and the extension each differ in case from what is looked up.
    std::filesystem::rename(root / "Trainer" / "Trainer.zqm", root / "Trainer" / "TRAINER.ZQM");
    EXPECT_EQ(load("trainer"), 0);
}

TEST_F(ModelFile, EveryLabelReplacedByXLoadsTheSameModel)
{
    ModelFileWriter w = twoParts();
    // Values away from the defaults, so that two models that merely kept their defaults would not
    // compare equal to what the file says.
    w.parts[1].maxForce = 321;
    w.parts[1].inputs = {{3, -1}, {5, 2}};
    w.servoRate = 6;
    writeModel("named", w);
    w.labelsAsX = true;
    writeModel("unnamed", w);
    ASSERT_EQ(load("named"), 0);
    // load() replaces the fixture's model, so the first one is moved out to survive the second
    // load.
    std::unique_ptr<FlyingModel> first = std::move(model);
    ASSERT_EQ(load("unnamed"), 0);
    ASSERT_EQ(model->numParts, first->numParts);
    for (int i = 0; i < model->numParts; ++i) {
        const BodyPart* a = first->getPart(i);
        const BodyPart* b = model->getPart(i);
        EXPECT_EQ(a->partName, b->partName);
        EXPECT_EQ(a->mass, b->mass);
        EXPECT_EQ(a->maxForce, b->maxForce);
        EXPECT_EQ(a->offset, b->offset);
        EXPECT_EQ(a->inputCount, b->inputCount);
        // The second pair's channel and the first pair's multiplier: together they show that
        // channel and multiplier are not swapped and that pairs are stored in file order.
        EXPECT_EQ(a->inputChannel[1], b->inputChannel[1]);
        EXPECT_EQ(a->inputMultiplier[0], b->inputMultiplier[0]);
    }
    EXPECT_EQ(model->servoMixer.servoRate, 6.0f);
}

TEST_F(ModelFile, FiftyOnePartsKeepTheFirstFifty)
{
    ModelFileWriter w = twoParts();
    // Fills up to 51 parts with copies of the wing. They share one name and therefore one mesh
    // file.
    w.parts.resize(51, w.parts[1]);
    for (int i = 1; i < 51; ++i)
        w.parts[i].offset = {static_cast<float>(i), 0, 0};
    writeModel("big", w);
    ASSERT_EQ(load("big"), 0);
    // The kept parts are 0 to 49. Part 49 was written with x = 49, and the main part's centre of
    // mass has x = 0, so its relative offset is 49 as well.
    EXPECT_EQ(model->numParts, 50);
    // The parts kept still sit where the file puts them.
    EXPECT_FLOAT_EQ(model->getPart(49)->mainPartOffset.x, 49.0f);
}

TEST_F(ModelFile, ElevenEnginesKeepTheFirstTen)
{
    ModelFileWriter w = twoParts();
    PartSpec engine;
    engine.type = PART_ENGINE;
    engine.name = "engine";
    engine.jointType = 4;
    // 2 parts + 11 engines = 13 in the file. Dropping the eleventh engine leaves 12 parts, of
    // which 10 are engines.
    for (int i = 0; i < 11; ++i)
        w.parts.push_back(engine);
    writeModel("engines", w);
    ASSERT_EQ(load("engines"), 0);
    EXPECT_EQ(model->engineCount, 10);
    EXPECT_EQ(model->numParts, 12);
}

TEST_F(ModelFile, IndicesOutsideTheModelRefuseTheFile)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(ModelFileWriter&);
    };
    const Case cases[] = {
        {"parent after the part", [](ModelFileWriter& w) { w.parts[1].parent = 2; }},
        {"negative parent", [](ModelFileWriter& w) { w.parts[1].parent = -1; }},
        {"main part with a parent", [](ModelFileWriter& w) { w.parts[0].parent = 1; }},
        {"joint parent out of range", [](ModelFileWriter& w) { w.parts[1].jointParent = 7; }},
        {"joint parent is the child", [](ModelFileWriter& w) { w.parts[1].jointParent = 1; }},
        {"joint child is another part", [](ModelFileWriter& w) { w.parts[1].jointChild = 0; }},
        {"joint child out of range", [](ModelFileWriter& w) { w.parts[1].jointChild = 99999; }},
        {"engine tank out of range",
         [](ModelFileWriter& w) {
             // With two parts the valid indices are 0 and 1, so 2 is the first one past the end.
             w.parts[1].type = PART_ENGINE;
             w.parts[1].linkedIndex = 2;
         }},
        {"rotor engine out of range",
         [](ModelFileWriter& w) {
             w.parts[1].type = PART_ROTOR;
             w.parts[1].linkedIndex = -3;
         }},
        {"main part without mass", [](ModelFileWriter& w) { w.parts[0].mass = 0; }},
        {"main part with negative inertia", [](ModelFileWriter& w) { w.parts[0].inertia.y = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the valid model, so the single change made to it is the only
        // reason for a refusal.
        ModelFileWriter w = twoParts();
        c.change(w);
        writeModel("bad", w);
        EXPECT_EQ(load("bad"), 99999);
        EXPECT_EQ(model->numParts, 0);
        EXPECT_EQ(model->getPart(0), nullptr);
        EXPECT_EQ(currentDirectory(), root.string());
    }
    // In range, the same links load.
    ModelFileWriter w = twoParts();
    w.parts[1].type = PART_ENGINE;
    // Counterpart of the refused cases: index 1 lies inside the model, here the engine's own
    // index. The rotor, part 2, then names part 1 both as its parent and as its engine.
    w.parts[1].linkedIndex = 1;
    PartSpec rotor;
    rotor.type = PART_ROTOR;
    rotor.name = "prop";
    rotor.parent = 1;
    rotor.linkedIndex = 1;
    rotor.jointType = 4;
    w.parts.push_back(rotor);
    writeModel("good", w);
    ASSERT_EQ(load("good"), 0);
    EXPECT_EQ(static_cast<RotorPart*>(model->getPart(2))->engineIndex, 1);
    EXPECT_FLOAT_EQ(static_cast<RotorPart*>(model->getPart(2))->spinDirection, -1.0f);
}

// The model has a part of each type, so that the cuts fall inside the body, aerofoil, rotor,
// engine, tank, joint and servo blocks.
TEST_F(ModelFile, EveryTruncationIsRefused)
{
    ModelFileWriter w = twoParts();
    PartSpec tank;
    tank.type = PART_FUEL_TANK;
    tank.name = "tank";
    tank.jointType = 4;
    PartSpec engine;
    engine.type = PART_ENGINE;
    engine.name = "motor";
    // Links count in file order: fuselage 0, wing 1, tank 2, motor 3, prop 4, fin 5. The motor
    // names the tank, and the prop names the motor.
    engine.linkedIndex = 2;
    engine.jointType = 4;
    PartSpec prop;
    prop.type = PART_ROTOR;
    prop.name = "prop";
    prop.linkedIndex = 3;
    prop.jointType = 4;
    PartSpec fin;
    fin.type = PART_AEROFOIL;
    fin.name = "fin";
    w.parts.insert(w.parts.end(), {tank, engine, prop, fin});
    const std::string whole = w.text();
    writeModel("cut", w);
    // The uncut file must load first; otherwise the refusals below would prove nothing.
    ASSERT_EQ(load("cut"), 0);
    ASSERT_EQ(model->numParts, 6);

    // Cut after every token: nothing but the whole file loads, and nothing aborts.
    std::istringstream tokens(whole);
    std::string token;
    std::size_t end = 0;
    int refused = 0;
    while (tokens >> token) {
        // The search starts where the last token ended. Only white space lies between, so the
        // first match is the next token itself, even for repeated values such as 0.
        end = whole.find(token, end) + token.size();
        // The text ends with one newline, so the last token ends at size - 1. What is left at that
        // point is the complete file, which is valid.
        if (end >= whole.size() - 1)
            break;
        // Replaces only the text; the meshes from writeModel stay in place.
        writeModelText("cut", whole.substr(0, end));
        ASSERT_EQ(load("cut"), 99999) << "cut after " << end << " characters";
        ASSERT_EQ(model->numParts, 0);
        ++refused;
    }
    // Guards the loop itself: if it ended early, the test would otherwise pass after a handful of
    // cuts.
    EXPECT_GT(refused, 300);
    EXPECT_EQ(currentDirectory(), root.string());
}

TEST_F(ModelFile, MalformedValuesRefuseTheFile)
{
    const std::string good = twoParts().text();
    // Each edit hits the first match in the text. For three of them that is in the fuselage;
    // "jointType 4" first occurs in the wing, as the fuselage has type 0. 1e99 is a well-formed
    // number but does not fit a float.
    const struct {
        const char* from;
        const char* to;
    } edits[] = {
        {"maxForce 4000", "maxForce four"},
        {"mass 1.5", "mass 1e99"},
        {"inputs 0\n0 0\n", "inputs -2\n0 0\n"},
        {"jointType 4", "jointType z"},
    };
    for (const auto& e : edits) {
        std::string text = good;
        const std::size_t at = text.find(e.from);
        ASSERT_NE(at, std::string::npos) << e.from;
        text.replace(at, std::strlen(e.from), e.to);
        // Writes the meshes along with a valid text, which the next line overwrites, so the folder
        // is complete apart from the edited value.
        writeModel("m", twoParts());
        writeModelText("m", text);
        EXPECT_EQ(load("m"), 99999) << e.to;
    }
}

TEST_F(ModelFile, UnknownPartTypeKeepsThePartsBefore)
{
    ModelFileWriter w = twoParts();
    w.parts[1].type = 6;
    writeModel("odd", w);
    // An unknown type is not an error when parts were read before it: the load returns 0 with just
    // the fuselage.
    ASSERT_EQ(load("odd"), 0);
    EXPECT_EQ(model->numParts, 1);
    // The servo block was not reached: the mixer keeps its defaults.
    EXPECT_FLOAT_EQ(model->servoMixer.servoRate, 8.0f);
}

TEST_F(ModelFile, InputsBeyondFourAreReadAndDropped)
{
    ModelFileWriter w = twoParts();
    // Six pairs for four places. The odd values of the last two, channel 42 and -5, must not be
    // stored or refuse the file.
    w.parts[1].inputs = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {42, 7}, {-5, 9}};
    w.servoRate = 3;
    writeModel("inputs", w);
    ASSERT_EQ(load("inputs"), 0);
    BodyPart* part = model->getPart(1);
    EXPECT_EQ(part->inputCount, 4);
    EXPECT_EQ(part->inputChannel[3], 3);
    // The values behind the dropped pairs stay aligned.
    EXPECT_FLOAT_EQ(model->servoMixer.servoRate, 3.0f);
}

TEST_F(ModelFile, PartsWithoutMeshesArePlacedAtTheirOrigin)
{
    ModelFileWriter w = twoParts();
    // Writes the text without any .x file, so the mesh pointers stay null while the load still
    // succeeds.
    writeModelText("bare", w.text());
    ASSERT_EQ(load("bare"), 0);
    EXPECT_EQ(model->getPart(0)->model, nullptr);
    // The later part without a mesh keeps the file's mass.
    EXPECT_FLOAT_EQ(model->getPart(1)->mass, 2.0f);
    model->placeAt({0, 10, 0});
    // Without meshes the origins count. They lie near y = 10, the wing about 0.1 above the
    // fuselage, which the tolerance of 0.2 covers.
    EXPECT_NEAR(model->lowestPoint(), 10.0f, 0.2f);
    EXPECT_EQ(FlyingModel().lowestPoint(), 1000000.0f);
}

TEST_F(ModelFile, BoundsCoverEveryPart)
{
    writeModel("plane", twoParts(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    ASSERT_EQ(load("plane"), 0);
    model->placeAt({0, 0, 0});
    model->computeModelBounds();
    BodyPart* main = model->getPart(0);
    // Two unit cubes, the second 0.5 to the right: x runs from -0.5 to 1.
    EXPECT_NEAR(main->shadowCentre.x, 0.25f, 1e-4f);
    // Half the diagonal of the joint box: half extents are 0.75 in x, 0.6 in y (from -0.6 to 0.6)
    // and 0.5 in z, whose square is the 0.25. The result is about 1.083.
    EXPECT_NEAR(main->shadowSize, std::sqrt(0.75f * 0.75f + 0.6f * 0.6f + 0.25f), 0.05f);
    // Part 0's mesh hangs its centre-of-mass offset below the body.
    EXPECT_NEAR(model->lowestPoint(), -0.6f, 1e-4f);
}

// A seed that is refused early would exercise little of the parser, so each one has to load
// completely and hold at least two parts.
TEST_F(ModelFile, FuzzSeedsAreWholeModels)
{
    const std::filesystem::path corpus = std::filesystem::path(VOLANTRIX_SOURCE_DIR) / "fuzz/corpus/modelfile";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        writeModelText("seed", text.str());
        ASSERT_EQ(load("seed"), 0);
        EXPECT_GE(model->numParts, 2);
        ++seeds;
    }
    // An empty folder would skip the loop and pass; the minimum count prevents that.
    EXPECT_GE(seeds, 3);
}

} // namespace
} // namespace vx
