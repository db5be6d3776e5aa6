#pragma once
// The command line of a program start, handled by the running program: its
// own start's line and that of every later start, which a later start hands
// over through the control socket instead of running a second program.
#include <juce_core/juce_core.h>

#include <string>

// Handles a command line on the message thread:
//  - with ".settings" in it (any case), the text from 10 characters after
//    the start of that word goes to the text protocol (answers to standard
//    output only);
//  - else, the line without its leading and trailing '"' naming an existing
//    file: the file is opened (a posted call) while "File/Open ..." is
//    enabled, and nothing happens while it is not;
//  - else the whole line goes to the text protocol.
void HandleCommandLine(const juce::String& commandLine);

// The arguments as one command line, each quoted where it holds blanks,
// tabs or quotes so that SplitCommandLine takes them apart again.
juce::String JoinCommandLine(const juce::StringArray& arguments);

// The socket line that carries a command line (UTF-8 after the hand-over
// mark, no line end), and its reverse; false for any other line.
std::string HandOverLine(const juce::String& commandLine);
bool ReadHandOverLine(const std::string& bytes, juce::String& commandLine);

// A later start's client side: connects to the running program's control
// socket and hands the arguments over (arguments naming an existing file
// relative to this process's folder are made absolute first). True when a
// running program acknowledged the line; false with the reason in *error
// when none listens (this start should then run the program itself), the
// line is too long for the socket, or the program refused it or did not
// acknowledge it (all its places were taken, say).
bool SendCommandLineToRunningInstance(const juce::StringArray& arguments, juce::String* error = nullptr);
bool SendCommandLineToRunningInstance(const std::string& socketPath, const juce::StringArray& arguments,
                                      juce::String* error = nullptr);
