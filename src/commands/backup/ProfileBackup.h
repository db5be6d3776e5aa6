#pragma once
// The profile backup archive: every file under the profile folder (hidden
// ones too, by their paths relative to it with '/' between folders), the
// loaded program's source file as "Data/Src/<name>", the program text as
// "Data/gcode.txt", then the generated texts "Data/paramsn.txt",
// "Data/params.txt", "Data/trans.txt", "Data/warp.txt" and the three reports
// "Data/log_computer.txt", "Data/log_device.txt", "Data/log_usb.txt" (CR LF
// line ends, UTF-8). The framework's ZIP builder writes it: every entry
// Deflate at level 9, UTF-8 names flagged as such, each stamped with its
// time to 2 s (a file's modification time, the backup's time for the
// generated texts). It writes no 64-bit extension: more than 65535 entries
// or more than 4,000,000,000 bytes are refused before anything is written.
// It compresses an entry whole in memory before writing it.
//
// The archive is written to a temporary file beside the target and renamed
// over it only when every entry was written: a failure leaves the target as
// it was and no half archive. The profile is listed before the archive is
// made, and the target itself is left out of the listing, so an archive
// never holds itself (another archive in the profile does go in).
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

struct BackupSources {
    juce::File profileFolder;
    juce::String programPath; // the loaded program's file; empty when it has none
    // A stream over the loaded program's text (null: an empty text).
    std::function<std::unique_ptr<juce::InputStream>()> programText;
    // The generated texts, built with '\n'.
    std::string numberedParameters, systemParameters, transformation, warp;
    std::string reportComputer, reportDevice, reportUsb;
    juce::Time now;
};

struct BackupResult {
    bool written = false;
    juce::String error;
    int entries = 0;
};

// progress gets (i + 0.5) / n before entry i and 1 at the end.
BackupResult WriteProfileBackup(const juce::File& target, const BackupSources& sources,
                                const std::function<void(double)>& progress = {});

// The name of a chosen file with ".zip" appended when its file name has no '.'.
juce::File WithZipExtension(const juce::File& chosen);
