// The exported functions. Each passes the export gate (closed while
// shutdown deletes the objects), reads the global pointer of its object once
// and answers the fallback while the gate is closed or the pointer null.
#include "app/exports/korvander.h"

#include "motion/lifecycle/ExportGate.h"
#include "motion/lifecycle/Lifecycle.h"
#include "commands/dispatch/Command.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/KinematicsItem.h"
#include "interpreter/machine/MachineState.h"
#include "motion/engine/MotionEngine.h"
#include "motion/kin/MotionInterpKin.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "platform/Memory.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace {

MotionEngineBuffer* Ring() { return theMotionEngineBuffer.load(); }
MotionEngine* Engine() { return theMotionEngine.load(); }
MachineState* Machine() { return theMachineState.load(); }

// fn(object) inside the gate while the object exists, else fallback.
template <typename T, typename R, typename Fn>
R Gated(T* (*object)(), R fallback, Fn&& fn)
{
    const ExportGate::Pass pass;
    if (!pass.Open())
        return fallback;
    T* found = object();
    return found != nullptr ? fn(*found) : fallback;
}

template <typename R, typename Fn>
R WithEngine(R fallback, Fn&& fn)
{
    return Gated(&Engine, fallback, std::forward<Fn>(fn));
}

template <typename R, typename Fn>
R WithRing(R fallback, Fn&& fn)
{
    return Gated(&Ring, fallback, std::forward<Fn>(fn));
}

template <typename R, typename Fn>
R WithMachine(R fallback, Fn&& fn)
{
    return Gated(&Machine, fallback, std::forward<Fn>(fn));
}

Command* CommandObject() { return theCommand.load(); }

template <typename R, typename Fn>
R WithCommand(R fallback, Fn&& fn)
{
    return Gated(&CommandObject, fallback, std::forward<Fn>(fn));
}

template <typename R, typename Fn>
R WithKinematics(R fallback, Fn&& fn)
{
    const ExportGate::Pass pass;
    if (!pass.Open())
        return fallback;
    const KinematicsRef kinematics = AcquireKinematics();
    return kinematics != nullptr ? fn(*kinematics) : fallback;
}

// The slots of MotionInterp's table of virtual operations: the two
// destructor entries, then its nine operations.
constexpr size_t kInterpolatorSlots = 11;

// Whether an object the host made itself can be an interpolator: readable,
// its table of virtual operations readable with the type information the
// engine asks for, and every slot naming code. A null, small or misaligned
// address, a zeroed or scribbled buffer and unmapped memory all fail here,
// before the engine calls into them.
bool LooksLikeAnInterpolator(const MotionInterp* interp)
{
    const auto address = reinterpret_cast<uintptr_t>(interp);
    if (address % alignof(void*) != 0)
        return false;
    const void* table = nullptr;
    if (!Platform::CopyReadableMemory(interp, &table, sizeof table) || table == nullptr
        || reinterpret_cast<uintptr_t>(table) % alignof(void*) != 0)
        return false;
    // Offset to the whole object and type information precede the slots.
    const void* words[2 + kInterpolatorSlots] = {};
    const auto* start = static_cast<const void* const*>(table) - 2;
    if (!Platform::CopyReadableMemory(start, words, sizeof words))
        return false;
    unsigned char typeInfo[2 * sizeof(void*)];
    if (words[1] == nullptr || !Platform::CopyReadableMemory(words[1], typeInfo, sizeof typeInfo))
        return false;
    return Platform::AllExecutable(words + 2, kInterpolatorSlots);
}

// The kinematic interpolators eng_NewKinematicInterpolator handed out, by
// the pointer the host holds. Installing and deleting look the pointer up
// here: the object behind one it deleted is never touched again, and one it
// did not hand out is installed only when it looks like an interpolator
// (the host's own) and never deleted. One lock keeps an install from
// meeting a delete of the same object halfway.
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
        deleted.erase(handed);
        return handed;
    }
    // Installs interp (null: a new built-in one) unless it is one deleted
    // here, or a pointer of the host's that is no interpolator.
    bool Install(MotionInterp* interp, MotionEngine& engine)
    {
        const std::lock_guard<std::mutex> held(lock);
        if (interp != nullptr && created.count(interp) == 0
            && (deleted.count(interp) != 0 || !LooksLikeAnInterpolator(interp)))
            return false;
        return engine.TryRegisterInterpolator(interp, true);
    }
    // Deletes one handed out, after the built-in interpolator took its place
    // when it is installed; false when interp is not one of them, or when it
    // is installed and cannot be replaced now.
    bool Delete(const MotionInterp* interp, MotionEngine* engine)
    {
        const std::lock_guard<std::mutex> held(lock);
        const auto found = created.find(interp);
        if (found == created.end())
            return false;
        MotionInterpKin* kinematic = found->second;
        if (engine != nullptr && engine->UsesInterpolator(kinematic) && !engine->TryRegisterInterpolator(nullptr, false))
            return false; // still installed: it stays alive
        created.erase(found);
        delete kinematic;
        deleted.insert(interp);
        return true;
    }

