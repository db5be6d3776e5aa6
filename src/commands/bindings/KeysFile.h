#pragma once
// The profile file "Keys.txt": one binding per line, keyed by the command's
// path, UTF-8 without a byte-order mark, CR LF line ends.
//
//   line = path "=" decimal key code [ "/" quoted MDI text [ "/" pin in hex ] ]
//
// for example `File/Open ...=8589934671`, `Machine/Home=0/"home"` and
// `Machine/Start=0/""/101`. Key codes are the stored codes of
// platform/KeyCodes.h, pins the codes of bindings/PinCodes.h.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

inline constexpr const char* kKeysFileName = "Keys.txt";
// Larger files are not read: a binding file of every command with long
// aliases stays far below this.
inline constexpr int64_t kMaxKeysFileBytes = int64_t(1) << 20;

struct KeysFileBinding {
    int64_t keyCode = 0;
    juce::String mdiText;
    int32_t pin = 0;

    bool operator==(const KeysFileBinding& other) const
    {
        return keyCode == other.keyCode && mdiText == other.mdiText && pin == other.pin;
    }
};

// Path to binding; a later line for a path replaces an earlier one.
using KeysFileMap = std::map<juce::String, KeysFileBinding>;

// One line split into its path and binding by the line grammar: '=' and '/'
// count only outside double quotes, the key code is read as the C library
// reads a decimal (sign, digits up to the first other character, 0 when
// none), one leading and one trailing quote (double or single) are taken off
// the MDI text, the pin is read as hexadecimal skipping other characters and
// 0xFFFFFFFF reads 0. False for a line without exactly one '=' outside
// quotes.
bool ParseKeysLine(const juce::String& line, juce::String& path, KeysFileBinding& binding);

// The line of a binding without its line end. Without MDI text and pin:
// path=key; with either: path=key/"text"; with a pin: path=key/"text"/pin.
juce::String FormatKeysLine(const juce::String& path, const KeysFileBinding& binding);

// The MDI text as the file can hold it: double quotes and control
// characters (line ends among them) removed, since they would end the field
// or the line.
juce::String StorableMdiText(const juce::String& text);

// What reading the file found.
struct KeysFileContents {
    enum class Status {
        Read,       // the file was read (its lines are in bindings)
        Missing,    // there is no such file (a folder of that name counts as none)
        Unreadable, // it exists but cannot be read, is too large or is no text
    };
    Status status = Status::Missing;
    KeysFileMap bindings;
    // Why it could not be read; for a read file, a summary of the lines and
    // values that were left out (empty when every line was taken).
    juce::String problem;
    int skippedLines = 0;
};

// Reads and parses the file. Lines are the bytes up to '\n' with a trailing
// '\r' dropped; a byte-order mark before the first line is skipped; bytes
// that are not UTF-8 are read as Windows-1252. A file with a NUL byte is no
// text. Key codes with bits other than the modifier flags in their upper
// half, negative ones, and pins that name no input are left out of the
// binding (and counted in problem).
KeysFileContents ReadKeysFile(const juce::File& file);
// The same for the bytes of such a file (Read or Unreadable).
KeysFileContents ParseKeysText(const char* bytes, size_t size);

// The default bindings written when the file is missing, in id order.
struct DefaultBinding {
    int id;
    int64_t keyCode;
    int32_t pin; // kept in memory only: the default file has no pins
};
const std::vector<DefaultBinding>& DefaultBindings();
