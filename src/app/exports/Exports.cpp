// The exported functions. Each reads the global pointer of its object once
// and answers the fallback while it is null.
#include "app/exports/korvander.h"

#include "app/lifecycle/Lifecycle.h"
#include "controllers/kinematics/KinematicsHolder.h"
#include "controllers/kinematics/KinematicsItem.h"
#include "controllers/state/MachineState.h"
#include "motion/engine/MotionEngine.h"
#include "motion/kin/MotionInterpKin.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

MotionEngineBuffer* Ring() { return theMotionEngineBuffer.load(); }
MotionEngine* Engine() { return theMotionEngine.load(); }

template <typename R, typename Fn>
R WithEngine(R fallback, Fn&& fn)
{
    MotionEngine* engine = Engine();
    return engine != nullptr ? fn(*engine) : fallback;
}

template <typename R, typename Fn>
R WithRing(R fallback, Fn&& fn)
{
    MotionEngineBuffer* ring = Ring();
    return ring != nullptr ? fn(*ring) : fallback;
}

template <typename R, typename Fn>
R WithKinematics(R fallback, Fn&& fn)
{
    const KinematicsRef kinematics = AcquireKinematics();
    return kinematics != nullptr ? fn(*kinematics) : fallback;
}

// The kinematic interpolators eng_NewKinematicInterpolator handed out, by
// the pointer the host holds. Deleting looks the pointer up here and never
// touches the object behind a pointer it did not hand out.
class KinematicInterpolators {
public:
    MotionInterp* Create()
    {
        auto* made = new (std::nothrow) MotionInterpKin();
        if (made == nullptr)
            return nullptr;
        MotionInterp* handed = made;
        const std::lock_guard<std::mutex> held(lock);
        created.emplace(handed, made);
        return handed;
    }
    // The interpolator handed out as interp, no longer registered; null
    // when interp is not one of them (or was deleted already).
    MotionInterpKin* Take(const MotionInterp* interp)
    {
        const std::lock_guard<std::mutex> held(lock);
        const auto found = created.find(interp);
        if (found == created.end())
            return nullptr;
        MotionInterpKin* kinematic = found->second;
        created.erase(found);
        return kinematic;
    }

private:
    std::mutex lock;
    std::map<const MotionInterp*, MotionInterpKin*> created;
};

KinematicInterpolators& Kinematic()
{
    static KinematicInterpolators registry;
    return registry;
}

} // namespace

extern "C" {

void machine_Update(void)
{
    if (MachineState* state = theMachineState)
        state->Update();
}

// ---------------------------------------------------------------------------
// Command ring

int eng_GetBufferSize(void) { return WithRing(0, [](MotionEngineBuffer& r) { return r.GetSize(); }); }
int eng_GetBufferFull(void) { return WithRing(0, [](MotionEngineBuffer& r) { return r.GetUsed(); }); }
int eng_GetBufferFree(void) { return WithRing(0, [](MotionEngineBuffer& r) { return r.GetFree(); }); }
int eng_GetBufferUnread(void) { return WithRing(0, [](MotionEngineBuffer& r) { return r.GetUnread(); }); }
int eng_GetWriteIdx(void) { return WithRing(0, [](MotionEngineBuffer& r) { return r.GetWriteIdx(); }); }
int eng_GetFreeIdx(void) { return WithRing(0, [](MotionEngineBuffer& r) { return r.GetFreeIdx(); }); }
int eng_GetReadIdx(void) { return WithRing(0, [](MotionEngineBuffer& r) { return r.GetReadIdx(); }); }

korv_motion_cmd* eng_Read(void)
{
    return WithRing<MotionCmd::Data*>(nullptr, [](MotionEngineBuffer& r) { return r.Read(); });
}

korv_motion_cmd* eng_Peek(int index)
{
    return WithRing<MotionCmd::Data*>(nullptr, [index](MotionEngineBuffer& r) { return r.Peek(index); });
}

void eng_SetReadIdx(int index)
{
    if (MotionEngineBuffer* ring = Ring())
        ring->SetReadIdx(index);
}

void eng_Free(int idx)
{
    if (MotionEngineBuffer* ring = Ring())
        ring->Free(idx);
}

void eng_FreeUnread(void)
{
    if (MotionEngineBuffer* ring = Ring())
        ring->FreeUnread();
}

bool eng_Write(const korv_motion_cmd* record)
{
    MotionEngineBuffer* ring = Ring();
    if (ring == nullptr || record == nullptr)
        return false;
    // The host's bytes, without a sub-record list the ring could not own.
    MotionCmd::Data copy;
    std::memcpy(static_cast<void*>(&copy), record, sizeof(MotionCmd::Data));
    copy.dataEx = nullptr;
    copy.dataExCount = 0;
    return ring->Write(copy);
}

// ---------------------------------------------------------------------------
// Motion engine

int eng_GetJogDir(double* speed)
{
    double jogSpeed = 0.0;
    const int bits = WithEngine(0, [&](MotionEngine& e) { return e.GetJogDir(jogSpeed); });
    if (speed != nullptr)
        *speed = jogSpeed;
    return bits;
}

int eng_GetCtrl(void) { return WithEngine(0, [](MotionEngine& e) { return e.GetCtrl(); }); }
int eng_GetCtrlAbort(void) { return WithEngine(0, [](MotionEngine& e) { return e.GetCtrlAbort(); }); }

void eng_SetCtrlAbort(int value)
{
    if (MotionEngine* engine = Engine())
        engine->SetCtrlAbort(value);
}

bool eng_SetCtrlPauseBegin(void) { return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlPauseBegin(); }); }
bool eng_SetCtrlPauseEnd(void) { return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlPauseEnd(); }); }
bool eng_SetCtrlPauseNone(void) { return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlPauseNone(); }); }
bool eng_SetCtrlStopSoftBegin(void)
{
    return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlStopSoftBegin(); });
}
bool eng_SetCtrlStopSoftNone(void)
{
    return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlStopSoftNone(); });
}
bool eng_SetCtrlStopHardBegin(void)
{
    return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlStopHardBegin(); });
}
bool eng_SetCtrlStopHard(void) { return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlStopHard(); }); }
bool eng_SetCtrlStopHardNone(void)
{
    return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlStopHardNone(); });
}
bool eng_SetCtrlPause(void) { return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlPause(); }); }
bool eng_SetCtrlStopSoft(void) { return WithEngine(false, [](MotionEngine& e) { return e.SetCtrlStopSoft(); }); }

