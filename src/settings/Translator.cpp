#include "settings/Translator.h"

#include "core/FileRead.h"
#include "settings/LanguageFile.h"

#include <algorithm>
#include <mutex>

Translator* theTranslator = nullptr;

namespace {

const char* const kEnglishName = "English";

juce::File DefaultLanguageFolder()
{
    return juce::File::getSpecialLocation(juce::File::hostApplicationPath)
        .getParentDirectory()
        .getChildFile("Lang");
}

// The language setting comes from the settings file; a name with a folder part
// would let it read (and the template writer overwrite) files outside "Lang".
bool IsPlainFileName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf("/\\:");
}

// The bytes of a language file. Only a regular file is read: a FIFO in the
// folder would block the start-up, a device would never end.
constexpr int64_t kMaxLanguageFileBytes = int64_t(16) << 20;

bool ReadLanguageFile(const juce::File& file, juce::MemoryBlock& bytes)
{
    return FileRead::ReadAll(file, kMaxLanguageFileBytes, bytes);
}

} // namespace

Translator::Translator() : Translator(DefaultLanguageFolder()) {}

Translator::Translator(const juce::File& folder) : languageFolder(folder) {}

juce::File Translator::FileInFolder(const juce::String& fileName) const
{
    return languageFolder.getChildFile(fileName);
}

void Translator::FindLanguages()
{
    std::vector<LanguageEntry> found{{kEnglishName, {}}};
    if (languageFolder.isDirectory()) {
        auto files = languageFolder.findChildFiles(juce::File::findFiles, false, "*");
        // The listing order of the file system is arbitrary on some platforms;
        // name order keeps the language menu stable.
        std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
            return a.getFileName().compareIgnoreCase(b.getFileName()) < 0;
        });
        for (const auto& file : files) {
            if (!file.getFileName().matchesWildcard("*.txt", true))
                continue;
            juce::MemoryBlock bytes;
            if (!ReadLanguageFile(file, bytes))
                continue;
            juce::MemoryInputStream in(bytes, false);
            const juce::String name = LanguageFile::ReadListedName(in);
            if (name.isEmpty())
                continue;
            if (name == kEnglishName)
                found[0].file = file.getFileName();
            else
                found.push_back({name, file.getFileName()});
        }
    }
    std::unique_lock lock(mutex);
    languages.swap(found);
}

bool Translator::LoadLanguage(const juce::String& fileName)
{
    // The file is read without the lock, so that translations on other
    // threads go on meanwhile; the result is swapped in at once.
    TextMap loaded(kTextSlots);
    juce::StringArray keys;
    juce::String loadedFile;
    juce::String loadedName;
    bool anyTextLine = false;
    if (IsPlainFileName(fileName)) {
        const juce::File file = FileInFolder(fileName);
        juce::MemoryBlock bytes;
        if (ReadLanguageFile(file, bytes)) {
            juce::MemoryInputStream in(bytes, false);
            loadedFile = fileName;
            anyTextLine = LanguageFile::ReadTexts(
                in,
                [&loaded, &keys](const juce::String& key, const juce::String& text) {
                    if (!loaded.contains(key))
                        keys.add(key);
                    loaded.set(key, text);
                },
                loadedName);
        }
    }
    std::unique_lock lock(mutex);
    texts.swapWith(loaded);
    loadedKeys.swapWith(keys);
    currentFile = loadedFile;
    currentName = loadedName;
    return anyTextLine;
}

juce::String Translator::Translate(const juce::String& key) const
{
    {
        std::shared_lock lock(mutex);
        if (texts.contains(key))
            return texts[key];
    }
    const juce::String fallback = LanguageFile::DefaultText(key);
    std::unique_lock lock(mutex);
    // A language load or another thread's miss may have filled the key since.
    if (texts.contains(key))
        return texts[key];
    texts.set(key, fallback);
    return fallback;
}

int Translator::GetLanguageCount() const
{
    std::shared_lock lock(mutex);
    return static_cast<int>(languages.size());
}

LanguageEntry Translator::GetLanguage(int index) const
{
    std::shared_lock lock(mutex);
    if (index < 0 || index >= static_cast<int>(languages.size()))
        return {};
    return languages[static_cast<size_t>(index)];
}

std::vector<LanguageEntry> Translator::GetLanguages() const
{
    std::shared_lock lock(mutex);
    return languages;
}

juce::StringArray Translator::GetLoadedKeys() const
{
    std::shared_lock lock(mutex);
    return loadedKeys;
}

bool Translator::IsListedFile(const juce::String& fileName) const
{
    if (fileName.isEmpty())
        return false;
    std::shared_lock lock(mutex);
    return std::any_of(languages.begin(), languages.end(),
                       [&fileName](const LanguageEntry& entry) { return entry.file == fileName; });
}

juce::String Translator::GetCurrentFile() const
{
    std::shared_lock lock(mutex);
    return currentFile;
}

juce::String Translator::GetCurrentName() const
{
    std::shared_lock lock(mutex);
    return currentName;
}
