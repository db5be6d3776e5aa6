/*
 * Gives the look-ahead its view of the command ring and implements the stand-alone engine side.
 * Requests enter through SetCtrl, and the interpolator acknowledges them through the conditional
 * setters, which test and store the control word under one lock. Plain reads take no lock, since
 * the word is atomic. Spindle calls act at once and are counted.
 */
#include "motion/interp/InterpEngine.h"

#include "hooks/CommandHooks.h"

using MotionCmd::Ctrl;

int InterpEngine::RingSize() const
{
    const MotionEngineBuffer* ring = ConstRing();
    return ring != nullptr ? ring->GetSize() : 0;
}

MotionCmd::Data* InterpEngine::RingEntry(int index) const
{
    const MotionEngineBuffer* ring = ConstRing();
    return ring != nullptr ? ring->Peek(index) : nullptr;
}

LocalInterpEngine::LocalInterpEngine(MotionEngineBuffer* ringBuffer, InterpolatorOutputCB outputCallback)
    : ring(ringBuffer), callback(outputCallback)
{
}

void LocalInterpEngine::SetCtrl(Ctrl value)
{
    const juce::ScopedLock held(ctrlLock);
    ctrl.store(value);
}

// The words compare by number, so a higher one set in the meantime is kept: with limit 1, a word
// of 6 stays and the answer is false.
bool LocalInterpEngine::SetCtrlWhenAtMost(Ctrl limit, Ctrl value)
{
    {
        const juce::ScopedLock held(ctrlLock);
        if (static_cast<int32_t>(ctrl.load()) > static_cast<int32_t>(limit))
            return false;
        ctrl.store(value);
    }
    PostCommandRefresh();
    return true;
}

// A word of 3 becomes 0; 0 stays and still answers true; 6 is refused unchanged.
bool LocalInterpEngine::SetCtrlPauseNone()
{
    {
        const juce::ScopedLock held(ctrlLock);
        const int32_t word = static_cast<int32_t>(ctrl.load());
        if (word > static_cast<int32_t>(Ctrl::PauseEnd))
            return false;
        if (word >= static_cast<int32_t>(Ctrl::PauseBegin))
            ctrl.store(Ctrl::NoRequest);
    }
    PostCommandRefresh();
    return true;
}

void LocalInterpEngine::SetCtrlStopHard()
{
    SetCtrl(Ctrl::StopHard);
    PostCommandRefresh();
}

Ctrl LocalInterpEngine::ReachPauseCommand()
{
    Ctrl before;
    {
        const juce::ScopedLock held(ctrlLock);
        before = ctrl.load();
        if (before == Ctrl::NoRequest || before == Ctrl::PauseBegin)
            ctrl.store(Ctrl::Pause);
        else if (before == Ctrl::StopSoftBegin)
            ctrl.store(Ctrl::StopSoft);
        else if (before == Ctrl::StopHardBegin || before == Ctrl::StopHard)
            ctrl.store(Ctrl::StopHard);
    }
    // The refresh follows once the lock is released, and is skipped for words left as they were.
    if (before == Ctrl::NoRequest || before == Ctrl::PauseBegin || before == Ctrl::StopSoftBegin ||
        before == Ctrl::StopHardBegin || before == Ctrl::StopHard)
        PostCommandRefresh();
    return before;
}

// One lock covers both values, so a reader never pairs a new direction with an old speed.
void LocalInterpEngine::SetJog(int dirBits, double speed)
{
    const juce::ScopedLock held(jogLock);
    jogDir = dirBits;
    jogSpeed = speed;
}

int LocalInterpEngine::GetJogDir(double& speed)
{
    const juce::ScopedLock held(jogLock);
    speed = jogSpeed;
    return jogDir;
}

bool LocalInterpEngine::SpindleStop()
{
    spindleRPM.store(0.0);
    ++spindleStops;
    return true;
}

bool LocalInterpEngine::SpindleReverse()
{
    spindleRPM.store(-spindleRPM.load());
    ++spindleReversals;
    return true;
}
