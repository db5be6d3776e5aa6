#include "settings/Profile.h"

#include "core/Utf8.h"
#include "settings/MySettings.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#endif

bool theSettingsWritable = false;
juce::StringArray theSettingsLoadNotes;

namespace {

const char* const kSettingsExtension = ".settings";
const char* const kSettingsFileName = "Settings.settings";
const char* const kDefaultProfile = "Default";
const char* const kProfilesFolderName = "Profiles";

// ---------------------------------------------------------------- paths

juce::String WithSeparator(const juce::String& folder)
{
    const auto separator = juce::File::getSeparatorString();
    return folder.endsWith(separator) ? folder : folder + separator;
}

juce::String FolderText(const juce::File& folder)
{
    return WithSeparator(folder.getFullPathName());
}

juce::String ProfilesFolderIn(const juce::String& baseFolder)
{
    return baseFolder + kProfilesFolderName + juce::File::getSeparatorString();
}

// The text as the record's 260-character fields keep it.
juce::String CutToRecord(const juce::String& text)
{
    char16_t field[kMaxProfilePathChars + 1];
    SetSettingText(field, text);
    return GetSettingText(field);
}

bool FitsRecord(const juce::String& text)
{
    return CutToRecord(text) == text;
}

// Position of the separator that splits a profile argument into folder part
// and name: the last '/', or the last '\' when there is no '/'.
int ProfileSeparatorPosition(const juce::String& argument)
{
    const int slash = argument.lastIndexOfChar('/');
    return slash >= 0 ? slash : argument.lastIndexOfChar('\\');
}

// The folder part of an argument counted '\' as a separator; here it has to
// be one for the file system too.
juce::String NativeFolderText(const juce::String& folderPart)
{
    return folderPart.replaceCharacter('\\', juce::File::getSeparatorChar());
}

// A name that stays a child of its "Profiles" folder.
bool IsProfileFolderName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != "..";
}

// "/P" begins absolute paths here ("/print/part.nc"), so it is the switch only
// as the whole argument; "-P" and "profile" switch by their prefix.
bool IsProfileSwitch(const juce::String& argument)
{
    if (argument.startsWithChar('/'))
        return argument.equalsIgnoreCase("/P");
    return argument.startsWithIgnoreCase("-P") || argument.startsWithIgnoreCase("profile");
}

// The profile an argument ending ".settings" names: the folder of the file
// when it exists, else the argument less its extension.
juce::String ProfileOfSettingsArgument(const juce::String& argument, const juce::File& workingFolder)
{
    const juce::File file = workingFolder.getChildFile(argument);
    if (file.existsAsFile())
        return file.getParentDirectory().getFileName();
    return argument.dropLastCharacters(static_cast<int>(std::char_traits<char>::length(kSettingsExtension)));
}

// ------------------------------------------------------------- migration

enum class FlatAction { Move, MoveFolder, DeleteBackupOfPrevious };

struct FlatFileRow {
    const char* suffix;
    FlatAction action;
    const char* target;
};

// The files of the older flat layout, in the order they are taken over.
const FlatFileRow kFlatFileRows[] = {
    {".settings", FlatAction::Move, "Settings.settings"},
    {".keys", FlatAction::Move, "Keys.txt"},
    {".keys.bak", FlatAction::DeleteBackupOfPrevious, nullptr},
    {".state1", FlatAction::Move, "State1.txt"},
    {".state2", FlatAction::Move, "State2.txt"},
    {".state3", FlatAction::Move, "State3.txt"},
    {".state4", FlatAction::Move, "State4.txt"},
    {".state5", FlatAction::Move, "State5.txt"},
    {".tbl", FlatAction::Move, "ToolTable.txt"},
    {".tbl.bak", FlatAction::DeleteBackupOfPrevious, nullptr},
    {".var", FlatAction::Move, "Parameters.txt"},
    {".var.bak", FlatAction::DeleteBackupOfPrevious, nullptr},
    {".script", FlatAction::Move, "Scripts.txt"},
    {".Scripts", FlatAction::MoveFolder, "Scripts"},
    {".btnbottom", FlatAction::Move, "BtnBottom.txt"},
    {".btnleft", FlatAction::Move, "BtnLeft.txt"},
    {".btnright", FlatAction::Move, "BtnRight.txt"},
    {".btntop", FlatAction::Move, "BtnTop.txt"},
    {".3dobj", FlatAction::Move, "3dObj.txt"},
};

// A move across file systems: copy, then remove the source; the copy goes
// again when the source cannot be removed, so the file exists exactly once.
bool CopyThenDelete(const juce::File& from, const juce::File& to)
{
    if (!from.existsAsFile() || to.exists() || !from.copyFileTo(to))
        return false;
    if (from.deleteFile())
        return true;
    to.deleteFile();
    return false;
}

