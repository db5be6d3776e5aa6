#include "settings/MySettings.h"

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/Utf8.h"
#include "settings/SettingsText.h"
#include "settings/XmlPairsReader.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

MySettings* theMySettings = nullptr;

namespace {

// A settings file is a few tens of kilobytes; anything far larger is not one.
constexpr juce::int64 kMaxFileBytes = 64 * 1024 * 1024;

bool InRange(juce::juce_wchar c, juce::juce_wchar lo, juce::juce_wchar hi)
{
    return c >= lo && c <= hi;
}

// XML 1.0 name characters, without ':' (a name with a colon is not
// namespace-well-formed, which many readers refuse).
bool IsNameStart(juce::juce_wchar c)
{
    return InRange(c, 'a', 'z') || InRange(c, 'A', 'Z') || c == '_' || InRange(c, 0xC0, 0xD6)
        || InRange(c, 0xD8, 0xF6) || InRange(c, 0xF8, 0x2FF) || InRange(c, 0x370, 0x37D)
        || InRange(c, 0x37F, 0x1FFF) || InRange(c, 0x200C, 0x200D) || InRange(c, 0x2070, 0x218F)
        || InRange(c, 0x2C00, 0x2FEF) || InRange(c, 0x3001, 0xD7FF) || InRange(c, 0xF900, 0xFDCF)
        || InRange(c, 0xFDF0, 0xFFFD) || InRange(c, 0x10000, 0xEFFFF);
}

bool IsNameChar(juce::juce_wchar c)
{
    return IsNameStart(c) || InRange(c, '0', '9') || c == '-' || c == '.' || c == 0xB7 || InRange(c, 0x300, 0x36F)
        || InRange(c, 0x203F, 0x2040);
}

bool IsXmlName(const juce::String& text)
{
    auto p = text.getCharPointer();
    if (p.isEmpty() || !IsNameStart(p.getAndAdvance()))
        return false;
    while (!p.isEmpty())
        if (!IsNameChar(p.getAndAdvance()))
            return false;
    return true;
}

bool IsXmlChar(juce::juce_wchar c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

// Every text below is built in a std::string, whose appends take amortised
// constant time; a juce::String grows by what each append needs, which
// makes a long value or name quadratic.
void AppendUtf8(std::string& out, juce::juce_wchar c)
{
    char bytes[4];
    const size_t length = juce::CharPointer_UTF8(bytes).getBytesRequiredFor(c);
    juce::CharPointer_UTF8(bytes).write(c);
    out.append(bytes, length);
}

void AppendEscape(std::string& out, juce::juce_wchar c)
{
    if (static_cast<uint32_t>(c) > 0xffffff)
    {
        char wide[24];
        std::snprintf(wide, sizeof wide, "_x%06X_", static_cast<unsigned>(c));
        out += wide;
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    char escape[9] = {'_', 'x', 0, 0, 0, 0, 0, 0, '_'};
    auto code = static_cast<uint32_t>(c);
    for (int i = 7; i >= 2; --i, code >>= 4)
        escape[i] = digits[code & 0xf];
    out.append(escape, sizeof escape);
}

// The character of an escape "_x" + six hexadecimal digits + "_" at at, or 0.
juce::juce_wchar EscapeAt(const std::string& name, size_t at)
{
    if (at + 9 > name.size() || name[at] != '_' || name[at + 1] != 'x' || name[at + 8] != '_')
        return 0;
    uint32_t code = 0;
    for (size_t i = at + 2; i < at + 8; ++i) {
        const int digit = juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(name[i]));
        if (digit < 0)
            return 0;
        code = code * 16 + static_cast<uint32_t>(digit);
    }
    const auto c = static_cast<juce::juce_wchar>(code);
    return c != 0 && IsXmlChar(c) ? c : 0;
}

// Every "_x" + six hexadecimal digits + "_" of a written name stands for one
// character. Keys that are names and hold no such sequence are written as they
// are; in any other key the characters that cannot be in a name, and the '_'
// of every "_x", are escaped, so that the escapes are the only "_x" left.
std::string EscapeKey(const juce::String& key)
{
    std::string out;
    auto p = key.getCharPointer();
    bool first = true;
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        const bool ok = first ? IsNameStart(c) : IsNameChar(c);
        if (!ok || (c == '_' && *p == 'x'))
            AppendEscape(out, c);
        else
            AppendUtf8(out, c);
        first = false;
    }
    return out;
}

std::string DecodeKey(const std::string& name)
{
    if (name.find("_x") == std::string::npos)
        return name;
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (const juce::juce_wchar c = EscapeAt(name, i))
        {
            AppendUtf8(out, c);
            i += 8;
        }
        else
            out += name[i];
    }
    return out;
}

