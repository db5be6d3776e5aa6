#pragma once
// What the kinematic interpolator needs of the motion engine: the command
// ring, the control and abort words with their lock, and the output
// callback. The engine supplies one; without it the interpolator takes no
// command and reads both words as 0.
#include "motion/record/MotionCmd.h"
#include "motion/ring/MotionEngineBuffer.h"

// The callback through which an interpolator emits a point: ring slot, the
// command, nine positions, backlash-only flag; false when the controller did
// not take the point.
using KinOutputCB = bool (*)(int ringIndex, MotionCmd::Data* cmd, double* position, bool backlashOnly);

class KinEngineLink {
public:
    virtual ~KinEngineLink() = default;

    // The engine's command ring, null when it has none.
    virtual MotionEngineBuffer* Ring() const = 0;
    // The control word (MotionCmd::Ctrl as a number) and the abort word.
    virtual int ControlWord() const = 0;
    virtual unsigned int AbortWord() const = 0;
    // Under the control lock: when the word lies in from .. to it becomes
    // value; true then.
    virtual bool ChangeControlWord(int from, int to, int value) = 0;
    // PauseEnd accepted: the word becomes 0 when it was 1 to 3; true when it
    // was 3 or less.
    virtual bool SetCtrlPauseNone() = 0;
    // The word becomes StopHard.
    virtual void SetCtrlStopHard() = 0;
    // The engine's output callback for the points of a run.
    virtual KinOutputCB OutputCB() const = 0;
};
