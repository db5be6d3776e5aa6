#pragma once
// The main form's status row refreshed on every interface tick (the rules
// are StatusRow::StatusRefresh): it reads the machine status, the engine's
// command ring and the preview's estimate, and writes the form's lamp, bars
// and progress text. The start-up checks of its tenth tick show their
// warnings without waiting and record the computer in the settings.
// Message thread only; made by the tick for the main form it finds.
#include "app/refresh/UIStateManager.h"
#include "app/refresh/rules/StartupChecks.h"
#include "app/refresh/rules/StatusRefresh.h"

#include <functional>

class MainForm;

class MainFormStatus : public UIState, public StatusRow::Outputs {
public:
    // What the row reads besides the form; the program's own by default.
    struct Sources {
        std::function<StatusRow::Inputs(bool busy)> read;
        std::function<int(int ringIndex)> lineAtIndex;
        std::function<void(int line)> showLine;
        std::function<StartupChecks::Facts()> facts;
        std::function<void(const juce::String& warning)> warn;
    };
    static Sources ProgramSources();

    explicit MainFormStatus(MainForm& form, Sources sources = ProgramSources());

    void refresh() override;
    MainForm& GetForm() const { return form; }

    // StatusRow::Outputs
    void SetLampColour(uint32_t argb) override;
    void SetLampText(const juce::String& text) override;
    void SetBufferValue(double value) override;
    double GetBufferValue() override;
    void RefreshCommands() override;
    int LineAtIndex(int ringIndex) override;
    void PostShowLine(int line) override;
    void SetProgress(double value) override;
    void SetProgressText(const juce::String& text, bool percentage) override;
    void RunStartupChecks() override;

private:
    MainForm& form;
    Sources sources;
    StatusRow::StatusRefresh rules;
};