std::string EncodeKey(const juce::String& key)
{
    const std::string bytes = key.toStdString();
    if (IsXmlName(key) && (bytes.find("_x") == std::string::npos || DecodeKey(bytes) == bytes))
        return bytes;
    return EscapeKey(key);
}

// Text content: markup characters as entities, CR as a character reference so
// that it survives line-end normalisation, and characters XML cannot carry at
// all (control characters, unpaired surrogates) dropped.
bool IsXmlBlank(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void AppendEscapedText(std::string& out, const juce::String& text)
{
    bool onlyBlanks = true;
    for (auto p = text.getCharPointer(); !p.isEmpty() && onlyBlanks;)
    {
        const auto c = p.getAndAdvance();
        onlyBlanks = !IsXmlChar(c) || IsXmlBlank(c);
    }
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (!IsXmlChar(c))
            continue;
        // Many readers drop text made only of blanks; as character
        // references the blanks are content.
        if (onlyBlanks || c == '\r')
            out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            AppendUtf8(out, c);
    }
}

bool Fail(juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

} // namespace

MySettings::MySettings(const juce::File& f, const juce::String& tag)
    : juce::PropertySet(false), file(f), rootTag(tag)
{
    if (file == juce::File() || !file.exists())
        loadedOk = true;
    else
        loadedOk = LoadXml(file, &loadError);
}

MySettings::~MySettings()
{
    stopTimer();
    SaveIfNeeded();
}

bool MySettings::SaveIfNeeded()
{
    const juce::ScopedLock lock(getLock());
    return !needsWriting || Save();
}

bool MySettings::Save()
{
    const juce::ScopedLock lock(getLock());
    stopTimer();
    if (doNotSave || file == juce::File() || file.isDirectory())
        return false;
    if (!file.getParentDirectory().createDirectory())
        return false;
    if (!KeepUnreadableFile())
        return false;
    if (!SaveXml(file))
        return false;
    needsWriting = false;
    return true;
}

// The first save over a file that did not load would destroy what the user
// had; the file is copied aside first, and the save refused when that fails.
bool MySettings::KeepUnreadableFile()
{
    if (loadedOk || !file.existsAsFile() || badFileCopy != juce::File())
        return true;
    // A FIFO or device in the file's place holds nothing to keep, and copying
    // it would block or never end; such a place is never written over.
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    auto copy = file.getSiblingFile(file.getFileName() + ".bad");
    if (copy.exists())
        copy = copy.getNonexistentSibling(false);
    if (!file.copyFileTo(copy))
        return false;
    badFileCopy = copy;
    return true;
}

// The property set offers no append that does not first search every key,
// so the store writes its arrays itself (they are the set's own members; the
// two stay the same length) and keeps the index of their places.
namespace {
juce::StringArray& Keys(juce::StringPairArray& pairs)
{
    return const_cast<juce::StringArray&>(pairs.getAllKeys());
}
juce::StringArray& Values(juce::StringPairArray& pairs)
{
    return const_cast<juce::StringArray&>(pairs.getAllValues());
}
} // namespace