// Renames without ever replacing what is at the target (juce::File's move
// deletes an existing target first).
bool MoveWithoutReplacing(const juce::File& from, const juce::File& to)
{
    if (to.exists())
        return false;
    const std::string source = from.getFullPathName().toStdString();
    const std::string target = to.getFullPathName().toStdString();
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EXDEV)
        return CopyThenDelete(from, to);
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: the test above has to do.
#endif
    if (std::rename(source.c_str(), target.c_str()) == 0)
        return true;
    return errno == EXDEV && CopyThenDelete(from, to);
}

// -------------------------------------------------------- sample programs

const char* const kSamplePrograms[] = {"Square.nc", "Mickey.nc", "Bear.nc", "Sakura.dxf"};

void RegisterSamplePrograms(const juce::File& hostFolder)
{
    const juce::File samples = hostFolder.getChildFile("Samples");
    for (const char* name : kSamplePrograms) {
        const juce::File program = samples.getChildFile(name);
        if (program.existsAsFile())
            theRecentFiles.add(program.getFullPathName());
    }
    const juce::File subroutines = samples.getChildFile("Sub");
    if (subroutines.isDirectory())
        SetSettingText(theSettings.gcodeSubprocedureFolders, subroutines.getFullPathName());
}

// ---------------------------------------------------------- command line

bool IsBlank(juce::juce_wchar c)
{
    return c == ' ' || c == '\t';
}

// The program name of a command line: quotes group, backslashes are plain.
juce::String ReadProgramName(juce::String::CharPointerType& p)
{
    juce::String name;
    bool quoted = false;
    for (; !p.isEmpty(); ++p) {
        const auto c = *p;
        if (c == '"')
            quoted = !quoted;
        else if (IsBlank(c) && !quoted)
            break;
        else
            name += juce::String::charToString(c);
    }
    return name;
}

// One argument after the program, by the C runtime's quote and backslash rules.
juce::String ReadArgument(juce::String::CharPointerType& p)
{
    juce::String argument;
    bool quoted = false;
    while (!p.isEmpty()) {
        int backslashes = 0;
        while (*p == '\\') {
            ++backslashes;
            ++p;
        }
        if (*p == '"') {
            argument += juce::String::repeatedString("\\", backslashes / 2);
            ++p;
            if (backslashes % 2 == 1)
                argument += "\"";
            else if (quoted && *p == '"') {
                argument += "\"";
                ++p;
            } else
                quoted = !quoted;
            continue;
        }
        argument += juce::String::repeatedString("\\", backslashes);
        if (p.isEmpty() || (IsBlank(*p) && !quoted))
            break;
        argument += juce::String::charToString(*p);
        ++p;
    }
    return argument;
}

void SkipBlanks(juce::String::CharPointerType& p)
{
    while (!p.isEmpty() && IsBlank(*p))
        ++p;
}

void DeleteProfileServices()
{
    delete theMySettings;
    theMySettings = nullptr;
    delete theTranslator;
    theTranslator = nullptr;
}

} // namespace

juce::String FindProfileArgument(const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::String profile;
    for (int i = 0; i < arguments.size(); ++i) {
        const juce::String& argument = arguments[i];
        if (argument.endsWithIgnoreCase(kSettingsExtension))
            profile = ProfileOfSettingsArgument(argument, workingFolder);
        if (IsProfileSwitch(argument)) {
            if (i + 1 >= arguments.size())
                break;
            profile = arguments[++i];
        }
    }
    return profile;
}

ProfilePaths ChooseProfilePaths(const juce::String& profileArgument, const juce::File& hostExecutable,
                                const juce::File& workingFolder)
{
    const juce::String hostFolder = FolderText(hostExecutable.getParentDirectory());
    const int separator = ProfileSeparatorPosition(profileArgument);
    const juce::String name = profileArgument.substring(separator + 1);

    ProfilePaths paths;
    if (!IsProfileFolderName(name)) {
        paths.legacyBaseName = hostExecutable.getFileNameWithoutExtension();
        paths.legacyBaseFolder = hostFolder;
        paths.profileName = kDefaultProfile;
    } else if (separator < 0) {
        paths.legacyBaseName = name;
        paths.legacyBaseFolder = hostFolder;
        paths.profileName = name;
    } else {
        const juce::String folderPart = NativeFolderText(profileArgument.substring(0, separator + 1));
        paths.legacyBaseName = name;
        paths.legacyBaseFolder = FolderText(workingFolder.getChildFile(folderPart));
        paths.profileName = name;
    }
    paths.profilesFolder = ProfilesFolderIn(paths.legacyBaseFolder);

    // Every later part finds the profile through the record, so the folder
    // used here must be exactly what the record can hold.
    paths.profileName = CutToRecord(paths.profileName);
    if (!FitsRecord(paths.profilesFolder))
        paths.profilesFolder = ProfilesFolderIn(hostFolder);
    return paths;
}

