// The CPU side of a frame of smoke: 2,000 live particles stepped once (10 ms)
// and turned to the camera, as the flight does each frame at its slowest
// step rate; no drawing. An emitter keeps the count steady by making as many
// as die.

#include "host/random/Random.h"
#include "world/Particle.h"
#include "world/ParticleEmitter.h"
#include "world/SceneBase.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vx;

namespace {

constexpr int LIVE = 2000;
constexpr float STEP = 0.01f;

void BM_TwoThousandParticlesPerFrame(benchmark::State& state)
{
    seedRandom(1);
    auto scene = std::make_unique<SceneBase>(SceneSetup{});
    scene->windField.strength = 3;
    auto* emitter = new ParticleEmitter;
    emitter->scene = scene.get();
    emitter->wind = 1;
    emitter->damping = 0.01f;
    emitter->setLifeRange(2, 2);
    // Two seconds of life at one per period: LIVE particles at any time.
    emitter->emissionPeriod = 2.0f / LIVE;
    scene->addObject(emitter);
    for (int i = 0; i < 200; ++i)
        scene->stepScene(STEP);
    scene->cameraEye = {20, 5, -30};

    long particles = 0, frames = 0;
    for (auto _ : state) {
        scene->stepScene(STEP);
        scene->animateObjects(0);
        particles += static_cast<long>(scene->objects.size()) - 1;
        ++frames;
    }
    state.counters["live_particles"] = frames ? static_cast<double>(particles) / static_cast<double>(frames) : 0;
}

} // namespace

BENCHMARK(BM_TwoThousandParticlesPerFrame)->Unit(benchmark::kMicrosecond);
