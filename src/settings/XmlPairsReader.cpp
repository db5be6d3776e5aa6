/*
 * Turns a flat XML document into a root name and a series of name and text pairs in one forward
 * pass. ReadXmlPairs builds a Reader, whose Run skips leading comments and instructions, hands the
 * root to Element and accepts nothing but more of them behind it. The methods share one byte
 * position, pos, which only moves forward. A step that fails records its message through Error and
 * returns false, and that false is passed straight up. Text gathers in childValue until a child of
 * the root closes, when EndChild hands the pair to the callback.
 */
#include "settings/XmlPairsReader.h"

#include <cstdint>
#include <cstring>

namespace {

// Only the four XML blanks count, whatever the locale; a form feed or a no-break space does not.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Name characters: ASCII letters, digits and "_:.-", and every byte of a
// multi-byte character (the writer escapes anything else, so this only needs
// to accept what well-formed files contain).
bool IsNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
        || c == '.' || c == '-' || c >= 0x80;
}

// A digit, '.' or '-' may stand inside a name but not begin it: "a1" passes, "1a" fails.
bool IsNameStartByte(unsigned char c)
{
    return IsNameByte(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-';
}

// Splits the code into groups of six bits from the right; the high bits of the first byte tell the
// length. 0x20AC takes the three-byte branch, where 0xE0|0x02, 0x80|0x02 and 0x80|0x2C give E2 82
// AC. The caller has already ruled out surrogates and codes above 0x10FFFF, which are not checked
// here.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    else
    {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

class Reader
{
public:
    // Keeps references to root and child and a view of the text, so all three must outlive the
    // reader.
    Reader(std::string_view t, std::string& root, const XmlChildFn& child) : text(t), rootName(root), onChild(child)
    {
    }

    bool Run()
    {
        if (!SkipMisc())
            return false;
        // An empty document, or one that begins with plain text, ends here, so Element starts with
        // a '<' at pos.
        if (!StartsWith("<") || StartsWith("</"))
            return Error("no root element");
        if (!Element())
            return false;
        if (!SkipMisc())
            return false;
        return pos == text.size() || Error("content after the root element");
    }

    std::string error;

private:
    // Returns false in every case, so a caller can fail in one expression, as SkipPast(...) ||
    // Error(...) does. The offset is where pos stands at that moment, which may be behind the
    // faulty text: Reference moves past the ';' before it judges the entity.
    bool Error(const std::string& what)
    {
        error = what + " (at byte " + std::to_string(pos) + ")";
        return false;
    }

    bool StartsWith(const char* s) const
    {
        const size_t length = std::char_traits<char>::length(s);
        // pos never exceeds text.size(), so the subtraction cannot wrap, and testing the length
        // first keeps memcmp inside the text near its end.
        return text.size() - pos >= length && std::memcmp(text.data() + pos, s, length) == 0;
    }

    void SkipBlanks()
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    }

    // Skips to just behind the next terminator; false when there is none.
    bool SkipPast(const char* terminator)
    {
        const auto end = text.find(terminator, pos);
        if (end == std::string_view::npos)
            return false;
        pos = end + std::char_traits<char>::length(terminator);
        return true;
    }

    // Steps over a comment or a processing instruction at pos; `skipped`
    // tells whether one stood there. False when it is unterminated.
    bool SkipCommentOrInstruction(bool& skipped)
    {
        skipped = true;
        if (StartsWith("<!--"))
        {
            // Stepping over the whole opening first keeps its own dashes from serving as the
            // terminator: "<!-->" does not count as a finished comment.
            pos += 4;
            return SkipPast("-->") || Error("unterminated comment");
        }
        if (StartsWith("<?"))
        {
            pos += 2;
            return SkipPast("?>") || Error("unterminated processing instruction");
        }
        skipped = false;
        return true;
    }

    // Blanks, comments and processing instructions (the declaration among them).
    bool SkipMisc()
    {
        for (;;)
        {
            SkipBlanks();
            bool skipped = false;
            if (!SkipCommentOrInstruction(skipped))
                return false;
            if (skipped)
                continue;
            if (StartsWith("<!DOCTYPE"))
                return Error("document type declarations are not accepted");
            return true;
        }
    }

    // A name is kept as the place of its bytes in the text: a document of
    // millions of elements then opens and closes them without copying.
    bool Name(std::string_view& name)
    {
        const size_t start = pos;
        if (pos >= text.size() || !IsNameStartByte(static_cast<unsigned char>(text[pos])))
            return Error("name expected");
        while (pos < text.size() && IsNameByte(static_cast<unsigned char>(text[pos])))
            ++pos;
        name = text.substr(start, pos - start);
        return true;
    }

    // Attributes are checked for form and otherwise ignored. On return pos is
    // behind the tag; selfClosing tells whether it ended "/>".
    bool RestOfStartTag(bool& selfClosing)
    {
        for (;;)
        {
            const size_t before = pos;
            SkipBlanks();
            if (StartsWith("/>"))
            {
                pos += 2;
                selfClosing = true;
                return true;
            }
            if (StartsWith(">"))
            {
                ++pos;
                selfClosing = false;
                return true;
            }
            // No blank was skipped and the tag does not end here, so two parts touch: <a
            // b="1"c="2"> stops at the c.
            if (pos == before)
                return Error("blank expected before an attribute");
            std::string_view attribute;
            if (!Name(attribute))
                return false;
            SkipBlanks();
            if (!StartsWith("="))
                return Error("'=' expected after attribute " + std::string(attribute));
            ++pos;
            SkipBlanks();
            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                return Error("quoted value expected for attribute " + std::string(attribute));
            // Remembering which quote opened the value lets the other kind stand inside it, as in
            // a='say "x"'.
            const char quote = text[pos++];
            const auto end = text.find(quote, pos);
            // Only the value itself is searched for a '<': a search to the
            // next '<' of the document would make many attributes quadratic.
            if (end == std::string_view::npos || std::memchr(text.data() + pos, '<', end - pos) != nullptr)
                return Error("unterminated attribute value");
            pos = end + 1;
        }
    }

    // Expects pos on the '&' and leaves it behind the ';', with the one character the reference
    // stands for appended to out.
    bool Reference(std::string& out)
    {
        const auto end = text.find(';', pos);
        // The distance counts the '&' but not the ';', so an entity may have up to 11 characters;
        // "&#x10FFFF;" has a distance of 9. The limit also catches a bare '&' whose next ';' is
        // far off.
        if (end == std::string_view::npos || end - pos > 12)
            return Error("unterminated entity reference");
        const std::string_view entity = text.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#')
        {
            // Only a small x marks hexadecimal; in "&#X41;" the X is taken for a decimal digit and
            // refused.
            const bool hex = entity[1] == 'x';
            const size_t first = hex ? 2 : 1;
            if (first >= entity.size())
                return Error("empty character reference");
            uint32_t code = 0;
            for (size_t i = first; i < entity.size(); ++i)
            {
                const char c = entity[i];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    return Error("bad character reference");
                // For "&#x41;" the steps are 4, then 4 * 16 + 1 = 65, an 'A'. Testing the range
                // after each digit keeps code at or below 0x10ffff before the next multiplication,
                // so it cannot overflow 32 bits.
                code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
                if (code > 0x10ffff)
                    return Error("character reference out of range");
            }
            // Older writers referenced control characters; they are taken
            // as they are. NUL and surrogates cannot be held at all.
            if (code == 0 || (code >= 0xd800 && code <= 0xdfff))
                return Error("character reference to a character that cannot be held");
            AppendUtf8(out, code);
        }
        else
            return Error("unknown entity &" + std::string(entity) + ";");
        return true;
    }

    // Text up to the next '<', with references resolved and line ends
    // normalised to "\n"; appended to out when the text is kept.
    bool Text(std::string* out)
    {
        // Text that is not kept is still read through, so that a bad reference in it fails the
        // document; the scratch string takes what Reference and the line ends write.
        std::string scratch;
        std::string& into = out != nullptr ? *out : scratch;
        while (pos < text.size() && text[pos] != '<')
        {
            // A run of plain characters goes in whole.
            const size_t plain = text.find_first_of("<&\r", pos);
            const size_t end = plain == std::string_view::npos ? text.size() : plain;
            if (end > pos)
            {
                if (out != nullptr)
                    into.append(text.data() + pos, end - pos);
                pos = end;
                continue;
            }
            const char c = text[pos];
            if (c == '&')
            {
                if (!Reference(into))
                    return false;
                continue;
            }
            if (c == '\r')
            {
                into += '\n';
                // CR LF is one line end and a lone CR is another, so "a\r\n\rb" becomes "a\n\nb".
                // A CR written as "&#13;" goes through Reference instead and stays a CR.
                pos += (pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
                continue;
            }
            into += c;
            ++pos;
        }
        return true;
    }

    // The root element and everything inside it, without recursion: the
    // stack holds the names of the open elements.
    bool Element()
    {
        // The depth decides how markup is treated: 1 means directly in the root, 2 or more means
        // inside one of its children.
        std::vector<std::string_view> open;
        // Points to childValue from a child's start tag until EndChild sets it back to null; while
        // it is null, text is dropped.
        std::string* value = nullptr; // text of the current child of the root
        for (;;)
        {
            // The end of the root returns from the loop, so running out of text here means that
            // the root was never closed.
            if (pos >= text.size())
                return Error("unexpected end inside <" + (open.empty() ? std::string() : std::string(open.back())) + ">");
            bool skipped = false;
            if (!SkipCommentOrInstruction(skipped))
                return false;
            if (skipped)
                continue;
            // The order of these tests matters because the openings share prefixes: CDATA must be
            // tried before the general "<!", and both "</" and "<!" before the plain "<".
            if (StartsWith("<![CDATA["))
            {
                pos += 9;
                const auto end = text.find("]]>", pos);
                if (end == std::string_view::npos)
                    return Error("unterminated CDATA section");
                // The content goes in as it stands, without resolving references: "&amp;" in a
                // CDATA section stays five characters.
                if (value != nullptr)
                    value->append(text.data() + pos, end - pos);
                pos = end + 3;
            }
            else if (StartsWith("</"))
            {
                pos += 2;
                std::string_view name;
                if (!Name(name))
                    return false;
                SkipBlanks();
                if (!StartsWith(">"))
                    return Error("'>' expected");
                ++pos;
                if (open.empty() || name != open.back())
                    return Error("</" + std::string(name) + "> does not close <"
                                 + (open.empty() ? std::string() : std::string(open.back())) + ">");
                open.pop_back();
                // The depth after the pop tells the end of a child from the end of an element
                // inside it. In <r><a>x<b>y</b>z</a></r> closing b leaves 2 and collecting goes
                // on; closing a leaves 1 and hands over "a" with "xyz".
                if (open.size() == 1 && value != nullptr)
                    EndChild(value);
                if (open.empty())
                    return true;
            }
            else if (StartsWith("<!"))
                return Error("unexpected markup declaration");
            else if (StartsWith("<"))
            {
                ++pos;
                std::string_view name;
                bool selfClosing = false;
                if (!Name(name) || !RestOfStartTag(selfClosing))
                    return false;
                // Tested before the push, so depth 1 means that the new element is itself a child
                // of the root. A deeper element starts no pair: its name is not reported and its
                // text joins that of the child around it.
                if (open.size() == 1)
                {
                    childName.assign(name.data(), name.size());
                    childValue.clear();
                    value = &childValue;
                }
                // Set at the start tag, so the callback form leaves the root name filled in even
                // when a later fault fails the read.
                if (open.empty())
                    rootName.assign(name.data(), name.size());
                // A self-closing element is never pushed. <r/> as the root ends the element at
                // once without children, <a/> directly in the root gives a pair with empty text,
                // and one deeper down adds nothing.
                if (!selfClosing)
                    open.push_back(name);
                else if (open.empty())
                    return true;
                else if (open.size() == 1)
                    EndChild(value);
            }
            else if (!Text(open.size() >= 2 ? value : nullptr))
                return false;
        }
    }

    // The child of the root that value collected has ended.
    void EndChild(std::string*& value)
    {
        onChild(std::move(childName), std::move(childValue));
        // A moved-from string holds an unspecified value, so both are brought back to empty before
        // the next child. Clearing value, a reference to Element's own pointer, stops the
        // collecting there.
        childName.clear();
        childValue.clear();
        value = nullptr;
    }

    const std::string_view text;
    std::string& rootName;
    const XmlChildFn& onChild;
    std::string childName, childValue;
    size_t pos = 0;
};

} // namespace

// Writes error only on failure; after a successful read it still holds whatever the caller had in
// it.
bool ReadXmlPairs(std::string_view text, std::string& rootName, const XmlChildFn& child, std::string& error)
{
    rootName.clear();
    Reader reader(text, rootName, child);
    if (reader.Run())
        return true;
    error = reader.error;
    return false;
}

bool ReadXmlPairs(const std::string& text, XmlPairsDocument& out, std::string& error)
{
    out = XmlPairsDocument{};
    const bool read = ReadXmlPairs(
        text, out.rootName, [&](std::string&& name, std::string&& value) { out.children.emplace_back(name, value); },
        error);
    // The callback has already appended the pairs before the fault, so a failed read empties out
    // again rather than leaving part of a document.
    if (!read)
        out = XmlPairsDocument{};
    return read;
}
