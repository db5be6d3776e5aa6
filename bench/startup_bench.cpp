// The start of the real program (build/bin/korvander, on the X display: run
// under xvfb-run; skipped without one) on profiles whose files once held the
// start up (tests/app/shell/kit/StartupProfiles.h), with its own runtime
// folder and the profile's default limits:
// - Start/0: a profile with nothing but its settings (the reference);
// - Start/1: one settings value of 60 MB;
// - Start/2: four toolbars of 200 buttons, each naming a 2048 x 2048 picture
//   of its own (of noise, what decodes slowest);
// - Start/3: a "Kinematics.txt" that never ends;
// - Start/4: all of them at once.
// "ready_s": from the start until the program's log says "Korvander is
// ready" (the main window is built: the settings read, the toolbars and
// their pictures made, the kinematics script run; goal: a few seconds
// whatever the profile holds); "cpu_s": the process's processor time until
// then; "load": the machine's load average meanwhile. The program then ends
// by SIGTERM. Left out: the first drawing of the window after it is ready,
// and what the X server and the window manager do.
#include "app/shell/kit/StartupProfiles.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace startup = korvtest::startup;
using Clock = std::chrono::steady_clock;

constexpr int kReadyLimitS = 300;

bool WriteProfile(const juce::File& profile, int kind)
{
    if (!profile.createDirectory())
        return false;
    std::string settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n"
                           "  <connectionPrimaryDevice>0</connectionPrimaryDevice>\n";
    if (kind == 1 || kind == 4)
        settings += "  " + startup::LargeValueElement("notes") + "\n";
    settings += "</Settings>\n";
    if (!profile.getChildFile("Settings.settings").replaceWithData(settings.data(), settings.size()))
        return false;
    if ((kind == 2 || kind == 4) && !startup::WriteCrowdedToolbars(profile))
        return false;
    return !(kind == 3 || kind == 4) || startup::WriteEndlessKinematics(profile);
}

double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = end + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // utime and stime are fields 14 and 15 of the whole line (11 and 12 here).
    if (fields.size() < 13)
        return -1;
    return static_cast<double>(std::stoll(fields[11]) + std::stoll(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

struct StartRun {
    double readySeconds = -1;
    double cpuSeconds = -1;
};

// Starts the program on the profile and waits until its output says it is
// ready; then ends it.
StartRun StartProgram(const juce::File& root, const juce::File& runtime, const juce::File& output)
{
    const juce::File bench = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    const std::string program =
        bench.getParentDirectory().getSiblingFile("bin").getChildFile("korvander").getFullPathName().toStdString();
    std::vector<std::string> arguments = {program, "-P", root.getChildFile("Test").getFullPathName().toStdString()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime.getFullPathName().toStdString()};
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0)
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outputPath = output.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto begun = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    StartRun run;
    if (spawned != 0)
        return run;
    while (Clock::now() - begun < std::chrono::seconds(kReadyLimitS)) {
        if (output.loadFileAsString().contains("Korvander is ready")) {
            run.readySeconds = std::chrono::duration<double>(Clock::now() - begun).count();
            run.cpuSeconds = ProcessCpuSeconds(child);
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return run;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 60000 && waitpid(child, &status, WNOHANG) != child; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return run;
}

void Start(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == 0) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    korvtest::TempDir root;
    const juce::File profile = root.dir().getChildFile("Profiles").getChildFile("Test");
    if (!WriteProfile(profile, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the profile could not be written");
        return;
    }
    const std::string settings = profile.getChildFile("Settings.settings").loadFileAsString().toStdString();
    std::vector<double> ready, cpu, load;
    for (auto _ : state) {
        // Each start on the profile as written: the program saves its
        // settings (cut to their fields) at its end.
        profile.getChildFile("Settings.settings").replaceWithData(settings.data(), settings.size());
        korvtest::TempDir runtime;
        chmod(runtime.dir().getFullPathName().toRawUTF8(), 0700);
        const StartRun run = StartProgram(root.dir(), runtime.dir(), root.dir().getChildFile("output.txt"));
        if (run.readySeconds < 0) {
            state.SkipWithError("the program did not get ready");
            return;
        }
        ready.push_back(run.readySeconds);
        cpu.push_back(run.cpuSeconds);
        load.push_back(LoadAverage());
    }
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
    };
    state.counters["ready_s"] = mean(ready);
    state.counters["cpu_s"] = mean(cpu);
    state.counters["load"] = mean(load);
}

} // namespace

BENCHMARK(Start)->DenseRange(0, 4)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
