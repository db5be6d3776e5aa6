// The map between JUCE's key codes on Linux and the stored key codes (JUCE's
// Windows codes), checked against the key tables of the JUCE sources
// themselves: every KeyPress constant of juce_linux_XWindowSystem.cpp must
// store as the same constant of juce_win32_Windowing.cpp, and back.
#include "commands/bindings/Bindings.h"
#include "commands/bindings/KeysFile.h"
#include "platform/KeyCodes.h"
#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <string>

namespace {

// The environment variable lets a build point at another JUCE source tree. The folder is not
// checked here; the test skips itself if the two files it needs are not in it.
juce::File JuceModules()
{
    const char* given = std::getenv("KORV_JUCE_MODULES");
    return juce::File(given != nullptr ? given : "/usr/share/juce/modules");
}

// Windows virtual-key codes (winuser.h) of the keys JUCE's Windows table names.
const std::map<std::string, int64_t>& VirtualKeys()
{
    // Built once on first use. The codes of the digit and function keys are consecutive, so the
    // loops derive them: VK_NUMPAD3 is 0x63, VK_F1 is 0x70 and VK_F24 is 0x87.
    static const std::map<std::string, int64_t> keys = [] {
        std::map<std::string, int64_t> k = {
            {"VK_BACK", 0x08},     {"VK_TAB", 0x09},     {"VK_RETURN", 0x0D},   {"VK_ESCAPE", 0x1B},
            {"VK_SPACE", 0x20},    {"VK_PRIOR", 0x21},   {"VK_NEXT", 0x22},     {"VK_END", 0x23},
            {"VK_HOME", 0x24},     {"VK_LEFT", 0x25},    {"VK_UP", 0x26},       {"VK_RIGHT", 0x27},
            {"VK_DOWN", 0x28},     {"VK_INSERT", 0x2D},  {"VK_DELETE", 0x2E},   {"VK_MULTIPLY", 0x6A},
            {"VK_ADD", 0x6B},      {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
            {"VK_DIVIDE", 0x6F},
        };
        for (int d = 0; d < 10; ++d)
            k["VK_NUMPAD" + std::to_string(d)] = 0x60 + d;
        for (int f = 1; f <= 24; ++f)
            k["VK_F" + std::to_string(f)] = 0x70 + f - 1;
        return k;
    }();
    return keys;
}

// #define XK_name 0x... of X11's keysymdef.h.
std::map<std::string, int64_t> ReadKeysyms()
{
    std::map<std::string, int64_t> symbols;
    const std::string text = korvtest::readFile(juce::File("/usr/include/X11/keysymdef.h"));
    // Takes only definitions with a hexadecimal number as their value; others are passed over.
    const std::regex define(R"(#define\s+(XK_\w+)\s+(0x[0-9a-fA-F]+))");
    // The matches point into text, which therefore has to be a named string that outlives the
    // loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), define); it != std::sregex_iterator(); ++it)
        symbols[(*it)[1].str()] = std::stoll((*it)[2].str(), nullptr, 16);
    return symbols;
}

// A small evaluator for the right-hand sides of the two tables: names,
// numbers, casts to int, parentheses, '&' and '|'.
class Expression {
public:
    // Comments and int casts are removed first. Otherwise the parser would take "(int)" for a
    // parenthesised name and fail to find it. The name table is held by reference and must outlive
    // the object.
    Expression(std::string text, const std::map<std::string, int64_t>& names) : names(names)
    {
        text = std::regex_replace(text, std::regex(R"(/\*.*?\*/)"), "");
        text = std::regex_replace(text, std::regex(R"(\(\s*int\s*\))"), "");
        source = text;
    }

    // Succeeds only if the whole text was consumed, so an operator the parser does not know is an
    // error and not a silently shortened value. The position is not rewound, so each object
    // evaluates once.
    bool Evaluate(int64_t& value)
    {
        value = Or();
        Skip();
        return ok && at == source.size();
    }

private:
    void Skip()
    {
        while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at])))
            ++at;
    }
    // Or calls And, and And calls Primary, which makes '&' bind tighter than '|' as in C++: 1 | 6
    // & 3 gives 1 | 2, that is 3.
    int64_t Or()
    {
        int64_t value = And();
        for (Skip(); at < source.size() && source[at] == '|'; Skip()) {
            ++at;
            value |= And();
        }
        return value;
    }
    int64_t And()
    {
        int64_t value = Primary();
        for (Skip(); at < source.size() && source[at] == '&'; Skip()) {
            ++at;
            value &= Primary();
        }
        return value;
    }
    int64_t Primary()
    {
        Skip();
        if (at < source.size() && source[at] == '(') {
            ++at;
            // Starts again at the lowest precedence, so parentheses may hold a complete expression
            // and may be nested.
            const int64_t value = Or();
            Skip();
            if (at >= source.size() || source[at] != ')')
                ok = false;
            ++at;
            return value;
        }
        // A colon counts as part of a name, so that "Keys::extendedKeyModifier" is looked up as
        // one token.
        size_t end = at;
        while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'
                                       || source[end] == ':'))
            ++end;
        const std::string token = source.substr(at, end - at);
        at = end;
        if (token.empty()) {
            ok = false;
            return 0;
        }
        // Base 0 lets the prefix decide, so both 0x10000 and plain decimal numbers are read.
        if (std::isdigit(static_cast<unsigned char>(token[0])))
            return std::stoll(token, nullptr, 0);
        const auto found = names.find(token);
        if (found == names.end()) {
            ok = false;
            return 0;
        }
        return found->second;
    }

    const std::map<std::string, int64_t>& names;
    std::string source;
    size_t at = 0;
    // Once false it stays false: parsing goes on with 0 for the unknown part, and Evaluate reports
    // the error at the end.
    bool ok = true;
};

