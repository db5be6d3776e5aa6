/*
 * Checks the rules behind the I/O lamps and the state pages without building a component. The lamp
 * part covers where lamps go, how high a row gets and how a jog pot reading becomes a level. The
 * state file part follows the text on its way: a line is split into tokens, ParseStateFile turns
 * lines into a title and rows, and ReadStateFile adds the limits for files on disk. Bad input is
 * expected to give an empty page, a left-out row or NaN.
 */
#include "panels/state/rules/LampRules.h"
#include "panels/state/rules/StateFile.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace PanelRules;

namespace {

TEST(LampRules, RowLayouts)
{
    // Lamps run from right to left in steps of 16: 280, 264, 248, 232. The fifth would be at 216
    // and moves 5 further to 211 for the gap. A third argument of 0 keeps them in one row.
    const LampLayout eight = LayOutLamps(300, 8, 0);
    EXPECT_EQ(eight.rowWidth, 158);
    ASSERT_EQ(eight.places.size(), 8u);
    EXPECT_EQ(eight.places[0].x, 280);
    EXPECT_EQ(eight.places[3].x, 232);
    EXPECT_EQ(eight.places[4].x, 211); // the 5-pixel gap after four lamps
    EXPECT_EQ(IoRowPreferredHeight(8, 0), 30);

    // With eight lamps to a row, lamp 8 starts the second row, back at x 280 and 20 pixels lower.
    // The width remains that of a full row.
    const LampLayout control = LayOutLamps(300, 14, 8);
    EXPECT_EQ(control.places[7].y, 5);
    EXPECT_EQ(control.places[8].y, 25);
    EXPECT_EQ(control.places[8].x, 280);
    EXPECT_EQ(control.rowWidth, 158);
    EXPECT_EQ(IoRowPreferredHeight(14, 8), 50);
    // 32 lamps fill four rows: 30 for the first and 20 for each of the other three.
    EXPECT_EQ(IoRowPreferredHeight(32, 8), 90);
    EXPECT_EQ(IoRowPreferredHeight(8, 8), 30);
}

TEST(LampRules, JogPotLevelIsFiniteForEveryCentre)
{
    for (int centre = 1; centre <= 1023; ++centre) {
        const JogPotConstants k = DeriveJogPotConstants(centre);
        // 1023 is 33 * 31, so the sweep includes both ends of the range for each centre.
        for (int e = 0; e <= 1023; e += 31) {
            const double level = JogPotLevel(e, k.r0, k.r1, centre);
            ASSERT_TRUE(std::isfinite(level)) << "centre " << centre << " reading " << e;
            ASSERT_GE(level, 0.0);
        }
        // Whatever the centre is, the reading taken there has to come out as half, which is what
        // the derived constants are for.
        EXPECT_NEAR(JogPotLevel(centre, k.r0, k.r1, centre), 0.5, 1e-9) << centre;
        EXPECT_TRUE(std::isfinite(JogPotLevel(1023, k.r0, k.r1, centre))) << centre;
    }
    // Constants that were never derived (0) or broken give the straight scale.
    EXPECT_DOUBLE_EQ(JogPotLevel(167, 0.0, 0.0, 167), 0.5);
    // The straight scale puts the centre at half, so a reading is divided by twice the centre: 100
    // / (2 * 1023).
    EXPECT_DOUBLE_EQ(JogPotLevel(100, -1023.0, -INFINITY, 1023), 100.0 / 2046.0);
    // These constants agree with ln(1 + e / r0) / r1: 1 + 1002 / 41.75 is 25, and ln 25 equals 2 *
    // ln 5, so the level is 1. At the centre, 1 + 167 / 41.75 is 5, which gives 0.5.
    EXPECT_NEAR(JogPotLevel(167 * 6, 41.75, 2 * std::log(5.0), 167), 1.0, 1e-9);
}

TEST(StateFile, Tokens)
{
    // Each blank separates, so a doubled one leaves an empty token in the middle and a trailing
    // one an empty token at the end. The number of tokens therefore depends on exact spacing.
    EXPECT_EQ(TokeniseStateLine("name  Title").size(), 3);
    EXPECT_EQ(TokeniseStateLine("a b ").size(), 3);
    // Blanks inside quotes do not split. The quotes stay on the token until Unquoted takes them
    // off.
    const juce::StringArray t = TokeniseStateLine("expr \"[#5 * 2]\" 2 Double");
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t[1], "\"[#5 * 2]\"");
    EXPECT_EQ(Unquoted(t[1]), "[#5 * 2]");
    // Reading skips leading blanks and stops at the first character that is no digit. Text with no
    // number gives 0 and a number too large stops at INT_MAX instead of wrapping.
    EXPECT_EQ(ReadStateInteger(" -12x"), -12);
    EXPECT_EQ(ReadStateInteger("#5"), 0);
    EXPECT_EQ(ReadStateInteger("99999999999999999999"), INT_MAX);
    // The letters B and T have negative codes, which keeps them apart from the numeric formats; an
    // unknown letter reads as 0.
    EXPECT_EQ(ReadStateFormat("B"), -1);
    EXPECT_EQ(ReadStateFormat("T"), -2);
    EXPECT_EQ(ReadStateFormat("x"), 0);
}