bool MySettings::LoadXml(const juce::File& source, juce::String* error)
{
    // Only a regular file of bounded size is read: a FIFO or device would
    // block or never end.
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(source, kMaxFileBytes, bytes, &failure))
        return Fail(error, FileRead::Describe(failure, kMaxFileBytes) + ": " + source.getFullPathName());
    Pairs pairs;
    juce::String reason;
    if (!ParseXml(bytes.getData(), bytes.getSize(), rootTag, pairs, &reason))
        return Fail(error, source.getFullPathName() + ": " + reason);

    const juce::ScopedLock lock(getLock());
    // Room for every new key at once, rather than growing (and moving) the
    // arrays and rehashing the index again and again on a large file.
    auto& properties = getAllProperties();
    const int room = properties.size() + static_cast<int>(pairs.size());
    Keys(properties).ensureStorageAllocated(room);
    Values(properties).ensureStorageAllocated(room);
    IndexOf(juce::String()); // brings the index up to date before it grows
    keyIndex.reserve(static_cast<size_t>(room));
    for (const auto& [key, value] : pairs)
        if (key.isNotEmpty())
            Put(key, value);
    return true;
}

int MySettings::IndexOf(const juce::String& key) const
{
    auto& pairs = const_cast<MySettings*>(this)->getAllProperties();
    if (indexStale || keyIndex.size() != static_cast<size_t>(pairs.size())) {
        keyIndex.clear();
        keyIndex.reserve(static_cast<size_t>(pairs.size()));
        const juce::StringArray& keys = pairs.getAllKeys();
        for (int i = 0; i < keys.size(); ++i)
            keyIndex.emplace(keys[i], i);
        indexStale = false;
    }
    const auto found = keyIndex.find(key);
    return found != keyIndex.end() ? found->second : -1;
}

bool MySettings::Put(const juce::String& key, const juce::String& value)
{
    auto& pairs = getAllProperties();
    const int at = IndexOf(key);
    if (at >= 0) {
        if (pairs.getAllValues()[at] == value)
            return false;
        Values(pairs).set(at, value);
        return true;
    }
    keyIndex.emplace(key, pairs.size());
    Keys(pairs).add(key);
    Values(pairs).add(value);
    return true;
}

void MySettings::Set(const juce::String& key, const juce::String& value)
{
    if (key.isEmpty())
        return;
    const juce::ScopedLock lock(getLock());
    if (Put(key, value))
        AfterChange();
}

bool MySettings::SaveXml(const juce::File& target, juce::String* error) const
{
    return AtomicFile::Write(target, ToXml(Snapshot(), rootTag), error);
}

MySettings::Pairs MySettings::Snapshot() const
{
    const juce::ScopedLock lock(getLock());
    Pairs pairs;
    const auto& properties = const_cast<MySettings*>(this)->getAllProperties();
    const auto& keys = properties.getAllKeys();
    const auto& values = properties.getAllValues();
    pairs.reserve(static_cast<size_t>(keys.size()));
    for (int i = 0; i < keys.size(); ++i)
        pairs.emplace_back(keys[i], values[i]);
    return pairs;
}

std::string MySettings::ToXml(const Pairs& pairs, const juce::String& tag)
{
    std::string out;
    // Room for the usual case (names as they are, values without references)
    // at once: growing a document of many megabytes step by step copies it
    // again and again.
    size_t expected = 64 + 2 * tag.getNumBytesAsUTF8();
    for (const auto& [key, value] : pairs)
        expected += 2 * key.getNumBytesAsUTF8() + value.getNumBytesAsUTF8() + 8;
    out.reserve(expected);
    const auto root = EncodeKey(tag);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + root + ">\n";
    for (const auto& [key, value] : pairs)
    {
        if (key.isEmpty())
            continue;
        const auto name = EncodeKey(key);
        out.append("  <").append(name);
        const size_t contentStart = out.size() + 1;
        out += '>';
        AppendEscapedText(out, value);
        if (out.size() == contentStart)
        {
            out.resize(contentStart - 1);
            out.append("/>\n");
        }
        else
            out.append("</").append(name).append(">\n");
    }
    out += "</" + root + ">\n";
    return out;
}

bool MySettings::ParseXml(const juce::String& text, const juce::String& tag, Pairs& out, juce::String* error)
{
    return ParseUtf8(text.toStdString(), tag, out, error);
}

