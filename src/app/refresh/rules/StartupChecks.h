#pragma once
// The checks the main form makes once, shortly after start: whether the
// settings file could be written, whether the computer has more than one
// processor and about a gigabyte of memory, and whether the connected
// controller's firmware was accepted; and the description of the computer
// that the settings keep ("os", "cpu", "mem", "gfx").
#include <juce_core/juce_core.h>

#include <functional>

namespace StartupChecks {

struct Facts {
    bool settingsWritable = true;
    // Why the settings file could not be read at the start (empty when it
    // was read), and where its damaged copy is kept (empty when none could
    // be made: the file is then left as it is).
    juce::String settingsReadError;
    juce::String damagedSettingsCopy;
    bool isAdmin = false;
    int processors = 0;
    int64_t memoryMegabytes = 0;  // total physical memory, rounded down
    juce::String osName;
    juce::String cpuVendor;
    juce::String glVendor, glRenderer, glVersion; // empty before the 3D view made its context
    bool machineExists = false;
    bool connected = false;
    bool firmwareAccepted = true;
};

using TranslateFn = std::function<juce::String(const juce::String&)>;

// The warnings to show, in order, each already translated.
juce::StringArray Warnings(const Facts& facts, const TranslateFn& translate);

// What the user is told of a settings file that could not be read: why,
// which file holds the damaged copy, and that the defaults are in use.
juce::String UnreadSettingsText(const juce::String& readError, const juce::String& damagedCopy,
                                const TranslateFn& translate);

// The settings' description of the computer.
struct Description {
    juce::String os;  // at most 31 characters
    juce::String cpu; // at most 31
    int32_t mem = 0;  // megabytes plus 1
    juce::String gfx; // at most 95
};
Description Describe(const Facts& facts);

} // namespace StartupChecks
