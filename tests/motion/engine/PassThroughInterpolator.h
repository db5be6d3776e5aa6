#pragma once
// An interpolator double that plans nothing: it takes every command from the
// engine's ring in order and hands it to the engine output at once (a move
// as one point at its end), stops at stop points and at the End command, and
// answers the control word the way an interpolator does (pause, soft and
// hard stop). A move that expects a signal ends in the signal state. It lets
// the engine's own run logic be driven command by command.
#include "motion/engine/MotionEngine.h"
#include "motion/interp/MotionInterp.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace enginetest {

class PassThroughInterpolator : public MotionInterp {
public:
    StateEnum GetState() override { return static_cast<StateEnum>(state.load()); }
    void SetState(StateEnum s) override { state = static_cast<int>(s); }
    int SwitchState() override
    {
        MotionEngine* engine = theMotionEngine;
        MotionEngineBuffer* ring = theMotionEngineBuffer;
        if (engine == nullptr || ring == nullptr)
            return state;
        const int word = engine->GetCtrl();
        switch (state.load()) {
        case 0: TakeBegin(*ring); break;
        case 1:
        case 2:
            if (Control(*engine, word))
                break;
            if (jog != nullptr) {
                StepJog(*engine);
            } else if (takeLimit.load() != 0) {
                const int unread = ring->GetUnread();
                TakeNext(*ring);
                if (takeLimit.load() > 0 && ring->GetUnread() < unread)
                    --takeLimit;
            }
            break;
        case 5:
        case 6:
            if (word == static_cast<int>(MotionCmd::Ctrl::PauseEnd)) {
                engine->SetCtrlPauseNone();
                state = 1;
            } else {
                Control(*engine, word);
            }
            break;
        default: break;
        }
        return state;
    }
    double GetVelocity(int) override { return 0.0; }
    double GetVelocity() override { return 0.0; }
    double GetAcceleration(int) override { return 0.0; }
    double GetAcceleration() override { return 0.0; }
    double GetBacklash(int) override { return 0.0; }
    double GetBacklashValue(int) override { return 0.0; }

    std::vector<int> Types()
    {
        const std::lock_guard<std::mutex> held(lock);
        return types;
    }
    int Count(MotionCmd::Type type)
    {
        int n = 0;
        for (const int t : Types())
            n += t == type ? 1 : 0;
        return n;
    }

    std::atomic<int> state{0};
    // While set, each command taken costs that many milliseconds, so that a
    // run lasts long enough to be paused or stopped in the middle.
    std::atomic<int> delayMs{0};
    // Commands still taken before the interpolator stalls; -1 without end.
    std::atomic<int> takeLimit{-1};

private:
    // Pause, soft stop and hard stop take effect at once.
    bool Control(MotionEngine& engine, int word)
    {
        using MotionCmd::Ctrl;
        if (word == static_cast<int>(Ctrl::PauseBegin)) {
            engine.SetCtrlPause();
            state = 6;
            return true;
        }
        if (word == static_cast<int>(Ctrl::StopSoftBegin) || word == static_cast<int>(Ctrl::StopSoft)) {
            engine.SetCtrlStopSoft();
            state = 7;
            return true;
        }
        if (word >= static_cast<int>(Ctrl::StopHardBegin)) {
            state = 8;
            return true;
        }
        return false;
    }

    void Note(const MotionCmd::Data& rec)
    {
        const std::lock_guard<std::mutex> held(lock);
        types.push_back(rec.type);
    }

    void TakeBegin(MotionEngineBuffer& ring)
    {
        MotionCmd::Data* rec = ring.Read();
        if (rec == nullptr)
            return;
        Note(*rec);
        if (rec->type != MotionCmd::Begin) {
            state = 14;
            return;
        }
        std::copy(rec->begin.position, rec->begin.position + 9, position);
        state = EngineOutputCB(rec->ringIndex, rec, position, false) ? 1 : 13;
    }

    void TakeNext(MotionEngineBuffer& ring)
    {
        MotionCmd::Data* rec = ring.Read();
        if (rec == nullptr) {
            state = 1;
            return;
        }
        Note(*rec);
        if (delayMs.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        if (rec->type == MotionCmd::Begin) {
            std::copy(rec->begin.position, rec->begin.position + 9, position);
        } else if (rec->IsMove()) {
            for (int i = 0; i < 9; ++i)
                if (!std::isnan(rec->move.end[i]))
                    position[i] = rec->move.end[i];
        }
        if (!EngineOutputCB(rec->ringIndex, rec, position, false)) {
            state = 13;
            return;
        }
        if (rec->type == MotionCmd::End) {
            state = 9;
        } else if (rec->IsMove() && rec->signalExpected != 0) {
            state = 4;
        } else if (rec->type == MotionCmd::Pause && rec->IsSpeedZero(theSettings.pauseOptionalEnabled != 0)) {
            theMotionEngine.load()->SetCtrlPause();
            state = 5;
        } else if (rec->type == MotionCmd::Jog) {
            jog = rec;
            state = 2;
        } else {
            // Interpolating goes on through moves and commands that do not
            // stop the path; at a stop point it is analysing again.
            state = rec->IsMove() || !rec->IsSpeedZero(theSettings.pauseOptionalEnabled != 0) ? 2 : 1;
        }
    }

    // One point per step along the requested directions; once the engine
    // clears the directions the jog ends with a synchronisation point.
    void StepJog(MotionEngine& engine)
    {
        double speed = 0.0;
        const int bits = engine.GetJogDir(speed);
        if (bits == 0) {
            jog->type = MotionCmd::Synchronize;
            const bool sent = EngineOutputCB(jog->ringIndex, jog, position, false);
            jog = nullptr;
            state = sent ? 1 : 13;
            return;
        }
        for (int axis = 0; axis < 9; ++axis) {
            if (bits & (1 << (2 * axis)))
                position[axis] -= speed * 0.001;
            if (bits & (2 << (2 * axis)))
                position[axis] += speed * 0.001;
        }
        state = EngineOutputCB(jog->ringIndex, jog, position, false) ? 2 : 13;
    }

    double position[9] = {};
    MotionCmd::Data* jog = nullptr;
    std::mutex lock;
    std::vector<int> types;
};

} // namespace enginetest
