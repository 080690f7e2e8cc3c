/*
 * Checks the path of a controller reading: raw value, calibration and response curve, clamping to
 * -1000 to 1000, and access through the map from functions to channels. Further tests cover
 * smoothing between two sets of values, the fixed byte image used to store a ControllerChannels,
 * and the transmitter presets, which change both the channels and the key bindings in Settings.
 * Most cases are tables of input and exact expected result.
 */
#include "shell/ControllerChannels.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vx {
namespace {

struct RawCase {
    int raw;
    float expected;
};

TEST(ControllerChannels, SerialCalibrationTable)
{
    ControllerChannels r;
    r.setCalibration(0, 75, 165, 120);
    // 1000/45 held in single precision puts the extremes on 999; only
    // readings beyond them clamp to 1000.
    const RawCase cases[] = {{165, 999}, {130, 222}, {121, 4}, {120, 0}, {75, -999}, {200, 1000}, {0, -1000}};
    // Reading 130 lies 10 above the centre, and 10 * 22.22 is cut to 222. Reading 121 scales to
    // about 22, which the curve near the centre lowers to 4.
    for (const RawCase& c : cases) {
        r.convertRawChannel(0, c.raw);
        EXPECT_EQ(r.calibratedValue(0), c.expected) << "raw " << c.raw;
    }
}

TEST(ControllerChannels, GameControllerResponseCurve)
{
    ControllerChannels r;
    r.setCalibration(2, -1000, 1000, 0);
    // The soft centre is computed in double: in float 50 would give 25 and 10 would give 1.
    const RawCase cases[] = {{1000, 1000}, {50, 24}, {-50, -24}, {22, 4}, {10, 0}, {99, 98}, {100, 100}, {-1000, -1000}, {0, 0}};
    // Below 100 the results follow roughly v * |v| / 100, cut toward zero: 22 gives 4.84 and so 4,
    // 99 gives 98.01 and so 98. From 100 upwards the value passes unchanged.
    for (const RawCase& c : cases) {
        r.convertRawChannel(2, c.raw);
        EXPECT_EQ(r.calibratedValue(2), c.expected) << "raw " << c.raw;
    }
    r.reverse[2] = 1;
    r.convertRawChannel(2, 1000);
    EXPECT_EQ(r.calibratedValue(2), -1000.0f);
}

TEST(ControllerChannels, ExtremeRawReadingsClampWithoutOverflow)
{
    ControllerChannels r;
    r.setCalibration(0, -1000, 1000, 0);
    r.convertRawChannel(0, std::numeric_limits<int>::max());
    EXPECT_EQ(r.calibratedValue(0), 1000.0f);
    r.convertRawChannel(0, std::numeric_limits<int>::min());
    EXPECT_EQ(r.calibratedValue(0), -1000.0f);
    // The distance between these limits does not fit in an int, so the scales cannot come from an
    // int difference of the two. Just the range of the result is checked.
    r.setCalibration(1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
    r.convertRawChannel(1, std::numeric_limits<int>::max());
    EXPECT_GE(r.calibratedValue(1), -1000.0f);
    EXPECT_LE(r.calibratedValue(1), 1000.0f);
}

TEST(ControllerChannels, EmptyCalibrationReadsZeroAndKeepsLimitsOrdered)
{
    ControllerChannels r;
    // A valid calibration comes first, so the zero scales below must come from the second call,
    // whose minimum lies above its maximum.
    r.setCalibration(3, 100, 300, 200);
    r.setCalibration(3, 500, 400, 450);
    for (int raw : {0, 450, 1000, -1000}) {
        r.convertRawChannel(3, raw);
        EXPECT_EQ(r.calibratedValue(3), 0.0f);
    }
    EXPECT_LT(r.minimum[3], r.maximum[3]);
    EXPECT_EQ(r.scaleHigh[3], 0.0f);
    EXPECT_EQ(r.scaleLow[3], 0.0f);

    // A side with no span reads 0 on that side only.
    r.setCalibration(4, 0, 100, 100);
    EXPECT_EQ(r.scaleHigh[4], 0.0f);
    // The lower side spans 100 counts, and 1000 / 100 = 10.
    EXPECT_EQ(r.scaleLow[4], 10.0f);
}

TEST(ControllerChannels, IndicesOutsideTheRecordAreIgnored)
{
    ControllerChannels r;
    // A nonzero channel 0 exposes a getter that turns a bad index into 0 instead of returning the
    // fallback.
    r.value[0] = 500.0f;
    EXPECT_EQ(r.calibratedValue(8), 0.0f);
    EXPECT_EQ(r.calibratedValue(-1), 0.0f);
    EXPECT_EQ(r.mappedValue(-1), 0.0f);
    EXPECT_EQ(r.mappedValue(8), 0.0f);
    EXPECT_EQ(r.channelOf(9), -1);
    // Comparing the images taken before and after the calls shows a stray write to any stored
    // field.
    ControllerChannels before = r;
    r.convertRawChannel(-1, 100);
    r.convertRawChannel(8, 100);
    r.setMappedValue(-1, 100);
    r.setCalibratedValue(8, 100);
    r.setCalibration(-1, 0, 10, 5);
    r.setChannelOf(1, 8);
    r.setChannelOf(1, -1);
    uint8_t a[CHANNEL_IMAGE_SIZE], b[CHANNEL_IMAGE_SIZE];
    before.toImage(a);
    r.toImage(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

TEST(ControllerChannels, MappedValuesFollowTheChannelMap)
{
    ControllerChannels r;
    EXPECT_EQ(r.channelOf(5), 2);
    // Function 1 now leads to channel 6, so the mapped and the direct setter write the same value,
    // and both clamp it.
    r.setChannelOf(1, 6);
    r.setMappedValue(1, 2500.0f);
    EXPECT_EQ(r.value[6], 1000.0f);
    EXPECT_EQ(r.mappedValue(1), 1000.0f);
    r.setCalibratedValue(6, -1200.0f);
    EXPECT_EQ(r.mappedValue(1), -1000.0f);
}

struct SmoothCase {
    float previous, current, expected;
};

// Small changes are damped by a curve like the one above: a change of 50 counts as 24, so 100 to
// 50 gives 76, and 70 counts as 48, so 100 to 30 gives 52. A change of 100 or more passes whole,
// as from 500 to 400.
TEST(ControllerChannels, SmoothingTable)
{
    const SmoothCase cases[] = {
        {0, 50, 24},   {0, 5, 0},      {0, 150, 150}, {0, 10, 0},     {0, 20, 0}, // 0 + 3 lands in the dead zone
        {100, 30, 52}, {100, 50, 76},  {200, 190, 200}, {-100, -30, -52}, {500, 400, 400},
    };
    for (const SmoothCase& c : cases) {
        ControllerChannels previous, current;
        previous.value[0] = c.previous;
        current.value[0] = c.current;
        smoothChannels(previous, current);
        EXPECT_EQ(current.value[0], c.expected) << c.previous << " -> " << c.current;
    }
}

TEST(ControllerChannels, ImageHasFixedLittleEndianOffsets)
{
    // Each field is set on a different channel where possible, so a wrong offset or element size
    // shows. The four-byte arrays hold eight entries and thus lie 32 bytes apart: 12, 44, 76, 108,
    // 140, 172.
    ControllerChannels r;
    r.reverse[1] = 1;
    r.setChannelOf(4, 7);
    r.setCalibration(2, 75, 165, 120);
    r.value[3] = -250.0f;
    r.spare = 9;
    r.smoothing = 1;
    uint8_t image[CHANNEL_IMAGE_SIZE];
    r.toImage(image);
    // Assembles the word byte by byte, so the check holds on hosts of either byte order.
    auto u32 = [&](size_t at) {
        return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 | uint32_t(image[at + 3]) << 24;
    };
    EXPECT_EQ(image[4 + 1], 1);
    EXPECT_EQ(u32(12 + 4 * 4), 7u);
    EXPECT_EQ(u32(12 + 4 * 5), 2u);
    EXPECT_EQ(u32(44 + 4 * 2), 75u);
    EXPECT_EQ(u32(76 + 4 * 2), 165u);
    EXPECT_EQ(u32(108 + 4 * 2), 120u);
    EXPECT_EQ(u32(44), uint32_t(-1000));
    EXPECT_EQ(u32(140 + 4 * 2), std::bit_cast<uint32_t>(1000.0f / 45.0f));
    // Channel 0 keeps its default calibration, where 1000 counts give 1000 and the scale is 1.
    EXPECT_EQ(u32(172), std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(image[204], 9);
    EXPECT_EQ(u32(208 + 4 * 3), std::bit_cast<uint32_t>(-250.0f));
    EXPECT_EQ(image[240], 1);

    ControllerChannels back;
    ASSERT_TRUE(back.fromImage(image));
    uint8_t again[CHANNEL_IMAGE_SIZE];
    back.toImage(again);
    EXPECT_EQ(std::memcmp(image, again, sizeof image), 0);
    EXPECT_EQ(back.scaleHigh[2], r.scaleHigh[2]);
    EXPECT_EQ(back.smoothing, 1);
}

TEST(ControllerChannels, DamagedImagesAreRejectedWhole)
{
    ControllerChannels good;
    uint8_t image[CHANNEL_IMAGE_SIZE];
    good.toImage(image);
    struct Damage {
        size_t offset;
        uint32_t word;
    };
    const Damage damages[] = {
        {12 + 4 * 3, 8},                                                    // map past the channels
        {12, uint32_t(-1)},                                                 // negative map
        {140 + 4, std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity())},
        {172 + 28, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN())},
        {208, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN())},
    };
    for (const Damage& d : damages) {
        uint8_t bad[CHANNEL_IMAGE_SIZE];
        std::memcpy(bad, image, sizeof bad);
        for (int k = 0; k < 4; ++k)
            bad[d.offset + size_t(k)] = uint8_t(d.word >> (8 * k));
        ControllerChannels r;
        // The stored image has minimum -1000 for channel 0. Setting 1 here makes a partly loaded
        // image visible after the refusal.
        r.setCalibration(0, 1, 2, 1);
        ControllerChannels before = r;
        EXPECT_FALSE(r.fromImage(bad)) << "offset " << d.offset;
        EXPECT_EQ(r.minimum[0], before.minimum[0]);
        EXPECT_EQ(r.scaleLow[0], before.scaleLow[0]);
    }
}

TEST(ControllerChannels, PresetsSetMapsReversesAndBindings)
{
    struct PresetCase {
        int preset;
        // Channels for functions 1 to 4, hence the f - 1 below.
        int functions[4];
    };
    const PresetCase cases[] = {
        {PRESET_FUTABA, {2, 3, 1, 0}}, {PRESET_HITEC, {2, 3, 1, 0}},       {PRESET_JR, {0, 3, 2, 1}},
        {PRESET_SANWA, {2, 3, 0, 1}},  {PRESET_OTHER, {1, 0, 6, 5}},       {PRESET_HAT_JOYSTICK, {6, 0, 1, 5}},
        {PRESET_INTERLINK, {2, 4, 1, 0}},
    };
    for (const PresetCase& c : cases) {
        Settings s;
        ControllerChannels r;
        applyTransmitterPreset(r, c.preset, 7, s);
        for (int f = 1; f <= 4; ++f)
            EXPECT_EQ(r.channelOf(f), c.functions[f - 1]) << "preset " << c.preset << " function " << f;
    }

    Settings s;
    ControllerChannels r;
    // Channels 0 and 3 both start reversed. The preset maps a function to channel 0 and clears it,
    // but leaves 3 alone.
    r.reverse[0] = r.reverse[3] = 1;
    applyTransmitterPreset(r, PRESET_OTHER, 2, s);
    EXPECT_EQ(r.reverse[1], 1);
    EXPECT_EQ(r.reverse[0], 0);
    EXPECT_EQ(r.reverse[3], 1); // not named by the preset
    EXPECT_EQ(s.keyBindings[KEY_GEAR], (KeyBinding{BINDING_KEY, 17}));

    applyTransmitterPreset(r, PRESET_HAT_JOYSTICK, 8, s);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(r.reverse[c], c == 6 ? 1 : 0);
    // The number passed to the preset forms the low part of the code and the button index is added
    // times 256: button 3 on device 8 is 8 + 768 = 776.
    EXPECT_EQ(s.keyBindings[KEY_FIRE], (KeyBinding{BINDING_BUTTON, 8}));
    EXPECT_EQ(s.keyBindings[KEY_GEAR], (KeyBinding{BINDING_POV, 8}));
    EXPECT_EQ(s.keyBindings[KEY_FLAPS], (KeyBinding{BINDING_BUTTON, 8 + 3 * 256}));
    EXPECT_EQ(s.keyBindings[KEY_RESTART], (KeyBinding{BINDING_BUTTON, 8 + 2 * 256}));

    // The flag must be true beforehand, or the later check could not show that the preset cleared
    // it.
    ASSERT_TRUE(s.singlePilot.toggleGear);
    applyTransmitterPreset(r, PRESET_INTERLINK, 9, s);
    EXPECT_EQ(s.keyBindings[KEY_GEAR], (KeyBinding{BINDING_BUTTON, 9 + 256}));
    EXPECT_EQ(s.keyBindings[KEY_FLAPS], (KeyBinding{BINDING_CHANNEL, 9 + 3 * 256}));
    EXPECT_FALSE(s.singlePilot.toggleGear);

    ControllerChannels untouched;
    ControllerChannels unknown;
    // An unknown preset number must leave the map as it was.
    applyTransmitterPreset(unknown, 7, 1, s);
    EXPECT_EQ(unknown.channelOf(1), untouched.channelOf(1));
}

TEST(ControllerChannels, SwitchBindingsOnlyWhileFirstUse)
{
    for (bool firstUse : {true, false}) {
        Settings s;
        s.general.firstUse = firstUse;
        ControllerChannels r;
        applyTransmitterPreset(r, PRESET_JR, 3, s);
        // During first use the gear moves to channel 4 of device 3, coded 3 + 4 * 256 = 1027, and
        // the flaps to channel 5. Otherwise both are expected on keys.
        if (firstUse) {
            EXPECT_EQ(s.keyBindings[KEY_GEAR], (KeyBinding{BINDING_CHANNEL, 3 + 4 * 256}));
            EXPECT_EQ(s.keyBindings[KEY_FLAPS], (KeyBinding{BINDING_CHANNEL, 3 + 5 * 256}));
        } else {
            EXPECT_EQ(s.keyBindings[KEY_GEAR], (KeyBinding{BINDING_KEY, 17}));
            EXPECT_EQ(s.keyBindings[KEY_FLAPS], (KeyBinding{BINDING_KEY, 16}));
        }
    }
}

} // namespace
} // namespace vx
