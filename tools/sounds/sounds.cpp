// Synthesises the program's sounds into <content folder>/sounds as wave files
// (see common/WaveFiles.h).
//
// usage: volantrix-sounds <content folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/WaveFiles.h"

namespace {

using namespace vxtools;

// Copied from kWaveRate so that the sample index to seconds conversion in each generator matches
// the rate declared by the shared wave code.
constexpr int kRate = kWaveRate;

// Sums a 2400 Hz tone, high-passed noise and a quieter 900 Hz tone, each shaped by its own
// envelope.
Samples click() {
    // A short, soft mechanical tick for every menu button.
    Samples s = silence(0.045);
    Noise n;
    HighPass hp(1500);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        s[i] = 0.6 * std::sin(2 * M_PI * 2400 * t) * env(t, 0.0005, 0.006)
            + 0.5 * hp(n.next()) * env(t, 0.0002, 0.003) + 0.25 * std::sin(2 * M_PI * 900 * t) * env(t, 0.001, 0.012);
    }
    return s;
}

Samples gunshot() {
    Samples s = silence(0.35);
    Noise n;
    // Both filters live outside the loop because a filter's output depends on the samples it has
    // already seen.
    LowPass body(2500), thump(180);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Each layer draws its own noise value, so the order of these calls decides which values
        // each layer gets.
        double crack = n.next() * env(t, 0.0005, 0.012);
        double blast = body(n.next()) * env(t, 0.002, 0.06) * 2.0;
        double low = thump(n.next()) * env(t, 0.003, 0.09) * 6.0 + std::sin(2 * M_PI * 70 * t) * env(t, 0.002, 0.05) * 0.6;
        s[i] = crack + blast + low;
    }
    return s;
}

Samples impact() {
    Samples s = silence(0.25);
    Noise n;
    LowPass dull(900);
    HighPass grit(3000);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The pitch falls as the thud plays: the phase (120 - 200t)t has the slope 120 - 400t, so
        // it starts at 120 Hz and is down to 20 Hz at 0.25 s, the end of the clip. A longer clip
        // would take the slope through zero.
        double thud = std::sin(2 * M_PI * (120 - 200 * t) * t) * env(t, 0.001, 0.04);
        double body = dull(n.next()) * env(t, 0.001, 0.05) * 3.0;
        // The last factor swings between 0.2 and 1.0 about 143 times a second, which roughens the
        // noise without ever silencing it.
        double debris = grit(n.next()) * env(t, 0.005, 0.03) * 0.4 * (0.6 + 0.4 * std::sin(t * 900));
        s[i] = thud + body + debris;
    }
    return s;
}

Samples splash() {
    // A body hitting water: a slap, a rushing swell, then scattered drops.
    Samples s = silence(1.1);
    Noise n;
    LowPass rush(1800), slapLow(600);
    HighPass hiss(400);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double slap = slapLow(n.next()) * env(t, 0.002, 0.05) * 3.0;
        double swell = hiss(rush(n.next())) * env(t, 0.06, 0.28) * 2.2;
        s[i] = slap + swell;
    }
    Noise drops;
    // Drops are added on top of the finished slap and swell, so this loop must run after the one
    // above.
    for (int k = 0; k < 26; ++k) {
        // The window for random starts widens with k, from 0.4 of the 0.8 s span at k = 0 to about
        // 0.98 at k = 25.
        double start = 0.12 + 0.8 * (0.5 + 0.5 * drops.next()) * (0.4 + 0.6 * k / 26.0);
        double freq = 900 + 1400 * (0.5 + 0.5 * drops.next());
        // Dividing by 30 rather than 26 keeps the last drop audible: k = 25 gives about 0.04.
        double amp = 0.25 * (1.0 - k / 30.0);
        for (std::size_t i = static_cast<std::size_t>(start * kRate); i < s.size(); ++i) {
            double t = static_cast<double>(i) / kRate - start;
            if (t > 0.05)
                break;
            // Rising pitch gives the "plip" of a drop.
            s[i] += amp * std::sin(2 * M_PI * freq * (1 + 6 * t) * t) * env(t, 0.001, 0.012);
        }
    }
    return s;
}

Samples breakage() {
    // Balsa and plastic snapping: a sharp crack followed by splintering.
    Samples s = silence(0.6);
    Noise n;
    HighPass sharp(2500);
    LowPass wood(3500);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        s[i] = sharp(n.next()) * env(t, 0.0003, 0.008) * 1.5
            + std::sin(2 * M_PI * 310 * t) * env(t, 0.001, 0.03) * 0.5;
    }
    Noise crackles;
    for (int k = 0; k < 14; ++k) {
        // The exponent packs the early crackles closer together; without jitter they run from 0.02
        // s at k = 0 to about 0.34 s at k = 13.
        double start = 0.02 + 0.35 * std::pow(k / 14.0, 1.4) + 0.01 * crackles.next();
        double amp = 0.9 * std::exp(-k / 6.0);
        // Clamped because converting a negative double to an unsigned index is undefined.
        for (std::size_t i = static_cast<std::size_t>(std::max(0.0, start) * kRate); i < s.size(); ++i) {
            double t = static_cast<double>(i) / kRate - start;
            if (t > 0.04)
                break;
            s[i] += amp * wood(crackles.next()) * env(t, 0.0005, 0.006) * 2.5;
        }
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/sounds/";
    struct {
        const char* name;
        Samples (*make)();
    } const sounds[] = {{"button.wav", click}, {"bulletFire.wav", gunshot}, {"bulletHit.wav", impact},
        {"watersplash.wav", splash}, {"breakage.wav", breakage}};
    // A failed write is counted and the loop goes on, so one bad file doesn't stop the others; the
    // exit code is then 1, while wrong usage gives 2.
    int failed = 0;
    for (const auto& s : sounds)
        if (!writeWave(dir + s.name, s.make())) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), s.name);
            ++failed;
        }
    return failed == 0 ? 0 : 1;
}
