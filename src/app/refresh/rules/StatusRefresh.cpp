/*
 * Compares each tick's Inputs with what the last tick left and sends the differences to Outputs.
 * After the start-up countdown, Tick settles the lamp and buffer bar, then the listing position,
 * then the program progress. The last* members hold the previous values, so the costlier steps,
 * such as the command refresh, run only on a change.
 */
#include "app/refresh/rules/StatusRefresh.h"

#include "core/DisplayText.h"

#include <algorithm>
#include <cmath>

namespace StatusRow {

juce::String RemainingTimeText(double progressFraction, double estimatedSeconds)
{
    const double remaining = (1.0 - progressFraction) * estimatedSeconds;
    // Written as a negation so that NaN gives the empty text too. A fraction of 0.25 of 200
    // seconds leaves 150.
    if (!(remaining > 0.0) || !std::isfinite(remaining))
        return {};
    return FormatDuration(remaining);
}

void StatusRefresh::Tick(const Inputs& in, Outputs& out)
{
    // From 10, nine ticks return here; the tenth runs the checks and goes on with the normal
    // refresh.
    if (countdown != 0) {
        if (--countdown != 0)
            return;
        out.RunStartupChecks();
    }
    if (!in.machineExists) {
        out.SetLampColour(kLampOff);
        return;
    }
    const int lamp = LampAndBuffer(in, out);

    if (static_cast<int64_t>(in.outputs) != lastOutputs) {
        lastOutputs = static_cast<int64_t>(in.outputs);
        // No lamp state is -1, so changed outputs force the block below and its command refresh.
        lastLamp = -1;
    }
    if (lamp != lastLamp || in.firmwareAccepted != lastFirmware || in.model != lastModel) {
        out.SetLampText({});
        if (lamp == kConnected)
            out.SetLampColour(in.firmwareAccepted ? kLampConnected : kLampBadFirmware);
        else if (lamp == kBufferInUse)
            out.SetLampColour(kLampBuffer);
        else
            out.SetLampColour(kLampOff);
        out.RefreshCommands();
        lastLamp = lamp;
        lastFirmware = in.firmwareAccepted;
        lastModel = in.model;
    }
    FollowListing(in, out);
    Progress(in, out);
}

int StatusRefresh::LampAndBuffer(const Inputs& in, Outputs& out)
{
    int lamp = kNotConnected;
    if (in.connected) {
        lamp = kConnected;
        // While the form is busy the bar is left alone and the lamp shows only the connection.
        if (!in.busy) {
            double used = in.bufferUtilisation;
            if (!(used < 1.0) && !std::isnan(used))
                used = 0.9999;
            if (std::isnan(used))
                used = 0.0;
            if (bufferShown || used > 0.0) {
                bufferShown = used > 0.0;
                // A small use such as 0.002 is raised to 0.01.
                out.SetBufferValue(used > 0.0 ? std::max(used, 0.01) : used);
                if (used > 0.0)
                    lamp = kBufferInUse;
            }
        }
    }
    if (!in.busy && lamp != kBufferInUse)
        out.SetBufferValue(0.0);
    return lamp;
}

void StatusRefresh::FollowListing(const Inputs& in, Outputs& out)
{
    if (in.executingIndex == lastIndex)
        return;
    // Lines count from 0, so the program's first line is followed too; an
    // index the ring cannot resolve gives -1, which is not.
    const int line = out.LineAtIndex(in.executingIndex);
    // Several ring indices may belong to one line; the listing is moved only when the line
    // changes.
    if (line != lastLine && line >= 0)
        out.PostShowLine(line);
    lastLine = line;
    lastIndex = in.executingIndex;
}

void StatusRefresh::Progress(const Inputs& in, Outputs& out)
{
    if (in.running) {
        wasRunning = true;
        out.SetProgress(in.progressFraction);
        out.SetProgressText(RemainingTimeText(in.progressFraction, in.estimatedSeconds), false);
    } else if (wasRunning) {
        // Cleared here, so the bar is reset once per run and not on every idle tick.
        wasRunning = false;
        out.SetProgress(0.0);
        out.SetProgressText({}, true);
    }
}

} // namespace StatusRow
