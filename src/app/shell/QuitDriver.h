#pragma once
// Runs the quit sequence on the message thread: asks the question when the
// machine runs (an asynchronous box, so the message thread never waits),
// polls the stop every 20 ms from a timer, and calls the quit function once
// the machine stands (or the bounded wait has run out).
#include "app/shell/rules/QuitSequence.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The machine as the program's quit sees it: IsMachineRunning, and the
// engine's soft and hard stops.
class ProgramQuitMachine : public QuitSequence::Machine {
public:
    bool IsRunning() override;
    void StopSoft() override;
    void StopHard() override;
};

class QuitDriver : private juce::Timer {
public:
    static constexpr int kPollMs = 20;

    // quit runs once, on the message thread, when the program may end;
    // its argument tells whether the machine had stopped.
    QuitDriver(QuitSequence::Machine& machine, std::function<void(bool stoppedCleanly)> quit,
               int64_t softStopMs = QuitSequence::kSoftStopMs, int64_t hardStopMs = QuitSequence::kHardStopMs);
    ~QuitDriver() override;

    void Request(QuitSequence::Origin origin);
    QuitSequence::Step GetStep() const { return sequence.GetStep(); }
    // The open question, or null.
    juce::AlertWindow* GetQuestion() const { return question.getComponent(); }

private:
    void timerCallback() override;
    void Act(QuitSequence::Step step);
    void Ask();

    QuitSequence sequence;
    std::function<void(bool)> quit;
    juce::Component::SafePointer<juce::AlertWindow> question;
    bool quitCalled = false;
    // The question's answer arrives later; it finds the driver only while
    // this lives.
    std::shared_ptr<QuitDriver*> self = std::make_shared<QuitDriver*>(this);
};