TEST(StateFile, Grammar)
{
    // Mixes the line ends CR LF, CR and LF and leaves the last line open, so the parser has to
    // accept each of them.
    const juce::String text = "; comment\r\n"
                              "name Spindle\r"
                              "name  Ignored\n"
                              "panel gcodes\n"
                              "panel nothing\n"
                              "label \"Probe results\"\n"
                              "named _hw_speed 1 \"Machine speed\"\n"
                              "param 5000 3 \"Last probe\"\n"
                              "param #7 3 Hash\n"
                              "expr \"[#5 * 2]\" 2 Double extra\n"
                              "named _hw_bufferempty B \"Buffer empty\"\n"
                              "three tokens here\n"
                              "other x 1 y\n"
                              "--- spacer";
    const StatePage page = ParseStateFile(text, "State3.txt");
    // The second name line has a doubled blank and so three tokens; it does not replace the title.
    EXPECT_EQ(page.title, "Spindle");
    // Of the fourteen lines, the comment, the two names, the unknown panel and the two unknown
    // keywords give no row.
    ASSERT_EQ(page.rows.size(), 8u);
    EXPECT_EQ(page.rows[0].kind, StateRowKind::GCodes);
    EXPECT_EQ(page.rows[1].kind, StateRowKind::Label);
    EXPECT_EQ(page.rows[1].caption, "Probe results");
    EXPECT_EQ(page.rows[2].kind, StateRowKind::Named);
    EXPECT_EQ(page.rows[2].operand, "_hw_speed");
    EXPECT_EQ(page.rows[2].formatCode, 1);
    EXPECT_EQ(page.rows[3].paramIndex, 5000);
    // "#7" is not a number to the integer reader, so the row is kept with index 0, not 7.
    EXPECT_EQ(page.rows[4].paramIndex, 0);
    EXPECT_EQ(page.rows[5].operand, "[#5 * 2]");
    EXPECT_EQ(page.rows[5].caption, "Double");
    EXPECT_EQ(page.rows[6].formatCode, -1);
    EXPECT_EQ(page.rows[7].kind, StateRowKind::Spacer);
}

TEST(StateFile, TitlesSpacersAndEmptyFiles)
{
    EXPECT_EQ(ParseStateFile("param 1 3 x", StateFileName(3)).title, "State3.txt");
    EXPECT_EQ(ParseStateFile("---\n---", "State1.txt").rows.size(), 2u);
    EXPECT_TRUE(ParseStateFile("; only comments\n\n", "State1.txt").rows.empty());
    EXPECT_TRUE(ParseStateFile(juce::String(), "State1.txt").rows.empty());
}

