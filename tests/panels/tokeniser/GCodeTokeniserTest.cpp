/*
 * Runs the tokeniser over a real juce::CodeDocument, to check that it works with JUCE's iterator,
 * the settings and the colour scheme. Each token is kept as its kind and the text between the
 * iterator positions before and after the call. The memory of where a line starts and the optional
 * block setting are global, so they carry over from test to test unless set.
 */
#include "panels/tokeniser/GCodeTokeniser.h"

#include "panels/tokeniser/rules/GCodeTokenRules.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

namespace {

using Tokens = std::vector<std::pair<int, juce::String>>;

Tokens TokeniseDocument(const juce::String& text)
{
    // Forgets the line start of the document before, which could otherwise decide whether a word
    // counts as first on its line.
    GCodeTokens::LineStartMemory() = GCodeTokens::LineStart{};
    juce::CodeDocument document;
    document.replaceAllContent(text);
    GCodeTokeniser tokeniser;
    juce::CodeDocument::Iterator it(document);
    Tokens tokens;
    while (!it.isEOF()) {
        const int start = it.getPosition();
        const int kind = tokeniser.readNextToken(it);
        tokens.emplace_back(kind, text.substring(start, it.getPosition()));
        // A token that does not move would repeat for ever; it is recorded once and the loop ends.
        if (it.getPosition() == start)
            break;
    }
    return tokens;
}

TEST(GCodeTokeniser, ReadsTheEditorsDocument)
{
    theSettings.gcodeOptionalBlock = 1;
    const Tokens tokens = TokeniseDocument("N10 G01 X1.5 (move)\nG1 N20\n/M3");
    // Blanks and line ends before a word belong to its token. N20 is not first on its line, so the
    // error takes the rest of the line with its line end.
    const Tokens expected = {{GCodeTokens::NWord, "N10"},    {GCodeTokens::GWord, " G01"},
                             {GCodeTokens::AxisWord, " X"},  {GCodeTokens::Number, "1.5"},
                             {GCodeTokens::Comment, " (move)"}, {GCodeTokens::GWord, "\nG1"},
                             {GCodeTokens::Error, " N20\n"}, {GCodeTokens::Other, "/"},
                             {GCodeTokens::MWord, "M3"}};
    EXPECT_EQ(tokens, expected);
}

TEST(GCodeTokeniser, ScriptBlockOverSeveralLinesIsOneToken)
{
    const Tokens tokens = TokeniseDocument("!{\nprint(1);\n  !}\nG0");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].first, GCodeTokens::Script);
    EXPECT_EQ(tokens[0].second, "!{\nprint(1);\n  !}");
}

TEST(GCodeTokeniser, OptionalBlockSettingDecidesTheSlash)
{
    theSettings.gcodeOptionalBlock = 0;
    const Tokens tokens = TokeniseDocument("/G1 X1");
    // Set back before the assertions, because a failing ASSERT returns at once and would leave 0
    // for later tests.
    theSettings.gcodeOptionalBlock = 1;
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].first, GCodeTokens::Comment);
}

TEST(GCodeTokeniser, EmptyDocumentGivesErrorAtOnce)
{
    juce::CodeDocument document;
    GCodeTokeniser tokeniser;
    juce::CodeDocument::Iterator it(document);
    // Asked directly, since the loop in TokeniseDocument would not call it for an empty text.
    EXPECT_EQ(tokeniser.readNextToken(it), GCodeTokens::Error);
    EXPECT_EQ(it.getPosition(), 0);
}

TEST(GCodeTokeniser, SchemeHoldsTheSeventeenKindsWithTheSettingsColours)
{
    theSettings.colorGCodeGWord = static_cast<int32_t>(0xff123456);
    GCodeTokeniser tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();
    ASSERT_EQ(scheme.types.size(), 17);
    EXPECT_EQ(scheme.types[0].name, "Error");
    EXPECT_EQ(scheme.types[2].name, "LineNo");
    EXPECT_EQ(scheme.types[16].name, "Script");
    // The kind serves as the index into the scheme, so the order of the types has to match the
    // enumeration.
    EXPECT_EQ(scheme.types[GCodeTokens::GWord].colour, juce::Colour(0xff123456));
}

} // namespace
