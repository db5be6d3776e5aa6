#pragma once
// Start-up of the active profile: the profile folder chosen on the command
// line, the move of an older flat profile into it, the translator, the
// settings store and the settings themselves.
//
// A profile is a folder "Profiles/<name>" that holds "Settings.settings" and
// every other text file and folder of one machine set-up. Every part of the
// program finds it as theSettings.profilesFolder + theSettings.profileName
// (GetProfileFolder()).
//
// Command-line rules (scanned from first to last, a later match wins):
//   - an argument ending ".settings" (any case) names the profile by the folder
//     of that file when the file exists, else by the argument less ".settings";
//   - the argument "/P", or one beginning "-P" or "profile" (any case), takes
//     the next argument as the profile (it is then skipped); "/P" counts only
//     as the whole argument, since longer ones are absolute paths here;
//   - none gives "Default".
// A bare name selects "Profiles/<name>" beside the host executable; a name
// with a folder part ("D:/Machines/Mill") selects "Profiles/<last component>"
// inside that folder part. The split is at the last '/', or at the last '\'
// when there is no '/'.
#include <juce_core/juce_core.h>

#include <cstddef>

// Result of the start-up probe of the settings file: false when it could not
// be written, which the main form turns into a warning.
extern bool theSettingsWritable;

// What the start's LoadSettings noted of values not taken as written
// (SettingsIO.h), for the log.
extern juce::StringArray theSettingsLoadNotes;

// What InitProfile works from. The process start-up fills it from the running
// executable, the working folder and the process arguments; tests give their
// own.
struct ProfileStartup {
    juce::File hostExecutable;   // its folder holds "Profiles", "Lang" and "Samples"
    juce::File workingFolder;    // relative paths of the command line resolve here
    juce::StringArray arguments; // the command-line arguments after the program
};

// Where the chosen profile lives and where its older flat files are.
struct ProfilePaths {
    juce::String profileName;      // last component of the profile folder
    juce::String profilesFolder;   // absolute, ends with a separator
    juce::String legacyBaseFolder; // folder of the flat-layout files, ends with a separator
    juce::String legacyBaseName;   // file name (no extension) of the flat-layout files

    juce::File ProfileFolder() const { return juce::File(profilesFolder + profileName); }
};

// The longest profile name and profiles folder the settings record holds.
inline constexpr size_t kMaxProfilePathChars = 260;

// The whole start-up, once per process, on the message thread, before any
// window: start time, profile choice, folder creation and migration,
// theTranslator with its language list, theMySettings over the profile's
// "Settings.settings", theSettingsWritable, LoadSettings, the language of the
// "lang" setting when the language list has that file, and on a profile's
// first start the sample programs beside the host executable. Translator and
// store of an earlier call are deleted first.
void InitProfile();
void InitProfile(const ProfileStartup& startup);

// Deletes theMySettings and theTranslator and sets them to null (the end of
// the shutdown, after SaveSettings).
void ReleaseProfileServices();

// The active profile folder as the settings record names it.
juce::File GetProfileFolder();

// The profile argument of the command line by the rules at the top; empty
// when no argument names a profile.
juce::String FindProfileArgument(const juce::StringArray& arguments, const juce::File& workingFolder);

// The profile paths of a profile argument. A name that would leave its
// "Profiles" folder or name the folder itself ("..", ".", "", as in "x/..")
// counts as naming no profile. The name is cut to kMaxProfilePathChars; a
// profiles folder too long for the record falls back to the one beside the
// host executable, so the folder used is always the one the record names.
ProfilePaths ChooseProfilePaths(const juce::String& profileArgument, const juce::File& hostExecutable,
                                const juce::File& workingFolder);

// The profile paths a start's command line chooses.
ProfilePaths StartupProfilePaths(const ProfileStartup& startup);

// Makes the profile folder when it does not exist yet, and then moves the
// older flat-layout files of the profile into it (MigrateFlatProfile); an
// existing folder is left as it is. False when the folder cannot be made.
// The start makes it before it takes the profile's lock, which lives there.
bool MakeProfileFolder(const ProfilePaths& paths);

// Moves the flat-layout files of a profile (legacy base folder + base name +
// ".settings", ".keys", ".state1" ... ".state5", ".tbl", ".var", ".script",
// ".Scripts", ".btn*", ".3dobj") to their names in profileFolder and deletes
// the ".bak" copies of the files that moved. An existing file in the profile
// folder is never replaced, and a move that fails leaves its source where it
// was. Returns the number of files and folders moved.
int MigrateFlatProfile(const ProfilePaths& paths, const juce::File& profileFolder);

// Splits a command-line text the way the Windows C runtime does (a second
// instance may hand over its command line as one text). The first element is
// the program, which ends at the first blank outside double quotes, with no
// backslash rules. In the other arguments: blanks and tabs outside quotes
// separate; '"' opens and closes a quoted stretch; "" inside a quoted stretch
// is a literal '"'; 2n backslashes before a '"' give n backslashes and the
// quote acts, 2n+1 give n backslashes and a literal '"'; backslashes not before
// a '"' are literal.
juce::StringArray SplitCommandLine(const juce::String& commandLine);

// The arguments after the program of main()'s argv, and of the running process
// (/proc/self/cmdline; empty when it cannot be read). Bytes that are not UTF-8
// are read as Windows-1252.
juce::StringArray ArgumentsFromArgv(int argc, const char* const* argv);
juce::StringArray ProcessArguments();
