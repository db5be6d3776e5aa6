#pragma once
// The CPU time of each thread of the bench's own process, for the benches
// that say which thread spends what.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace korvbench {

// Calls visit(id, dir, name) for each thread of the process whose task
// folder is root ("/proc/self/task" or "/proc/<pid>/task"): its id, its
// folder and its name.
template <typename Visit>
void ForEachThreadIn(const std::string& root, Visit visit)
{
    DIR* tasks = opendir(root.c_str());
    if (tasks == nullptr)
        return;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string dir = root + "/" + entry->d_name;
        std::string name;
        std::getline(std::ifstream(dir + "/comm"), name);
        visit(std::atoi(entry->d_name), dir, name);
    }
    closedir(tasks);
}

// The same for each thread of this process.
template <typename Visit>
void ForEachThread(Visit visit)
{
    ForEachThreadIn("/proc/self/task", visit);
}

// The same for each thread of process pid.
template <typename Visit>
void ForEachThreadOf(int pid, Visit visit)
{
    ForEachThreadIn("/proc/" + std::to_string(pid) + "/task", visit);
}

// User and system time in seconds from a stat file of /proc (a process's
// or a thread's); below 0 when it cannot be read.
inline double StatCpuSecondsOf(const std::string& statFile)
{
    std::string line;
    std::getline(std::ifstream(statFile), line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip; // state .. cmajflt
    double user = 0;
    double system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds of a thread's folder: the time on a processor from
// schedstat, or user and system time from stat where schedstat is missing;
// below 0 when neither can be read.
inline double ThreadCpuSecondsOf(const std::string& dir)
{
    if (std::ifstream schedstat(dir + "/schedstat"); schedstat) {
        double ns = 0;
        if (schedstat >> ns)
            return ns * 1e-9;
    }
    return StatCpuSecondsOf(dir + "/stat");
}

// CPU seconds of each thread of this process by its name (threads of one
// name added up).
inline std::map<std::string, double> ThreadCpuSeconds()
{
    std::map<std::string, double> byName;
    ForEachThread([&byName](int, const std::string& dir, const std::string& name) {
        const double seconds = ThreadCpuSecondsOf(dir);
        if (seconds >= 0)
            byName[name] += seconds;
    });
    return byName;
}

// Seconds the threads of this process whose names start with prefix have
// spent on a processor and waiting for one (schedstat), added up; both 0
// where schedstat is missing.
struct ThreadTimes {
    double onCpu = 0;
    double waiting = 0;
};
inline ThreadTimes ThreadTimesOf(const std::string& prefix)
{
    ThreadTimes times;
    ForEachThread([&](int, const std::string& dir, const std::string& name) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            return;
        double onCpu = 0;
        double waiting = 0;
        if (std::ifstream(dir + "/schedstat") >> onCpu >> waiting) {
            times.onCpu += onCpu * 1e-9;
            times.waiting += waiting * 1e-9;
        }
    });
    return times;
}

} // namespace korvbench
