#pragma once
// When a command may run (enabled) and what it shows as ticked, from the
// machine, engine, program and window state sampled once per refresh.
//
// The rules are a plain function of the sample, so they are tested over
// tables of samples without a machine or a window.
#include <cstdint>

// One sample of everything the rules read.
struct CommandStateSample {
    // Window and program.
    bool busy = false;   // busy overlay, or a program dialog window open
    bool loaded = false; // a preview is loaded and the program has lines
    // Machine and engine.
    bool connected = false;
    bool firmwareAccepted = false;
    bool engineIdle = true;
    bool bufferEmpty = true;
    int ctrl = 0;                   // the engine's control word
    bool canRunCodeWhileRunning = false; // the engine's answer, asked only while running
    int controllerType = 0;         // 258 the maker's board, 1 the simulator
    uint32_t outputWord = 0;        // bit n = output n + 1
    // Settings.
    int displayCoolantCmd = 0;
    int displaySpindleCmd = 0;
    int ioOutputMistPin = 0;
    int ioOutputFloodPin = 0;
    int ioOutputSpindlePin = 0;
    int singleStepEnabled = 0;
    int pauseOptionalEnabled = 0;
    int ignoreLimits = 0;
    // Interpreter.
    int transformationEnabled = 0;
    bool transformationNotIdentity = false;
    int undoSteps = 0;
    int warpEnabled = 0;
    int warpPoints = 0;
    int axisCopyMode = 0;
    int spindleDirection = 0;   // 0 off, 1 clockwise, 2 counter-clockwise
    int coordinateSystem = 1;
    // Listing.
    bool selectedLinePositionKnown = false; // all nine axes of the selected line's position set

    bool Ready() const { return connected && firmwareAccepted; }
    // The machine is busy: ready, and the engine not idle or the controller's buffer not empty.
    bool Running() const { return Ready() && (!engineIdle || !bufferEmpty); }
};

// The conditions the rules are written in.
struct CommandConditions {
    explicit CommandConditions(const CommandStateSample& sample);

    bool busy, loaded, connected, ready, running;
    int ctrl;
    bool free;       // not busy and not running
    bool canStart;   // not busy, ready, not running, loaded, ctrl 0
    bool canStop;    // not busy, ready, running
    bool canOutput;  // not busy, ready, ctrl < 8
    bool idleReady;  // not busy, ready, ctrl 0, not running
    bool canRunCode; // not busy, ready, ctrl < 8, and not running or the engine takes code
    bool canJog;     // not busy, connected, not running, ctrl 0
    // Controller resets, reconnects and other board requests: not busy and
    // not running (a board restarted mid-move would lose the move).
    bool canMaintainController;
};

// The outcome of one id's rule.
struct CommandRuleResult {
    bool handled = false;   // the id has a rule; otherwise its flags stay
    bool setsEnabled = false;
    bool enabled = false;
    bool setsTicked = false;
    bool ticked = false;
};

// The rule of one id. Ids without a rule (0, the top-menu headers, ids
// without a command, anything outside the table) give handled false or leave
// both flags; see the table in CommandRules.cpp.
CommandRuleResult EvaluateCommandRule(int id, const CommandStateSample& sample, const CommandConditions& conditions);
