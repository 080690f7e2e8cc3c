// Whole flights on the headless device: a take-off with the keyboard, a
// frame's picture, and a soak of random sticks, crashes, restarts and reloads.

#include "FlightFixture.h"
#include "GeneratedField.h"
#include "HeapInUse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "../tools/common/ImageFiles.h"

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "widgets/TextLabel.h"
#include "world/WaterObject.h"
#include "host/random/Random.h"

namespace vx::test {
namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Writes a frame of the shared window to the .tga file the variable names, if it is set.
void keepPicture(const char* variable, const std::vector<uint32_t>& frame)
{
    const char* file = std::getenv(variable);
    if (!file)
        return;
    vxtools::Picture p;
    p.width = SHARED_WIDTH;
    p.height = SHARED_HEIGHT;
    p.bgra.resize(frame.size() * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        for (int k = 0; k < 4; ++k)
            p.bgra[i * 4 + k] = uint8_t(frame[i] >> (8 * k));
    vxtools::writeFile(file, vxtools::encodeTga(p));
}

class WholeFlight : public FlightTest {
protected:
    Vector3 position() const { return flight->aircraft->getPart(0)->getBodyPosition(); }

    // The field written as a landscape folder and read by the program's scene-file loader.
    void useLandscapeFolder()
    {
        writeGeneratedField(install.path / "landscapes/3d/TestField", "TestField");
        landscape3dLoader = savedLoader;
    }

    SinglePilotFlightScreen& begin()
    {
        flight = std::make_unique<SinglePilotFlightScreen>();
        driver = std::make_unique<FlightDriver>(*flight);
        EXPECT_EQ(driver->load(), 0);
        return *flight;
    }
};

TEST_F(WholeFlight, FullThrottleAndUpElevatorTakeOffAndClimb)
{
    useLandscapeFolder();
    SinglePilotFlightScreen& f = begin();
    ASSERT_NE(f.aircraft, nullptr);
    driver->frameMs = 20;
    const Vector3 start = position();
    pushAction(KEY_THROTTLE_UP, true);
    driver->flyFor(10000);
    pushAction(KEY_THROTTLE_UP, false);
    EXPECT_EQ(f.keyboardThrottle, 1000);
    EXPECT_GT(f.aircraft->engineRpmPercent(0), 50.0f);
    const Vector3 rolled = position();
    EXPECT_GT(vector3Length(rolled - start), 20.0f) << "full throttle for 10 s moves the model";

    // Pull up and hold it a little.
    pushAction(KEY_ELEVATOR_INCREASE, true);
    driver->flyFor(600);
    pushAction(KEY_ELEVATOR_INCREASE, false);
    float highest = position().y;
    int highestShown = 0;
    for (int i = 0; i < 100 && !f.done; ++i) {
        driver->flyFor(50);
        highest = std::max(highest, position().y);
        highestShown = std::max(highestShown, std::atoi(f.altitudeLabel->caption()));
    }
    EXPECT_GE(highestShown, 2) << "the altitude text follows the climb";
    EXPECT_GT(highest, start.y + 3.0f) << "the model leaves the ground and gains height";
    EXPECT_FALSE(f.done);
    EXPECT_TRUE(finite(position()));
}

TEST_F(WholeFlight, FramePictureShowsTheAircraftAndTheDials)
{
    settings.singlePilot.view = CAMERA_CHASE;
    settings.views.chaseView = 12.0f;
    settings.wind.strength = 0;
    useLandscapeFolder();
    SinglePilotFlightScreen& f = begin();
    driver->frameMs = 20;
    driver->frames(400); // the intro is over, the chase camera has closed in
    ASSERT_EQ(f.scene->views[0].cameraMode, CAMERA_CHASE);

    const int w = SHARED_WIDTH, h = SHARED_HEIGHT;
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24)
                return false;
        }
        return true;
    };
    const auto countIn = [&](const std::vector<uint32_t>& px, float x0, float y0, float x1, float y1,
                             const std::function<bool(uint32_t)>& test) {
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x)
                n += test(px[size_t(y) * w + x]);
        return n;
    };

    settings.singlePilot.dials = false;
    f.render();
    const std::vector<uint32_t> plain = readBackBuffer(*graphics);
    settings.singlePilot.dials = true;
    f.render();
    const std::vector<uint32_t> withDials = readBackBuffer(*graphics);

    // FLIGHT_PICTURE=<file.tga> keeps the frame for a look.
    keepPicture("FLIGHT_PICTURE", withDials);
    // Sky above the horizon.
    EXPECT_GT(countIn(plain, 0.0f, 0.0f, 1.0f, 0.1f, [&](uint32_t c) { return near(c, FIELD_SKY); }), w * h / 20);
    // The aircraft fills the middle of the chase view: pixels of neither sky nor grass.
    const auto grassOrSky = [&](uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return near(c, FIELD_SKY) || (g > r + 40 && g > b + 40);
    };
    const int aircraftPixels =
        countIn(plain, 0.4f, 0.35f, 0.6f, 0.65f, [&](uint32_t c) { return !grassOrSky(c); });
    EXPECT_GT(aircraftPixels, 200) << "no aircraft in the middle of the chase view";

    // The dials change their rectangles and nothing in the middle.
    const auto differs = [&](float x0, float y0, float x1, float y1) {
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x)
                n += !near(plain[size_t(y) * w + x], withDials[size_t(y) * w + x]);
        return n;
    };
    EXPECT_GT(differs(0.81f, 0.75f, 0.99f, 0.99f), 500) << "engine speed dial";
    EXPECT_GT(differs(0.73f, 0.85f, 0.805f, 0.95f), 200) << "pitch dial";
    EXPECT_GT(differs(0.73f, 0.75f, 0.805f, 0.85f), 200) << "roll dial";
    EXPECT_EQ(differs(0.545f, 0.75f, 0.725f, 0.99f), 0) << "no rotor dial on an aeroplane";
    EXPECT_EQ(differs(0.3f, 0.2f, 0.5f, 0.5f), 0);
}

