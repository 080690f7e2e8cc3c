/*
 * Renders an OpenAL loopback device into memory, so audio tests can measure levels without sound
 * hardware. A test opens the device through VX_REQUIRE_LOOPBACK, feeds it tones from sineBytes
 * described by pcmFormat, and reads RMS levels back. The macro must stand in the test body itself,
 * because its skip and its assertion return from the enclosing function. Measuring renders audio,
 * so it also moves playback forward.
 */
#pragma once
// Test helper: an OpenAL loopback device mixed into memory, with tone
// generation and level measurement.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "host/audio/AudioDevice.h"
#include "host/audio/AudioErrors.h"

namespace vx::test {

constexpr int MIX_RATE = 44100;

// Mono 16-bit sine samples as little-endian bytes.
inline std::vector<uint8_t> sineBytes(uint32_t frames, uint32_t rate, double hz = 440.0, double amplitude = 0.5,
                                      int channels = 1)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(frames) * 2 * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        // Amplitude must stay within 1.0, which peaks at 32767; more would not fit 16 bits.
        const auto s = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) {
            bytes.push_back(uint8_t(uint16_t(s) & 0xFF));
            bytes.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    return bytes;
}

inline AudioFormat pcmFormat(uint16_t channels, uint32_t rate, uint16_t bits = 16)
{
    AudioFormat f;
    f.channels = channels;
    f.samplesPerSecond = rate;
    f.bitsPerSample = bits;
    // 16-bit stereo gives 2 x 16 / 8 = 4 bytes a frame, and 176400 bytes a second at 44100.
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSecond = f.blockAlign * rate;
    return f;
}

struct Levels {
    double left = 0, right = 0;
    // Averages power, not level: 0.3 on both sides gives 0.3, while 1 and 0 give about 0.707.
    double both() const { return std::sqrt((left * left + right * right) / 2.0); }
};

// Mixes frames and returns the RMS level of each channel.
inline Levels mixLevels(AudioDevice& device, int frames)
{
    // Two floats a frame, left then right. The frame count must be above zero, as the sums are
    // divided by it.
    std::vector<float> out(size_t(frames) * 2);
    device.renderLoopback(out.data(), frames);
    double l = 0, r = 0;
    for (int i = 0; i < frames; ++i) {
        l += double(out[2 * i]) * out[2 * i];
        r += double(out[2 * i + 1]) * out[2 * i + 1];
    }
    return {std::sqrt(l / frames), std::sqrt(r / frames)};
}

// Lets gain ramps and queued property changes settle, then measures.
inline Levels settledLevels(AudioDevice& device, int frames = 8820)
{
    // Discards about 46 ms. The default 8820 frames are 0.2 s, exactly 88 periods of a 440 Hz
    // tone, so no partial period skews the level.
    mixLevels(device, 2048);
    return mixLevels(device, frames);
}

inline std::unique_ptr<AudioDevice> openTestLoopback()
{
    int32_t result = AUDIO_OK;
    return AudioDevice::openLoopback(MIX_RATE, result);
}

} // namespace vx::test

// Skips the test when OpenAL has no loopback device.
#define VX_REQUIRE_LOOPBACK(device)                                                                                   \
    do {                                                                                                              \
        if (!vx::AudioDevice::loopbackAvailable())                                                                    \
            GTEST_SKIP() << "OpenAL has no ALC_SOFT_loopback";                                                        \
        device = vx::test::openTestLoopback();                                                                      \
        ASSERT_NE(device, nullptr);                                                                                   \
    } while (0)
