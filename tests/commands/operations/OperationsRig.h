#pragma once
// The command object with the program's operations object (files, starts,
// view, machine scripts) on fakes of the window, view, listing and machine,
// and the real preview loader behind a port that counts the previews
// started. Settings at their defaults, restored afterwards.
#include "commands/dispatch/CommandFakes.h"
#include "commands/operations/ProgramOperations.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/loader/PreviewPortAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace opstest {

#define EXPECT_STR(a, b) EXPECT_EQ(juce::String(a), juce::String(b))

// The real loader, with the previews asked for counted.
class CountingPreview : public PreviewPort {
public:
    explicit CountingPreview(GCode_Loader& loader) : adapter(loader) {}
    int starts = 0, clears = 0;
    bool IsLoaded() override { return adapter.IsLoaded(); }
    bool IsLoading() override { return adapter.IsLoading(); }
    void ClearPreview() override { ++clears; adapter.ClearPreview(); }
    void StartLoading() override { ++starts; adapter.StartLoading(); }
    void Reload() override { adapter.Reload(); }
    void RequestAbort() override { adapter.RequestAbort(); }
    int GetLoopsCut() override { return adapter.GetLoopsCut(); }
    double GetTotalLength() override { return adapter.GetTotalLength(); }
    bool GetExtents(PreviewExtents& out) override { return adapter.GetExtents(out); }
    PreviewPortAdapter adapter;
};

// Answers the chooser with a fixed URL.
class FakeChooser : public FileChooserPort {
public:
    juce::URL answer;
    int shown = 0;
    juce::URL Choose(const Request&) override
    {
        ++shown;
        return answer;
    }
};

class FakeImports : public ImportPort {
public:
    std::vector<std::string> calls;
    void ShowImportDialog(int kind, const juce::String& path) override
    {
        calls.push_back("dialog " + std::to_string(kind) + " " + path.toStdString());
    }
    void StartCsvImport(const juce::String& path) override { calls.push_back("csv " + path.toStdString()); }
    void ImportSettings(const juce::String& path, bool temporary) override
    {
        calls.push_back(std::string("settings ") + (temporary ? "temporary " : "") + path.toStdString());
    }
};

// The fake window with a clipboard and a desktop.
class DesktopWindow : public commandtest::FakeWindow {
public:
    using FakeWindow::FakeWindow;
    juce::String clipboardText;
    bool hasDisplay = true;
    ScreenArea userArea{0, 0, 1920, 1040};
    ScreenArea placed;
    int splitSize = 0, splitBar = 0;
    juce::String GetClipboardText() override { return clipboardText; }
    bool GetMainDisplayUserArea(ScreenArea& area) override
    {
        area = userArea;
        return hasDisplay;
    }
    void PlaceMainWindow(const ScreenArea& bounds) override { placed = bounds; }
    void ResetPanelSplits(int size, int bar) override
    {
        splitSize = size;
        splitBar = bar;
    }
};

// The command object with the program's operations object over the real
// preview loader (with the previews counted), made in that order and undone
// in the opposite one. adjust fills in the operations' setup.
struct OperationsStack {
    void Make(CommandSetup commandSetup, const juce::File& profile,
              const std::function<void(ProgramOperationsSetup&)>& adjust)
    {
        loader = std::make_unique<GCode_Loader>();
        preview = std::make_unique<CountingPreview>(*loader);
        command = std::make_unique<Command>(std::move(commandSetup));
        theCommand = command.get();
        MachineScriptsSetup scriptSetup;
        scriptSetup.command = command.get();
        scriptSetup.profileFolder = profile;
        scripts = std::make_unique<MachineScripts>(std::move(scriptSetup));
        ProgramOperationsSetup setup;
        setup.command = command.get();
        setup.scripts = scripts.get();
        adjust(setup);
        operations = std::make_unique<ProgramOperations>(std::move(setup));
    }
    void Reset()
    {
        if (loader != nullptr)
            loader->WaitUntilIdle(30000);
        operations.reset();
        scripts.reset();
        theCommand = nullptr;
        command.reset();
        preview.reset();
        loader.reset();
    }

