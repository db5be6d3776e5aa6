#include "settings/MySettings.h"

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/Utf8.h"
#include "settings/SettingsText.h"
#include "settings/XmlPairsReader.h"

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

void AppendEscape(juce::String& out, juce::juce_wchar c)
{
    out << "_x" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 6).toUpperCase() << "_";
}

// Every "_x" + six hexadecimal digits + "_" of a written name stands for one
// character. Keys that are names and hold no such sequence are written as they
// are; in any other key the characters that cannot be in a name, and the '_'
// of every "_x", are escaped, so that the escapes are the only "_x" left.
juce::String EscapeKey(const juce::String& key)
{
    juce::String out;
    auto p = key.getCharPointer();
    bool first = true;
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        const bool ok = first ? IsNameStart(c) : IsNameChar(c);
        if (!ok || (c == '_' && *p == 'x'))
            AppendEscape(out, c);
        else
            out += c;
        first = false;
    }
    return out;
}

juce::String DecodeKey(const juce::String& name)
{
    if (!name.contains("_x"))
        return name;
    juce::String out;
    const int length = name.length();
    for (int i = 0; i < length; ++i)
    {
        const auto hex = name.substring(i + 2, i + 8);
        const auto code = static_cast<juce::juce_wchar>(hex.getHexValue32());
        if (name[i] == '_' && i + 8 < length && name[i + 1] == 'x' && name[i + 8] == '_'
            && hex.containsOnly("0123456789abcdefABCDEF") && code != 0 && IsXmlChar(code))
        {
            out += code;
            i += 8;
        }
        else
            out += name[i];
    }
    return out;
}

juce::String EncodeKey(const juce::String& key)
{
    if (IsXmlName(key) && DecodeKey(key) == key)
        return key;
    return EscapeKey(key);
}

// Text content: markup characters as entities, CR as a character reference so
// that it survives line-end normalisation, and characters XML cannot carry at
// all (control characters, unpaired surrogates) dropped.
bool IsXmlBlank(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

juce::String EscapedText(const juce::String& text)
{
    juce::String kept;
    bool onlyBlanks = true;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (IsXmlChar(c))
        {
            kept += c;
            onlyBlanks = onlyBlanks && IsXmlBlank(c);
        }
    }
    juce::String out;
    for (auto p = kept.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Many readers drop text made only of blanks; as character
        // references the blanks are content.
        if (onlyBlanks || c == '\r')
            out << "&#" << static_cast<int>(c) << ";";
        else if (c == '&')
            out << "&amp;";
        else if (c == '<')
            out << "&lt;";
        else if (c == '>')
            out << "&gt;";
        else
            out += c;
    }
    return out;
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
    auto& properties = getAllProperties();
    for (const auto& [key, value] : pairs)
        properties.set(key, value);
    return true;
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
    juce::String out;
    out.preallocateBytes(pairs.size() * 48 + 128);
    const auto root = EncodeKey(tag);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" << root << ">\n";
    for (const auto& [key, value] : pairs)
    {
        if (key.isEmpty())
            continue;
        const auto name = EncodeKey(key);
        const auto content = EscapedText(value);
        if (content.isEmpty())
            out << "  <" << name << "/>\n";
        else
            out << "  <" << name << ">" << content << "</" << name << ">\n";
    }
    out << "</" << root << ">\n";
    return out.toStdString();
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
    return ParseUtf8(std::string(reinterpret_cast<const char*>(bytes), size), tag, out, error);
}

bool MySettings::ParseUtf8(const std::string& text, const juce::String& tag, Pairs& out, juce::String* error)
{
    XmlPairsDocument document;
    std::string reason;
    if (!ReadXmlPairs(text, document, reason))
        return Fail(error, "not a well-formed XML document: " + juce::String::fromUTF8(reason.c_str()));
    const auto root = juce::String::fromUTF8(document.rootName.c_str());
    if (root != EncodeKey(tag))
        return Fail(error, "root element is <" + root + ">, expected <" + tag + ">");
    out.clear();
    out.reserve(document.children.size());
    for (const auto& [name, value] : document.children)
        out.emplace_back(DecodeKey(juce::String::fromUTF8(name.data(), static_cast<int>(name.size()))),
                         juce::String::fromUTF8(value.data(), static_cast<int>(value.size())));
    return true;
}

bool MySettings::HasKey(const juce::String& key) const
{
    return containsKey(key);
}

int32_t MySettings::ReadInt(const juce::String& key, int32_t defaultValue) const
{
    const juce::ScopedLock lock(getLock());
    return containsKey(key) ? SettingsText::ParseInt(getValue(key)) : defaultValue;
}

double MySettings::ReadDouble(const juce::String& key, double defaultValue) const
{
    const juce::ScopedLock lock(getLock());
    return containsKey(key) ? SettingsText::ParseDouble(getValue(key)) : defaultValue;
}

juce::String MySettings::ReadText(const juce::String& key, const juce::String& defaultValue) const
{
    return getValue(key, defaultValue);
}

int MySettings::NumPairs() const
{
    const juce::ScopedLock lock(getLock());
    return const_cast<MySettings*>(this)->getAllProperties().size();
}

void MySettings::propertyChanged()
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
