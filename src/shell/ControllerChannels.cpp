/*
 * Turns raw controller readings into stick values from -1000 to 1000 and keeps the calibration
 * that does it. setCalibration derives one scale for each side of the centre, convertRawChannel
 * applies it with the reverse flag and stores the result by raw channel, and mappedValue reads
 * that result through channelMap by stick function. Two numberings therefore run side by side:
 * calibration, reverse flags and values go by raw channel, the map is indexed by function. toImage
 * and fromImage carry the whole record to and from its stored bytes, smoothChannels damps one
 * frame against the previous one, and applyTransmitterPreset fills in map, flags and key bindings.
 */
#include "shell/ControllerChannels.h"

#include "host/files/ByteOrder.h"
#include "shell/KeyAction.h"
#include "shell/Settings.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vx {

namespace {

// The single-precision constant 0.01 the response curves are defined with;
// the products are taken in double so that 50 gives 24 and 10 gives 0.
constexpr double ONE_HUNDREDTH = double(0.01f);

bool validChannel(int i) { return i >= 0 && i < CHANNEL_COUNT; }

// Written as a negated comparison so that NaN also enters the branch, where it becomes 0.
float clampChannel(float v)
{
    if (!(v >= -1000.0f))
        return v != v ? 0.0f : -1000.0f;
    return v > 1000.0f ? 1000.0f : v;
}

// Factor that stretches one side of the stick to 1000. A side without any travel gets 0, which
// convertRawChannel takes as "read 0" and which avoids the division by zero.
float sideScale(double span) { return span == 0.0 ? 0.0f : float(1000.0 / span); }

// ---- Image layout ----------------------------------------------------------

constexpr size_t OFFSET_REVERSE = 4;
// These offsets are the stored format, so moving one makes existing images unreadable. Each 32-bit
// field takes 8 * 4 = 32 bytes, hence 12, 44, 76 and so on; the two single-byte fields at 204 and
// 240 are followed by three unused bytes each.
constexpr size_t OFFSET_MAP = 12;
constexpr size_t OFFSET_MINIMUM = 44;
constexpr size_t OFFSET_MAXIMUM = 76;
constexpr size_t OFFSET_CENTRE = 108;
constexpr size_t OFFSET_SCALE_HIGH = 140;
constexpr size_t OFFSET_SCALE_LOW = 172;
constexpr size_t OFFSET_SPARE = 204;
constexpr size_t OFFSET_VALUE = 208;
constexpr size_t OFFSET_SMOOTHING = 240;

// Overwrites the action's binding whatever it was; action is used as an index unchecked, so it
// must be a valid key action.
void setBinding(Settings& s, int action, int kind, int code)
{
    s.keyBindings[action].kind = kind;
    s.keyBindings[action].code = code;
}

} // namespace

// With centre 0 and both scales 1, readings pass through unscaled until setCalibration is called,
// apart from the clamp and the curve around the centre.
ControllerChannels::ControllerChannels()
{
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        reverse[i] = 0;
        channelMap[i] = i;
        minimum[i] = -1000;
        maximum[i] = 1000;
        centre[i] = 0;
        scaleHigh[i] = 1.0f;
        scaleLow[i] = 1.0f;
        value[i] = 0.0f;
    }
    // Function 5 shares raw channel 2 with function 2, so by default both read the same value.
    channelMap[5] = 2;
}

float ControllerChannels::calibratedValue(int i) const { return validChannel(i) ? value[i] : 0.0f; }

float ControllerChannels::mappedValue(int f) const { return validChannel(f) ? calibratedValue(channelMap[f]) : 0.0f; }

// Example: for limits 0 to 255 and centre 127, scaleHigh is 1000 / 128 = 7.8125, so a raw 191
// gives 64 * 7.8125 = 500, or -500 when the channel is reversed.
void ControllerChannels::convertRawChannel(int i, int raw)
{
    if (!validChannel(i))
        return;
    // Subtracted in double because the difference of two extreme ints would overflow an int.
    double d = double(raw) - double(centre[i]);
    float scale = raw > centre[i] ? scaleHigh[i] : scaleLow[i];
    int v = 0;
    if (scale != 0.0f) {
        double scaled = d * double(scale);
        // Clamped while still floating point: a wild reading must not overflow the int.
        if (!(scaled >= -1000.0))
            scaled = scaled != scaled ? 0.0 : -1000.0;
        if (scaled > 1000.0)
            scaled = 1000.0;
        v = int(scaled);
        // Softens the stick near its centre: below 100 the value is squared and divided by about
        // 100, so 20 gives 3 and 99 gives 98, which meets the straight part at 100. Only one
        // factor loses its sign, so the result keeps the direction.
        if (v > -100 && v < 100)
            v = int(double(std::abs(v)) * double(v) * ONE_HUNDREDTH);
    }
    value[i] = float(reverse[i] ? -v : v);
}

