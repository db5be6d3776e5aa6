#pragma once
// The script files of the profile's "Scripts" folder: where a command's
// script lives, reading one whole as text, and writing one (CR LF line ends,
// UTF-8 without a byte-order mark) through a temporary file renamed into
// place.
//
// A user's own file is never rewritten: a write goes only where no file is,
// or (when forced) over a file of length 0.
#include "commands/table/CommandEntry.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace ScriptFiles {

// The largest script file that is read (scripts are short; a larger file is
// refused rather than taken into memory, whatever it is).
inline constexpr int64_t kMaxScriptBytes = int64_t(16) << 20;

inline constexpr const char* kScriptsFolderName = "Scripts";

// "Scripts" below the profile folder.
juce::File ScriptsFolder(const juce::File& profileFolder);

// The script file name of a command: its script name with every "Machine."
// made "_", and ".gcode" ("Machine/Move/To Zero" gives "_Move.To_Zero.gcode").
juce::String ScriptFileName(const CommandEntry& entry);
// The same for a command path.
juce::String ScriptFileNameOfPath(const juce::String& path);

// What reading a script file found.
struct ScriptText {
    enum class Status {
        Missing,    // nothing there, or a folder
        Empty,      // a file of length 0
        Text,       // the file's text (it may be blanks and line ends only)
        Unreadable, // a file that is there but cannot be taken as text: reason says why
    };
    Status status = Status::Missing;
    juce::String text;
    juce::String reason;

    bool HasText() const { return status == Status::Text; }
};

// Reads the whole file as text: UTF-8 (a leading byte-order mark skipped;
// bytes that are not UTF-8 are read as Windows-1252), or UTF-16 after its
// byte-order mark. Only a regular file of at most kMaxScriptBytes is read,
// and the open never blocks (a FIFO or a device is refused). A file that
// holds a NUL byte is no text: Unreadable.
ScriptText ReadScriptText(const juce::File& file);

// The text of ReadScriptText, or the empty text for anything else.
juce::String ReadTextFile(const juce::File& file);

// The bytes a script file is written with: UTF-8, every line feed written
// as a carriage return and a line feed (a CR LF stays as it is).
std::string ToFileBytes(const juce::String& text);

// Writes text into file unless a file is there already. Without force an
// existing file is left alone and the result is true; with force an existing
// file of length 0 is replaced, while a file with content is left alone and
// the result is false. The parent folders are created when missing. False,
// with the reason in *error when given, when nothing could be written.
bool WriteTextFileIfMissing(const juce::File& file, const juce::String& text, bool force,
                            juce::String* error = nullptr);

} // namespace ScriptFiles
