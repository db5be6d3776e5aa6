#pragma once
// What held the message thread: a watcher thread looks every 2 ms at how
// long ago the message thread last ran the stall watch's timer, and while it
// is late by more than kLateMs it interrupts it with a signal whose handler
// records the thread's stack. Each gap between two ticks longer than
// kGapMs is kept with the samples taken within it and the thread's
// scheduler counters (time on a processor, time waiting for one), so the
// report tells for the longest gaps what ran, whether the thread ran or
// waited for a processor, and how much of the gap it was blocked.
//
// The framework's timer thread (which posts the timer callbacks) and the 3D
// view's render thread (which shares the display's lock with the message
// thread) are sampled beside it, and the X server's time on a processor is
// counted over each gap.
//
// Begin, Tick and End run on the message thread; Report after End.
#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ThreadCpu.h"

namespace korvbench {

class StallSampler {
public:
    static constexpr double kLateMs = 4.0;
    static constexpr double kGapMs = 15.0;

    StallSampler() = default;
    ~StallSampler() { End(); }
    StallSampler(const StallSampler&) = delete;
    StallSampler& operator=(const StallSampler&) = delete;

    static double NowMs()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }

    void Begin()
    {
        End();
        InstallHandler();
        gaps.clear();
        samplesTaken.store(0);
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        timerTid = ThreadNamed("JUCE Timer");
        rendererTid = ThreadNamed("OpenGL Renderer");
        server = XServerProcess();
        lastTick.store(NowMs());
        lateCounters = {};
        running.store(true);
        watcher = std::thread([this] { Watch(); });
    }

    // The message thread ran the stall watch's timer.
    void Tick()
    {
        const double now = NowMs();
        const double last = lastTick.load();
        if (now - last > kGapMs) {
            Gap gap;
            gap.beginMs = last;
            gap.endMs = now;
            {
                const std::lock_guard<std::mutex> guard(lateLock);
                gap.atLate = lateCounters;
            }
            gap.atEnd = ReadCounters(tid, now);
            gaps.push_back(gap);
        }
        lastTick.store(now);
    }

    void End()
    {
        if (!running.exchange(false))
            return;
        if (watcher.joinable())
            watcher.join();
    }

    // The `count` longest gaps, each with its most frequent stacks.
    std::string Report(double originMs, size_t count = 6, size_t stacksPerGap = 3) const
    {
        std::vector<Gap> longest = gaps;
        std::sort(longest.begin(), longest.end(),
                  [](const Gap& a, const Gap& b) { return a.endMs - a.beginMs > b.endMs - b.beginMs; });
        longest.resize(std::min(count, longest.size()));
        const int taken = std::min(samplesTaken.load(), kSamples);
        Symbols symbols;
        std::ostringstream out;
        char line[256];
        std::snprintf(line, sizeof line, "gaps over %.0f ms: %zu; samples: %d\n", kGapMs, gaps.size(), taken);
        out << line;
        for (const Gap& gap : longest) {
            std::snprintf(line, sizeof line, "- %.1f ms at +%.3f s", gap.endMs - gap.beginMs,
                          (gap.beginMs - originMs) / 1000.0);
            out << line;
            if (gap.atLate.atMs > gap.beginMs && gap.atEnd.atMs > gap.atLate.atMs) {
                const double span = gap.atEnd.atMs - gap.atLate.atMs;
                const double ran = (gap.atEnd.runNs - gap.atLate.runNs) * 1e-6;
                const double queued = (gap.atEnd.waitNs - gap.atLate.waitNs) * 1e-6;
                std::snprintf(line, sizeof line,
                              " (of its last %.1f ms: on a processor %.1f, waiting for one %.1f, blocked %.1f",
                              span, ran, queued, std::max(0.0, span - ran - queued));
                out << line;
                if (server != 0) {
                    std::snprintf(line, sizeof line, "; the X server ran %.1f",
                                  (gap.atEnd.serverRunNs - gap.atLate.serverRunNs) * 1e-6);
                    out << line;
                }
                out << ")";
            }
            out << "\n";
            for (const pid_t thread : {tid, timerTid, rendererTid}) {
                if (thread == 0)
                    continue;
                out << (thread == tid        ? "  the message thread:\n"
                        : thread == timerTid ? "  the framework's timer thread:\n"
                                             : "  the 3D view's render thread:\n");
                ReportStacks(out, symbols, gap, thread, taken, stacksPerGap);
            }
        }
        return out.str();
    }

private:
    static constexpr int kSamples = 65536;
    static constexpr int kFrames = 40;
    static constexpr size_t kShownFrames = 22;