bool MySettings::ParseXml(const void* data, size_t size, const juce::String& tag, Pairs& out, juce::String* error)
{
    auto* bytes = static_cast<const uint8_t*>(data);
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        bytes += 3, size -= 3;
    if (size > static_cast<size_t>(kMaxFileBytes))
        return Fail(error, "too large to be a settings file");
    // A NUL is valid UTF-8 but no XML character. (An empty file may come
    // without a buffer.)
    if (size > 0 && (std::memchr(bytes, 0, size) != nullptr || !IsStrictUtf8(bytes, size)))
        return Fail(error, "not UTF-8 text");
    return ParseUtf8(std::string_view(reinterpret_cast<const char*>(bytes), size), tag, out, error);
}

namespace {

juce::String StringOfUtf8(const std::string& bytes)
{
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

// Builds the pairs of a document as its reader hands them over. A value
// that repeats the one before shares its text (juce::String counts its
// users), which spares a file of millions of "0" and "1" as many copies.
class PairCollector
{
public:
    explicit PairCollector(MySettings::Pairs& into) : pairs(into) {}

    void Add(const std::string& name, const std::string& value)
    {
        const bool escaped = name.find("_x") != std::string::npos;
        juce::String key = StringOfUtf8(escaped ? DecodeKey(name) : name);
        // Only short values are kept for the comparison: a long one would be
        // copied for nothing.
        if (value.size() > kSharedValueBytes)
        {
            pairs.emplace_back(std::move(key), StringOfUtf8(value));
            return;
        }
        if (!haveLast || value != lastValue)
        {
            lastValue = value;
            lastText = StringOfUtf8(value);
            haveLast = true;
        }
        pairs.emplace_back(std::move(key), lastText);
    }

private:
    static constexpr size_t kSharedValueBytes = 64;
    MySettings::Pairs& pairs;
    bool haveLast = false;
    std::string lastValue;
    juce::String lastText;
};

} // namespace

bool MySettings::ParseUtf8(std::string_view text, const juce::String& tag, Pairs& out, juce::String* error)
{
    Pairs pairs;
    std::string rootName;
    std::string reason;
    PairCollector collector(pairs);
    const auto child = [&collector](std::string&& name, std::string&& value) { collector.Add(name, value); };
    if (!ReadXmlPairs(text, rootName, child, reason))
        return Fail(error, "not a well-formed XML document: " + juce::String::fromUTF8(reason.c_str()));
    if (rootName != EncodeKey(tag))
        return Fail(error, "root element is <" + juce::String::fromUTF8(rootName.c_str()) + ">, expected <" + tag + ">");
    out = std::move(pairs);
    return true;
}

bool MySettings::HasKey(const juce::String& key) const
{
    const juce::ScopedLock lock(getLock());
    return IndexOf(key) >= 0;
}

const juce::String* MySettings::Lookup(const juce::String& key) const
{
    const int at = IndexOf(key);
    return at >= 0 ? &const_cast<MySettings*>(this)->getAllProperties().getAllValues().getReference(at) : nullptr;
}

int32_t MySettings::ReadInt(const juce::String& key, int32_t defaultValue) const
{
    const juce::ScopedLock lock(getLock());
    const juce::String* value = Lookup(key);
    return value != nullptr ? SettingsText::ParseInt(*value) : defaultValue;
}

double MySettings::ReadDouble(const juce::String& key, double defaultValue) const
{
    const juce::ScopedLock lock(getLock());
    const juce::String* value = Lookup(key);
    return value != nullptr ? SettingsText::ParseDouble(*value) : defaultValue;
}

juce::String MySettings::ReadText(const juce::String& key, const juce::String& defaultValue) const
{
    const juce::ScopedLock lock(getLock());
    const juce::String* value = Lookup(key);
    return value != nullptr ? *value : defaultValue;
}

int MySettings::NumPairs() const
{
    const juce::ScopedLock lock(getLock());
    return const_cast<MySettings*>(this)->getAllProperties().size();
}

void MySettings::propertyChanged()
{
    indexStale = true;
    AfterChange();
}

void MySettings::AfterChange()
{
    sendChangeMessage();
    needsWriting = true;
    if (saveDelayMs > 0)
        startTimer(saveDelayMs);
    else if (saveDelayMs == 0)
        SaveIfNeeded();
}

void MySettings::timerCallback()
{
    SaveIfNeeded();
}
