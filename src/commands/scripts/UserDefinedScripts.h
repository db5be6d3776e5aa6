#pragma once
// The user's own scripts "Scripts/UD1.gcode" .. "Scripts/UD100.gcode": the
// header line that names them and says how they run, and the record of one
// loaded script.
#include <juce_core/juce_core.h>

#include <vector>

// Slots 0 .. 99: file UD(slot + 1).gcode, command 1022 + slot.
inline constexpr int kUserDefinedSlots = 100;

// One loaded script.
struct UserDefinedScript {
    int slot = 0;
    juce::String name; // the header's title, or "User Defined " and the file number
    int mode = 0;      // the header's number: 1 loads the script as the program, others run it; 0 marks the name with "*"
};

// What the head of a script says: the last header line "(name,{title}, {number})"
// before the first line that is neither empty, nor a ";" comment, nor a
// header. The prefix "(name," is matched without regard to case.
struct ScriptHeader {
    bool found = false;  // a header line was read
    juce::String title;  // as written, blanks kept; empty without one
    int number = 0;      // 0 without one
};
ScriptHeader ParseScriptHeader(const juce::String& text);

// The file name of a slot: "UD" + (slot + 1) + ".gcode".
juce::String UserDefinedFileName(int slot);

// The display name of a loaded script: "*" + name for number 0, else the name.
juce::String UserDefinedDisplayName(const UserDefinedScript& script);