    struct Counters {
        double atMs = 0;
        double runNs = 0;
        double waitNs = 0;
        double serverRunNs = 0; // the X server's time on a processor
    };
    struct Gap {
        double beginMs = 0;
        double endMs = 0;
        Counters atLate; // when the watcher first found the thread late
        Counters atEnd;
    };
    struct Sample {
        double atMs = 0;
        pid_t thread = 0;
        int depth = 0;
        std::array<void*, kFrames> frames{};
    };
    class Symbols;

    void ReportStacks(std::ostringstream& out, Symbols& symbols, const Gap& gap, pid_t thread, int taken,
                      size_t stacksPerGap) const
    {
        char line[256];
        std::map<std::vector<std::string>, int> stacks;
        int inGap = 0;
        for (int i = 0; i < taken; ++i) {
            const Sample& s = samples[static_cast<size_t>(i)];
            if (s.thread != thread || s.atMs < gap.beginMs || s.atMs > gap.endMs)
                continue;
            ++inGap;
            std::vector<std::string> names;
            // Frames 0-1 are the handler and the signal trampoline; below the
            // message loop or the thread's entry is only the bench or libc.
            for (int f = 2; f < s.depth && names.size() < kShownFrames; ++f) {
                names.push_back(symbols.Name(s.frames[static_cast<size_t>(f)]));
                if (names.back().find("runDispatchLoopUntil") != std::string::npos ||
                    names.back().find("threadEntryPoint") != std::string::npos)
                    break;
            }
            ++stacks[names];
        }
        std::vector<std::pair<int, std::vector<std::string>>> byCount;
        for (const auto& [names, n] : stacks)
            byCount.emplace_back(n, names);
        std::sort(byCount.rbegin(), byCount.rend());
        for (size_t k = 0; k < byCount.size() && k < stacksPerGap; ++k) {
            std::snprintf(line, sizeof line, "    %d of %d samples:\n", byCount[k].first, inGap);
            out << line;
            for (const std::string& name : byCount[k].second)
                out << "      " << name << "\n";
        }
    }

    // Names of code addresses, looked up once per address with addr2line
    // (static functions and inlined calls included).
    class Symbols {
    public:
        std::string Name(void* address)
        {
            if (auto found = names.find(address); found != names.end())
                return found->second;
            std::string name = Lookup(address);
            names[address] = name;
            return name;
        }

    private:
        static std::string Lookup(void* address)
        {
            Dl_info info{};
            char fallback[64];
            std::snprintf(fallback, sizeof fallback, "%p", address);
            if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
                return fallback;
            // The return address points after the call: look up the call.
            const auto offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
            const std::string file = info.dli_fname[0] != '\0' ? info.dli_fname : "/proc/self/exe";
            char command[1024];
            std::snprintf(command, sizeof command, "addr2line -f -C -e '%s' 0x%lx 2>/dev/null", file.c_str(),
                          static_cast<unsigned long>(offset));
            std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
            char function[4096] = {};
            if (pipe == nullptr || std::fgets(function, sizeof function, pipe.get()) == nullptr)
                return fallback;
            std::string name(function);
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            if (name.empty() || name == "??") {
                if (info.dli_sname != nullptr) {
                    int status = 0;
                    std::unique_ptr<char, void (*)(void*)> demangled(
                        abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
                    name = status == 0 ? demangled.get() : info.dli_sname;
                } else {
                    const char* slash = std::strrchr(file.c_str(), '/');
                    name = std::string("?? in ") + (slash != nullptr ? slash + 1 : file.c_str());
                }
            }
            if (name.size() > 160)
                name = name.substr(0, 157) + "...";
            return name;
        }
        std::map<void*, std::string> names;
    };

