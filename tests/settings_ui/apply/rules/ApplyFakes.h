/*
 * Implements the port that SettingsApplier works through and turns its actions into lines of text,
 * so that a test can compare their order and arguments. What the port answers comes from plain
 * fields that a test sets beforehand. Nothing posted runs by itself, so a wait lasts until Pump is
 * called and takes no real time.
 */
#pragma once
// A recording port for the settings apply, with a message loop of its own:
// the calls posted through CallAfter run when the test pumps them, and the
// clock moves by the delay each one asked for.
#include "settings_ui/apply/rules/SettingsApplier.h"

#include <deque>
#include <functional>
#include <utility>

struct FakeApplyPort : SettingsApply::Port {
    // Queries that may be repeated while waiting (machine state, buffer state, clock) and
    // CallAfter leave no entry here, so polling does not disturb a comparison of the whole list.
    juce::StringArray calls;
    bool running = false;
    bool bufferEmpty = true;
    bool connects = true;
    int knownKinematics = 1; // every other id falls back to 1
    double now = 0;
    // Each entry is the delay in milliseconds and the function, in the order of posting.
    std::deque<std::pair<double, std::function<void()>>> posted;
    float rotation[3]{}, scale[3]{};

    bool IsMachineRunning() override { return running; }
    void CloseProgram() override { calls.add("close"); }
    bool SaveSettings() override
    {
        calls.add("save");
        return true;
    }
    bool Reconnect(const SettingsApply::ConnectTarget& t) override
    {
        // Gives for example "connect 1/3/77"; the address and port of the target are not recorded.
        calls.add("connect " + juce::String(t.kind) + "/" + juce::String(t.model) + "/" + juce::String(t.serial));
        return connects;
    }
    void SetViewCamera(const float r[3], const float s[3]) override
    {
        calls.add("camera");
        // Copied because r and s are only pointers to the caller's arrays.
        for (int i = 0; i < 3; ++i) {
            rotation[i] = r[i];
            scale[i] = s[i];
        }
    }
    void RequestSceneRebuild() override { calls.add("rebuild"); }
    void RestartTimers(int ui, int view) override { calls.add("timers " + juce::String(ui) + " " + juce::String(view)); }
    void UpdateColours() override { calls.add("colours"); }
    void SetWindowTitle(const juce::String& title) override { calls.add("title " + title); }
    int ApplyKinematics(bool replace) override
    {
        calls.add(replace ? "kinematics new" : "kinematics parameters");
        // The answer does not depend on the settings: a test plays an unknown id by leaving this
        // at 1 while it asks for another.
        return knownKinematics;
    }
    juce::String PrepareInterpreter() override
    {
        calls.add("interpreter");
        return {};
    }
    bool IsBufferEmpty() override { return bufferEmpty; }
    void RebuildStateTabs() override { calls.add("tabs"); }
    void ApplyUISizes() override { calls.add("sizes"); }
    void RebuildRecentFiles() override { calls.add("recent"); }
    void CallAfter(int ms, std::function<void()> function) override { posted.emplace_back(ms, std::move(function)); }
    double NowMs() override { return now; }
    void Log(const juce::String& text) override { calls.add("log " + text); }

    // Runs the posted calls, oldest first, at most limit of them.
    int Pump(int limit = 10000)
    {
        int ran = 0;
        while (!posted.empty() && ran < limit) {
            // Moved out and removed before it runs, because the function may post another call to
            // the same queue.
            auto next = std::move(posted.front());
            posted.pop_front();
            // Delays add up in posting order: calls posted with 10 and 20 ms run at 10 and 30.
            now += next.first;
            next.second();
            ++ran;
        }
        return ran;
    }

    // Matches a whole entry; HasPrefix serves for entries whose end varies.
    bool Has(const juce::String& call) const { return calls.contains(call); }
    bool HasPrefix(const juce::String& prefix) const
    {
        for (const juce::String& c : calls)
            if (c.startsWith(prefix))
                return true;
        return false;
    }
};
