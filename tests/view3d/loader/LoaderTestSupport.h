#pragma once
// What the loader tests share: the main form's progress and state posts
// recorded in order (with a way to hold the preview thread inside its first
// progress post), default settings restored afterwards, theInterp prepared
// without a profile, and programs written into theProgram as the writers do.
#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace loadertest {

// Long enough for anything these tests wait for; only a safety net.
inline constexpr auto kSafetyWait = std::chrono::seconds(120);
inline constexpr int kSafetyWaitMs = 120000;

struct Post {
    bool isState = false; // else progress
    double value = 0.0;   // the progress value, or the state
    juce::String text;

    bool IsFraction() const { return !isState && value > 0.0 && value < 1.0; }
};

// Records every post while it lives (one at a time).
class PostRecorder {
public:
    PostRecorder()
    {
        current = this;
        MainFormHooks::SetProgress(&OnProgress);
        MainFormHooks::SetLoadProgress(&OnLoadProgress);
        MainFormHooks::SetState(&OnState);
    }
    ~PostRecorder()
    {
        Release();
        MainFormHooks::SetProgress(nullptr);
        MainFormHooks::SetLoadProgress(nullptr);
        MainFormHooks::SetState(nullptr);
        current = nullptr;
    }
    PostRecorder(const PostRecorder&) = delete;
    PostRecorder& operator=(const PostRecorder&) = delete;

    std::vector<Post> Posts() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return posts;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        posts.clear();
    }
    // The posts without the fractions in between, as "p100 s4 s0 ..." text.
    std::string Sequence() const
    {
        std::string out;
        for (const Post& p : Posts()) {
            if (p.IsFraction())
                continue;
            if (!out.empty())
                out += " ";
            out += (p.isState ? "s" : "p") + std::to_string(static_cast<int>(p.value));
        }
        return out;
    }
    // Waits until a post satisfies the test; false after the safety wait.
    bool WaitFor(const std::function<bool(const Post&)>& test)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, kSafetyWait, [&] {
            for (const Post& p : posts) {
                if (test(p))
                    return true;
            }
            return false;
        });
    }
    bool WaitForFraction()
    {
        return WaitFor([](const Post& p) { return p.IsFraction(); });
    }
    bool WaitForState(int state)
    {
        return WaitFor([state](const Post& p) { return p.isState && p.value == state; });
    }
    int CountStates(int state) const
    {
        int n = 0;
        for (const Post& p : Posts())
            n += p.isState && p.value == state ? 1 : 0;
        return n;
    }

    // The preview thread's next progress fraction post waits until Release:
    // the run is then held in the middle of its main pass.
    void HoldAtNextFraction()
    {
        const std::lock_guard<std::mutex> guard(lock);
        holding = true;
        held = false;
    }
    // Waits until the preview thread is held; false after the safety wait.
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, kSafetyWait, [this] { return held; });
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            holding = false;
        }
        changed.notify_all();
    }

private:
    // The preview's progress moves the bar without the busy overlay.
    static void OnLoadProgress(double value) { OnProgress(value, {}); }
    static void OnProgress(double value, const juce::String&)
    {
        PostRecorder* const self = current;
        std::unique_lock<std::mutex> guard(self->lock);
        self->posts.push_back(Post{false, value, {}});
        self->changed.notify_all();
        if (value > 0.0 && value < 1.0 && self->holding) {
            self->held = true;
            self->changed.notify_all();
            self->changed.wait_for(guard, kSafetyWait, [self] { return !self->holding; });
        }
    }
    static void OnState(int state, const juce::String& text)
    {
        PostRecorder* const self = current;
        const std::lock_guard<std::mutex> guard(self->lock);
        self->posts.push_back(Post{true, static_cast<double>(state), text});
        self->changed.notify_all();
    }

    static inline PostRecorder* current = nullptr;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<Post> posts;
    bool holding = false;
    bool held = false;
};

// Default settings and a prepared theInterp for one test; the settings and
// an empty theProgram afterwards.
class LoaderEnvironment {
public:
    LoaderEnvironment()
    {
        Interpreter::LoadRunSettings(juce::File());
        theSettings.displayRunTimeCorrection = 1.0;
        Interpreter::PrepareInterpreter(theInterp, juce::File());
    }
    ~LoaderEnvironment()
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        theProgram.Clear();
    }
    LoaderEnvironment(const LoaderEnvironment&) = delete;
    LoaderEnvironment& operator=(const LoaderEnvironment&) = delete;

private:
    Interpreter::SettingsRestorer restorer;
};

// Replaces theProgram's text as the program writers do.
inline bool WriteProgram(const std::string& text,
                         ProgramWriteScope::Then then = ProgramWriteScope::Then::Preview)
{
    ProgramWriteScope write(then);
    if (!write.Granted())
        return false;
    theProgram.Clear();
    if (!text.empty())
        theProgram.SetText(text.data(), text.size());
    theProgram.BuildLineIndex();
    return true;
}

// A program that never ends by itself (unless a limit stops it): a zigzag of
// feed moves on line 4 (none in line with the one before, so that none
// merge), 9 lines in all.
inline const char* const kEndlessProgram =
    "G21 G90 F600\n#1=0\n#2=0\no1 while [1]\nG1 X[#1] Y[#2]\n#1=[#1+1]\n#2=[1-#2]\no1 endwhile\nM30\n";
inline constexpr int kEndlessProgramLines = 9;

} // namespace loadertest