// The shipped field flown through the program's own loader: each kind of
// scenery taken out of the scene for one frame changes its part of the
// flight's picture, seen from over the lake and from beside the clubhouse.
TEST_F(WholeFlight, ShippedFieldFrameShowsSkyCloudsLakeTreesAndBuildings)
{
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::path(VOLANTRIX_CONTENT_DIR) / "landscapes/3d/Ridgefield",
                                 install.path / "landscapes/3d/Ridgefield");
    landscape3dNames = {"Ridgefield"};
    landscape3dLoader = savedLoader;
    settings.wind.strength = 0;
    settings.singlePilot.dials = false;
    SinglePilotFlightScreen& f = begin();
    ASSERT_NE(f.scene, nullptr);
    EXPECT_TRUE(f.scene->reflectionTargets.exist()) << "the flight made the water's reflection targets";
    driver->frameMs = 20;
    driver->frames(20);

    const int w = SHARED_WIDTH, h = SHARED_HEIGHT;
    const auto lookFrom = [&](const Vector3& eye, const Vector3& at) {
        PilotView& view = f.scene->views[0];
        const int mode = view.cameraMode;
        view.viewMatrices[mode] = matrixLookAtLH(eye, at, {0, 1, 0});
        view.cameraEye[mode] = eye;
        view.cameraAt[mode] = at;
        view.cameraDirection[mode] = vector3Normalize(at - eye);
    };
    const auto picture = [&] {
        f.render();
        return readBackBuffer(*graphics);
    };
    // Pixels of the band of rows y0..y1 (fractions) that change when the kind is out of the scene.
    const auto changedWithout = [&](int type, float y0, float y1) {
        const std::vector<uint32_t> with = picture();
        std::vector<WorldObject*> taken;
        for (WorldObject* o : std::vector<WorldObject*>(f.scene->objects)) {
            if (o->objectType == type) {
                f.scene->removeObject(o->objectIndex);
                taken.push_back(o);
            }
        }
        EXPECT_FALSE(taken.empty()) << objectTypeName(type);
        const std::vector<uint32_t> without = picture();
        for (WorldObject* o : taken)
            f.scene->addObject(o);
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t a = with[size_t(y) * w + x], b = without[size_t(y) * w + x];
                for (int shift : {0, 8, 16})
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) {
                        ++n;
                        break;
                    }
            }
        return n;
    };

    // From the strip, looking up over the ridge.
    lookFrom({0, 10, 0}, {0, 60, 150});
    EXPECT_GT(changedWithout(SKY_DOME, 0.0f, 0.5f), w * h / 10) << "the sky dome";
    EXPECT_GT(changedWithout(CLOUDS, 0.0f, 0.5f), w * h / 100) << "the clouds";
    // Over the lake shore, looking down at the water and its copse.
    lookFrom({-330, 35, -300}, {-430, -1, -420});
    EXPECT_GT(changedWithout(WATER_REF, 0.3f, 1.0f), w * h / 50) << "the lake";
    EXPECT_NE(f.scene->reflectiveWaters[0]->reflectionTexture, nullptr) << "the lake shows the reflection";
    EXPECT_GT(changedWithout(TREE, 0.2f, 1.0f), w * h / 200) << "the trees";
    keepPicture("FIELD_PICTURE", picture());
    // Beside the strip, looking at the clubhouse.
    lookFrom({20, 8, 10}, {-55, 3, -86});
    EXPECT_GT(changedWithout(STANDARD, 0.3f, 0.7f), w * h / 200) << "the buildings";
    keepPicture("FIELD_BUILDINGS_PICTURE", picture());
    lookFrom({0, 10, 0}, {0, 60, 150});
    keepPicture("FIELD_SKY_PICTURE", picture());
}