void eng_RegisterInterpolator(korv_motion_interp* interp)
{
    if (MotionEngine* engine = Engine())
        engine->RegisterInterpolator(interp, true);
}

korv_interpolator_output_cb eng_GetInterpolatorOutputCB(void)
{
    return Engine() != nullptr ? &EngineOutputCB : nullptr;
}

korv_motion_interp* eng_NewKinematicInterpolator(void) { return Kinematic().Create(); }

void eng_DeleteKinematicInterpolator(korv_motion_interp* interp)
{
    MotionInterpKin* kinematic = Kinematic().Take(interp);
    if (kinematic == nullptr)
        return; // not one of ours, or deleted already
    if (MotionEngine* engine = Engine(); engine != nullptr && engine->UsesInterpolator(kinematic))
        engine->RegisterInterpolator(nullptr, false);
    delete kinematic;
}

bool eng_SpindleStop(void) { return WithEngine(false, [](MotionEngine& e) { return e.QueueSpindleCode(1); }); }
bool eng_SpindleReverse(void) { return WithEngine(false, [](MotionEngine& e) { return e.QueueSpindleCode(2); }); }

double eng_GetSpindleRPM(void) { return MachineSpindleRPM(); }

// ---------------------------------------------------------------------------
// Kinematics

int kinematics_GetName(wchar_t* buffer)
{
    if (buffer == nullptr)
        return 0;
    return WithKinematics(0, [buffer](KinematicsBase& k) {
        const KinematicsItem* entry = KinematicsItem::FindById(k.GetIdx());
        const juce::String name = entry != nullptr ? entry->GetName() : juce::String();
        const juce::CharPointer_UTF32 source = name.toUTF32();
        int length = 0;
        for (; length < KORV_KINEMATICS_NAME_SIZE - 1 && source[length] != 0; ++length)
            buffer[length] = static_cast<wchar_t>(source[length]);
        buffer[length] = 0;
        return KORV_KINEMATICS_NAME_SIZE;
    });
}

int kinematics_GetIdx(void)
{
    return WithKinematics(0, [](KinematicsBase& k) { return k.GetIdx(); });
}

bool kinematics_Forward(const double* motor, double* axis)
{
    if (motor == nullptr || axis == nullptr)
        return false;
    return WithKinematics(false, [&](KinematicsBase& k) { return k.Forward(motor, axis); });
}

bool kinematics_Inverse(const double* axis, double* motor)
{
    if (axis == nullptr || motor == nullptr)
        return false;
    return WithKinematics(false, [&](KinematicsBase& k) { return k.Inverse(axis, motor); });
}

bool kinematics_Limits(intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    return WithKinematics(false, [&](KinematicsBase& k) { return k.Limits(a, b, c, d); });
}

// ---------------------------------------------------------------------------
// Headless hosts

bool app_CreateHeadless(void)
{
    if (AppLifecycle::SingletonsExist())
        return false;
    LoadSettings();
    return AppLifecycle::CreateSingletons();
}

void app_DeleteHeadless(void) { AppLifecycle::DeleteSingletons(); }

} // extern "C"
