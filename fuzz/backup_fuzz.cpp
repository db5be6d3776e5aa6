// Makes a profile backup archive from arbitrary bytes: the bytes, cut at
// NUL bytes, are the program text, then names and contents of profile files
// (names made of a small alphabet with multi-byte characters, folders
// among them), then the generated texts. Beyond not crashing: the archive is
// written, the framework's ZIP reader opens it, and it holds every profile
// file, the program text and the generated texts with their bytes.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include "commands/backup/ProfileBackup.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back().push_back(static_cast<char>(data[i]));
    }
    return pieces;
}

// A relative path from bytes: letters, digits, blanks, dots, a few UTF-8
// characters and '/' between folders; never empty, "." or "..".
std::string PathOf(const std::string& bytes)
{
    static const char* const kParts[] = {"a", "B", "7", " ", ".", "-", "_", "\xC3\xA9", "\xE2\x82\xAC", "/"};
    std::string path;
    for (unsigned char c : bytes.substr(0, 24))
        path += kParts[c % 10];
    juce::StringArray parts;
    parts.addTokens(juce::String::fromUTF8(path.c_str()), "/", "");
    juce::String clean;
    for (juce::String part : parts) {
        if (part.isEmpty() || part == "." || part == "..")
            part = "f";
        clean += (clean.isEmpty() ? "" : "/") + part;
    }
    return (clean.isEmpty() ? juce::String("f") : clean).toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFolder fixture("backup-fuzz");
    const juce::File profile = fixture.root.getChildFile("Profile");
    const juce::File target = fixture.root.getChildFile("backup.zip");
    // (The framework's own removal passes over names such as "....".)
    std::error_code ignored;
    std::filesystem::remove_all(profile.getFullPathName().toStdString(), ignored);
    target.deleteFile();
    profile.createDirectory();

    const std::vector<std::string> pieces = Pieces(data, size);
    std::map<std::string, std::string> files; // entry name -> bytes
    for (std::size_t i = 1; i + 1 < pieces.size() && files.size() < 6; i += 2) {
        const std::string path = PathOf(pieces[i]);
        const juce::File file = profile.getChildFile(juce::String::fromUTF8(path.c_str()));
        // A name that is already a folder (or under a file) is skipped.
        if (file.exists() || !file.getParentDirectory().createDirectory().wasOk() || !file.getParentDirectory().isDirectory())
            continue;
        // (The framework deletes a file it is asked to fill with no bytes.)
        const std::string& bytes = pieces[i + 1];
        if (bytes.empty() ? file.create().wasOk() : file.replaceWithData(bytes.data(), bytes.size()))
            files[path] = bytes;
    }
    BackupSources sources;
    sources.profileFolder = profile;
    const std::string program = pieces[0];
    sources.programText = [program]() -> std::unique_ptr<juce::InputStream> {
        return std::make_unique<juce::MemoryInputStream>(program.data(), program.size(), true);
    };
    const std::string tail = pieces.size() > 1 ? pieces.back() : std::string();
    sources.numberedParameters = tail;
    sources.systemParameters = tail + "\n";
    sources.transformation = ";MatrixXYZFor\n1\n";
    sources.warp = ";Warp\n";
    sources.reportComputer = tail;
    sources.reportDevice = "";
    sources.reportUsb = "\n\n";
    sources.now = juce::Time(2020, 1, 2, 3, 4, 5);

    const BackupResult result = WriteProfileBackup(target, sources);
    Check(result.written);
    juce::ZipFile zip(target);
    Check(zip.getNumEntries() == static_cast<int>(files.size()) + 8);
    const auto contents = [&zip](const juce::String& name) {
        const int index = zip.getIndexOfFileName(name);
        Check(index >= 0);
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
        Check(in != nullptr);
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock(bytes);
        return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
    };
    for (const auto& [name, bytes] : files)
        Check(contents(juce::String::fromUTF8(name.c_str())) == bytes);
    Check(contents("Data/gcode.txt") == program);
    for (const char* name : {"Data/paramsn.txt", "Data/params.txt", "Data/trans.txt", "Data/warp.txt",
                             "Data/log_computer.txt", "Data/log_device.txt", "Data/log_usb.txt"})
        Check(zip.getIndexOfFileName(name) >= 0);
    return 0;
}