int MigrateFlatProfile(const ProfilePaths& paths, const juce::File& profileFolder)
{
    const juce::String base = paths.legacyBaseFolder + paths.legacyBaseName;
    int moved = 0;
    bool previousMoved = false;
    for (const auto& row : kFlatFileRows) {
        const juce::File source(base + row.suffix);
        switch (row.action) {
            case FlatAction::Move:
                previousMoved = source.existsAsFile()
                                && MoveWithoutReplacing(source, profileFolder.getChildFile(row.target));
                break;
            case FlatAction::MoveFolder:
                previousMoved = source.isDirectory()
                                && MoveWithoutReplacing(source, profileFolder.getChildFile(row.target));
                break;
            case FlatAction::DeleteBackupOfPrevious:
                // Only once the file it backs up is safe in the new folder:
                // a lone backup may be the only copy left.
                if (previousMoved && source.existsAsFile())
                    source.deleteFile();
                continue;
        }
        if (previousMoved)
            ++moved;
    }
    return moved;
}

juce::File GetProfileFolder()
{
    return juce::File(GetSettingText(theSettings.profilesFolder) + GetSettingText(theSettings.profileName));
}

ProfilePaths StartupProfilePaths(const ProfileStartup& startup)
{
    const juce::String argument = FindProfileArgument(startup.arguments, startup.workingFolder);
    return ChooseProfilePaths(argument, startup.hostExecutable, startup.workingFolder);
}

bool MakeProfileFolder(const ProfilePaths& paths)
{
    // A folder that cannot be created gets nothing moved into it (and no
    // backups deleted).
    const juce::File profileFolder = paths.ProfileFolder();
    if (profileFolder.isDirectory())
        return true;
    if (!profileFolder.createDirectory().wasOk())
        return false;
    MigrateFlatProfile(paths, profileFolder);
    return true;
}

void InitProfile(const ProfileStartup& startup)
{
    theAppStartTime = juce::Time::currentTimeMillis();
    const juce::File hostFolder = startup.hostExecutable.getParentDirectory();

    const ProfilePaths paths = StartupProfilePaths(startup);
    SetSettingText(theSettings.profileName, paths.profileName);
    SetSettingText(theSettings.profilesFolder, paths.profilesFolder);

    // A folder that cannot be made is reported by the failing first save.
    MakeProfileFolder(paths);
    const juce::File profileFolder = GetProfileFolder();

    const juce::File settingsFile = profileFolder.getChildFile(kSettingsFileName);
    const bool firstStart = !settingsFile.existsAsFile();

    DeleteProfileServices();
    theTranslator = new Translator(hostFolder.getChildFile("Lang"));
    theTranslator->FindLanguages();

    theMySettings = new MySettings(settingsFile, "Settings");
    theMySettings->saveDelayMs = 0;
    theMySettings->doNotSave = false;
    theSettingsWritable = theMySettings->Save();

    theSettingsLoadNotes = LoadSettings();
    theSettings.noSave = 0;
    // The setting comes from a file anyone may have edited: only a language
    // of the list (a "*.txt" file of "Lang" with its "(name," header) loads.
    const juce::String language = GetSettingText(theSettings.lang);
    if (theTranslator->IsListedFile(language))
        theTranslator->LoadLanguage(language);

    if (firstStart)
        RegisterSamplePrograms(hostFolder);
}

void InitProfile()
{
    ProfileStartup startup;
    // The running executable (not a library it loaded), as for "Lang".
    startup.hostExecutable = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
    startup.workingFolder = juce::File::getCurrentWorkingDirectory();
    startup.arguments = ProcessArguments();
    InitProfile(startup);
}

void ReleaseProfileServices()
{
    DeleteProfileServices();
}

juce::StringArray SplitCommandLine(const juce::String& commandLine)
{
    juce::StringArray arguments;
    auto p = commandLine.getCharPointer();
    SkipBlanks(p);
    if (p.isEmpty())
        return arguments;
    arguments.add(ReadProgramName(p));
    for (SkipBlanks(p); !p.isEmpty(); SkipBlanks(p))
        arguments.add(ReadArgument(p));
    return arguments;
}

juce::StringArray ArgumentsFromArgv(int argc, const char* const* argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc && argv != nullptr; ++i)
        if (argv[i] != nullptr)
            arguments.add(StringFromUtf8OrCp1252(argv[i], std::char_traits<char>::length(argv[i])));
    return arguments;
}

juce::StringArray ProcessArguments()
{
    juce::StringArray arguments;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in)
        return arguments;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // NUL-terminated arguments; the first is the program.
    size_t start = bytes.find('\0');
    if (start == std::string::npos)
        return arguments;
    for (++start; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        arguments.add(StringFromUtf8OrCp1252(bytes.data() + start, end - start));
        start = end + 1;
    }
    return arguments;
}
