#pragma once
// The machine status as the rest of the program sees it, and the current
// controller driver with the lock that serialises every call into it.
//
// The drivers write the snapshot while their caller holds the lock. Readers of
// single fields take no lock: each field is a plain value written whole, so a
// reader may see fields of two consecutive status polls side by side. Code that
// needs fields that agree with each other takes the lock.
#include "controllers/state/ControllerBase.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

class MachineState {
public:
    static constexpr int kAxisCount = 9; // X Y Z A B C U V W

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

    // Under the lock: resets the snapshot; when a driver exists, disconnects
    // and deletes it.
    void Disconnect();

    // Connection (set by a successful connect).
    bool isinit;          // a driver connected successfully
    int64_t connectTime;  // ms time stamp of the connection; its identity, 0 without one
    // Controller identity (set by the driver's connect).
    int32_t type;         // driver type code: 258 board, 1 simulator
    int32_t serial;
    int32_t version;      // firmware version
    bool versionOk;       // version is the one the driver expects
    // Status (set by each status decode).
    bool isvalid;         // a status block was decoded since the last reset
    double motor[kAxisCount];    // motor positions in units
    double machine[kAxisCount];  // axis positions from motor by the kinematics; NaN where it failed
    double backlash[kAxisCount]; // backlash offset the controller applies per motor
    double thc[kAxisCount];      // torch-height offset; only thcAxis non-zero
    double probe[kAxisCount];    // motor positions where the last probing move tripped
    double speed;
    double accel;
    double spindle;
    int32_t bufferavail;  // free command slots the engine may still fill
    bool bufferempty;
    double bufferutil;    // 0 empty .. 1 full
    int32_t sourceidx;    // ring index of the command being executed, -1 none
    bool probeValid;      // probe holds the result of the last probing move
    uint32_t output;
    uint32_t output_freq1;
    uint32_t output_duty1;
    uint32_t output_freq2;
    uint32_t output_duty2;
    uint32_t output_freq3;
    uint32_t output_duty3;
    uint32_t extin1;
    uint32_t extin2;
    uint32_t extout1;
    uint32_t extout2;
    uint16_t input;
    uint16_t limit;
    uint16_t jog;
    uint16_t jogpot;      // jog potentiometer
    uint32_t ctrl;        // controller control word
    uint16_t aux1;        // bit 14 of ctrl
    uint16_t aux2;
    uint16_t aux3;        // bit 15 of ctrl
    uint16_t aux4;
    bool error;           // bit 16 of ctrl
    double spindleidx_rpm; // spindle index pulse
    uint32_t spindleidx_val;
    double spindle_rpm;    // spindle encoder
    int8_t spindle_dir;    // -1, 0, 1
    uint32_t spindle_val;
    double mpg_rpm;        // handwheel
    int8_t mpg_dir;
    uint32_t mpg_val;
    double enc_rpm;        // encoder
    int8_t enc_dir;
    uint32_t enc_val;

    // The current driver, null when none. Guarded by lock.
    std::unique_ptr<ControllerBase> controller;
    // Re-entrant; guards controller and every call into it.
    juce::CriticalSection lock;
};

// Created by the main window before the motion engine and deleted after it;
// null outside that time.
extern MachineState* theMachineState;
