/*
 * Synthesises engine sounds as float samples and saves them as 16-bit wave files. Each generator
 * hands a function of time to loop, which calls it in sample order; the noise source and any
 * low-pass state are captured by reference, so they carry over between the two passes. Levels stay
 * unscaled until writeWaveFile divides by the peak.
 */
#include "Sounds.h"

#include "../common/ImageFiles.h"
#include "../common/WaveFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vxtools {

namespace {

constexpr int RATE = 22050;
constexpr double TWO_PI = 2 * std::numbers::pi;

// Made twice over and the second pass kept, so the filters' state at the
// loop's end leads into its start.
template <typename Sample>
std::vector<float> loop(double seconds, Sample sample)
{
    // The length must hold whole cycles of every tone: 0.5 s at 200 Hz is 11025 samples and 100
    // cycles.
    const auto n = static_cast<size_t>(std::lround(seconds * RATE));
    std::vector<float> out(n);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(sample(static_cast<double>(i) / RATE));
    return out;
}

// Position within a cycle of frequency f at time t, 0 to 1.
double phase(double t, double f) { return t * f - std::floor(t * f); }

} // namespace

std::vector<float> glowEngineLoop(double f0)
{
    Noise noise(2024u);
    double low = 0;
    return loop(0.5, [&, f0](double t) {
        const double p = phase(t, f0);
        const double pulse = std::exp(-p * 9) * (1 + 0.3 * noise.next());
        // A one-pole low-pass: low moves 35% of the way to the pulse at each sample, which rounds
        // the sharp attack.
        low += 0.35 * (pulse - low);
        return low + 0.25 * std::sin(TWO_PI * 2 * f0 * t) * std::exp(-p * 4) + 0.05 * noise.next();
    });
}

std::vector<float> electricMotorLoop(double f0)
{
    Noise noise(2024u);
    return loop(1.0, [&, f0](double t) {
        const double buzz = std::sin(TWO_PI * f0 * t) + 0.5 * std::sin(TWO_PI * 2 * f0 * t);
        const double whine = 0.35 * std::sin(TWO_PI * 8 * f0 * t) + 0.15 * std::sin(TWO_PI * 16 * f0 * t);
        return 0.6 * buzz + whine + 0.04 * noise.next();
    });
}

std::vector<float> helicopterLoop(double f0, double bladeHz)
{
    Noise noise(2024u);
    double low = 0;
    // Two seconds let a blade rate of 27.5 Hz close after 55 cycles; one second would stop
    // mid-cycle.
    return loop(2.0, [&, f0, bladeHz](double t) {
        const double engine = std::exp(-phase(t, f0) * 8);
        const double slap = std::exp(-phase(t, bladeHz) * 14);
        low += 0.2 * (noise.next() - low);
        return 0.5 * engine + 0.8 * slap * (0.6 + low) + 0.2 * std::sin(TWO_PI * 4 * f0 * t);
    });
}

bool writeWaveFile(const std::string& path, const std::vector<float>& samples)
{
    // The tiny floor keeps silent samples from dividing by zero below.
    float peak = 1e-9f;
    for (const float v : samples)
        peak = std::max(peak, std::fabs(v));
    std::vector<std::uint8_t> out;
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    put32(out, 36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, RATE);
    put32(out, RATE * 2);
    put16(out, 2);
    put16(out, 16);
    tag("data");
    put32(out, dataBytes);
    for (const float v : samples) {
        // The loudest sample lands near 27852, 0.85 of full scale.
        const long q = std::lround(v / peak * 0.85f * 32767);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(q, -32768L, 32767L))));
    }
    return writeFile(path, out);
}

} // namespace vxtools
