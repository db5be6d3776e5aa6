#pragma once
// Shared set-up of the engine tests: default settings, the identity
// kinematics, a machine state with a driver, the machine interpreter
// prepared, the main window's alert and log hooks answered by the test, and
// helpers that wait (boundedly) for the engine thread.
#include "hooks/MainFormHooks.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "controllers/sim/ControllerSim.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "motion/engine/MotionEngine.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

struct Alert {
    int kind;
    juce::String title;
    juce::String text;
    MainFormHooks::AlertClosedFn onClosed;
};

// What the engine showed: alerts, log lines and status texts. Alerts are
// left open until a test answers them.
class Shown {
public:
    static Shown& Get()
    {
        static Shown shown;
        return shown;
    }

    void Install()
    {
        Clear();
        MainFormHooks::SetShowAlert(&OnAlert);
        MainFormHooks::SetPostLog(&OnLog);
        MainFormHooks::SetPostStatusText(&OnStatus);
    }
    static void Uninstall()
    {
        MainFormHooks::SetShowAlert(nullptr);
        MainFormHooks::SetPostLog(nullptr);
        MainFormHooks::SetPostStatusText(nullptr);
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> held(lock);
        alerts.clear();
        logs.clear();
        statuses.clear();
    }
    std::vector<Alert> Alerts()
    {
        const std::lock_guard<std::mutex> held(lock);
        return alerts;
    }
    std::vector<juce::String> Logs()
    {
        const std::lock_guard<std::mutex> held(lock);
        return logs;
    }
    std::vector<juce::String> Statuses()
    {
        const std::lock_guard<std::mutex> held(lock);
        return statuses;
    }
    bool Logged(const juce::String& text)
    {
        const std::lock_guard<std::mutex> held(lock);
        for (const juce::String& line : logs)
            if (line == text)
                return true;
        return false;
    }
    // Closes alert i as the user would: 1 "OK", 0 any other way.
    void Answer(size_t i, int result)
    {
        MainFormHooks::AlertClosedFn closed = nullptr;
        {
            const std::lock_guard<std::mutex> held(lock);
            if (i < alerts.size())
                closed = alerts[i].onClosed;
        }
        if (closed != nullptr)
            closed(result);
    }

private:
    static void OnAlert(int kind, const juce::String& title, const juce::String& text,
                        MainFormHooks::AlertClosedFn onClosed)
    {
        Shown& s = Get();
        const std::lock_guard<std::mutex> held(s.lock);
        s.alerts.push_back(Alert{kind, title, text, onClosed});
    }
    static void OnLog(const juce::String& text)
    {
        Shown& s = Get();
        const std::lock_guard<std::mutex> held(s.lock);
        s.logs.push_back(text);
    }
    static void OnStatus(const juce::String& text)
    {
        Shown& s = Get();
        const std::lock_guard<std::mutex> held(s.lock);
        s.statuses.push_back(text);
    }

    std::mutex lock;
    std::vector<Alert> alerts;
    std::vector<juce::String> logs;
    std::vector<juce::String> statuses;
};

using korvtest::WaitFor;

// A quick machine: high speed and acceleration limits, so that test
// programs take milliseconds.
inline void QuickMachine(SettingsData& s)
{
    for (int i = 0; i < 9; ++i) {
        s.motorMaxSpeed[i] = 1000;
        s.motorMaxAcceleration[i] = 20000;
        s.motorMaxDeceleration[i] = 20000;
    }
    s.motionMaxSpeed = 1000;
    s.motionMaxAcceleration = 20000;
    s.motionMaxDeceleration = 20000;
    s.speedTraverse = 60000;
}

// Every soft and machine limit off; a test enables what it looks at.
inline void LimitsOff(SettingsData& s)
{
    for (int i = 0; i < 9; ++i)
        s.motionLimitNegAct[i] = s.motionLimitPosAct[i] = s.motorLimitNegAct[i] = s.motorLimitPosAct[i] = 0;
}

// Completion callbacks counted across the test.
inline std::atomic<int> completions{0};
inline void CountCompletion() { ++completions; }

// The environment of a machine: settings, kinematics, machine state and the
// interpreter, undone afterwards.
class MachineEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSettings();
        InstallKinematics(std::make_unique<Kinematics_Trivial>());
        machine = new MachineState();
        theMachineState = machine;
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        Shown::Get().Install();
        completions = 0;
    }

    void TearDown() override
    {
        engine.reset();
        theMachineState = nullptr;
        machine->Disconnect();
        delete machine;
        machine = nullptr;
        Shown::Uninstall();
        SetControllerCreator(DriverChoice::Simulator, nullptr);
        InstallKinematics(nullptr);
        CollectRetiredKinematics();
        theProgram.Clear();
    }

    // The simulator, as the default settings choose it.
    void ConnectSimulator()
    {
        RegisterSimulatorDriver();
        machine->ConnectConfigured();
        ASSERT_TRUE(machine->isinit);
    }

    // The engine (with interp, or the built-in interpolator for null), once
    // its thread has adopted the connection.
    void StartEngine(MotionInterp* interp = nullptr)
    {
        engine = std::make_unique<MotionEngine>(interp);
        // Two passes: the thread has started and adopted the connection.
        ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() >= 2; }));
    }

    void LoadProgram(const std::string& text)
    {
        theProgram.Clear();
        theProgram.SetText(text.data(), text.size());
        theProgram.BuildLineIndex();
    }

    // Arms a run of program as the loaded program, from firstLine.
    bool Run(const std::string& program, int firstLine = 0)
    {
        LoadProgram(program);
        return engine->StartProgram(&CountCompletion, firstLine, 0, 1, "");
    }

    // Idle, and the run's completion called: the pass that ends a run sets
    // the state first and calls the completion after, so a later pass has
    // to be counted too.
    bool WaitIdle(int timeoutMs = 20000)
    {
        if (!WaitFor([&] { return engine->GetState() == MotionEngine::Idle; }, timeoutMs))
            return false;
        const uint32_t passes = engine->GetPassCount();
        return WaitFor([&] { return engine->GetPassCount() > passes; }, timeoutMs);
    }

    ControllerSim* Sim() { return dynamic_cast<ControllerSim*>(machine->controller.get()); }

    MachineState* machine = nullptr;
    std::unique_ptr<MotionEngine> engine;
};

// The profile folder pointed at a temporary folder, where a program's probe
// and log files may be written; the old one back afterwards.
struct ProfileAt {
    explicit ProfileAt(const juce::File& folder)
        : oldFolder(GetSettingText(theSettings.profilesFolder)), oldName(GetSettingText(theSettings.profileName))
    {
        SetSettingText(theSettings.profilesFolder, folder.getParentDirectory().getFullPathName() + "/");
        SetSettingText(theSettings.profileName, folder.getFileName());
    }
    ~ProfileAt()
    {
        SetSettingText(theSettings.profilesFolder, oldFolder);
        SetSettingText(theSettings.profileName, oldName);
    }
    juce::String oldFolder, oldName;
};

} // namespace enginetest