private:
    std::mutex lock;
    std::map<const MotionInterp*, MotionInterpKin*> created;
    std::set<const MotionInterp*> deleted; // until the address is handed out again
};

// The nine positions a transform is given: a NaN or an infinity is no
// position, and a kinematics would turn it into motor steps.
bool AllFinite(const double* positions)
{
    return std::all_of(positions, positions + 9, [](double v) { return std::isfinite(v); });
}

KinematicInterpolators& Kinematic()
{
    static KinematicInterpolators registry;
    return registry;
}

} // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Settings and command layer

SettingsData* GetSettings(void) { return &theSettings; }

void cmd_RegisterCallback(korv_command_hook hook)
{
    WithCommand(0, [hook](Command& c) {
        c.SetHook(hook);
        return 0;
    });
}

void cmd_Refresh(void)
{
    WithCommand(0, [](Command&) {
        PostRefreshAllCall();
        return 0;
    });
}

// ---------------------------------------------------------------------------
// Machine state

void machine_Update(void)
{
    WithMachine(0, [](MachineState& m) {
        m.Update();
        return 0;
    });
}

int machine_GetControllerType(void) { return WithMachine(0, [](MachineState& m) { return int{m.type}; }); }
int machine_GetControllerSerial(void) { return WithMachine(0, [](MachineState& m) { return int{m.serial}; }); }
int machine_GetControllerVersion(void) { return WithMachine(0, [](MachineState& m) { return int{m.version}; }); }
bool machine_IsControllerBufferAvailable(void)
{
    return WithMachine(false, [](MachineState& m) { return int32_t{m.bufferavail} > 0; });
}
bool machine_IsControllerBufferEmpty(void)
{
    return WithMachine(false, [](MachineState& m) { return bool{m.bufferempty}; });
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
    // The ring ignores an index outside 0 .. size - 1.
    WithRing(0, [index](MotionEngineBuffer& r) {
        r.SetReadIdx(index);
        return 0;
    });
}

void eng_Free(int idx)
{
    WithRing(0, [idx](MotionEngineBuffer& r) {
        r.Free(idx);
        return 0;
    });
}

void eng_FreeUnread(void)
{
    WithRing(0, [](MotionEngineBuffer& r) {
        r.FreeUnread();
        return 0;
    });
}

bool eng_Write(const korv_motion_cmd* record)
{
    if (record == nullptr)
        return false;
    return WithRing(false, [record](MotionEngineBuffer& r) {
        // The host's bytes, without a sub-record list the ring could not own.
        MotionCmd::Data copy;
        std::memcpy(static_cast<void*>(&copy), record, sizeof(MotionCmd::Data));
        // A kind the engine does not know would reach the controller as
        // whatever its bytes happen to say.
        if (!MotionCmd::IsKnownType(copy.type))
            return false;
        copy.dataEx = nullptr;
        copy.dataExCount = 0;
        return r.Write(copy);
    });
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
    WithEngine(0, [value](MotionEngine& e) {
        e.SetCtrlAbort(value);
        return 0;
    });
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

bool eng_RegisterInterpolator(korv_motion_interp* interp)
{
    return WithEngine(false, [interp](MotionEngine& e) { return Kinematic().Install(interp, e); });
}

korv_interpolator_output_cb eng_GetInterpolatorOutputCB(void)
{
    return WithEngine<korv_interpolator_output_cb>(nullptr, [](MotionEngine&) { return &EngineOutputCB; });
}

korv_motion_interp* eng_NewKinematicInterpolator(void) { return Kinematic().Create(); }

bool eng_DeleteKinematicInterpolator(korv_motion_interp* interp)
{
    const ExportGate::Pass pass;
    if (!pass.Open())
        return false;
    return Kinematic().Delete(interp, Engine());
}

bool eng_SpindleStop(void) { return WithEngine(false, [](MotionEngine& e) { return e.QueueSpindleCode(1); }); }
bool eng_SpindleReverse(void) { return WithEngine(false, [](MotionEngine& e) { return e.QueueSpindleCode(2); }); }

double eng_GetSpindleRPM(void)
{
    return WithMachine(0.0, [](MachineState&) { return MachineSpindleRPM(); });
}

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
    if (motor == nullptr || axis == nullptr || !AllFinite(motor))
        return false;
    return WithKinematics(false, [&](KinematicsBase& k) { return k.Forward(motor, axis); });
}

bool kinematics_Inverse(const double* axis, double* motor)
{
    if (axis == nullptr || motor == nullptr || !AllFinite(axis))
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
    ExportGate::Reopen();
    if (AppLifecycle::SingletonsExist())
        return false;
    LoadSettings();
    return AppLifecycle::CreateSingletons();
}

void app_DeleteHeadless(void) { AppLifecycle::DeleteSingletons(); }

} // extern "C"
