// The language file template: every fixed key with its current text, grouped
// in sections, and the menu entries of the command table. Translators start
// from this file, so it lists every key even where the language lacks it.
#include "settings/Translator.h"

#include "core/AtomicFile.h"
#include "settings/LanguageKeys.h"

#include <mutex>
#include <set>

namespace {

// Guards menuSource only. The lookup is copied under the lock and called after its release, so a
// slow lookup does not hold up SetMenuEntrySource.
std::mutex menuSourceMutex;
MenuEntryLookup menuSource;

const char* const kFallbackFile = "ENG.txt";
const char* const kFallbackName = "English";

} // namespace

void Translator::SetMenuEntrySource(MenuEntryLookup lookup)
{
    std::lock_guard lock(menuSourceMutex);
    menuSource = std::move(lookup);
}

void Translator::WriteLine(juce::OutputStream& out, const juce::String& text)
{
    // The length leaves out the terminating zero, and the line end is a single LF on every
    // platform. An empty text gives a blank line.
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte('\n');
}

void Translator::WriteKey(juce::OutputStream& out, const juce::String& key) const
{
    if (key.isNotEmpty())
        WriteLine(out, key + "=" + Translate(key));
}

// Writes the menu lines and adds their keys to written.
static void WriteMenuEntries(juce::OutputStream& out, const MenuEntryLookup& menuEntries,
                             std::set<juce::String>& written)
{
    // Without a lookup the menu section consists of its header line alone.
    if (!menuEntries)
        return;
    for (int id = Translator::kFirstMenuId; id <= Translator::kLastMenuId; ++id) {
        const std::optional<MenuEntryText> entry = menuEntries(id);
        if (!entry || entry->path.startsWithChar('/'))
            continue; // no entry, or a hidden one
        if (entry->path.startsWithChar('@'))
            Translator::WriteLine(out, {}); // a menu or submenu starts a block
        // Leading '@' and '/' are markers, not part of the key: "@/File" becomes "File".
        // SplitTextLine drops a leading '@' as well, so a key written with one would come back
        // different.
        const juce::String key = entry->path.trimCharactersAtStart("@/");
        Translator::WriteLine(out, key + "=" + entry->displayName);
        written.insert(key);
    }
}

// Writes the loaded keys that neither the tables nor the menu produced, so they are not lost when
// the file is rewritten. Has to run last, once written is complete; the ";Other" header appears
// only if such a key exists.
void Translator::WriteOtherKeys(juce::OutputStream& out, const std::set<juce::String>& written) const
{
    bool first = true;
    for (const auto& key : GetLoadedKeys()) {
        if (key.isEmpty() || written.count(key) != 0)
            continue;
        if (first) {
            WriteLine(out, {});
            WriteLine(out, ";Other");
            first = false;
        }
        WriteKey(out, key);
    }
}

bool Translator::WriteLanguageFile() const
{
    MenuEntryLookup lookup;
    {
        std::lock_guard lock(menuSourceMutex);
        lookup = menuSource;
    }
    return WriteLanguageFile(lookup);
}

bool Translator::WriteLanguageFile(const MenuEntryLookup& menuEntries) const
{
    juce::String fileName = GetCurrentFile();
    juce::String name = GetCurrentName();
    // If either value is empty both are replaced, so the file name and the header name stay a
    // pair.
    if (fileName.isEmpty() || name.isEmpty()) {
        fileName = kFallbackFile;
        name = kFallbackName;
    }

    // The whole file is built in memory and handed over in one call at the end, so the target is
    // not touched while keys are still being collected.
    juce::MemoryOutputStream out;
    WriteLine(out, "(name," + name + ")");
    WriteLine(out, {});
    std::set<juce::String> written;
    const auto& sections = LanguageKeys::Sections();
    for (size_t s = 0; s < sections.size(); ++s) {
        const LanguageKeys::Section& section = sections[s];
        WriteLine(out, juce::String(";") + section.name);
        if (section.isMenu)
            WriteMenuEntries(out, menuEntries, written);
        for (size_t g = 0; g < section.groups.size(); ++g) {
            if (g > 0)
                WriteLine(out, {});
            const LanguageKeys::KeyGroup& group = section.groups[g];
            for (int k = 0; k < group.count; ++k) {
                WriteKey(out, group.keys[k]);
                // Recorded only for WriteOtherKeys. It does not suppress repeats within the
                // tables, so a key listed twice is written twice.
                written.insert(group.keys[k]);
            }
        }
        // No blank line after the last section, because WriteOtherKeys starts with its own.
        if (s + 1 < sections.size())
            WriteLine(out, {});
    }
    WriteOtherKeys(out, written);

    return AtomicFile::Write(FileInFolder(fileName), out.getData(), out.getDataSize());
}
