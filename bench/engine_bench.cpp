// Points per second through the engine output into a driver that only
// counts them: the per-cycle path (buffer test, steps, one driver call under
// the machine-state lock) without a controller to wait for. The goal is far
// above 1000 points per second, one per 1 ms cycle.
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "motion/engine/MotionEngine.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

class CountingDriver : public ControllerBase {
public:
    CountingDriver()
    {
        type = kTypeSimulator;
        version = versionExpected = kVersionRequired;
    }
    bool Connect() override
    {
        MachineState* s = theMachineState;
        s->versionOk = true;
        s->bufferavail = 7;
        s->bufferempty = true;
        s->isvalid = true;
        return true;
    }
    void Disconnect() override {}
    bool Update(int) override { return true; }
    bool IsConnected() override { return true; }
    bool CmdMove(int, const int32_t steps[9], const int16_t*, float, float, uint8_t) override
    {
        moves.fetch_add(1, std::memory_order_relaxed);
        sum += steps[0];
        return true;
    }
    bool CmdBacklash(int, const int16_t*) override { return true; }
    bool FlushMoves(int) override { return true; }

    static inline std::atomic<int64_t> moves{0};
    int64_t sum = 0;
};

std::unique_ptr<ControllerBase> CreateCounting(const ControllerTarget&) { return std::make_unique<CountingDriver>(); }

void BM_ExecuteOutputMoves(benchmark::State& state)
{
    LoadSettings();
    theSettings.motorBacklashType = static_cast<int32_t>(state.range(0));
    InstallKinematics(std::make_unique<Kinematics_Trivial>());
    auto machine = std::make_unique<MachineState>();
    theMachineState = machine.get();
    SetControllerCreator(DriverChoice::Simulator, &CreateCounting);
    machine->ConnectConfigured();
    {
        auto engine = std::make_unique<MotionEngine>();
        while (engine->GetPassCount() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        MotionCmd::Data move;
        move.type = MotionCmd::MoveLine;
        double position[9] = {};
        int64_t points = 0;
        for (auto _ : state) {
            for (int i = 0; i < 1000; ++i) {
                position[0] = 0.001 * static_cast<double>(points + i);
                position[1] = -position[0];
                benchmark::DoNotOptimize(engine->ExecuteOutput(i, &move, position, false));
            }
            points += 1000;
        }
        state.SetItemsProcessed(points);
    }
    machine->Disconnect();
    theMachineState = nullptr;
    SetControllerCreator(DriverChoice::Simulator, nullptr);
    InstallKinematics(nullptr);
    CollectRetiredKinematics();
}

} // namespace

// Backlash types 0 (steps only) and 2 (offsets and amounts from the interpolator).
BENCHMARK(BM_ExecuteOutputMoves)->Arg(0)->Arg(2);