// Writes to the raw channel behind function f, so another function mapped to the same channel sees
// the new value too.
void ControllerChannels::setMappedValue(int f, float v)
{
    if (validChannel(f) && validChannel(channelMap[f]))
        value[channelMap[f]] = clampChannel(v);
}

void ControllerChannels::setCalibratedValue(int i, float v)
{
    if (validChannel(i))
        value[i] = clampChannel(v);
}

void ControllerChannels::setCalibration(int i, int minimumRaw, int maximumRaw, int centreRaw)
{
    if (!validChannel(i))
        return;
    // The two sides are scaled separately, so a centre that is not midway still reaches 1000 at
    // both limits.
    if (maximumRaw > minimumRaw) {
        minimum[i] = minimumRaw;
        maximum[i] = maximumRaw;
        centre[i] = centreRaw;
        scaleHigh[i] = sideScale(double(maximumRaw) - double(centreRaw));
        scaleLow[i] = sideScale(double(centreRaw) - double(minimumRaw));
    } else {
        // An empty range reads 0; the old limits stay so that minimum < maximum holds.
        scaleHigh[i] = 0.0f;
        scaleLow[i] = 0.0f;
    }
}

int ControllerChannels::channelOf(int f) const { return validChannel(f) ? channelMap[f] : -1; }

void ControllerChannels::setChannelOf(int f, int channel)
{
    // Rejecting a bad channel here keeps the map free of entries that fromImage would refuse.
    if (validChannel(f) && validChannel(channel))
        channelMap[f] = channel;
}

void ControllerChannels::toImage(uint8_t image[CHANNEL_IMAGE_SIZE]) const
{
    // Bytes that belong to no field, such as the first four, are written as 0, so equal records
    // give identical images.
    std::memset(image, 0, CHANNEL_IMAGE_SIZE);
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        image[OFFSET_REVERSE + size_t(i)] = reverse[i];
        writeLe32(image + OFFSET_MAP + 4 * size_t(i), uint32_t(channelMap[i]));
        writeLe32(image + OFFSET_MINIMUM + 4 * size_t(i), uint32_t(minimum[i]));
        writeLe32(image + OFFSET_MAXIMUM + 4 * size_t(i), uint32_t(maximum[i]));
        writeLe32(image + OFFSET_CENTRE + 4 * size_t(i), uint32_t(centre[i]));
        writeLe32(image + OFFSET_SCALE_HIGH + 4 * size_t(i), std::bit_cast<uint32_t>(scaleHigh[i]));
        writeLe32(image + OFFSET_SCALE_LOW + 4 * size_t(i), std::bit_cast<uint32_t>(scaleLow[i]));
        writeLe32(image + OFFSET_VALUE + 4 * size_t(i), std::bit_cast<uint32_t>(value[i]));
    }
    image[OFFSET_SPARE] = spare;
    image[OFFSET_SMOOTHING] = smoothing;
}

bool ControllerChannels::fromImage(const uint8_t image[CHANNEL_IMAGE_SIZE])
{
    // Filled in a local record and copied at the end, so a rejection halfway through leaves this
    // one untouched.
    ControllerChannels r;
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        size_t at = 4 * size_t(i);
        r.reverse[i] = image[OFFSET_REVERSE + size_t(i)];
        r.channelMap[i] = int32_t(readLe32(image + OFFSET_MAP + at));
        r.minimum[i] = int32_t(readLe32(image + OFFSET_MINIMUM + at));
        r.maximum[i] = int32_t(readLe32(image + OFFSET_MAXIMUM + at));
        r.centre[i] = int32_t(readLe32(image + OFFSET_CENTRE + at));
        r.scaleHigh[i] = std::bit_cast<float>(readLe32(image + OFFSET_SCALE_HIGH + at));
        r.scaleLow[i] = std::bit_cast<float>(readLe32(image + OFFSET_SCALE_LOW + at));
        r.value[i] = std::bit_cast<float>(readLe32(image + OFFSET_VALUE + at));
        if (!validChannel(r.channelMap[i]) || !std::isfinite(r.scaleHigh[i]) || !std::isfinite(r.scaleLow[i]) ||
            !std::isfinite(r.value[i]))
            return false;
        // A finite value beyond the range is pulled back to the limit and does not reject the
        // image.
        r.value[i] = clampChannel(r.value[i]);
    }
    r.spare = image[OFFSET_SPARE];
    r.smoothing = image[OFFSET_SMOOTHING];
    *this = r;
    return true;
}