    std::unique_ptr<GCode_Loader> loader;
    std::unique_ptr<CountingPreview> preview;
    std::unique_ptr<Command> command;
    std::unique_ptr<MachineScripts> scripts;
    std::unique_ptr<ProgramOperations> operations;
};

// The fake view with a placement and a simulation marker.
class PlacedView : public commandtest::FakeView {
public:
    using FakeView::FakeView;
    Placement placement;
    bool markerShown = false;
    double marker[3] = {0, 0, 0};
    Placement GetPlacement() override { return placement; }
    void SetPlacement(const Placement& p) override
    {
        const float distance = placement.distance;
        placement = p;
        placement.distance = distance;
    }
    bool GetSimulationMarker(double& x, double& y, double& z) override
    {
        x = marker[0];
        y = marker[1];
        z = marker[2];
        return markerShown;
    }
};

class OperationsRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        theSettings.fileRecentSize = 30;
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        stack.Make(rig.Setup(profile.dir()), profile.dir(), [this](ProgramOperationsSetup& setup) {
            setup.chooser = &chooser;
            setup.imports = &imports;
            setup.recentFiles = &recent;
            setup.callAfterDelay = [this](int ms, std::function<void()> f) { delayed.emplace_back(ms, std::move(f)); };
            Adjust(setup);
        });
        loader = stack.loader.get();
        preview = stack.preview.get();
        command = stack.command.get();
        operations = stack.operations.get();
        CommandPorts ports = rig.Ports();
        ports.preview = preview;
        ports.window = &window;
        ports.view = &view;
        ports.operations = operations;
        command->SetPorts(ports);
        messages().clear();
        MainFormHooks::SetShowMessage(&RecordMessage);
        theSourceFilePath.Clear();
    }

    void TearDown() override
    {
        MainFormHooks::SetShowMessage(nullptr);
        stack.Reset();
        {
            ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
            theProgram.Clear();
        }
        theSourceFilePath.Clear();
        theSettings = *saved;
    }

    virtual void Adjust(ProgramOperationsSetup&) {}

    static std::vector<juce::String>& messages()
    {
        static std::vector<juce::String> shown;
        return shown;
    }
    static void RecordMessage(const juce::String& title, const juce::String& text)
    {
        messages().push_back(title + ": " + text);
    }

    juce::File Write(const juce::String& name, const std::string& text)
    {
        const juce::File file = profile.dir().getChildFile(name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData(text.data(), text.size());
        return file;
    }

    // A file's read has come to its end: taken in (its preview started) or
    // refused with its message. The read runs off this thread and posts its
    // outcome, so the message loop runs meanwhile.
    bool Opened() { return korvtest::PumpUntil([this] { return !operations->Files().IsOpening(); }, 30000); }

    // The preview has finished and the main form took "program loaded".
    bool Loaded()
    {
        if (!Opened() || !loader->WaitUntilIdle(30000) || !loader->IsLoaded())
            return false;
        operations->Files().ProgramLoaded();
        return true;
    }

    std::string Line(int n) const { return theProgram.GetProgramLine(n).toStdString(); }

    std::unique_ptr<SettingsData> saved;
    korvtest::TempDir profile;
    commandtest::CommandRig rig;
    OperationsStack stack;
    GCode_Loader* loader = nullptr;
    CountingPreview* preview = nullptr;
    Command* command = nullptr;
    ProgramOperations* operations = nullptr;
    DesktopWindow window{rig.calls};
    PlacedView view{rig.calls};
    FakeChooser chooser;
    FakeImports imports;
    juce::StringArray recent;
    std::vector<std::pair<int, std::function<void()>>> delayed;
};

} // namespace opstest