// KeyPress constant name -> value, as one platform file defines them.
std::map<std::string, int> ReadKeyTable(const juce::File& file, const std::map<std::string, int64_t>& names)
{
    std::map<std::string, int> table;
    const std::string text = korvtest::readFile(file);
    // Captures the constant's name and everything up to the semicolon, so a definition may run
    // over several lines.
    const std::regex constant(R"(const int KeyPress::(\w+)\s*=\s*([^;]+);)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it) {
        int64_t value = 0;
        Expression expression((*it)[2].str(), names);
        EXPECT_TRUE(expression.Evaluate(value)) << (*it)[1].str() << " = " << (*it)[2].str();
        // Goes through 32 unsigned bits, so a value with the top bit set keeps its bit pattern as
        // an int.
        table[(*it)[1].str()] = static_cast<int>(static_cast<uint32_t>(value));
    }
    return table;
}

} // namespace

TEST(KeyMap, JuceLinuxKeysStoreAsJuceWindowsKeys)
{
    const juce::File modules = JuceModules();
    const juce::File linuxFile = modules.getChildFile("juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp");
    const juce::File windowsFile = modules.getChildFile("juce_gui_basics/native/juce_win32_Windowing.cpp");
    if (!linuxFile.existsAsFile() || !windowsFile.existsAsFile())
        KORV_SKIP_WITHOUT_PACKAGE("juce-modules-source-data", "JUCE sources not found in " << modules.getFullPathName());

    std::map<std::string, int64_t> linuxNames = ReadKeysyms();
    // Stops early when the X11 header is missing or not understood, instead of failing later on
    // each single key.
    ASSERT_GT(linuxNames.size(), 1000u);
    // The key expressions also use these modifier constants, which neither name table contains.
    // Each is entered under the spelling its platform file uses, with the Keys:: prefix on Linux
    // only.
    linuxNames["Keys::extendedKeyModifier"] = 0x10000000;
    std::map<std::string, int64_t> windowsNames = VirtualKeys();
    windowsNames["extendedKeyModifier"] = 0x10000;

    const std::map<std::string, int> onLinux = ReadKeyTable(linuxFile, linuxNames);
    const std::map<std::string, int> onWindows = ReadKeyTable(windowsFile, windowsNames);
    ASSERT_GE(onLinux.size(), 72u); // 15 editing keys, F1 .. F35, 18 keypad keys, 4 media keys
    EXPECT_EQ(onLinux.size(), onWindows.size());
    // Fixed values that test the evaluator itself before the tables are compared: VK_F1 0x70 with
    // the modifier 0x10000 gives 0x10070, and VK_PRIOR 0x21 gives 0x10021.
    EXPECT_EQ(onWindows.at("F1Key"), 0x10070);
    EXPECT_EQ(onWindows.at("pageUpKey"), 0x10021);
    EXPECT_EQ(onWindows.at("F25Key"), 0x31000);
    EXPECT_EQ(onLinux.at("F1Key"), JuceLinuxKey::kF1);
    EXPECT_EQ(onLinux.at("escapeKey"), 27);

    for (const auto& [name, linuxCode] : onLinux) {
        ASSERT_EQ(onWindows.count(name), 1u) << name;
        const int windowsCode = onWindows.at(name);
        // JUCE's flags are 1 for Shift, 2 for Ctrl and 4 for Alt, so this covers none, each alone,
        // two pairs and all three.
        for (const int modifiers : {0, 1, 2, 3, 4, 7}) {
            const int64_t stored = StoredKeyFromJuceKey(linuxCode, modifiers);
            EXPECT_EQ(stored, MakeKeyPress(static_cast<uint32_t>(windowsCode), static_cast<uint32_t>(modifiers)))
                << name << " with modifiers " << modifiers;
        }
        // Back to the Linux key; the keypad's Delete is stored as Delete and
        // comes back as the Delete key.
        const JuceKey back = JuceKeyFromStoredKey(MakeKeyPress(static_cast<uint32_t>(windowsCode), 2));
        const int expected = name == "numberPadDelete" ? onLinux.at("deleteKey") : linuxCode;
        EXPECT_EQ(back.keyCode, expected) << name;
        EXPECT_EQ(back.modifierFlags, 2) << name;
    }
}

