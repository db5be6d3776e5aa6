#pragma once
// What the command-line tools share in reading their arguments.
#include <juce_core/juce_core.h>

#include <iostream>

namespace ToolArguments {

// Prints "tool: problem" (when there is one) and the usage text to standard
// error; returns 2, the exit code of bad arguments.
inline int Usage(const char* tool, const char* usage, const char* problem)
{
    if (problem != nullptr)
        std::cerr << tool << ": " << problem << "\n";
    std::cerr << usage;
    return 2;
}

// A file named on the command line, relative to the working folder.
inline juce::File ArgumentFile(const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(argument);
}

// "--profile DIR" at argv[i] (i moves on to DIR): the folder, which must
// exist. Null, or the problem.
inline const char* ReadProfile(int argc, char** argv, int& i, juce::File& profile)
{
    if (++i >= argc)
        return "--profile needs a folder";
    profile = ArgumentFile(juce::String::fromUTF8(argv[i]));
    return profile.isDirectory() ? nullptr : "the profile folder does not exist";
}

// "--units mm|inch" at argv[i] (i moves on to the value): 0 or 1. Null, or
// the problem.
inline const char* ReadUnits(int argc, char** argv, int& i, int& units)
{
    if (++i >= argc)
        return "--units needs mm or inch";
    const juce::String value = juce::String::fromUTF8(argv[i]);
    if (value == "mm")
        units = 0;
    else if (value == "inch")
        units = 1;
    else
        return "--units takes mm or inch";
    return nullptr;
}

// The arguments every tool reads alike: "--help", the one program file, and
// anything else starting with "--" as unexpected. -1 to go on with the next
// argument, else the exit code.
inline int ReadCommonArgument(const juce::String& arg, juce::String& programPath, const char* tool,
                              const char* usage)
{
    if (arg == "--help" || arg == "-h") {
        Usage(tool, usage, nullptr);
        return 0;
    }
    if (arg.startsWith("--") || programPath.isNotEmpty())
        return Usage(tool, usage, "unexpected argument");
    programPath = arg;
    return -1;
}

// A whole number from 1 to 999999999; false for anything else.
inline bool ReadCount(const juce::String& text, int& count)
{
    if (!text.containsOnly("0123456789") || text.isEmpty() || text.length() > 9)
        return false;
    count = text.getIntValue();
    return count > 0;
}

} // namespace ToolArguments
