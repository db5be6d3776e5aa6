#pragma once
// The main form's status row on every interface tick: the connection lamp,
// the controller buffer bar, the program progress with the remaining run
// time, and the listing following the line the controller executes. The
// first ticks after start only count down; on the tenth the start-up checks
// run once. It never waits: what it reads is the status snapshot, and the
// listing is moved through a posted call.
#include <juce_core/juce_core.h>

#include <cstdint>

namespace StatusRow {

inline constexpr int kStartupTicks = 10;

// Lamp colours (ARGB).
inline constexpr uint32_t kLampOff = 0xff555555;          // no controller, or no machine state
inline constexpr uint32_t kLampConnected = 0xff006400;    // firmware accepted
inline constexpr uint32_t kLampBadFirmware = 0xffff4500;  // firmware refused
inline constexpr uint32_t kLampBuffer = 0xffff0000;       // the controller's buffer is in use

// What one tick reads.
struct Inputs {
    bool machineExists = false;
    bool connected = false;
    bool firmwareAccepted = false;
    int model = 0;               // controller model (compared between ticks)
    double bufferUtilisation = 0; // 0 .. 1
    uint32_t outputs = 0;
    int executingIndex = -1;     // ring index the controller executes
    bool busy = false;           // the main form's busy flag
    bool running = false;        // the machine-busy rule
    double progressFraction = 0; // of the loaded program, while running
    double estimatedSeconds = 0; // the preview's estimate of the whole run
};

// What it changes.
class Outputs {
public:
    virtual ~Outputs() = default;
    virtual void SetLampColour(uint32_t argb) = 0;
    virtual void SetLampText(const juce::String& text) = 0;
    virtual void SetBufferValue(double value) = 0;
    virtual double GetBufferValue() = 0;
    // The command states and toolbar buttons.
    virtual void RefreshCommands() = 0;
    // The program line of a ring index (-1 or less when unknown).
    virtual int LineAtIndex(int ringIndex) = 0;
    // Posts the listing's move to a line.
    virtual void PostShowLine(int line) = 0;
    virtual void SetProgress(double value) = 0;
    // A text in place of the percentage; empty text and percentage true
    // bring the percentage back.
    virtual void SetProgressText(const juce::String& text, bool percentage) = 0;
    // The start-up checks, run once on the tenth tick.
    virtual void RunStartupChecks() = 0;
};

// The lamp states.
enum Lamp : int { kNotConnected = 0, kConnected = 1, kBufferInUse = 2 };

class StatusRefresh {
public:
    void Tick(const Inputs& in, Outputs& out);

    int Countdown() const { return countdown; }

private:
    int LampAndBuffer(const Inputs& in, Outputs& out);
    void FollowListing(const Inputs& in, Outputs& out);
    void Progress(const Inputs& in, Outputs& out);

    int countdown = kStartupTicks;
    int lastLamp = 0;
    bool lastFirmware = true;
    int lastModel = 0;
    int64_t lastOutputs = -1;
    int lastIndex = -1;
    int lastLine = -1;
    bool bufferShown = false;
    bool wasRunning = false;
};

// The remaining time shown on the progress bar while a program runs; empty
// when there is none to show.
juce::String RemainingTimeText(double progressFraction, double estimatedSeconds);

} // namespace StatusRow
