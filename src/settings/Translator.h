#pragma once
// Translation of user-interface texts. Every caption is looked up by a key made
// of an area, '/' and the English text ("Wnd/Work", "DlgToolTable/Diameter");
// a key the active language lacks shows the text after its last '/' ("//" in
// a key stands for a literal '/'), so the program runs in English without any
// language file. Languages are text files in the folder "Lang" beside the host
// executable; see LanguageFile.h for their format.
//
// Translate may be called from any thread: the text map, which a miss also
// writes (it caches the computed default), is guarded by a shared mutex, and a
// language load swaps a completely read map in under the same lock.
#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <set>
#include <shared_mutex>
#include <vector>

struct LanguageEntry {
    juce::String name; // display name of the language
    juce::String file; // file name inside "Lang", empty for the built-in English
};

// One command-table row as the language file writer needs it. The command
// layer, which this library does not link, hands these out through
// Translator::SetMenuEntrySource.
struct MenuEntryText {
    juce::String path;        // menu path; leading "@@" top menu, "@" submenu, "/" hidden
    juce::String displayName; // the name shown in the menu, already translated
};

// The menu entry of a command id, or nothing for an id without an entry.
using MenuEntryLookup = std::function<std::optional<MenuEntryText>(int id)>;

class Translator {
public:
    // Command ids whose menu entries the language file lists (the later ids,
    // the jog commands among them, are left out).
    static constexpr int kFirstMenuId = 0;
    static constexpr int kLastMenuId = 1144;

    // Languages are looked for in "Lang" beside the host executable.
    Translator();
    // Languages are looked for in the given folder (tests, tools).
    explicit Translator(const juce::File& languageFolder);

    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Rebuilds the language list: entry 0 is always "English", then one entry
    // per "*.txt" file whose "(name," header comes before its first text line,
    // in file name order. A file named "English" becomes entry 0's file.
    void FindLanguages();

    // Makes the named file of the language folder the active language. The
    // texts loaded before and every cached default are dropped first. Returns
    // true when the file had at least one text line; false for an empty name,
    // a name with a folder part, or a file that is missing or cannot be read,
    // which leaves every text at its English default.
    bool LoadLanguage(const juce::String& fileName);

    // The text to show for a key (see the top of this file).
    juce::String Translate(const juce::String& key) const;

    int GetLanguageCount() const;
    // Entry i of the language list; an empty entry when i is out of range.
    LanguageEntry GetLanguage(int index) const;
    std::vector<LanguageEntry> GetLanguages() const;
    // True when an entry of the language list has this file (compared
    // exactly); false for an empty name.
    bool IsListedFile(const juce::String& fileName) const;
    // File name and "(name," display name of the loaded language; empty when
    // none is loaded.
    juce::String GetCurrentFile() const;
    juce::String GetCurrentName() const;
    const juce::File& GetLanguageFolder() const { return languageFolder; }

    // Rewrites the active language's file as a complete template: every fixed
    // key with its current text, and the menu entries from the registered
    // source. Keys of the loaded file that are neither follow in a last
    // section ";Other", in file order, so that a translator's own lines
    // survive. Without an active named language "ENG.txt" named "English" is
    // written. The file is replaced atomically; false when the folder is
    // missing or the file cannot be written (the old file then stays).
    bool WriteLanguageFile() const;
    bool WriteLanguageFile(const MenuEntryLookup& menuEntries) const;

    // Writes text and LF as UTF-8.
    static void WriteLine(juce::OutputStream& out, const juce::String& text);
    // Writes key, '=', Translate(key) and LF; nothing for an empty key.
    void WriteKey(juce::OutputStream& out, const juce::String& key) const;

    // The command layer registers where WriteLanguageFile() finds the menu
    // entries (an empty function clears it). The lookup runs on the thread
    // that writes the file.
    static void SetMenuEntrySource(MenuEntryLookup lookup);

private:
    using TextMap = juce::HashMap<juce::String, juce::String>;
    static constexpr int kTextSlots = 101;

    juce::File FileInFolder(const juce::String& fileName) const;
    juce::StringArray GetLoadedKeys() const;
    // The loaded file's keys that are not in written, after ";Other".
    void WriteOtherKeys(juce::OutputStream& out, const std::set<juce::String>& written) const;

    const juce::File languageFolder;

    mutable std::shared_mutex mutex; // guards everything below
    std::vector<LanguageEntry> languages;
    mutable TextMap texts{kTextSlots};
    juce::StringArray loadedKeys; // keys of the loaded file, in file order, each once
    juce::String currentFile;
    juce::String currentName;
};

// The one translator: created at start-up before any window, deleted at the
// end of shutdown and then set to null.
extern Translator* theTranslator;
