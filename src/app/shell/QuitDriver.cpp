/*
 * Carries out the steps a QuitSequence decides on. A request, the answer to the question and each
 * timer tick are passed to the sequence with the current time, and the step it returns goes
 * through Act. Act may therefore see the same step many times and must do its work only once. The
 * machine class beside it forwards the stops to the motion engine.
 */
#include "app/shell/QuitDriver.h"

#include "app/hooks/MainFormHooks.h"
#include "commands/machine/MachineSide.h"
#include "commands/table/CommandEntry.h"
#include "motion/engine/MotionEngine.h"

bool ProgramQuitMachine::IsRunning()
{
    return IsMachineRunning();
}

// Only begins the stop and returns; the timer's polling finds out when the machine stands. Without
// an engine there is nothing to stop.
void ProgramQuitMachine::StopSoft()
{
    if (MotionEngine* engine = theMotionEngine.load())
        engine->SetCtrlStopSoftBegin();
}

void ProgramQuitMachine::StopHard()
{
    if (MotionEngine* engine = theMotionEngine.load())
        engine->SetCtrlStopHardBegin();
}

QuitDriver::QuitDriver(QuitSequence::Machine& machine, std::function<void(bool)> quitFunction, int64_t softStopMs,
                       int64_t hardStopMs)
    : sequence(machine, softStopMs, hardStopMs), quit(std::move(quitFunction))
{
}

// An open box would outlive the driver, so it is deleted here. A callback that still arrives later
// finds its weak pointer expired.
QuitDriver::~QuitDriver()
{
    stopTimer();
    if (question != nullptr)
        delete question.getComponent();
}

void QuitDriver::Request(QuitSequence::Origin origin)
{
    Act(sequence.Request(origin, static_cast<int64_t>(juce::Time::getMillisecondCounterHiRes())));
}

void QuitDriver::Act(QuitSequence::Step step)
{
    switch (step) {
    case QuitSequence::Step::Asking:
        Ask();
        break;
    case QuitSequence::Step::Stopping:
    case QuitSequence::Step::Hard:
        // The decision has been made, so a question still open no longer has a purpose.
        if (question != nullptr)
            delete question.getComponent();
        // Each tick during the stop comes through here again; the test keeps the log to one line
        // and the timer undisturbed.
        if (!isTimerRunning()) {
            MainFormHooks::PostLog("Quit: stopping the machine before the program ends");
            startTimer(kPollMs);
        }
        break;
    case QuitSequence::Step::Quit:
        stopTimer();
        if (!quitCalled) {
            // Set before the call, so a step arriving while the quit function runs cannot call it
            // a second time.
            quitCalled = true;
            if (!sequence.StoppedCleanly())
                MainFormHooks::PostLog("Quit: the machine did not report a stop in time; ending anyway");
            quit(sequence.StoppedCleanly());
        }
        break;
    case QuitSequence::Step::Idle:
        break;
    }
}

void QuitDriver::Ask()
{
    if (question != nullptr)
        return;
    auto* box = new juce::AlertWindow(TranslateWithDefault("Quit"),
                                      TranslateWithDefault("The machine is running. Stop it and quit?"),
                                      juce::MessageBoxIconType::QuestionIcon);
    box->addButton(TranslateWithDefault("Stop and Quit"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    box->addButton(TranslateWithDefault("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    question = box;
    std::weak_ptr<QuitDriver*> driver = self;
    // The last argument makes the box delete itself when dismissed, which sets the safe pointer
    // back to null and allows a new question. Only result 1, the stop button, counts as yes;
    // Cancel and Escape give 0.
    box->enterModalState(true, juce::ModalCallbackFunction::create([driver](int result) {
        if (const std::shared_ptr<QuitDriver*> alive = driver.lock()) {
            QuitDriver& d = **alive;
            d.Act(d.sequence.Answer(result == 1, static_cast<int64_t>(juce::Time::getMillisecondCounterHiRes())));
        }
    }), true);
}

void QuitDriver::timerCallback()
{
    Act(sequence.Tick(static_cast<int64_t>(juce::Time::getMillisecondCounterHiRes())));
}