TEST_F(WholeFlight, SoakOfRandomSticksCrashesRestartsAndReloads)
{
    SinglePilotFlightScreen& f = begin();
    driver->frameMs = 20;
    settings.singlePilot.controller = 0;
    RandomGenerator random(1234);
    int sticks[4] = {};
    // A transmitter in a restless hand: every stick wanders, and now and then slams over.
    driver->script = [&](FlightScreenBase&) {
        for (int s = 0; s < 4; ++s) {
            sticks[s] = std::clamp(sticks[s] + random.next() % 301 - 150, -1000, 1000);
            if (random.next() % 200 == 0)
                sticks[s] = random.next() % 2 ? 1000 : -1000;
            settings.liveChannels[0].setMappedValue(s + 1, float(sticks[s]));
        }
    };
    settings.failures.autoRestarts = true;
    settings.failures.transmitter = 100;
    long afterFirstReload = -1;
    int crashes = 0, restarts = 0;
    for (int minute = 0; minute < 3; ++minute) {
        for (int second = 0; second < 60; ++second) {
            const int crashBefore = f.crashTime;
            driver->flyFor(1000);
            ASSERT_FALSE(f.done);
            ASSERT_NE(f.aircraft, nullptr);
            ASSERT_TRUE(finite(position())) << "minute " << minute << " second " << second;
            if (f.crashTime > 0 && crashBefore == 0)
                ++crashes;
            if (crashBefore > 0 && f.crashTime == 0)
                ++restarts;
            // Launches and restarts by key, as a user keeps doing.
            if (second % 20 == 5)
                tap(KEY_LAUNCH_FAST);
            if (second % 20 == 15)
                tap(KEY_RESTART);

        }
        // A reload of everything, as the pause menu asks after a page changed the aircraft.
        f.reloadAll = 1;
        f.resumeAfterPause();
        ASSERT_NE(f.scene, nullptr);
        if (minute == 0)
            afterFirstReload = heapInUseKb();
    }
    const long end = heapInUseKb();
    ASSERT_GT(afterFirstReload, 0);
    // Two more minutes and reloads may not keep growing the process.
    EXPECT_LT(end - afterFirstReload, 4 * 1024) << "kB grew from " << afterFirstReload << " to " << end;
    RecordProperty("crashes", crashes);
    RecordProperty("restarts", restarts);
}

} // namespace
} // namespace vx::test