    // The busiest thread of this process by that name (a thread started
    // by another takes its name until it sets its own).
    static pid_t ThreadNamed(const std::string& wanted)
    {
        pid_t found = 0;
        double busiest = -1;
        ForEachThread([&](int id, const std::string& dir, const std::string& name) {
            double ran = 0;
            std::ifstream(dir + "/schedstat") >> ran;
            if (name == wanted && ran > busiest) {
                busiest = ran;
                found = static_cast<pid_t>(id);
            }
        });
        return found;
    }

    // The X server of $DISPLAY when it is an Xvfb on this machine; 0 when
    // none is found.
    static pid_t XServerProcess()
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] != ':')
            return 0;
        const std::string wanted = std::string(display).substr(0, std::string(display).find('.'));
        pid_t found = 0;
        if (DIR* processes = opendir("/proc")) {
            while (const dirent* entry = readdir(processes)) {
                if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                    continue;
                const std::string dir = std::string("/proc/") + entry->d_name;
                std::string name;
                std::getline(std::ifstream(dir + "/comm"), name);
                if (name != "Xvfb" && name != "Xorg")
                    continue;
                std::string arguments;
                std::getline(std::ifstream(dir + "/cmdline"), arguments, '\x01');
                // The arguments are NUL-separated: the display is one of them.
                std::replace(arguments.begin(), arguments.end(), '\0', ' ');
                if ((" " + arguments + " ").find(" " + wanted + " ") != std::string::npos)
                    found = static_cast<pid_t>(std::atoi(entry->d_name));
            }
            closedir(processes);
        }
        return found;
    }

    Counters ReadCounters(pid_t thread, double now) const
    {
        Counters c;
        c.atMs = now;
        std::ifstream("/proc/self/task/" + std::to_string(thread) + "/schedstat") >> c.runNs >> c.waitNs;
        if (server != 0)
            std::ifstream("/proc/" + std::to_string(server) + "/schedstat") >> c.serverRunNs;
        return c;
    }

    static StallSampler*& Current()
    {
        static StallSampler* current = nullptr;
        return current;
    }

    static void OnSignal(int)
    {
        StallSampler* self = Current();
        if (self == nullptr)
            return;
        const int index = self->samplesTaken.fetch_add(1);
        if (index >= kSamples)
            return;
        Sample& s = self->samples[static_cast<size_t>(index)];
        s.atMs = NowMs();
        s.thread = static_cast<pid_t>(syscall(SYS_gettid));
        s.depth = backtrace(s.frames.data(), kFrames);
    }

    static int SignalNumber() { return SIGRTMIN + 5; }

    void InstallHandler()
    {
        Current() = this;
        if (samples.empty())
            samples.resize(kSamples);
        // The first call loads the unwinder; later calls in the handler
        // then allocate nothing.
        void* warm[4];
        backtrace(warm, 4);
        struct sigaction action {};
        action.sa_handler = &StallSampler::OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SignalNumber(), &action, nullptr);
    }

    void Watch()
    {
        const pid_t process = getpid();
        double lateSince = -1; // the tick after which the thread was found late
        while (running.load()) {
            const timespec pause{0, 2000000};
            nanosleep(&pause, nullptr);
            const double now = NowMs();
            const double tick = lastTick.load();
            if (now - tick <= kLateMs)
                continue;
            if (tick != lateSince) {
                const Counters counters = ReadCounters(tid, now);
                const std::lock_guard<std::mutex> guard(lateLock);
                lateCounters = counters;
                lateSince = tick;
            }
            syscall(SYS_tgkill, process, tid, SignalNumber());
            // The framework's timer thread posts the timer callbacks: when
            // it is late itself, the message thread waits for nothing.
            if (timerTid != 0)
                syscall(SYS_tgkill, process, timerTid, SignalNumber());
            // The 3D view's render thread shares the display's lock with
            // the message thread.
            if (rendererTid != 0)
                syscall(SYS_tgkill, process, rendererTid, SignalNumber());
        }
    }

    std::vector<Sample> samples;
    std::atomic<int> samplesTaken{0};
    std::vector<Gap> gaps;
    std::atomic<double> lastTick{0};
    // The message thread's counters when the watcher first found it late
    // since its last tick; guarded by lateLock.
    std::mutex lateLock;
    Counters lateCounters;
    std::atomic<bool> running{false};
    std::thread watcher;
    pid_t tid = 0;
    pid_t timerTid = 0;
    pid_t rendererTid = 0;
    pid_t server = 0;
};

} // namespace korvbench
