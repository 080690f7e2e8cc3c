#pragma once
// The writer of the wave files the simulator plays: canonical PCM (a 16-byte
// format chunk first, then the data chunk), 16-bit mono at 22050 Hz, the
// primary buffer's rate. Mono also suits the scene sounds, played as 3D sounds.

#include "ByteFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vxtools {

constexpr int kWaveRate = 22050;

using Samples = std::vector<double>;

// Deterministic noise, so every build writes the same files.
class Noise {
public:
    explicit Noise(std::uint32_t seed = 12345u) : state_(seed) {}
    double next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// One-pole filters for shaping noise.
struct LowPass {
    double a, y = 0;
    explicit LowPass(double cutoffHz) : a(1 - std::exp(-2 * M_PI * cutoffHz / kWaveRate)) {}
    double operator()(double x) { return y += a * (x - y); }
};

struct HighPass {
    LowPass low;
    explicit HighPass(double cutoffHz) : low(cutoffHz) {}
    double operator()(double x) { return x - low(x); }
};

inline Samples silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * kWaveRate), 0.0); }

// Linear attack, then exponential decay.
inline double env(double t, double attack, double decay)
{
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// Normalised to 0.89 of full scale. A one-shot sound fades over its last 5 ms
// so it never ends in a click; a loop keeps its ends, which the caller makes meet.
inline bool writeWave(const std::string& path, Samples s, bool loop = false)
{
    double peak = 1e-9;
    for (double v : s)
        peak = std::max(peak, std::fabs(v));
    if (!loop) {
        const std::size_t fade = std::min<std::size_t>(s.size(), kWaveRate / 200);
        for (std::size_t i = 0; i < fade; ++i)
            s[s.size() - 1 - i] *= static_cast<double>(i) / fade;
    }
    std::vector<std::uint8_t> out;
    auto u16 = [&](unsigned v) { put16(out, v); };
    auto u32 = [&](std::uint32_t v) { put32(out, v); };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kWaveRate);
    u32(kWaveRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (double v : s) {
        long q = std::lround(v / peak * 0.89 * 32767);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(q, -32768L, 32767L))));
    }
    return writeFile(path, out);
}

} // namespace vxtools
