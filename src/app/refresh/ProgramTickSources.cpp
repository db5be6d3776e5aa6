// What the interface tick reads in the running program: the machine status,
// the main form, the engine's jog word, the command object and the machine
// interpreter's expressions.
#include "app/mainform/MainForm.h"
#include "app/refresh/MainFormStatus.h"
#include "app/refresh/UIStateManager.h"
#include "commands/dispatch/Command.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "motion/engine/MotionEngine.h"

namespace {

// The global pointers are loaded afresh in each call, so an object made or removed between ticks
// is noticed on the next one. Only the form's status object is kept from tick to tick.
class ProgramTickSources : public UiTickSources {
public:
    UiTick::InputSample ReadInputs() override
    {
        UiTick::InputSample sample;
        if (const MachineState* machine = theMachineState.load()) {
            sample.statusValid = machine->isvalid;
            sample.connection = machine->connectTime;
            sample.inputs = machine->input;
        }
        return sample;
    }

    bool InputCommandsAllowed() override
    {
        const MainForm* form = theMainForm.load();
        // Input pins may run commands only while a main form exists and is idle, no program dialog
        // or settings window is open, no settings work is reported and no jog is running.
        if (form == nullptr || form->IsBusy() || form->IsProgramDialogOpen() || form->GetSettingsWindow() != nullptr)
            return false;
        if (const auto& settingsBusy = ShellParts::Get().settingsBusy)
            if (settingsBusy())
                return false;
        if (MotionEngine* engine = theMotionEngine.load()) {
            double speed = 0;
            if (engine->GetJogDir(speed) != 0)
                return false;
        }
        return true;
    }

    Command* GetCommand() override { return theCommand.load(); }

    bool Evaluate(const juce::String& expression) override
    {
        // The computed value is dropped; only the call's bool result goes back to the tick.
        double value = 0;
        return EvaluateInterpExpressionText(expression, value);
    }

    UIState* MainFormState() override
    {
        MainForm* form = theMainForm.load();
        if (form == nullptr) {
            status.reset();
            return nullptr;
        }
        // The status object holds a reference to its form, so a different form needs a new one,
        // which also starts with fresh rules.
        if (status == nullptr || &status->GetForm() != form)
            status = std::make_unique<MainFormStatus>(*form);
        return status.get();
    }

private:
    std::unique_ptr<MainFormStatus> status;
};

} // namespace

std::unique_ptr<UiTickSources> MakeProgramTickSources()
{
    return std::make_unique<ProgramTickSources>();
}