TEST(StateFile, BrokenUtf8IsReplaced)
{
    const char bytes[] = {'n', '\xf7', 'm', 'k', ' ', 'x', 0};
    // The length of 6 leaves out the closing zero. The byte after 'n' cannot start a valid UTF-8
    // sequence here, so the string has to be repaired before it is used as text.
    const juce::String broken = juce::String::fromUTF8(bytes, 6);
    const juce::String valid = ValidUtf8Text(broken);
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(valid.toRawUTF8(), static_cast<int>(valid.getNumBytesAsUTF8())));
    EXPECT_TRUE(ParseStateFile(broken, "State1.txt").rows.empty());
    // The repair must leave proper two-byte characters alone.
    const StatePage page = ParseStateFile(juce::String::fromUTF8("label \xc3\xa9t\xc3\xa9"), "State1.txt");
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].caption, juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"));
}

TEST(StateFile, ParamRowsOutsideTheStoreShowNothing)
{
    // Counts calls of the getter, to show that an index outside 0 to 5000 is turned away before
    // the store is asked and not after.
    int reads = 0;
    auto get = [&reads](int index) {
        ++reads;
        return static_cast<double>(index);
    };
    EXPECT_TRUE(std::isnan(ParamRowValue(5001, get)));
    EXPECT_TRUE(std::isnan(ParamRowValue(-1, get)));
    EXPECT_TRUE(std::isnan(ParamRowValue(INT_MAX, get)));
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(ParamRowValue(5000, get), 5000.0);
    EXPECT_EQ(ParamRowValue(0, get), 0.0);
}

} // namespace

// A state file is read only up to its size limit, and gives at most
// kMaxStateRows rows: an 80 MB file costs the start nothing but a log line.
TEST(StateFile, ALargeFileIsRefusedAndALongOneCutWithAReason)
{
    korvtest::TempDir folder;
    const juce::File huge = folder.file("State1.txt");
    {
        // The inner scope closes the stream, so the whole file is on disk before it is read.
        juce::FileOutputStream out(huge);
        const std::string line = "named _x 3 \"X\"\n";
        // Runs while the size is still equal to the limit, so the file ends at least one byte
        // above it.
        for (int64_t written = 0; written <= PanelRules::kMaxStateFileBytes; written += static_cast<int64_t>(line.size()))
            out.write(line.data(), line.size());
    }
    const PanelRules::StateFileRead refused = PanelRules::ReadStateFile(huge);
    EXPECT_TRUE(refused.page.rows.empty());
    EXPECT_TRUE(refused.problem.contains("too large")) << refused.problem;

    const juce::File lengthy = folder.file("State2.txt");
    juce::String text = "name \"Many\"\n; a comment\n";
    // Index i + 1 numbers the rows from 1, so the last row kept has an index equal to
    // kMaxStateRows. The title and comment lines above do not use up any of the allowed rows.
    for (size_t i = 0; i < PanelRules::kMaxStateRows + 40; ++i)
        text << "param " << static_cast<int>(i + 1) << " 3 \"#" << static_cast<int>(i + 1) << "\"\n";
    ASSERT_TRUE(lengthy.replaceWithText(text));
    const PanelRules::StateFileRead cut = PanelRules::ReadStateFile(lengthy);
    EXPECT_EQ(cut.page.title, "Many");
    ASSERT_EQ(cut.page.rows.size(), PanelRules::kMaxStateRows);
    EXPECT_EQ(cut.page.rows.back().paramIndex, static_cast<int>(PanelRules::kMaxStateRows));
    EXPECT_EQ(cut.page.rowsLeftOut, 40);
    EXPECT_TRUE(cut.problem.contains("40 more")) << cut.problem;

    const juce::File small = folder.file("State3.txt");
    ASSERT_TRUE(small.replaceWithText("param 5 3 \"Five\"\n"));
    const PanelRules::StateFileRead whole = PanelRules::ReadStateFile(small);
    EXPECT_EQ(whole.page.rows.size(), 1u);
    EXPECT_TRUE(whole.problem.isEmpty());
    // This file was not created; reading it gives an empty page.
    EXPECT_EQ(PanelRules::ReadStateFile(folder.file("State4.txt")).page.rows.size(), 0u);
}