TEST(KeyMap, CharacterKeysStoreUpperCase)
{
    // JUCE on Linux reports Ctrl+F as 'f' with Ctrl, Ctrl+Shift+F as 'F'.
    EXPECT_EQ(StoredKeyFromJuceKey('f', 2), 8589934662LL);
    // The modifiers sit above the lower 32 bits and the upper-case character within them: 3 *
    // 4294967296 + 70 is 12884901958, with 70 being 'F'. With Ctrl alone the factor is 2.
    EXPECT_EQ(StoredKeyFromJuceKey('F', 3), 12884901958LL);
    EXPECT_EQ(StoredKeyFromJuceKey('c', 2), 8589934659LL);
    EXPECT_EQ(StoredKeyFromJuceKey('v', 2), 8589934678LL);
    EXPECT_EQ(StoredKeyFromJuceKey('5', 0), 53);
    // The way back gives the small letter, because that is what JUCE on Linux reports for the key
    // without Shift.
    EXPECT_EQ(JuceKeyFromStoredKey(70).keyCode, 'f');
    // Mouse-button flags of the event do not reach the binding.
    EXPECT_EQ(StoredKeyFromJuceKey('f', 2 | 16 | 32), 8589934662LL);
}

TEST(KeyMap, EveryDefaultKeyRoundTrips)
{
    for (const DefaultBinding& binding : DefaultBindings()) {
        // Code 0 means the command has no default key, so there is nothing to convert.
        if (binding.keyCode == 0)
            continue;
        const JuceKey key = JuceKeyFromStoredKey(binding.keyCode);
        // A result of 0 would mean that the stored key has no counterpart on Linux, and the
        // comparison below would say less about the cause.
        ASSERT_NE(key.keyCode, 0) << binding.id;
        EXPECT_EQ(StoredKeyFromJuceKey(key.keyCode, key.modifierFlags), binding.keyCode) << binding.id;
    }
}
