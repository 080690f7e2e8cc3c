#include "world/WindField.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/random/Random.h"
#include "world/GroundModel.h"

namespace vx {
namespace {

struct WindSettings {
    int strength = 10, direction = 90, variability = 0, turbulence = 0, gradient = 20, falloff = 100,
        pressure = 1000;
    float thermalStrength = 1.0f;
};

// In the order the flight applies the "Wind" settings.
void applyWindSettings(WindField& wind, const WindSettings& s)
{
    wind.resetWind();
    wind.setWindStrength(static_cast<float>(s.strength));
    wind.setWindDirection(static_cast<float>(s.direction));
    wind.setVariability(static_cast<float>(s.variability));
    wind.setTurbulence(static_cast<float>(s.turbulence));
    wind.setGradient(static_cast<float>(s.gradient));
    wind.setFalloff(static_cast<float>(s.falloff));
    wind.setPressure(static_cast<float>(s.pressure));
    wind.thermalStrength = s.thermalStrength;
}

void expectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(WindField, FlatGroundTable)
{
    WindField wind;
    applyWindSettings(wind, {});
    const float full = 10 * 0.4464285671710968f;
    struct Row {
        float height, factor;
    };
    // Gradient 0.2 below 1 m, 1 at 1 m, then 1 + 0.5 h / falloff up to 1.5.
    for (const Row& row : {Row{1, 1}, Row{0.5f, 0.6f}, Row{0, 0.2f}, Row{50, 1.25f}, Row{100, 1.5f}, Row{400, 1.5f}}) {
        SCOPED_TRACE(row.height);
        expectVector(wind.windAt(3, row.height, -7), -full * row.factor, 0, 0);
    }
    EXPECT_NEAR(wind.windAt(0, 1, 0).x, -4.4643f, 1e-4f);
    // Below the ground the height factor is held at 0.
    expectVector(wind.windAt(0, -10, 0), 0, 0, 0);
}

TEST(WindField, DirectionIsWhereTheWindComesFrom)
{
    WindField wind;
    for (const auto& [degrees, x, z] : {std::tuple{0, 0.0f, -1.0f}, {90, -1.0f, 0.0f}, {180, 0.0f, 1.0f}, {270, 1.0f, 0.0f}}) {
        WindSettings s;
        s.direction = degrees;
        s.strength = 10;
        applyWindSettings(wind, s);
        const Vector3 w = wind.windAt(0, 1, 0) / wind.strength;
        SCOPED_TRACE(degrees);
        expectVector(w, x, 0, z, 1e-5f);
    }
}

TEST(WindField, NoStrengthNoWindButThermalsStillLift)
{
    WindField wind;
    WindSettings s;
    s.strength = 0;
    s.variability = 99;
    s.turbulence = 99;
    applyWindSettings(wind, s);
    seedRandom(5);
    for (int i = 0; i < 300; ++i)
        wind.updateGusts(0.01f);
    ASSERT_NE(wind.gustVector, Vector3());
    ThermalRecord thermal{0, 0, 0, 0, 200, 0, 30, 30};
    wind.thermals = &thermal;
    wind.thermalCount = 1;
    expectVector(wind.baseWindAt(0, 10, 0), 0, 0, 0, 0);
    expectVector(wind.windAt(0, 10, 0), 0, 3, 0, 0);
}

// A plane rising 1 in 2 along +x, 50 to 150 m high: its normal leans towards -x.
struct SlopeFixture : ::testing::Test {
    GroundModel ground{2, -100, 100, -100, 100};
    WindField wind;
    void SetUp() override
    {
        ground.addTriangle({-100, 50, -100}, {-100, 50, 100}, {100, 150, -100});
        ground.addTriangle({100, 150, -100}, {-100, 50, 100}, {100, 150, 100});
        wind.groundModel = &ground;
    }
};

TEST_F(SlopeFixture, WindUpTheSlopeIsStrengthenedAndFollowsIt)
{
    const float ny = 2 / std::sqrt(5.0f);
    const float steepness = 4 * (1 - ny); // below 1: not yet the full 75 %
    WindSettings s;
    s.direction = 270; // from -x: from downhill
    applyWindSettings(wind, s);
    const float surface = 100 + 0.5f * 10;
    const Vector3 up = wind.windAt(10, surface + 1, 0);
    const float fade = 1 - 1.0f / 100;
    EXPECT_NEAR(vector3Length(up), wind.strength * (1 + 0.75f * steepness * fade), 1e-3f);
    EXPECT_GT(up.x, 0);
    EXPECT_GT(up.y, 0); // blows up along the surface
    EXPECT_NEAR(up.z, 0, 1e-5f);

    s.direction = 90; // from uphill, over the crest
    applyWindSettings(wind, s);
    const Vector3 down = wind.windAt(10, surface + 1, 0);
    EXPECT_NEAR(vector3Length(down), wind.strength * (1 - 0.75f * steepness * fade), 1e-3f);
    EXPECT_LT(down.y, 0);

    // At the fall-off height the slope no longer shows: level wind of full height factor.
    const Vector3 high = wind.windAt(10, surface + 100, 0);
    EXPECT_NEAR(high.y, 0, 1e-5f);
    EXPECT_NEAR(vector3Length(high), wind.strength * 1.5f, 1e-3f);
}

TEST_F(SlopeFixture, WaterAboveTheGroundSetsTheHeight)
{
    WindSettings s;
    applyWindSettings(wind, s);
    wind.waterLevelAt = [](float, float) { return 120.0f; };
    // 105 m ground, 120 m water: 0.5 m above the water is in the gradient layer.
    const Vector3 w = wind.windAt(10, 120.5f, 0);
    const float ny = 2 / std::sqrt(5.0f);
    const float expected = wind.strength * 0.6f * (1 + 0.75f * 4 * (1 - ny) * (-1.0f) * (1 - 0.5f / 100));
    EXPECT_NEAR(vector3Length(w), std::fabs(expected), 1e-3f);
}

TEST(WindField, ThermalAxisCoreAndEdgeFade)
{
    WindField wind;
    wind.thermalStrength = 1.5f;
    // Leaning cone: bottom at (0, 10, 0) radius 10, top at (100, 210, 0) radius 30.
    ThermalRecord thermals[2] = {{0, 10, 0, 100, 210, 0, 10, 30}, {500, 0, 500, 500, 300, 500, 5, 5}};
    wind.thermals = thermals;
    wind.thermalCount = 2;

    EXPECT_EQ(wind.thermalLiftAt(0, 10, 0), Vector3());      // on the bottom plane
    EXPECT_EQ(wind.thermalLiftAt(100, 210, 0), Vector3());   // on the top plane
    expectVector(wind.thermalLiftAt(50, 110, 0), 0, 4.5f, 0); // on the axis halfway: radius 20
    expectVector(wind.thermalLiftAt(50, 110, 18), 0, 4.5f, 0);
    // f = (400 - q) / 400 = 0.05 gives half the lift.
    expectVector(wind.thermalLiftAt(50, 110, std::sqrt(380.0f)), 0, 2.25f, 0, 1e-3f);
    EXPECT_EQ(wind.thermalLiftAt(50, 110, 20.5f), Vector3());
    EXPECT_EQ(wind.thermalLiftAt(0, 5, 0), Vector3());

    // A later thermal holding the point in its outer ring replaces the core
    // value of the first one: no sum, no maximum.
    thermals[1] = {100, 0, 0, 100, 300, 0, 51, 51};
    const float f = (51.0f * 51.0f - 2500.0f) / (51.0f * 51.0f);
    expectVector(wind.thermalLiftAt(50, 110, 0), 0, 1.5f * 3 * f * 10, 0, 1e-3f);
}

TEST(WindField, DensityNearTheGroundAndAloft)
{
    WindField wind;
    wind.setPressure(1013);
    const float p = 1013 * 0.001f;
    EXPECT_FLOAT_EQ(wind.densityFactorAt(0, 0.5f, 0), p + 0.25f);
    EXPECT_FLOAT_EQ(wind.densityFactorAt(0, 300, 0), p);
    EXPECT_FLOAT_EQ(wind.densityFactorAt(0, 650, 0), p * 0.5f);
    EXPECT_FLOAT_EQ(wind.densityFactorAt(0, 850, 0), 0.0f);
    EXPECT_FLOAT_EQ(wind.densityFactorAt(0, -50, 0), 1.5f);

    // Over terrain the ground height counts, water does not.
    GroundModel ground(2, -10, 10, -10, 10);
    ground.addTriangle({-10, 40, -10}, {-10, 40, 10}, {10, 40, -10});
    ground.addTriangle({10, 40, -10}, {-10, 40, 10}, {10, 40, 10});
    wind.groundModel = &ground;
    wind.waterLevelAt = [](float, float) { return 100.0f; };
    EXPECT_FLOAT_EQ(wind.densityFactorAt(0, 40.5f, 0), p + 0.25f);
}

TEST(WindField, FalloffIsHeldToTheWindPageRange)
{
    WindField wind;
    WindSettings s;
    s.falloff = 0;
    applyWindSettings(wind, s);
    EXPECT_EQ(wind.falloff, 20.0f);
    const Vector3 w = wind.windAt(0, 10, 0);
    EXPECT_TRUE(std::isfinite(w.x));
    EXPECT_NEAR(w.x, -wind.strength * 1.25f, 1e-4f);
    wind.setFalloff(5000);
    EXPECT_EQ(wind.falloff, 300.0f);
    wind.setFalloff(std::nanf(""));
    EXPECT_EQ(wind.falloff, 20.0f);
}

TEST(WindField, SeededGustsPeakAtTheirRateAndStayWithinTheVariability)
{
    WindField wind;
    WindSettings s;
    s.direction = 30;
    s.variability = 60;
    applyWindSettings(wind, s);
    const float dt = 0.01f;

    const std::uint32_t seed = 4242;
    seedRandom(seed);
    RandomGenerator contract(seed);
    int gusts = 0;
    float peak = 0, gustPeriod = 0;
    Vector3 rate;
    for (int step = 0; step < 12000; ++step) {
        const bool starts = wind.gustTimeLeft <= 0;
        wind.updateGusts(dt);
        if (starts) {
            if (gusts > 0) {
                // The triangle peaks at the rate, within one step of overshoot.
                const float rateLength = vector3Length(rate);
                EXPECT_GE(peak, rateLength * (1 - 1e-4f));
                EXPECT_LE(peak, rateLength * (1 + 2 * dt / gustPeriod) + 1e-5f);
            }
            // The draws in the generator's order: period, then x, then z.
            const float period = contract.next() / 32767.0f * 4 + 1;
            const float rx = contract.next() / 32767.0f, rz = contract.next() / 32767.0f;
            ASSERT_FLOAT_EQ(wind.gustPeriod, period);
            ASSERT_FLOAT_EQ(wind.gustRate.x, (2 * rx - 1) * wind.direction.x * 0.6f);
            ASSERT_FLOAT_EQ(wind.gustRate.z, (2 * rz - 1) * wind.direction.z * 0.6f);
            EXPECT_GE(wind.gustPeriod, 1.0f);
            EXPECT_LE(wind.gustPeriod, 5.0f);
            rate = wind.gustRate;
            gustPeriod = wind.gustPeriod;
            peak = 0;
            ++gusts;
        }
        EXPECT_EQ(wind.gustVector.y, 0.0f);
        peak = std::max(peak, vector3Length(wind.gustVector));
        ASSERT_LE(vector3Length(wind.gustVector), 0.6f * 1.02f);
    }
    EXPECT_GT(gusts, 20);

    // Variability 0 leaves the gust where it stands.
    const Vector3 held = wind.gustVector;
    wind.setVariability(0);
    wind.updateGusts(dt);
    EXPECT_EQ(wind.gustVector, held);
}

TEST(WindField, TurbulenceCyclesRampAllThreeAxes)
{
    WindField wind;
    wind.setTurbulence(80);
    seedRandom(77);
    float largest = 0;
    for (int step = 0; step < 5000; ++step) {
        const bool starts = wind.turbulenceTimeLeft <= 0;
        wind.updateGusts(0.01f);
        if (starts) {
            EXPECT_EQ(wind.turbulenceVector, Vector3());
            EXPECT_GE(wind.turbulencePeriod, 0.25f);
            EXPECT_LE(wind.turbulencePeriod, 0.75f);
            for (float c : {wind.turbulenceRate.x, wind.turbulenceRate.y, wind.turbulenceRate.z})
                EXPECT_LE(std::fabs(c), 0.8f * 0.25f);
        }
        largest = std::max(largest, std::fabs(wind.turbulenceVector.y));
    }
    EXPECT_GT(largest, 0.05f);
    EXPECT_EQ(wind.gustVector, Vector3()); // no variability, no gusts
}

} // namespace
} // namespace vx
