#pragma once
// The machine status as the rest of the program sees it, and the current
// controller driver with the lock that serialises every call into it.
//
// The drivers write the snapshot while their caller holds the lock. Readers of
// single fields take no lock: every field is an atomic value (StatusField), so
// a reader never sees a torn value, but it may see fields of two consecutive
// status polls side by side. Code that needs fields that agree with each
// other takes the lock.
#include "interpreter/machine/ControllerBase.h"
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/EStopAhead.h"
#include "interpreter/machine/MachineLock.h"
#include "interpreter/machine/StatusField.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class MachineState {
public:
    static constexpr int kAxisCount = 9; // X Y Z A B C U V W
    // Maximum status age of the keep-alive poll.
    static constexpr int kKeepAliveMaxAgeMs = 100;

    // No driver; the snapshot reset.
    MachineState();
    // Disconnects and deletes the driver under the lock first.
    ~MachineState();

    MachineState(const MachineState&) = delete;
    MachineState& operator=(const MachineState&) = delete;

    // Sets every snapshot field to its reset value: no connection, NaN
    // positions, sourceidx -1, everything else zero. Leaves the driver and the
    // lock alone and takes no lock (callers hold it, or own the record).
    void Reset();

    // Every operation below holds the lock for its whole duration.

    // Closes any previous driver, then makes the driver that the controller
    // kind and model choose (ChooseDriver) for serial, ip and port, and
    // connects it. On success records the connection time (a new connectTime
    // that differs from every earlier one), copies the driver's version and
    // serial into the settings firmware and serial, and sets isinit. On
    // failure, or when the kind gets no driver, no driver is left.
    void Connect(int kind, int model, int serial, int ip, int port);
    // Connect with the controller configured in theSettings.
    void ConnectConfigured();
    // Resets the snapshot; when a driver exists, disconnects and deletes it.
    void Disconnect();
    // The keep-alive: with a connected driver, its Update(maxAgeMs); without
    // one (none, or one that lost its connection) the snapshot is reset.
    void Update(int maxAgeMs = kKeepAliveMaxAgeMs);
    // Milliseconds until the keep-alive polls the connected driver again;
    // kKeepAliveMaxAgeMs without one.
    int MsUntilKeepAlive();
    // The driver's open transport record, or null without a driver.
    ControllerDevice* GetDevice();
    // Whether a driver exists and answers that it is connected.
    bool IsConnected();

    // Forwarders: false without a driver or while it is not connected,
    // otherwise the driver operation's result.
    bool CmdSync(int id);
    // Takes the lock through its urgent lane when switching the emergency
    // stop on: it goes before the engine's next exchange. Where the connected
    // controller left a way ahead (SetEStopAhead), the request goes out on it
    // at once, before the wait for the lock, and the exchange under the lock
    // repeats it. Switching it on also asks the engine for a hard stop, held
    // until the release, even when the controller is not there or does not
    // confirm (then false).
    bool SetEStop(bool on);
    // The connected controller's way ahead for the emergency stop, or null;
    // a driver sets it when it connects and clears it when it disconnects,
    // and Disconnect clears it before the driver goes. Takes no lock but
    // its own, which nothing else is taken under.
    void SetEStopAhead(std::shared_ptr<EStopAhead> ahead);
    // Clears the way ahead when it is this one (a driver taking back its own).
    void ClearEStopAhead(const EStopAhead& ahead);
    bool CmdEnd();
    bool ClearMoves();
    bool CmdMove(int id, const int32_t steps[kAxisCount], const int16_t backlash[kAxisCount], float velocity,
                 float acceleration, uint8_t kind);
    bool CmdOutput(int id, int pin, int value, bool immediate);

    // Calls operation(driver) under the lock with the connected driver and
    // answers its result; answers false without a driver or connection. For
    // the driver operations that have no forwarder of their own.
    template <typename Operation>
    bool WithConnectedDriver(Operation&& operation)
    {
        const MachineLock::ScopedLock held(lock);
        ControllerBase* const driver = controller.get();
        if (driver == nullptr || !driver->IsConnected())
            return false;
        return operation(*driver);
    }

    // Connection (set by a successful connect).
    StatusField<bool> isinit;          // a driver connected successfully
    StatusField<int64_t> connectTime;  // ms time stamp of the connection; its identity, 0 without one
    // Controller identity (set by the driver's connect).
    StatusField<int32_t> type;         // driver type code: 258 board, 1 simulator
    StatusField<int32_t> serial;
    StatusField<int32_t> version;      // firmware version
    StatusField<bool> versionOk;       // version is the one the driver expects
    // Status (set by each status decode).
    StatusField<bool> isvalid;         // a status block was decoded since the last reset
    StatusField<double> motor[kAxisCount];    // motor positions in units
    StatusField<double> machine[kAxisCount];  // axis positions from motor by the kinematics; NaN where it failed
    StatusField<double> backlash[kAxisCount]; // backlash offset the controller applies per motor
    StatusField<double> thc[kAxisCount];      // torch-height offset; only thcAxis non-zero
    StatusField<double> probe[kAxisCount];    // motor positions where the last probing move tripped
    StatusField<double> speed;
    StatusField<double> accel;
    StatusField<double> spindle;
    StatusField<int32_t> bufferavail;  // free command slots the engine may still fill
    StatusField<bool> bufferempty;
    StatusField<double> bufferutil;    // 0 empty .. 1 full
    StatusField<int32_t> sourceidx;    // ring index of the command being executed, -1 none
    StatusField<bool> probeValid;      // probe holds the result of the last probing move
    StatusField<uint32_t> output;
    StatusField<uint32_t> output_freq1;
    StatusField<uint32_t> output_duty1;
    StatusField<uint32_t> output_freq2;
    StatusField<uint32_t> output_duty2;
    StatusField<uint32_t> output_freq3;
    StatusField<uint32_t> output_duty3;
    StatusField<uint32_t> extin1;
    StatusField<uint32_t> extin2;
    StatusField<uint32_t> extout1;
    StatusField<uint32_t> extout2;
    StatusField<uint16_t> input;
    StatusField<uint16_t> limit;
    StatusField<uint16_t> jog;
    StatusField<uint16_t> jogpot;      // jog potentiometer
    StatusField<uint32_t> ctrl;        // controller control word
    StatusField<uint16_t> aux1;        // bit 14 of ctrl
    StatusField<uint16_t> aux2;
    StatusField<uint16_t> aux3;        // bit 15 of ctrl
    StatusField<uint16_t> aux4;
    StatusField<bool> error;           // bit 16 of ctrl
    StatusField<double> spindleidx_rpm; // spindle index pulse
    StatusField<uint32_t> spindleidx_val;
    StatusField<double> spindle_rpm;    // spindle encoder
    StatusField<int8_t> spindle_dir;    // -1, 0, 1
    StatusField<uint32_t> spindle_val;
    StatusField<double> mpg_rpm;        // handwheel
    StatusField<int8_t> mpg_dir;
    StatusField<uint32_t> mpg_val;
    StatusField<double> enc_rpm;        // encoder
    StatusField<int8_t> enc_dir;
    StatusField<uint32_t> enc_val;

    // The current driver, null when none. Guarded by lock.
    std::unique_ptr<ControllerBase> controller;
    // Re-entrant, with an urgent lane for the emergency stop; guards
    // controller and every call into it.
    MachineLock lock;

private:
    std::shared_ptr<EStopAhead> CurrentEStopAhead();

    int64_t lastConnectTime = 0; // guarded by lock
    Platform::InheritingMutex eStopAheadLock;
    std::shared_ptr<EStopAhead> eStopAhead; // guarded by eStopAheadLock
};

// Created by the main window before the motion engine and deleted after it;
// null outside that time. Atomic, because host threads test it while the
// main window sets it.
extern std::atomic<MachineState*> theMachineState;
