// The log window as tools/ui-snapshot draws it: a few logged lines, and the
// computer report of this machine followed by a posted line.
#include "kit/snapshot/SnapshotPage.h"
#include "dialogs/log/LogWindow.h"
#include "dialogs/reports/ReportFacts.h"

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeLogWindow(const Context&)
{
    juce::StringArray lines;
    lines.add("Controller: simulation connected");
    lines.add("USB device arrived: VID 0x2121 PID 0x2130");
    lines.add("Program loaded: sample.gcode (1204 lines)");
    lines.add("Start: 12:04:33");
    Form_Log::Calls calls;
    auto log = std::make_unique<Form_Log>(lines, calls);
    log->AddText("Program end: 0:03:12");
    return log;
}

std::unique_ptr<juce::Component> MakeReportWindow(const Context&)
{
    Form_Log::Calls calls = Form_Log::ProgramCalls();
    auto log = std::make_unique<Form_Log>(juce::StringArray(), calls);
    log->myValueChanged(&log->GetChoice(), Form_Log::kComputer);
    log->AddText(" - a line posted after the report");
    log->setSize(720, 600);
    return log;
}

} // namespace UiSnapshot
