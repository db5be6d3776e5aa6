#pragma once
// A scripts object over fakes: the command object of the dispatcher's tests
// (its ports faked) in a temporary profile, a fake machine that records the
// texts it is asked to run and the records it is handed, a fake coordinate
// dialog, the keys held and the files opened, and the alerts shown. The
// settings are at their defaults and restored afterwards.
#include "commands/dispatch/CommandFakes.h"
#include "commands/scripts/MachineScriptOperations.h"
#include "commands/scripts/MachineScripts.h"

#include "hooks/MainFormHooks.h"
#include "hooks/CommandHooks.h"
#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace scripttest {

// What the machine was handed.
struct QueuedRecord {
    int type = 0;
    int line = 0;
    int ringIndex = 0;
    int state = 0;   // spindle direction, spindle code, coolant on, output value
    int pin = 0;     // output number
    double rpm = 0;  // spindle
    int immediate = 0;
};

class FakeScriptMachine : public ScriptMachinePort {
public:
    bool canRunCode = true;
    bool acceptRun = true;
    bool ready = true;
    bool engineIdle = true;
    uint32_t outputWord = 0;
    double spindleSpeed = 0;
    AxisVector position = AxisVector{};
    int canRunCodeAsked = 0;
    std::vector<std::string> ran;                      // texts handed to RunCode
    std::vector<MotionEngine::CompletionFn> completions;
    std::vector<QueuedRecord> queued;

    bool CanRunCode() override
    {
        ++canRunCodeAsked;
        return canRunCode;
    }
    bool RunCode(const juce::String& text, MotionEngine::CompletionFn completion) override
    {
        ran.push_back(text.toStdString());
        completions.push_back(completion);
        return acceptRun;
    }
    void QueueImmediate(std::unique_ptr<MotionCmd::Data> record) override
    {
        QueuedRecord r;
        r.type = record->type;
        r.line = record->line;
        r.ringIndex = record->ringIndex;
        switch (record->type) {
        case MotionCmd::Spindle:
            r.state = record->spindle.state;
            r.rpm = record->spindle.rpm;
            r.immediate = record->spindle.immediate;
            break;
        case MotionCmd::SpindleCmd:
            r.state = record->spindleCmd.code;
            r.immediate = record->spindleCmd.immediate;
            break;
        case MotionCmd::CoolantMist:
        case MotionCmd::CoolantFlood:
            r.state = record->coolant.on;
            r.immediate = record->coolant.immediate;
            break;
        case MotionCmd::Output:
            r.pin = record->output.pin;
            r.state = record->output.value;
            r.immediate = record->output.immediate;
            break;
        default: break;
        }
        queued.push_back(r);
    }
    bool IsReady() override { return ready; }
    bool IsEngineIdle() override { return engineIdle; }
    uint32_t GetOutputWord() override { return outputWord; }
    double GetSpindleSpeed() override { return spindleSpeed; }
    AxisVector GetMachinePosition() override { return position; }
};

class FakeCoordDialog : public CoordDialogPort {
public:
    struct Opened {
        juce::String title;
        juce::String name;
        std::array<double, 9> values{};
    };
    std::vector<Opened> opened;
    std::function<void(int)> onClosed;

    void Open(const juce::String& title, const juce::String& name, const std::array<double, 9>& values,
              std::function<void(int)> closed) override
    {
        opened.push_back({title, name, values});
        onClosed = std::move(closed);
    }
    // Closes the open dialog as the user would; OK first stores the values
    // given (display units are millimetres here) for the axes enabled.
    void Close(int result, const std::array<double, 9>& values = {}, const std::array<bool, 9>& enabled = {})
    {
        if (result == 2)
            for (int axis = 0; axis < 9; ++axis) {
                const std::string a(1, "xyzabcuvw"[axis]);
                theInterp.runtime.systemParams.Set("_coord_" + a + "_dlg", values[static_cast<size_t>(axis)]);
                theInterp.runtime.systemParams.Set("_coord_" + a + "_en_dlg", enabled[static_cast<size_t>(axis)] ? 1 : 0);
            }
        std::function<void(int)> closed = std::move(onClosed);
        onClosed = nullptr;
        if (closed)
            closed(result);
    }
};