// Compares channel by channel and overwrites current; previous is only read. The smoothing flag is
// not looked at here, so the decision to smooth lies with the caller.
void smoothChannels(const ControllerChannels& previous, ControllerChannels& current)
{
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        float p = previous.value[i];
        float c = current.value[i];
        float next = c;
        float diff = p - c;
        // A huge or NaN difference does not fit an int; 100 stands for "large", which leaves the
        // new value as it is.
        int d = std::fabs(diff) < 2.0e9f ? int(diff) : 100;
        int magnitude = std::abs(d);
        // Differences from 1 to 99 move by their square over 100. From 300 to 245 the difference
        // is 55, the step 30 and the result 270; a difference of 5 gives step 0 and holds the old
        // value. From 100 on the stick follows at once.
        if (magnitude >= 1 && magnitude < 100) {
            double fraction = double(magnitude) * ONE_HUNDREDTH;
            float step = float(int(float(fraction * fraction * 100.0)));
            next = p >= c ? p - step : p + step;
        }
        // Anything within 10 of the centre reads as exactly 0, so a released stick does not creep.
        if (next > -10.0f && next < 10.0f)
            next = 0.0f;
        current.setCalibratedValue(i, next);
    }
}

// Functions 1 to 4 are throttle, rudder, elevator and aileron. Calibration and current values are
// left alone, and an unknown preset changes nothing.
void applyTransmitterPreset(ControllerChannels& record, int preset, int controller, Settings& target)
{
    auto mapFunctions = [&](int throttle, int rudder, int elevator, int aileron) {
        record.setChannelOf(1, throttle);
        record.setChannelOf(2, rudder);
        record.setChannelOf(3, elevator);
        record.setChannelOf(4, aileron);
    };
    // Indices are raw channels. In each preset that uses this, the reversed one is the channel
    // just mapped to throttle; channels not named in off keep their flag.
    auto reverseOnly = [&](int on, std::initializer_list<int> off) {
        for (int c : off)
            record.reverse[c] = 0;
        record.reverse[on] = 1;
    };
    // Only on first use, so that picking one of these makes later does not overwrite bindings the
    // user has set. The code holds the controller number in its low byte and the channel above it:
    // controller 6 with channel 4 is 6 + 1024 = 1030.
    auto switchBindings = [&] {
        if (target.general.firstUse) {
            setBinding(target, KEY_GEAR, BINDING_CHANNEL, controller + 256 * 4);
            setBinding(target, KEY_FLAPS, BINDING_CHANNEL, controller + 256 * 5);
        }
    };
    switch (preset) {
    case PRESET_FUTABA:
    case PRESET_HITEC:
        mapFunctions(2, 3, 1, 0);
        switchBindings();
        break;
    case PRESET_JR:
        mapFunctions(0, 3, 2, 1);
        switchBindings();
        break;
    case PRESET_SANWA:
        mapFunctions(2, 3, 0, 1);
        switchBindings();
        break;
    case PRESET_OTHER:
        mapFunctions(1, 0, 6, 5);
        reverseOnly(1, {0, 5, 6});
        break;
    // Unlike the makes above, this preset and the next replace the bindings on every call, not
    // just on first use.
    case PRESET_HAT_JOYSTICK:
        mapFunctions(6, 0, 1, 5);
        reverseOnly(6, {0, 1, 2, 3, 4, 5, 7});
        setBinding(target, KEY_FIRE, BINDING_BUTTON, controller);
        setBinding(target, KEY_GEAR, BINDING_POV, controller);
        setBinding(target, KEY_FLAPS, BINDING_BUTTON, controller + 256 * 3);
        setBinding(target, KEY_RESTART, BINDING_BUTTON, controller + 256 * 2);
        break;
    case PRESET_INTERLINK:
        mapFunctions(2, 4, 1, 0);
        reverseOnly(2, {0, 1, 3, 4, 5, 6, 7});
        setBinding(target, KEY_FIRE, BINDING_BUTTON, controller);
        setBinding(target, KEY_GEAR, BINDING_BUTTON, controller + 256 * 1);
        target.singlePilot.toggleGear = false;
        setBinding(target, KEY_FLAPS, BINDING_CHANNEL, controller + 256 * 3);
        setBinding(target, KEY_RESTART, BINDING_BUTTON, controller + 256 * 2);
        break;
    default:
        break;
    }
}

// Same preset applied to the program's global settings.
void applyTransmitterPreset(ControllerChannels& record, int preset, int controller)
{
    applyTransmitterPreset(record, preset, controller, settings);
}

} // namespace vx
