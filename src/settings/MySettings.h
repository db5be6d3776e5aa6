#pragma once
// The key/value store behind a profile's XML settings file ("Settings.settings",
// root element "Settings"). Values are held as text in insertion order; that
// order is the element order of a written file. Keys compare with regard to
// case.
//
// File format: UTF-8 with the declaration version "1.0" and encoding "UTF-8",
// one root element named by the root tag, one child element per pair whose
// only content is the value text. Keys that are XML names (without ':') are
// element names as they are. Other keys are stored with the offending
// characters written as "_x" + six hexadecimal digits + "_" and the '_' of
// every "_x" as "_x00005F_", which reading reverses; a name key that happens
// to hold such a sequence is escaped the same way. Reading decodes every name,
// so files that escaped the "_x" of name keys too still read.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class MySettings : public juce::PropertySet, public juce::ChangeBroadcaster, private juce::Timer
{
public:
    // Loads the file when it exists. A file that exists but does not load
    // leaves the store empty, LoadedOk() false and the reason in LoadError();
    // the first save then keeps the unreadable file aside (BadFileCopy()).
    MySettings(const juce::File& file, const juce::String& rootTag);
    ~MySettings() override;

    // Writes the file when a value changed since the last successful save.
    bool SaveIfNeeded();

    // Writes the whole store to its file. False when saving is switched off
    // (doNotSave), the path is empty or a folder, the folder cannot be
    // created, the unreadable old file cannot be kept aside, or the write fails.
    bool Save();

    // Merges the pairs of an XML file of this store's root tag into the store:
    // existing keys get the file's value in place, new keys are appended,
    // others are kept. False (nothing merged, reason in *error) when the file
    // cannot be read or parsed or its root element has another name. The
    // merge does not count as a change.
    bool LoadXml(const juce::File& source, juce::String* error = nullptr);

    // Writes the whole store as an XML document to any file (the store's own
    // or an export), replacing it atomically. False when the write fails.
    bool SaveXml(const juce::File& target, juce::String* error = nullptr) const;

    // Sets a key to a text as the property set's setValue does (a new key is
    // appended, an existing one changed in place, a change only when the
    // text differs), finding the key without a search through every pair.
    void Set(const juce::String& key, const juce::String& value);

    // Readings of a value by the settings text rules (SettingsText.h); the
    // default applies only when the key is absent.
    bool HasKey(const juce::String& key) const;
    int32_t ReadInt(const juce::String& key, int32_t defaultValue) const;
    double ReadDouble(const juce::String& key, double defaultValue) const;
    juce::String ReadText(const juce::String& key, const juce::String& defaultValue = {}) const;
    int NumPairs() const;

    const juce::File& GetFile() const { return file; }
    const juce::String& GetRootTag() const { return rootTag; }
    bool LoadedOk() const { return loadedOk; }
    const juce::String& LoadError() const { return loadError; }
    bool NeedsWriting() const { return needsWriting; }
    // Where an unreadable settings file was kept before it was overwritten.
    const juce::File& BadFileCopy() const { return badFileCopy; }

    // While set, every save is refused (bulk writers and read-only users).
    bool doNotSave = false;
    // What a change does: > 0 save after this many ms, 0 save at once, < 0 nothing.
    int32_t saveDelayMs = 0;

    // The document text of a list of pairs, and its reverse. ParseXml returns
    // false with a reason for text that is not a well-formed document whose
    // root element is named rootTag; the byte form also refuses bytes that
    // are not UTF-8 (an initial byte-order mark is allowed).
    using Pairs = std::vector<std::pair<juce::String, juce::String>>;
    static std::string ToXml(const Pairs& pairs, const juce::String& rootTag);
    static bool ParseXml(const juce::String& text, const juce::String& rootTag, Pairs& out, juce::String* error);
    static bool ParseXml(const void* data, size_t size, const juce::String& rootTag, Pairs& out, juce::String* error);

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    // What a change does after it was made (mark, notify, save by the delay).
    void AfterChange();
    // The key's place in the property set's arrays, or -1 (under the lock).
    int IndexOf(const juce::String& key) const;
    // The key's value in place, or null (under the lock).
    const juce::String* Lookup(const juce::String& key) const;
    // Appends a new key or replaces the value of an existing one, keeping
    // the index (under the lock); false when the value was already the same.
    bool Put(const juce::String& key, const juce::String& value);
    static bool ParseUtf8(std::string_view text, const juce::String& rootTag, Pairs& out, juce::String* error);
    bool KeepUnreadableFile();
    Pairs Snapshot() const;

    juce::File file;
    juce::String rootTag;
    bool loadedOk = false;
    bool needsWriting = false;
    juce::String loadError;
    juce::File badFileCopy;
    // Where each key stands in the property set's arrays. A change made
    // through the property set's own calls marks it stale (propertyChanged),
    // and the next lookup builds it again; the store's own reads, sets and
    // merges keep it. So a file of a million keys merges and reads in time
    // linear in its size.
    mutable std::unordered_map<juce::String, int> keyIndex;
    mutable bool indexStale = true;
};

// The store of the active profile's settings; created at start-up, deleted at
// shutdown.
extern MySettings* theMySettings;