// The dispatcher's operations: the scripts object's, every other one doing
// nothing.
class ScriptOnlyOperations : public MachineScriptOperations {
public:
    using MachineScriptOperations::MachineScriptOperations;
    void OpenRecentFile(int) override {}
    void CloseProgram() override {}
    void OpenFile() override {}
    void OpenLastFile() override {}
    void PasteProgram() override {}
    void Import(int) override {}
    void Export(int) override {}
    juce::String ChooseFile(int, const juce::File&, bool) override { return {}; }
    void ImportSettings(const juce::String&, int) override {}
    void ExportSettings() override {}
    void BackupProfile() override {}
    void SelectLanguage(int) override {}
    void ZoomView() override {}
    void ZoomPart() override {}
    void ToggleFollowPosition() override {}
    void CenterZero() override {}
    void ResetWindows() override {}
    void Start() override {}
    void StartLoop() override {}
    void StartFromSelectedLine() override {}
    void StartFromBookmarkToBookmark() override {}
    void StartFromBeginningToBookmark() override {}
    void StartFromBookmarkToEnd() override {}
    void ShowCameraOffsetDialog() override {}
    void StartFirmwareUpdate() override {}
    void ShowUserManual() override {}
    void ShowGCodeManual() override {}
    void CheckForUpdates() override {}
};

// Alerts shown through the main window's hook.
struct ShownAlerts {
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Record(int, const juce::String& title, const juce::String& text, MainFormHooks::AlertClosedFn)
    {
        Texts().push_back((title + ": " + text).toStdString());
    }
};

// Lines posted to the log through the main window's hook.
struct ShownLogs {
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Record(const juce::String& text) { Lines().push_back(text.toStdString()); }
    static bool Contains(const std::string& line)
    {
        return std::find(Lines().begin(), Lines().end(), line) != Lines().end();
    }
};

class ScriptsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings = std::make_unique<SettingsData>(theSettings);
        LoadSettings(); // the defaults: no settings store is open
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        command = std::make_unique<Command>(rig.Setup(profile.dir()));
        command->SetPorts(rig.Ports());
        theCommand = command.get();
        ShownAlerts::Texts().clear();
        MainFormHooks::SetShowAlert(&ShownAlerts::Record);
        ShownLogs::Lines().clear();
        MainFormHooks::SetPostLog(&ShownLogs::Record);
        MakeScripts();
    }

    void TearDown() override
    {
        scripts.reset();
        MainFormHooks::SetShowAlert(nullptr);
        MainFormHooks::SetPostLog(nullptr);
        theCommand = nullptr;
        command.reset();
        theProgram.Clear();
        theSettings = *savedSettings;
        theRememberedStates.SetAllOff();
    }

    void MakeScripts()
    {
        scripts.reset();
        MachineScriptsSetup setup;
        setup.command = command.get();
        setup.profileFolder = profile.dir();
        setup.machine = &machine;
        setup.coordDialog = &dialog;
        setup.desktop.modifierKeys = [this] { return keys; };
        setup.desktop.openFile = [this](const juce::File& file) {
            opened.push_back(file.getFileName().toStdString());
            return true;
        };
        setup.done = &Done;
        setup.doneReload = &DoneReload;
        setup.loadProgram = [this](const juce::String& text) { loadedPrograms.push_back(text.toStdString()); };
        scripts = std::make_unique<MachineScripts>(std::move(setup));
    }

    // The entry's enabled flag as the test wants it (the refresh at the end
    // of every command recomputes it from the faked machine).
    void Enable(int id, bool enabled = true) { command->GetEntry(id)->enabled = enabled; }

    juce::File ScriptFile(int id) const { return scripts->GetScriptFile(command->GetEntry(id)); }
    juce::File Scripts() const { return profile.dir().getChildFile("Scripts"); }

    static void Done() {}
    static void DoneReload() {}

    korvtest::TempDir profile;
    commandtest::CommandRig rig;
    std::unique_ptr<Command> command;
    FakeScriptMachine machine;
    FakeCoordDialog dialog;
    int keys = 0;
    std::vector<std::string> opened;
    std::vector<std::string> loadedPrograms;
    std::unique_ptr<MachineScripts> scripts;
    std::unique_ptr<SettingsData> savedSettings;
};

} // namespace scripttest
