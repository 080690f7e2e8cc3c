#pragma once
// Test helper: the program's sound device set up on an OpenAL loopback device.

#include <memory>

#include "host/LoopbackMixer.h"
#include "platform/SoundDevice.h"

// Skips the test when OpenAL has no loopback device.
#define VX_REQUIRE_LOOPBACK_SOUND(soundDevice)                                                                        \
    do {                                                                                                              \
        std::unique_ptr<vx::AudioDevice> loopback_;                                                                   \
        VX_REQUIRE_LOOPBACK(loopback_);                                                                               \
        ASSERT_EQ((soundDevice).initWithDevice(std::move(loopback_)), vx::AUDIO_OK);                                  \
    } while (0)
