#pragma once
// What the built-in interpolator needs of the motion engine: the command
// ring it reads, the control and abort words with their lock, the jog
// inputs, the spindle and the output callback. The motion engine implements
// it; LocalInterpEngine is a complete stand-alone one for tools and tests
// that run the interpolator without the engine thread.
#include "motion/lookahead/RingView.h"
#include "interpreter/record/MotionCmd.h"
#include "motion/ring/MotionEngineBuffer.h"

#include <juce_core/juce_core.h>

#include <atomic>

// The callback through which an interpolator emits each point: ring slot of
// the command, the command (a ring record or one of its sub-records), nine
// positions X..W without backlash offset, and whether only the
// controller-side backlash state changed. False when the controller did not
// take the point.
using InterpolatorOutputCB = bool (*)(int ringIndex, MotionCmd::Data* cmd, double* position, bool backlashOnly);

class InterpEngine : public RingView {
public:
    ~InterpEngine() override = default;

    // The ring the interpolator reads; null when there is none.
    virtual MotionEngineBuffer* Ring() = 0;
    // The callback handed to the interpolator when a run starts.
    virtual InterpolatorOutputCB OutputCallback() = 0;

    virtual MotionCmd::Ctrl GetCtrl() = 0;
    virtual int32_t GetCtrlAbort() = 0;
    // Under the control lock: when the word is at most limit, sets it to
    // value, posts the command refresh and answers true; else false.
    virtual bool SetCtrlWhenAtMost(MotionCmd::Ctrl limit, MotionCmd::Ctrl value) = 0;
    // PauseEnd accepted: the word becomes 0 when it was 1 to 3; true when it was 3 or less.
    virtual bool SetCtrlPauseNone() = 0;
    virtual void SetCtrlStopHard() = 0;
    // A Pause command that needs zero speed is reached. Under the control
    // lock: 0 or 1 becomes Pause, 6 becomes StopSoft (both with the
    // refresh), 8 and 9 a hard stop. Answers the word as it was.
    virtual MotionCmd::Ctrl ReachPauseCommand() = 0;

    // The jog direction bits, with the jog speed written to speed.
    virtual int GetJogDir(double& speed) = 0;
    // Spindle speed in revolutions per minute.
    virtual double GetSpindleRPM() = 0;
    // Queue a spindle stop or reversal, executed between interpolation
    // steps; false without an engine. A side without a spindle of its own
    // reverses nothing.
    virtual bool SpindleStop() = 0;
    virtual bool SpindleReverse() { return false; }

    // The ring seen by the look-ahead geometry.
    int RingSize() const override;
    MotionCmd::Data* RingEntry(int index) const override;

private:
    MotionEngineBuffer* ConstRing() const { return const_cast<InterpEngine*>(this)->Ring(); }
};

// The engine side for a run without the engine thread: a ring owned by the
// caller, control and abort words behind a lock, a jog request and a spindle
// speed set by the caller. The spindle stops and reverses at once.
class LocalInterpEngine : public InterpEngine {
public:
    LocalInterpEngine(MotionEngineBuffer* ring, InterpolatorOutputCB callback);

    MotionEngineBuffer* Ring() override { return ring; }
    InterpolatorOutputCB OutputCallback() override { return callback; }
    MotionCmd::Ctrl GetCtrl() override { return ctrl.load(); }
    int32_t GetCtrlAbort() override { return abort.load(); }
    bool SetCtrlWhenAtMost(MotionCmd::Ctrl limit, MotionCmd::Ctrl value) override;
    bool SetCtrlPauseNone() override;
    void SetCtrlStopHard() override;
    MotionCmd::Ctrl ReachPauseCommand() override;
    int GetJogDir(double& speed) override;
    double GetSpindleRPM() override { return spindleRPM.load(); }
    bool SpindleStop() override;
    bool SpindleReverse() override;

    // What the user interface would do.
    void SetCtrl(MotionCmd::Ctrl value);
    void SetCtrlAbort(int32_t value) { abort.store(value); }
    void SetSpindleRPM(double rpm) { spindleRPM.store(rpm); }
    void SetJog(int dirBits, double speed);
    int SpindleStops() const { return spindleStops.load(); }
    int SpindleReversals() const { return spindleReversals.load(); }

private:
    MotionEngineBuffer* ring;
    InterpolatorOutputCB callback;
    juce::CriticalSection ctrlLock;
    std::atomic<MotionCmd::Ctrl> ctrl{ MotionCmd::Ctrl::NoRequest };
    std::atomic<int32_t> abort{ 0 };
    std::atomic<double> spindleRPM{ 0.0 };
    std::atomic<int> spindleStops{ 0 };
    std::atomic<int> spindleReversals{ 0 };
    juce::CriticalSection jogLock;
    int jogDir = 0;      // guarded by jogLock
    double jogSpeed = 0; // guarded by jogLock
};
