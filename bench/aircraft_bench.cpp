// One physics step of aircraft in a real scene over flat ground: a trainer
// cruising, a trainer parked on its belly (ground contacts every step), a
// helicopter hovering, and eight trainers at once. Reports microseconds per
// step (median of the repetitions), the real-time factor (simulated seconds
// per second) and heap allocations per step, which must stay 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "aircraft/FlightTest.h"
#include "aircraft/FlyingModel.h"
#include "world/Scene.h"

namespace {

std::atomic<long long> allocations{0};

} // namespace

// Out of line, so that the compiler pairs new and delete and not malloc.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }

[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vx {
namespace {

const std::string MODELS = std::string(VOLANTRIX_SOURCE_DIR) + "/tests/data/models";
// Runs are started again after this many steps so that every step is flown
// in the state the benchmark names.
constexpr int RELAUNCH_STEPS = 1000;

// Times `step` once per iteration; `start` sets the run up before the first
// step and again every RELAUNCH_STEPS steps, outside the timing.
template <class Start, class Step>
void runSteps(benchmark::State& state, int aircraft, Start start, Step step)
{
    start();
    int n = 0;
    long long allocated = 0;
    for (auto _ : state) {
        if (++n % RELAUNCH_STEPS == 0) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
        const long long before = allocations.load(std::memory_order_relaxed);
        step();
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["sim_s_per_s"] = benchmark::Counter(steps * FlightTest::STEP, benchmark::Counter::kIsRate);
    state.counters["allocs_per_step"] = static_cast<double>(allocated) / steps;
    state.counters["aircraft"] = aircraft;
}

bool loadOrSkip(benchmark::State& state, FlightTest& test, const char* name)
{
    if (test.load(MODELS, name) == 0)
        return true;
    state.SkipWithError("test model does not load");
    return false;
}

void BM_TrainerCruise(benchmark::State& state)
{
    FlightTest test;
    if (!loadOrSkip(state, test, "TestTrainer"))
        return;
    runSteps(
        state, 1,
        [&] {
            test.launch(150.0f, 15.0f, true);
            test.setChannel(ServoMixer::CHANNEL_THROTTLE, 0.6f);
        },
        [&] { test.step(); });
}

void BM_TrainerParked(benchmark::State& state)
{
    FlightTest test;
    if (!loadOrSkip(state, test, "TestTrainer"))
        return;
    runSteps(
        state, 1,
        [&] {
            test.launch(0.2f, 0, false);
            for (int i = 0; i < 50; ++i)
                test.step();
        },
        [&] {
            // Kept awake: a parked model that falls asleep would measure nothing.
            test.model->enableBodies();
            test.step();
        });
}

void BM_HelicopterHover(benchmark::State& state)
{
    FlightTest test;
    if (!loadOrSkip(state, test, "TestHeli"))
        return;
    runSteps(
        state, 1,
        [&] {
            test.spinUp();
            test.holdHover(5.0f, FlightTest::HOVER_HEIGHT);
        },
        [&] { test.holdHover(FlightTest::STEP, FlightTest::HOVER_HEIGHT); });
}

void BM_EightTrainers(benchmark::State& state)
{
    FlightTest test;
    if (!loadOrSkip(state, test, "TestTrainer"))
        return;
    std::vector<FlyingModel*> trainers{test.model};
    for (int i = 1; i < 8; ++i) {
        FlyingModel* m = test.scene->createFlyingModel<FlyingModel>();
        if (!m || test.addModel(MODELS, "TestTrainer", m) != 0) {
            state.SkipWithError("TestTrainer does not load eight times");
            return;
        }
        trainers.push_back(m);
    }
    runSteps(
        state, 8,
        [&] {
            for (std::size_t i = 0; i < trainers.size(); ++i) {
                FlyingModel* m = trainers[i];
                m->resetModel();
                m->placeAt(Vector3(static_cast<float>(i) * 20.0f, 150.0f, 0));
                m->startEngines();
                m->setModelVelocity(Vector3(0, 0, 15.0f));
                m->servoMixer.setControlInput(ServoMixer::CHANNEL_THROTTLE, 600);
            }
        },
        [&] { test.step(); });
}

// The flight-test figures of each test model, tracked with the timings.
void BM_FlightFigures(benchmark::State& state, const char* name)
{
    FlightFigures f;
    for (auto _ : state) {
        FlightTest test;
        if (!loadOrSkip(state, test, name))
            return;
        f = test.measureAll();
    }
    if (f.helicopter) {
        state.counters["hover_collective"] = f.hoverCollective.value;
        state.counters["hover_shaft_W"] = f.hoverShaftPower.value;
        state.counters["rotor_rad_s"] = f.rotorSpeed.value;
    } else {
        state.counters["glide_ratio"] = f.glideRatio.value;
        state.counters["min_sink_m_s"] = f.minimumSink.value;
        state.counters["stall_m_s"] = f.stallSpeed.value;
        if (f.powered)
            state.counters["top_speed_m_s"] = f.levelTopSpeed.value;
    }
    if (f.powered)
        state.counters["climb_m_s"] = f.climbRate.value;
}

// What the flighttest tool does for the four shipped aircraft: every run of
// each, in one go; its wall time is the tool's.
void BM_FlighttestShippedAircraft(benchmark::State& state)
{
    const std::string shipped = std::string(VOLANTRIX_CONTENT_DIR) + "/models";
    int unsteady = 0;
    for (auto _ : state) {
        unsteady = 0;
        for (const char* name : {"Glider", "Trainer", "ParkFlyer", "Helicopter"}) {
            FlightTest test;
            if (test.load(shipped, name) != 0) {
                state.SkipWithError("a shipped aircraft does not load");
                return;
            }
            const FlightFigures f = test.measureAll();
            const std::vector<const Figure*> measured = f.helicopter
                ? std::vector<const Figure*>{&f.hoverCollective, &f.hoverShaftPower, &f.climbRate}
                : std::vector<const Figure*>{&f.glideRatio, &f.minimumSink, &f.stallSpeed};
            for (const Figure* figure : measured)
                unsteady += !figure->steady();
        }
    }
    state.counters["unsteady_figures"] = unsteady;
}

BENCHMARK(BM_TrainerCruise)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TrainerParked)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HelicopterHover)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EightTrainers)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_FlightFigures, glider, "TestGlider")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_FlightFigures, trainer, "TestTrainer")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_FlightFigures, helicopter, "TestHeli")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlighttestShippedAircraft)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace vx
