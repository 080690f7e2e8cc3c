#pragma once
// The channel record of one controller: calibration of its eight raw
// channels, which raw channel each stick function reads, reverse flags, a
// smoothing flag and the calibrated values of the current frame (-1000 to
// 1000). The record is also a 244-byte image in the settings store, so its
// layout is a storage format.

#include <cstddef>
#include <cstdint>

namespace vx {

class Settings;

inline constexpr int CHANNEL_COUNT = 8;
inline constexpr size_t CHANNEL_IMAGE_SIZE = 244;

enum TransmitterPreset {
    PRESET_FUTABA = 0,
    PRESET_HITEC = 1,
    PRESET_JR = 2,
    PRESET_SANWA = 3,
    PRESET_OTHER = 4,
    PRESET_HAT_JOYSTICK = 5,
    PRESET_INTERLINK = 6,
};

class ControllerChannels {
public:
    ControllerChannels();
    virtual ~ControllerChannels() = default;
    ControllerChannels(const ControllerChannels&) = default;
    ControllerChannels& operator=(const ControllerChannels&) = default;

    // value[i] for i 0 to 7, else 0.
    float calibratedValue(int i) const;
    // The calibrated value of the raw channel that stick function f reads.
    float mappedValue(int f) const;
    void convertRawChannel(int i, int raw);
    void setMappedValue(int f, float v);
    void setCalibratedValue(int i, float v);
    void setCalibration(int i, int minimum, int maximum, int centre);
    // The raw channel stick function f reads, or -1 for an invalid f.
    int channelOf(int f) const;
    void setChannelOf(int f, int channel);

    // The storage image: fields at fixed offsets, little-endian.
    void toImage(uint8_t image[CHANNEL_IMAGE_SIZE]) const;
    // Loads an image; a map entry outside 0-7 or a non-finite float rejects
    // the whole image (false, the record unchanged).
    bool fromImage(const uint8_t image[CHANNEL_IMAGE_SIZE]);

    uint8_t reverse[CHANNEL_COUNT];
    int32_t channelMap[CHANNEL_COUNT];
    int32_t minimum[CHANNEL_COUNT];
    int32_t maximum[CHANNEL_COUNT];
    int32_t centre[CHANNEL_COUNT];
    float scaleHigh[CHANNEL_COUNT];
    float scaleLow[CHANNEL_COUNT];
    uint8_t spare = 0;
    float value[CHANNEL_COUNT];
    uint8_t smoothing = 0;
};

// Slows small movements and zeroes jitter: moves `current` from the values
// of `previous`.
void smoothChannels(const ControllerChannels& previous, ControllerChannels& current);

// Sets the channel map (and for some presets reverse flags and the key
// bindings of `target`) for a transmitter make; `controller` is the
// controller number the bindings refer to.
void applyTransmitterPreset(ControllerChannels& record, int preset, int controller, Settings& target);
void applyTransmitterPreset(ControllerChannels& record, int preset, int controller);

} // namespace vx
