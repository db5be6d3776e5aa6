/*
 * Backs the token templates with what they look up: names, settings keys and colours by kind, the
 * O-word list and the line-start memory. Colours are read from the live settings at each call
 * through member pointers, so nothing here goes stale when the settings change. The line-start
 * memory is one object for the whole process, which token reading updates as it moves from line to
 * line.
 */
#include "panels/tokeniser/rules/GCodeTokenRules.h"

#include "settings/SettingsData.h"

#include <cstring>

namespace GCodeTokens {

namespace {

struct KindInfo {
    const char* name;
    const char* key;
    int32_t SettingsData::*colour;
};

// Indexed by Kind, so the rows must stay in the order of that enum; a row out of place gives
// tokens another kind's name and colour.
const KindInfo kinds[kindCount] = {
    {"Error", "colorGCodeError", &SettingsData::colorGCodeError},
    {"Other", "colorGCodeOther", &SettingsData::colorGCodeOther},
    {"LineNo", "colorGCodeLineNo", &SettingsData::colorGCodeLineNo},
    {"GWord", "colorGCodeGWord", &SettingsData::colorGCodeGWord},
    {"MWord", "colorGCodeMWord", &SettingsData::colorGCodeMWord},
    {"AxisWord", "colorGCodeAxisWord", &SettingsData::colorGCodeAxisWord},
    {"IJKRWord", "colorGCodeIJKRWord", &SettingsData::colorGCodeIJKRWord},
    {"NWord", "colorGCodeNWord", &SettingsData::colorGCodeNWord},
    {"OWord", "colorGCodeOWord", &SettingsData::colorGCodeOWord},
    {"SWord", "colorGCodeSWord", &SettingsData::colorGCodeSWord},
    {"TWord", "colorGCodeTWord", &SettingsData::colorGCodeTWord},
    {"FWord", "colorGCodeFWord", &SettingsData::colorGCodeFWord},
    {"Number", "colorGCodeNumber", &SettingsData::colorGCodeNumber},
    {"Parameter", "colorGCodeParam", &SettingsData::colorGCodeParam},
    {"Expression", "colorGCodeExpression", &SettingsData::colorGCodeExpression},
    {"Comment", "colorGCodeComment", &SettingsData::colorGCodeComment},
    {"Script", "colorGCodeScript", &SettingsData::colorGCodeScript},
};

const char* const keywords[] = {"sub",    "return", "endsub",   "program", "endprogram", "call",
                                "if",     "elseif", "else",     "endif",   "do",         "while",
                                "endwhile", "repeat", "endrepeat", "break", "continue"};

} // namespace

const char* KindName(int kind)
{
    return kind >= 0 && kind < kindCount ? kinds[kind].name : "";
}

const char* ColourKey(int kind)
{
    return kind >= 0 && kind < kindCount ? kinds[kind].key : "";
}

uint32_t KindColour(int kind)
{
    // An unknown kind takes the Error colour, whereas the name and key lookups answer an empty
    // text.
    if (kind < 0 || kind >= kindCount)
        kind = Error;
    // The setting is signed, and the cast keeps its bits: -1 becomes 0xFFFFFFFF, opaque white.
    return static_cast<uint32_t>(theSettings.*(kinds[kind].colour));
}

bool IsOWordKeyword(const char32_t* letters, int count)
{
    for (const char* keyword : keywords) {
        // Equal length is required first, so the loop stays inside both texts and a prefix such as
        // "end" does not match "endif".
        if (static_cast<int>(std::strlen(keyword)) != count)
            continue;
        bool same = true;
        for (int i = 0; i < count && same; ++i) {
            char32_t c = letters[i];
            // Only the typed letter is lowered, so the list must stay in lower case: "EndIf"
            // matches "endif".
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            same = c == static_cast<char32_t>(keyword[i]);
        }
        if (same)
            return true;
    }
    return false;
}

LineStart& LineStartMemory()
{
    static LineStart memory;
    return memory;
}

} // namespace GCodeTokens
