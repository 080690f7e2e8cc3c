#pragma once
// Engine sounds of the shipped aircraft: seamless loops (whole cycles of
// every component) of 16-bit mono at 22050 Hz. The program plays them at
// 10000 to 25000 Hz as the engine speeds up, so each is made at about the
// pitch of the engine near full power.

#include <string>
#include <vector>

namespace vxtools {

// A glow engine firing f0 times a second: sharp exhaust pulses.
std::vector<float> glowEngineLoop(double f0);
// An electric motor with its propeller buzzing at f0 and the motor's whine.
std::vector<float> electricMotorLoop(double f0);
// A helicopter: the engine at f0 and the blades passing at bladeHz.
std::vector<float> helicopterLoop(double f0, double bladeHz);

// A canonical PCM wave file of the samples scaled to a common peak.
bool writeWaveFile(const std::string& path, const std::vector<float>& samples);

} // namespace vxtools
