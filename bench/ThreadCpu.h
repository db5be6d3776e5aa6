#pragma once
// The CPU time of each thread of the bench's own process, for the benches
// that say which thread spends what.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace korvbench {

// CPU seconds of each thread of this process by its name (threads of one
// name added up): the time on a processor from schedstat, or user and
// system time from stat where schedstat is missing.
inline std::map<std::string, double> ThreadCpuSeconds()
{
    std::map<std::string, double> byName;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return byName;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(dir + "/comm"), name);
        double seconds = -1;
        if (std::ifstream schedstat(dir + "/schedstat"); schedstat) {
            double ns = 0;
            if (schedstat >> ns)
                seconds = ns * 1e-9;
        }
        if (seconds < 0) {
            std::string line;
            std::getline(std::ifstream(dir + "/stat"), line);
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(line.substr(close + 2));
            std::string skip;
            for (int i = 0; i < 11; ++i)
                fields >> skip; // state .. cmajflt
            double user = 0;
            double system = 0;
            fields >> user >> system;
            seconds = (user + system) / tick;
        }
        byName[name] += seconds;
    }
    closedir(tasks);
    return byName;
}

} // namespace korvbench
