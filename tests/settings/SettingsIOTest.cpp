/*
 * Exercises loading and saving of the global settings record against real files in a temporary
 * folder. A typical test writes key/value pairs as XML, opens theMySettings over that file, calls
 * LoadSettings, inspects theSettings or the returned notes, then saves and parses the file again.
 * Many checks loop over the table from SettingEntries, so a row added there is covered without a
 * new test, while a few tests repeat known values by hand to catch errors in the table itself.
 * Record, store, recent files, start time and colour hook are all global, so the fixture resets
 * them before each test and puts the record back afterwards.
 */
#include "settings/SettingsIO.h"

#include "settings/kinematics/KinematicsItem.h"
#include "settings/MySettings.h"
#include "settings/Password.h"
#include "settings/SettingsData.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsText.h"
#include "support/PackageTests.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>

using korvtest::readFile;
using korvtest::TempDir;
using korvtest::writeFile;

namespace {

// Gives direct access to the field inside theSettings, for reading and for writing. The cast is
// unchecked, so use it only for rows stored as a 32-bit integer: Integer, Flag and Colour.
int32_t& IntAt(const SettingEntry& e)
{
    return *static_cast<int32_t*>(e.Field(theSettings));
}

// The same access for Real rows. On an integer row it would read eight bytes where the field has
// four.
double& RealAt(const SettingEntry& e)
{
    return *static_cast<double*>(e.Field(theSettings));
}

// The field arrives as a bare pointer that no longer knows its array length, so the capacity has
// to come from the table row.
juce::String TextAt(const SettingEntry& e)
{
    return GetSettingText(static_cast<const char16_t*>(e.Field(theSettings)), e.row->textCapacity);
}

// Selects the rows whose key is simply read into its field. Write-only rows are left out because
// load computes them, and special kinds such as recent files, save stamps and kinematics because
// they do not follow the one key, one value pattern.
bool IsPlainValue(const SettingEntry& e)
{
    switch (e.row->type)
    {
        case SettingType::Integer:
        case SettingType::Flag:
        case SettingType::Real:
        case SettingType::Text:
        case SettingType::Colour: return !e.row->writeOnly;
        default: return false;
    }
}

// The value of a field as the text the file holds, for comparisons.
juce::String FieldText(const SettingEntry& e)
{
    // The default branch reads an integer, so callers must have filtered with IsPlainValue first.
    switch (e.row->type)
    {
        case SettingType::Real: return SettingsText::FormatDouble(RealAt(e));
        case SettingType::Text: return TextAt(e);
        default: return SettingsText::FormatInt(IntAt(e));
    }
}

// Parses a saved file into a map for lookup by key. The map sorts by key, so a test about the
// order in the file must parse into MySettings::Pairs itself. A parse error is reported but does
// not stop the test, and a later at() on an absent key then throws.
std::map<juce::String, juce::String> PairsOf(const juce::File& f)
{
    MySettings::Pairs pairs;
    juce::String error;
    EXPECT_TRUE(MySettings::ParseXml(f.loadFileAsString(), "Settings", pairs, &error)) << error;
    return {pairs.begin(), pairs.end()};
}

// What the colour hook saw: how often it ran and the colours of its latest run.
struct ColourCall
{
    int calls = 0;
    CustomColours colours{};
};
// Global because the hook is registered as a plain function and has no object to write into. SetUp
// clears it, so counts start from zero in each test.
ColourCall lastColours;

void RecordColours(const CustomColours& c)
{
    ++lastColours.calls;
    lastColours.colours = c;
}

// Gives each test a fresh folder, a zeroed record and no open store. Tests open the store
// themselves, mostly through LoadFrom.
class SettingsIO : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy must be taken before the next line clears the record, as TearDown restores it
        // for tests elsewhere in the same program.
        saved = std::make_unique<SettingsData>(theSettings);
        theSettings = SettingsData{};
        theRecentFiles.clear();
        // Saving adds the minutes since this moment to tim. Starting from now keeps that at zero
        // for tests that do not deal with time.
        theAppStartTime = juce::Time::currentTimeMillis();
        lastColours = {};
        SetCustomColoursHook(nullptr);
    }

    void TearDown() override
    {
        // Closes the store while the temporary folder still exists; tmp is destroyed only after
        // TearDown has returned.
        CloseStore();
        SetCustomColoursHook(nullptr);
        theRecentFiles.clear();
        theSettings = *saved;
    }

    // One fixed path per test, so reopening the store within a test sees what the previous one
    // saved.
    juce::File SettingsFile() const { return tmp.file("Settings.settings"); }

    // Opens theMySettings over the profile file, optionally written first
    // with the given key/value pairs.
    MySettings& OpenStore(const MySettings::Pairs& contents = {})
    {
        // Must come before the file is written and the pointer replaced: the old store would
        // otherwise leak, and it would still be attached to a file that changes under it.
        CloseStore();
        // Empty contents mean "leave the file alone", not "write an empty file". After a save,
        // OpenStore() therefore reopens the saved data, which the round-trip test relies on.
        if (!contents.empty())
            writeFile(SettingsFile(), MySettings::ToXml(contents, "Settings"));
        // The global is a raw owning pointer, released by CloseStore.
        theMySettings = new MySettings(SettingsFile(), "Settings");
        return *theMySettings;
    }

    // May be called repeatedly: deleting a null pointer does nothing, and resetting it afterwards
    // prevents a second delete of the same store.
    void CloseStore()
    {
        delete theMySettings;
        theMySettings = nullptr;
    }

    // Returns the notes LoadSettings made about values it did not take as written. Kinematics
    // parameters are not part of this; they need LoadKinematicsSettings afterwards.
    juce::StringArray LoadFrom(const MySettings::Pairs& contents)
    {
        OpenStore(contents);
        return LoadSettings();
    }

    TempDir tmp;
    std::unique_ptr<SettingsData> saved;
};

} // namespace

// Compares with the table's own defaults, so it shows that load applies them to every plain row,
// not that they are the right ones.
TEST_F(SettingsIO, EmptyStoreGivesTheDefaultOfEveryKey)
{
    LoadFrom({});
    for (const auto& e : SettingEntries())
    {
        // cnt is not left at its default, since each load adds one to it; its value is checked
        // after the loop.
        if (!IsPlainValue(e) || e.key == "cnt")
            continue;
        switch (e.row->type)
        {
            case SettingType::Real: EXPECT_EQ(RealAt(e), e.Default()) << e.key; break;
            case SettingType::Text: EXPECT_EQ(TextAt(e), "") << e.key; break;
            case SettingType::Colour:
                // Default() is a floating value and a colour such as 0xff136c74 is 4279463028,
                // above the largest int32_t. Converting to uint32_t first keeps the conversion
                // defined.
                EXPECT_EQ(static_cast<uint32_t>(IntAt(e)), static_cast<uint32_t>(e.Default())) << e.key;
                break;
            default: EXPECT_EQ(IntAt(e), static_cast<int32_t>(e.Default())) << e.key; break;
        }
    }
    EXPECT_EQ(theSettings.cnt, 1);
    // 1 is the id of the kind named "Trivial", which is used when no kind is stored.
    EXPECT_EQ(theSettings.motionKinematics, 1);
    EXPECT_EQ(theRecentFiles.size(), 0);
}

TEST_F(SettingsIO, NoStoreAtAllAlsoGivesDefaults)
{
    // Guards the premise: with a store left over from elsewhere the test would pass without
    // checking anything new.
    ASSERT_EQ(theMySettings, nullptr);
    LoadSettings();
    EXPECT_EQ(theSettings.displayRefresh, 150);
    EXPECT_EQ(theSettings.cycleTime, 0.001);
    EXPECT_FALSE(SaveSettings()); // nowhere to save to
}

// Defaults written out here independently of the table, to catch a typo in it.
TEST_F(SettingsIO, KnownDefaults)
{
    LoadFrom({});
    // A reference, so the checks below read the live record.
    const auto& s = theSettings;
    EXPECT_EQ(s.displayRefresh, 150);
    EXPECT_EQ(s.display3DRefresh, 250);
    EXPECT_EQ(s.motionEngineBuffer, 131072);
    EXPECT_EQ(s.connectionPort, 4357);
    EXPECT_EQ(s.readAhead, 500);
    EXPECT_EQ(s.cycleTime, 0.001);
    EXPECT_EQ(s.machineType, 1);
    EXPECT_EQ(s.displayLogW, 542);
    EXPECT_EQ(s.displayDlgX, -1);
    EXPECT_EQ(s.thcAxis, -1);
    EXPECT_EQ(s.displayResolution, 0.1);
    // Reals are compared exactly, not within a tolerance, because a default must arrive bit for
    // bit as the literal in the table.
    EXPECT_EQ(s.motionBreakAngle[2], 2.356194490192345);
    EXPECT_EQ(s.displayCameraAngleX, -0.52359879);
    EXPECT_EQ(s.gcodeOptionalBlock, 1);
    EXPECT_EQ(s.connectionTypeUSB, 1);
    EXPECT_EQ(s.connectionTypeNetwork, 0);
    // Colour fields are signed, and with a top byte of 0xff they are negative. The cast makes the
    // comparison, and a failure message, use the plain 32-bit pattern.
    EXPECT_EQ(static_cast<uint32_t>(s.displayColorCustom), 0xff136c74u);
    EXPECT_EQ(static_cast<uint32_t>(s.color3DWireSkin), 0x80f0e68cu);
    EXPECT_EQ(static_cast<uint32_t>(s.color3DPositionG28), 0xff556b2fu);
    // Limits for the first three axes only. The other six entries of each array are expected to be
    // zero and their limits switched off.
    const double neg[3] = {-20, -20, -10}, pos[3] = {200, 350, 40};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(s.motorLimitNeg[i], i < 3 ? neg[i] : 0) << i;
        EXPECT_EQ(s.motorLimitPos[i], i < 3 ? pos[i] : 0) << i;
        EXPECT_EQ(s.motorLimitNegAct[i], i < 3 ? 1 : 0) << i;
        EXPECT_EQ(s.motorLimitPosAct[i], i < 3 ? 1 : 0) << i;
        EXPECT_EQ(s.motionLimitNeg[i], i < 3 ? neg[i] : 0) << i;
        EXPECT_EQ(s.motionLimitPosAct[i], i < 3 ? 1 : 0) << i;
        // Both order arrays start as the identity: entry i holds i.
        EXPECT_EQ(s.displayAxisOrder[i], i) << i;
        EXPECT_EQ(s.motorOutputOrder[i], i) << i;
        EXPECT_EQ(s.displayAxisEnabled[i], i < 3 ? 1 : 0) << i;
        EXPECT_EQ(s.motorStepsPerUnit[i], 100) << i;
    }
    // The expected modes and factors of the seven switch entries, index by index.
    const int mode[7] = {0, 1, 0, 0, 1, 1, 1};
    const double factor[7] = {0, 0.1, 0.1, 1, 10, 0.1, 0.01};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(s.ioMPGMode[i], mode[i]) << i;
        EXPECT_EQ(s.ioMPGModeValue[i], factor[i]) << i;
    }
}

// Loads three files in turn, with each ranged key below its range, above it and exactly on an end.
// The last one makes sure the limits themselves are accepted and not treated as outside.
TEST_F(SettingsIO, ValuesOutsideTheRangeAreLimitedToItsEnds)
{
    MySettings::Pairs below, above, atEnds;
    for (const auto& e : SettingEntries())
    {
        if (!IsPlainValue(e))
            continue;
        const auto& row = *e.row;
        // A flag's range is implied, 0 to 1, so it needs no hasRange. Flags get no entry in
        // atEnds, and check skips them in that pass.
        if (row.type == SettingType::Flag)
        {
            below.emplace_back(e.key, "-1");
            above.emplace_back(e.key, "2");
        }
        else if (row.hasRange && row.type == SettingType::Integer)
        {
            // Computed in 64 bits, so one step past the end of the int32_t range is written as
            // that number and does not wrap around to the other end.
            below.emplace_back(e.key, juce::String(static_cast<juce::int64>(row.minValue) - 1));
            above.emplace_back(e.key, juce::String(static_cast<juce::int64>(row.maxValue) + 1));
            // Integers are tested on their upper end and reals on their lower one, which is why
            // check picks different expectations when end is 0.
            atEnds.emplace_back(e.key, SettingsText::FormatInt(static_cast<int32_t>(row.maxValue)));
        }
        else if (row.hasRange && row.type == SettingType::Real)
        {
            // The step grows with the limit because adding 1 to a very large double changes
            // nothing. A limit of 0.001 gives -0.999 here, and one of -1e300 gives -2e300.
            below.emplace_back(e.key, SettingsText::FormatDouble(row.minValue - std::max(1.0, std::abs(row.minValue))));
            above.emplace_back(e.key, SettingsText::FormatDouble(row.maxValue + std::max(1.0, std::abs(row.maxValue))));
            atEnds.emplace_back(e.key, SettingsText::FormatDouble(row.minValue));
        }
    }
    // The end argument tells which file was loaded: -1 for below, 1 for above, 0 for exactly on an
    // end.
    auto check = [&](const char* what, int end) {
        for (const auto& e : SettingEntries())
        {
            if (!IsPlainValue(e))
                continue;
            const auto& row = *e.row;
            if (row.type == SettingType::Flag && end != 0)
            {
                EXPECT_EQ(IntAt(e), end > 0 ? 1 : 0) << what << " " << e.key;
            }
            // Placed after the flag check, since flags would otherwise be skipped here for having
            // no range.
            if (!row.hasRange)
                continue;
            const double expected = end < 0 ? row.minValue : row.maxValue;
            if (row.type == SettingType::Integer)
            {
                EXPECT_EQ(IntAt(e), static_cast<int32_t>(end == 0 ? row.maxValue : expected)) << what << " " << e.key;
            }
            else if (row.type == SettingType::Real)
            {
                EXPECT_EQ(RealAt(e), end == 0 ? row.minValue : expected) << what << " " << e.key;
            }
        }
    };
    LoadFrom(below);
    check("below", -1);
    LoadFrom(above);
    check("above", 1);
    LoadFrom(atEnds);
    check("at the ends", 0);
}

// A number key whose text holds no number keeps its default (what an empty
// store gives), and a note names the key and the text; colours read the hex
// digits the text holds, as ever.
TEST_F(SettingsIO, TextThatIsNotANumberKeepsTheDefaultAndIsNoted)
{
    // The comparison base is what an empty store gives, so the test stays valid when a default
    // changes.
    LoadFrom({});
    const SettingsData defaults = theSettings;
    // Includes words a C parser would accept as numbers, such as "nan" and "inf", and texts with
    // no digit at all.
    for (const char* text : {"not a number", "NaN", "nan", "inf", "-inf", "", "  ", "-", "."})
    {
        MySettings::Pairs pairs;
        // Counts the keys that must each cause one note. Colours are given the same text but not
        // counted, as they take whatever hex digits are in it.
        int numberKeys = 0;
        for (const auto& e : SettingEntries())
            if (IsPlainValue(e) && e.row->type != SettingType::Text)
            {
                pairs.emplace_back(e.key, text);
                numberKeys += e.row->type != SettingType::Colour ? 1 : 0;
            }
        // Clears the record so that a correct default must come from this load and not from the
        // previous round.
        theSettings = SettingsData{};
        const juce::StringArray notes = LoadFrom(pairs);
        // Exact equality catches both a key that is silently defaulted and one that is noted
        // twice.
        EXPECT_EQ(notes.size(), numberKeys) << text << "\n" << notes.joinIntoString("\n");
        SettingsData expected = defaults;
        for (const auto& e : SettingEntries())
        {
            if (!IsPlainValue(e) || e.row->type == SettingType::Text || e.key == "cnt")
                continue;
            // Reals and integers must equal the default, while a colour takes the value of its hex
            // digits: "inf" gives 0xf and "NaN" gives 0xa.
            if (e.row->type == SettingType::Real)
                EXPECT_EQ(RealAt(e), *static_cast<const double*>(e.Field(expected))) << text << " " << e.key;
            else if (e.row->type == SettingType::Colour)
                EXPECT_EQ(IntAt(e), SettingsText::ParseColour(text)) << e.key; // "not a number": 0xabe
            else
                EXPECT_EQ(IntAt(e), *static_cast<const int32_t*>(e.Field(expected))) << text << " " << e.key;
        }
        const juce::String note = notes.joinIntoString("\n");
        // One key stands in for the wording; the count above already covers the others.
        EXPECT_TRUE(note.contains("speedFeed: \"" + juce::String(text) + "\" is not a number; its default")) << note;
    }
}

// The case: steps per unit as NaN kept the display from turning
// -6.72 into -67200000.
TEST_F(SettingsIO, ANaNStepsPerUnitKeepsItsDefault)
{
    // Array elements have their own keys, made of the field name and the index, and their own
    // table entries.
    const auto* e = FindSettingEntry("motorStepsPerUnit0");
    // Stops here on a missing key, since the entry is dereferenced below.
    ASSERT_NE(e, nullptr);
    const juce::StringArray notes = LoadFrom({{"motorStepsPerUnit0", "NaN"}});
    EXPECT_EQ(RealAt(*e), e->Default());
    ASSERT_EQ(notes.size(), 1);
    // The whole sentence is compared, including the default in the same number format that the
    // file uses.
    EXPECT_EQ(notes[0], "motorStepsPerUnit0: \"NaN\" is not a number; its default "
                            + SettingsText::FormatDouble(e->Default()) + " is used");
}

// A number outside the range is limited to it with a note; one followed
// by other text is read as its number with a note; a whole number in
// range gives none. A text longer than its field is cut with a note.
TEST_F(SettingsIO, ValuesNotTakenAsWrittenAreNoted)
{
    // 259 characters is the longest description kept whole, so one text is over the limit and the
    // other lies exactly on it. Both strings must outlive the cases, which hold only pointers into
    // them.
    const std::string longText(300, 'd'), fittingText(259, 'd');
    // A null note means that the value must load without any remark. Surrounding blanks, as in "
    // 2500 ", do not count as other text.
    const struct { const char* key; const char* text; const char* note; } cases[] = {
        {"connectionPort", "80", "connectionPort: 80 is outside 1024 to 32768; 1024 is used"},
        {"displayCameraRotationX", "1e999", "displayCameraRotationX: 1.7976931348623157081e+308 is outside"},
        {"displayRefresh", "120abc", "displayRefresh: \"120abc\" is read as 120"},
        {"speedFeed", "1500.5 mm", "speedFeed: \"1500.5 mm\" is read as 1500.5"},
        {"jogTimeout", " 2500 ", nullptr},
        {"speedFeed", "1500.5", nullptr},
        {"units", "1", nullptr},
        {"description", longText.c_str(), "description: \"dddddddddddddddddddddddddddddddddddddddd...\" has 300 characters; its first 259 are used"},
        {"description", fittingText.c_str(), nullptr},
    };
    for (const auto& c : cases)
    {
        const juce::StringArray notes = LoadFrom({{c.key, c.text}});
        if (c.note == nullptr)
        {
            EXPECT_TRUE(notes.isEmpty()) << c.key << " = " << c.text << ": " << notes.joinIntoString("; ");
            continue;
        }
        // Exactly one note is required before notes[0] is read.
        ASSERT_EQ(notes.size(), 1) << c.key << " = " << c.text;
        // Compared by its beginning, so a case may leave out the rest of the sentence, as the
        // 1e999 one does. That number is too large for a double and is reported as the largest
        // finite one.
        EXPECT_TRUE(notes[0].startsWith(c.note)) << notes[0];
    }
}

TEST_F(SettingsIO, ReadingCases)
{
    // Expected values are held as double for both kinds of row. In "1e3" for readAhead the integer
    // reading stops at the 'e', giving 1, which is then raised to the minimum of 2. displayGrid
    // and firmware show rows whose value passes unchanged.
    const struct { const char* key; const char* text; double expected; } cases[] = {
        {"connectionPort", "80", 1024},         {"connectionPort", "99999", 32768},
        {"displayAxisOrder3", "12", 9},         {"displayAxisOrder3", "-5", -1},
        {"homeDir0", "7", 1},                   {"homeDir0", "-3", -1},
        {"displayGrid", "5", 5},                {"units", "2", 1},
        {"units", "-1", 0},                     {"deviceBuffer", "500", 128},
        {"deviceBuffer", "0", 4},               {"cycleTime", "0", 0.001},
        {"speedFeed", "1500.5", 1500.5},
        {"displayCameraPanX", "-1e300", -1e300}, {"displayCameraRotationX", "1e999", 6.283185307179586},
        {"fileRecentSize", "101", 100},         {"firmware", "-12", -12},
        {"readAhead", "1e3", 2},                {"jogTimeout", " 2500 ", 2500},
    };
    for (const auto& c : cases)
    {
        LoadFrom({{c.key, c.text}});
        const auto* e = FindSettingEntry(c.key);
        ASSERT_NE(e, nullptr) << c.key;
        // Every int32_t converts to double exactly, so the comparison below can be exact for
        // integers as well.
        const double actual = e->row->type == SettingType::Real ? RealAt(*e) : IntAt(*e);
        EXPECT_EQ(actual, c.expected) << c.key << " = " << c.text;
    }
}

TEST_F(SettingsIO, TextIsCutToTheFieldCapacity)
{
    const juce::String longText = juce::String::repeatedString("x", 300);
    // All texts are longer than their fields. The last one has 6000 characters for a field of 5200
    // units.
    LoadFrom({{"description", longText}, {"connectionPrimaryIdent", longText}, {"os", longText},
              {"gcodeSubprocedureFolders", juce::String::repeatedString("/p", 3000)}});
    // The length kept is set per key: for some it is one less than the array length, leaving room
    // for the zero.
    EXPECT_EQ(GetSettingText(theSettings.description).length(), 259);
    EXPECT_EQ(GetSettingText(theSettings.connectionPrimaryIdent).length(), 255);
    EXPECT_EQ(GetSettingText(theSettings.os).length(), 31);
    EXPECT_EQ(GetSettingText(theSettings.gcodeSubprocedureFolders).length(), 5199);
    // Checks the raw unit: with 255 characters kept, index 255 is the last one in the array and
    // must be the terminator.
    EXPECT_EQ(theSettings.connectionPrimaryIdent[255], 0);
}

TEST_F(SettingsIO, DerivedFieldsAreComputedAtLoadAndNeverRead)
{
    // The file holds wrong values for three derived fields, next to the real source
    // displayMenuSize. None of the three may reach the record.
    LoadFrom({{"displayMenuSize", "64"}, {"displayMenuDlgSize", "5"}, {"jogPotCenterR0", "9"},
              {"displayCameraPerspectiveX", "1"}, {"cnt", "41"}});
    EXPECT_EQ(theSettings.displayMenuDlgSize, 32);
    EXPECT_EQ(theSettings.displayCameraPerspectiveX, -0.5235987755982988);
    EXPECT_EQ(theSettings.displayCameraPerspectiveY, -0.5235987755982988);
    // A centre of 167 gives 41.75: the whole quotient q = 1023 / 167 is 6, r0 = 167 / (q - 2), and
    // r1 = 2 * ln(q - 1) = 2 * ln 5 = 3.2189.
    EXPECT_EQ(theSettings.jogPotCenterR0, 41.75);
    EXPECT_DOUBLE_EQ(theSettings.jogPotCenterR1, 3.2188758248682006);
    // cnt is read from the file and then increased, unlike the derived fields around it.
    EXPECT_EQ(theSettings.cnt, 42);

    LoadFrom({{"displayMenuSize", "20"}, {"jogPotCenter", "100"}});
    // A smaller source value gives 16, so the result follows displayMenuSize and is not a
    // constant.
    EXPECT_EQ(theSettings.displayMenuDlgSize, 16);
    EXPECT_EQ(theSettings.jogPotCenterR0, 100.0 / 8); // q = 10
    EXPECT_DOUBLE_EQ(theSettings.jogPotCenterR1, 2 * std::log(9.0));
}

// The fraction of the jog speed the engine and the jog panel make of a reading.
double JogFraction(double reading)
{
    // A reading of 0 gives ln 1 = 0. At the centre c, the term c / r0 + 1 equals q - 1, and ln(q -
    // 1) divided by 2 * ln(q - 1) is one half. Uses the constants of the latest load.
    return std::log(reading / theSettings.jogPotCenterR0 + 1) / theSettings.jogPotCenterR1;
}

TEST_F(SettingsIO, JogPotConstantsAreFiniteForEveryCentre)
{
    // Up to 341 the whole quotient 1023 / c gives the curve; beyond it the
    // whole quotient (2 or 1) would give infinite constants.
    LoadFrom({{"jogPotCenter", "341"}});
    // 1023 / 341 is exactly 3, the smallest quotient that works: r0 = 341 / 1 and r1 = 2 * ln 2. A
    // quotient of 2 would divide by zero in r0.
    EXPECT_EQ(theSettings.jogPotCenterR0, 341.0);
    EXPECT_DOUBLE_EQ(theSettings.jogPotCenterR1, 2 * std::log(2.0));

    // The values lie on both sides of 341 and of 511, where the whole quotient drops to 2 and then
    // to 1, and at both ends of the scale.
    for (const int centre : {1, 2, 100, 167, 341, 342, 400, 511, 512, 600, 1000, 1022, 1023})
    {
        SCOPED_TRACE(centre);
        LoadFrom({{"jogPotCenter", juce::String(centre)}});
        EXPECT_TRUE(std::isfinite(theSettings.jogPotCenterR0));
        EXPECT_TRUE(std::isfinite(theSettings.jogPotCenterR1));
        // r1 is a divisor in JogFraction, so zero is as bad as infinity.
        EXPECT_NE(theSettings.jogPotCenterR1, 0.0);
        EXPECT_EQ(JogFraction(0), 0.0);
        // At 1023 the centre is also the end of the scale, and it cannot be both one half and the
        // full fraction.
        if (centre < 1023)
        {
            EXPECT_NEAR(JogFraction(centre), 0.5, 1e-9);
        }
        // For smaller centres the rounded quotient misses the end slightly. With 167 a reading of
        // 1023 gives ln(25.5) / 3.2189, about 1.006, so exactly 1 is not demanded there.
        if (centre > 341)
        {
            EXPECT_NEAR(JogFraction(1023), 1.0, 1e-9); // the whole scale is used
        }
        // Steps of 31 meet both ends, since 33 * 31 = 1023.
        for (int reading = 0; reading <= 1023; reading += 31)
            EXPECT_TRUE(std::isfinite(JogFraction(reading))) << reading;

        // The saved texts are checked as well, because an infinite value would be written as a
        // word that is not a number when read again.
        ASSERT_TRUE(SaveSettings());
        const auto pairs = PairsOf(SettingsFile());
        for (const char* key : {"jogPotCenterR0", "jogPotCenterR1"})
        {
            const auto text = pairs.at(key);
            EXPECT_FALSE(text.containsIgnoreCase("inf") || text.containsIgnoreCase("nan")) << key << " " << text;
            EXPECT_TRUE(std::isfinite(SettingsText::ParseDouble(text))) << key << " " << text;
        }
    }
}

TEST_F(SettingsIO, SaveWritesTheJogPotConstantsOfTheCentre)
{
    // A centre set after the load (the settings page) with constants that do
    // not belong to it.
    LoadFrom({});
    // Sets the fields directly, the way a change after load reaches the record, with constants
    // that must not survive the save.
    theSettings.jogPotCenter = 600;
    theSettings.jogPotCenterR0 = std::numeric_limits<double>::infinity();
    theSettings.jogPotCenterR1 = -std::numeric_limits<double>::infinity();
    ASSERT_TRUE(SaveSettings());
    // SaveSettings recomputes the constants from the centre and corrects the record as well as the
    // file, so both are compared with the same function's result.
    const auto expected = DeriveJogPotConstants(600);
    EXPECT_EQ(theSettings.jogPotCenterR0, expected.r0);
    EXPECT_EQ(theSettings.jogPotCenterR1, expected.r1);
    const auto pairs = PairsOf(SettingsFile());
    EXPECT_EQ(pairs.at("jogPotCenter"), "600");
    EXPECT_EQ(SettingsText::ParseDouble(pairs.at("jogPotCenterR0")), expected.r0);
    EXPECT_EQ(SettingsText::ParseDouble(pairs.at("jogPotCenterR1")), expected.r1);
}

// The first load counts 1 and the save stores it, so the second load, over the same open store,
// must arrive at 2.
TEST_F(SettingsIO, EveryLoadCountsAStartAndClearsPasswordEntered)
{
    LoadFrom({});
    ASSERT_TRUE(SaveSettings());
    // Set by hand after the save to show that load resets it and does not carry an unlocked state
    // over.
    theSettings.passwordEntered = 1;
    LoadSettings();
    EXPECT_EQ(theSettings.cnt, 2);
    EXPECT_EQ(theSettings.passwordEntered, 0);
}

TEST_F(SettingsIO, LoadLeavesProfileFieldsAndNoSaveAlone)
{
    // Both values are put in before the load. The file then offers different ones under the same
    // names, which must be ignored.
    SetSettingText(theSettings.profileName, "Mill");
    theSettings.noSave = 1;
    LoadFrom({{"noSave", "0"}, {"profileName", "Other"}});
    EXPECT_EQ(GetSettingText(theSettings.profileName), "Mill");
    EXPECT_EQ(theSettings.noSave, 1);
}

// Load, save and load again give the same record, for values all over the table.
TEST_F(SettingsIO, LoadSaveLoadIsAFixedPoint)
{
    // Starts from a loaded record, so the fields that are not randomised below hold consistent
    // values.
    OpenStore();
    LoadSettings();
    // A fixed seed makes the values the same in each run, so a failure can be repeated.
    std::mt19937 random(12345);
    // Covers what XML text could lose: line ends, tabs, markup characters, blanks only, a
    // character outside the 16-bit range, and a text longer than most fields.
    const juce::String samples[] = {"", "plain", "C:\\Programs\\Korvander", "tab\there\r\nnext",
                                    juce::String(juce::CharPointer_UTF8("\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80")),
                                    "<xml> & \"quotes\"", "  ", juce::String::repeatedString("long", 400)};
    for (const auto& e : SettingEntries())
    {
        if (!IsPlainValue(e))
            continue;
        const auto& row = *e.row;
        // Rows without a range get an arbitrary span of a million each way. Values stay inside
        // real ranges because load would limit others and the round trip would differ.
        const double lo = row.hasRange ? row.minValue : -1e6, hi = row.hasRange ? row.maxValue : 1e6;
        std::uniform_real_distribution<double> real(lo, hi);
        switch (row.type)
        {
            case SettingType::Real: RealAt(e) = real(random); break;
            // Rounding down cannot go below a whole lower limit, whereas the upper end itself is
            // practically never drawn.
            case SettingType::Integer: IntAt(e) = static_cast<int32_t>(std::floor(real(random))); break;
            case SettingType::Flag: IntAt(e) = static_cast<int32_t>(random() % 2); break;
            case SettingType::Colour: IntAt(e) = static_cast<int32_t>(random()); break;
            case SettingType::Text:
            {
                auto* field = static_cast<char16_t*>(e.Field(theSettings));
                // Applies the same limit that load uses. A longer text would be stored here in
                // full, cut when read back, and then look like a loss.
                SetSettingText(field, row.textCapacity, samples[random() % std::size(samples)], row.textLimit);
                break;
            }
            default: break;
        }
    }
    // A clear text here would be turned into a verifier on the next load, so a finished verifier
    // is used.
    SetSettingText(theSettings.password, MakePasswordVerifier("pw"));
    const auto before = std::make_unique<SettingsData>(theSettings);

    ASSERT_TRUE(SaveSettings());
    // Called without contents, so the file just saved is kept. A new store proves that the values
    // come from disk and not from memory.
    OpenStore(); // a fresh store over the written file
    ASSERT_TRUE(theMySettings->LoadedOk());
    LoadSettings();
    for (const auto& e : SettingEntries())
    {
        if (!IsPlainValue(e) || e.key == "cnt")
            continue;
        // Texts are compared over their full capacity, so leftovers behind the terminator count as
        // a difference too.
        const auto size = e.row->type == SettingType::Real ? sizeof(double)
                        : e.row->type == SettingType::Text ? e.row->textCapacity * sizeof(char16_t)
                                                           : sizeof(int32_t);
        // A comparison of bytes shows that the decimal text restores a double exactly, not just
        // closely.
        EXPECT_EQ(std::memcmp(e.Field(*before), e.Field(theSettings), size), 0)
            << e.key << ": " << FieldText(e);
    }
    // The one expected change: the second load has counted another start.
    EXPECT_EQ(theSettings.cnt, before->cnt + 1);

    // From here on the derived values agree with their sources too, and the
    // whole file stays the same from one round to the next.
    ASSERT_TRUE(SaveSettings());
    const auto firstFile = PairsOf(SettingsFile());
    OpenStore();
    LoadSettings();
    ASSERT_TRUE(SaveSettings());
    const auto secondFile = PairsOf(SettingsFile());
    // Equal sizes together with the lookups below rule out a key that appears or vanishes between
    // rounds.
    ASSERT_EQ(firstFile.size(), secondFile.size());
    // cnt grows with each load, and the end stamp is the time of the save, so these two may
    // differ.
    for (const auto& [key, value] : firstFile)
        if (key != "cnt" && key != "applicatonEnd")
        {
            EXPECT_EQ(secondFile.at(key), value) << key;
        }
}

TEST_F(SettingsIO, SavedFileHoldsEveryKeyInItsTextForm)
{
    LoadFrom({});
    ASSERT_TRUE(SaveSettings());
    const auto pairs = PairsOf(SettingsFile());
    // The three kinds left out do not write a single key under the name of their row; some of
    // their keys are checked by name below.
    for (const auto& e : SettingEntries())
        if (e.row->type != SettingType::RecentFiles && e.row->type != SettingType::SaveStamps
            && e.row->type != SettingType::Kinematics)
        {
            EXPECT_EQ(pairs.count(e.key), 1u) << e.key;
        }
    // Reals are written with up to 20 significant digits, which exposes the double nearest to 0.1.
    // Values that are exact in binary, such as 41.75, stay short.
    EXPECT_EQ(pairs.at("displayResolution"), "0.10000000000000000555");
    EXPECT_EQ(pairs.at("speedTraverse"), "2400");
    EXPECT_EQ(pairs.at("displayColorCustom"), "0xff136c74");
    EXPECT_EQ(pairs.at("displayMenuDlgSize"), "20");
    EXPECT_EQ(pairs.at("jogPotCenterR0"), "41.75");
    EXPECT_EQ(pairs.at("version"), "20180917");
    EXPECT_EQ(pairs.at("motionKinematics"), "Trivial");
    EXPECT_EQ(pairs.at("fileRecentCount"), "0");
    EXPECT_EQ(pairs.at("cnt"), "1");
    const auto stamp = pairs.at("applicatonStart");
    EXPECT_EQ(stamp.length(), 19);
    // The pattern is split into pieces because two question marks followed by a slash form a
    // trigraph in older C++ standards and would be read as a backslash.
    EXPECT_TRUE(stamp.matchesWildcard("????" "/" "??" "/" "?? ??:??:??", false)) << stamp;

    // A new file starts with the password and the stamps, limits of one axis together.
    MySettings::Pairs ordered;
    ASSERT_TRUE(MySettings::ParseXml(SettingsFile().loadFileAsString(), "Settings", ordered, nullptr));
    // Stops before the indexed reads below if the file holds too few entries.
    ASSERT_GT(ordered.size(), 5u);
    EXPECT_EQ(ordered[0].first, "password");
    EXPECT_EQ(ordered[1].first, "applicatonStart");
    EXPECT_EQ(ordered[2].first, "applicatonEnd");
    EXPECT_EQ(ordered[3].first, "version");
    EXPECT_EQ(ordered[4].first, "firmware");
}

TEST_F(SettingsIO, SavedFilePassesXmllint)
{
    // Depends on an outside program; without it the macro handles the missing package.
    if (!juce::File("/usr/bin/xmllint").existsAsFile())
        KORV_SKIP_WITHOUT_PACKAGE("libxml2-utils", "xmllint is not installed");
    LoadFrom({});
    // The note contains markup characters, a line break and control character 3, which XML 1.0
    // does not permit in a document. The writer has to turn all of this into something a strict
    // parser accepts.
    SetSettingText(theSettings.notes, "a < b & c\r\n" + juce::String::charToString(3));
    ASSERT_TRUE(SaveSettings());
    juce::ChildProcess lint;
    ASSERT_TRUE(lint.start(juce::StringArray{"xmllint", "--noout", SettingsFile().getFullPathName()},
                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reads the output to its end before waiting, so the child cannot block on a full pipe, and
    // keeps it for the failure message.
    const auto output = lint.readAllProcessOutput();
    lint.waitForProcessToFinish(10000);
    EXPECT_EQ(lint.getExitCode(), 0u) << output;
}

TEST_F(SettingsIO, TimeAddsTheMinutesSinceTheStart)
{
    LoadFrom({{"tim", "1000"}});
    // Moves the start 90 minutes and 10 seconds back. The extra seconds keep the result at 90
    // whole minutes even if the save takes a while, so 1000 becomes 1090.
    theAppStartTime = juce::Time::currentTimeMillis() - (90 * 60 + 10) * 1000;
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(theSettings.tim, 1090);
    EXPECT_EQ(PairsOf(SettingsFile()).at("tim"), "1090");
}

TEST_F(SettingsIO, NoSaveKeepsTheFileOnDiskUntouched)
{
    LoadFrom({{"displayRefresh", "200"}});
    // Taken after the load, as the reference for each later comparison.
    const auto before = readFile(SettingsFile());
    theSettings.noSave = 1;
    theSettings.displayRefresh = 999;
    // Reports success although nothing is written: with noSave set, leaving the disk alone is the
    // intended result.
    EXPECT_TRUE(SaveSettings());
    EXPECT_EQ(theMySettings->ReadText("displayRefresh"), "999"); // in the store
    EXPECT_EQ(readFile(SettingsFile()), before);                // not on disk
    // A change made directly in the store, after the save, must be held back too.
    theMySettings->setValue("later", "change");
    EXPECT_EQ(readFile(SettingsFile()), before);
    CloseStore(); // not even on destruction
    EXPECT_EQ(readFile(SettingsFile()), before);
}

TEST_F(SettingsIO, FailedWriteIsReported)
{
    const auto blocker = tmp.file("profile");
    // A regular file takes the place of the parent folder, so neither the folder nor the settings
    // file can be created.
    writeFile(blocker, "a file where the folder should be");
    // Built directly, since OpenStore knows only the usual path. TearDown still deletes it through
    // the global pointer.
    theMySettings = new MySettings(blocker.getChildFile("Settings.settings"), "Settings");
    LoadSettings();
    EXPECT_FALSE(SaveSettings());
}

TEST_F(SettingsIO, CorruptFileGivesDefaultsAndIsKeptBeforeTheFirstSave)
{
    // The closing root tag is missing. The value 300 is readable, yet it must not be used from a
    // document that failed to parse.
    writeFile(SettingsFile(), "<?xml version=\"1.0\"?><Settings><displayRefresh>300</displayRefresh>");
    // Opened directly because OpenStore would replace the broken text with well-formed XML.
    theMySettings = new MySettings(SettingsFile(), "Settings");
    EXPECT_FALSE(theMySettings->LoadedOk());
    EXPECT_TRUE(theMySettings->LoadError().isNotEmpty());
    LoadSettings();
    EXPECT_EQ(theSettings.displayRefresh, 150);
    ASSERT_TRUE(SaveSettings());
    // The first save after a failed load moves the unreadable content aside unchanged, so the
    // user's data is not overwritten for good.
    EXPECT_EQ(readFile(tmp.file("Settings.settings.bad")),
              "<?xml version=\"1.0\"?><Settings><displayRefresh>300</displayRefresh>");
    EXPECT_EQ(PairsOf(SettingsFile()).at("displayRefresh"), "150");
}

TEST_F(SettingsIO, ColourReadingAndWriting)
{
    // The reader collects hex digits and skips other characters, so "none" yields only its 'e'.
    // Nine digits keep the lowest eight, and six digits leave the alpha byte zero.
    const struct { const char* text; uint32_t value; } cases[] = {
        {"0x80ff0000", 0x80ff0000u}, {"ff0000", 0x00ff0000u}, {"0x80", 0x80u},
        {"0x1ff136c74", 0xff136c74u}, {"none", 0xeu}, {"", 0u}, {"xyz", 0u},
    };
    for (const auto& c : cases)
    {
        LoadFrom({{"color3DBack", c.text}});
        EXPECT_EQ(static_cast<uint32_t>(theSettings.color3DBack), c.value) << c.text;
    }
    theSettings.color3DBack = 0x80;
    ASSERT_TRUE(SaveSettings());
    // Written without leading zeros, so the text has only as many digits as the value needs.
    EXPECT_EQ(PairsOf(SettingsFile()).at("color3DBack"), "0x80");
}

TEST_F(SettingsIO, ColourHookReceivesTheCustomColoursAfterEveryLoad)
{
    SetCustomColoursHook(&RecordColours);
    // Two colours come from the file and three are left at their defaults, so a mix-up between the
    // members would show.
    LoadFrom({{"displayColorCustom", "0x11223344"}, {"displayColorCustomMotors", "0x80"}});
    ASSERT_EQ(lastColours.calls, 1);
    EXPECT_EQ(static_cast<uint32_t>(lastColours.colours.base), 0x11223344u);
    EXPECT_EQ(static_cast<uint32_t>(lastColours.colours.work), 0xffffa500u);
    EXPECT_EQ(static_cast<uint32_t>(lastColours.colours.machine), 0xff39ff14u);
    EXPECT_EQ(static_cast<uint32_t>(lastColours.colours.motors), 0x80u);
    EXPECT_EQ(static_cast<uint32_t>(lastColours.colours.gcode), 0xff3090bbu);
    // A second load over the same store calls the hook again even though no colour has changed.
    LoadSettings();
    EXPECT_EQ(lastColours.calls, 2);
    // A null hook ends the calls and must be accepted by load itself.
    SetCustomColoursHook(nullptr);
    LoadSettings();
    EXPECT_EQ(lastColours.calls, 2);
}

TEST_F(SettingsIO, RecentFilesKeepOnlyExistingEntriesInOrder)
{
    // A folder counts as an existing entry. deleted.nc is never created and stands for a file that
    // has gone since the last session.
    const auto a = tmp.file("a.nc"), b = tmp.file("b.nc"), folder = tmp.file("sub");
    writeFile(a, "G0");
    writeFile(b, "G0");
    folder.createDirectory();
    LoadFrom({{"fileRecentCount", "4"},
              {"fileRecent0", tmp.file("deleted.nc").getFullPathName()},
              {"fileRecent1", a.getFullPathName()},
              {"fileRecent2", ""},
              {"fileRecent3", folder.getFullPathName()},
              {"fileRecent4", b.getFullPathName()}}); // beyond the count
    // Of the four entries within the count, the missing path and the empty one are dropped and the
    // rest close up in their old order. b exists, but its index 4 is past the count.
    EXPECT_EQ(theRecentFiles, juce::StringArray(a.getFullPathName(), folder.getFullPathName()));

    ASSERT_TRUE(SaveSettings());
    const auto pairs = PairsOf(SettingsFile());
    // The shortened list is renumbered from 0, so the folder moves from index 3 to 1.
    EXPECT_EQ(pairs.at("fileRecentCount"), "2");
    EXPECT_EQ(pairs.at("fileRecent0"), a.getFullPathName());
    EXPECT_EQ(pairs.at("fileRecent1"), folder.getFullPathName());
    EXPECT_EQ(pairs.at("fileRecent4"), b.getFullPathName()); // stale keys stay, unread
}

TEST_F(SettingsIO, RecentFilesStopAtTheListSize)
{
    MySettings::Pairs pairs = {{"fileRecentCount", "5"}};
    juce::StringArray paths;
    for (int i = 0; i < 5; ++i)
    {
        const auto f = tmp.file("p" + juce::String(i) + ".nc");
        writeFile(f, "x");
        paths.add(f.getFullPathName());
        pairs.emplace_back("fileRecent" + juce::String(i), f.getFullPathName());
    }
    // Added last so that the second half of the test can change it through pairs.back(). It also
    // shows that the size takes effect although it follows the entries in the file.
    pairs.emplace_back("fileRecentSize", "2");
    LoadFrom(pairs);
    EXPECT_EQ(theRecentFiles, juce::StringArray(paths[0], paths[1]));

    // A size of zero empties the list even though five valid files are named.
    pairs.back().second = "0";
    LoadFrom(pairs);
    EXPECT_EQ(theRecentFiles.size(), 0);

    // An absurd count with few keys ends quickly.
    LoadFrom({{"fileRecentCount", "2000000000"}, {"fileRecent0", paths[3]}});
    // The loop must end when the keys run out instead of counting to two billion.
    EXPECT_EQ(theRecentFiles, juce::StringArray(paths[3]));
}

namespace {

// A kinematics kind with parameters, registered only inside the tests below.
class TestArm : public KinematicsBase
{
public:
    // Has to match the id given at registration, since the record keeps that number.
    int GetIdx() const override { return 7; }
    // Records what was applied instead of computing anything, so a test can see both the values
    // and the number of calls.
    void SetParameters(const std::vector<double>& v) override { applied = v; ++applyCount; }
    // Supplies the defaults by appending to the caller's vector, in the order of the parameter
    // names.
    void GetParameters(std::vector<double>& v) const override { v.insert(v.end(), {100.0, 5.0}); }
    // The three motion functions only fill in the interface; these tests deal with storing
    // parameters and never need a position.
    bool Forward(const double*, double*) override { return false; }
    bool Inverse(const double*, double*) override { return false; }
    bool Limits(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override { return false; }
    // Static because the tests hold the registered item and not the kinematics object behind it.
    // The values outlive a test, so the counter is reset before use.
    static inline std::vector<double> applied;
    static inline int applyCount = 0;
};

} // namespace

TEST_F(SettingsIO, KinematicsKindIsStoredByNameAndKeptAsId)
{
    // Names are matched without regard to case, and an empty or unknown name falls back to the
    // trivial kind.
    const struct { const char* name; int id; } cases[] = {{"Trivial", 1}, {"TRIVIAL", 1}, {"", 1}, {"Nope", 1}};
    for (const auto& c : cases)
    {
        LoadFrom({{"motionKinematics", c.name}});
        EXPECT_EQ(theSettings.motionKinematics, c.id) << c.name;
    }
    LoadFrom({{"motionKinematics", "Nope"}});
    ASSERT_TRUE(SaveSettings());
    // The fallback is final: the save writes the name of the kind in use, and the unknown name is
    // gone from the file.
    EXPECT_EQ(PairsOf(SettingsFile()).at("motionKinematics"), "Trivial");

    theSettings.motionKinematics = 99; // no such kind
    ASSERT_TRUE(SaveSettings());
    // An id without a registered kind has no name to write. The empty text then loads as kind 1,
    // as the first part shows.
    EXPECT_EQ(PairsOf(SettingsFile()).at("motionKinematics"), "");
}

TEST_F(SettingsIO, KinematicsParametersLoadWithTheKindsDefaultsAndSave)
{
    // Must exist before the load, because the stored name is looked up among the registered kinds.
    // The registration ends with this object's scope.
    KinematicsItemStore<TestArm> arm(7, "Arm", "Test arm", {"Length", "Offset"});
    TestArm::applyCount = 0;

    // Only Length is given, and the kind is named in lower case.
    OpenStore({{"motionKinematics_Arm_Length", "250.5"}, {"motionKinematics", "arm"}});
    LoadSettings();
    EXPECT_EQ(theSettings.motionKinematics, 7);
    // A second step after LoadSettings, which settles only the kind; this one reads the parameters
    // and hands them to it.
    LoadKinematicsSettings();
    EXPECT_EQ(arm.GetParamValue(0), 250.5);
    EXPECT_EQ(arm.GetParamValue(1), 5.0); // the kind's default
    // Both values must be passed on in a single call, so the kind is never set up with half of its
    // parameters.
    EXPECT_EQ(TestArm::applyCount, 1);
    EXPECT_EQ(TestArm::applied, (std::vector<double>{250.5, 5.0}));

    arm.SetParamValue(1, 0.1);
    ASSERT_TRUE(SaveSettings());
    const auto pairs = PairsOf(SettingsFile());
    // Saved under the registered spelling, not the "arm" found in the file.
    EXPECT_EQ(pairs.at("motionKinematics"), "Arm");
    EXPECT_EQ(pairs.at("motionKinematics_Arm_Length"), "250.5");
    EXPECT_EQ(pairs.at("motionKinematics_Arm_Offset"), "0.10000000000000000555");
    // The trivial kind has no parameters, so no key with an empty parameter name may appear.
    EXPECT_EQ(pairs.count("motionKinematics_Trivial_"), 0u);
}

TEST_F(SettingsIO, KinematicsParameterKeysAreWrittenAsTheyAre)
{
    // A parameter name starting with 'x' puts "_x" into the key, which looks like the start of an
    // escape sequence in an element name.
    KinematicsItemStore<TestArm> gantry(7, "Gantry", "Test gantry", {"xOffset", "Length"});
    // Survives the load below because LoadFrom does not touch kinematics parameters.
    gantry.SetParamValue(0, 12.5);
    LoadFrom({});
    ASSERT_TRUE(SaveSettings());
    // Looks at the raw text, as parsing would decode an escaped name and hide the difference.
    const auto text = readFile(SettingsFile());
    EXPECT_NE(text.find("<motionKinematics_Gantry_xOffset>12.5</motionKinematics_Gantry_xOffset>"), std::string::npos);
    EXPECT_EQ(text.find("_x00005F_"), std::string::npos);
    EXPECT_EQ(PairsOf(SettingsFile()).at("motionKinematics_Gantry_xOffset"), "12.5");

    // A file written with the escaped form still loads, and the next save
    // writes the plain form.
    const std::string old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>"
                            "<motionKinematics_Gantry_x00005F_xOffset>3.25</motionKinematics_Gantry_x00005F_xOffset>"
                            "</Settings>\n";
    // The store is closed before its file is replaced, and the text is written directly because
    // ToXml would produce the plain form. The escape stands for the underscore, whose code is
    // 0x5F.
    CloseStore();
    writeFile(SettingsFile(), old);
    theMySettings = new MySettings(SettingsFile(), "Settings");
    LoadSettings();
    LoadKinematicsSettings();
    EXPECT_EQ(gantry.GetParamValue(0), 3.25);
    // Length is missing from the old file and takes the second default of the kind.
    EXPECT_EQ(gantry.GetParamValue(1), 5.0);
    ASSERT_TRUE(SaveSettings());
    const auto pairs = PairsOf(SettingsFile());
    EXPECT_EQ(pairs.at("motionKinematics_Gantry_xOffset"), "3.25");
    // Rules out a save that adds the plain key and leaves the escaped one beside it.
    EXPECT_EQ(readFile(SettingsFile()).find("_x00005F_"), std::string::npos);
}

TEST_F(SettingsIO, OldClearTextPasswordBecomesAVerifier)
{
    LoadFrom({{"password", "hunter2"}});
    // A copy of the text, so it can be compared after later loads have overwritten the field.
    const auto stored = GetSettingText(theSettings.password);
    // The conversion happens during the load itself, before anything is saved.
    EXPECT_TRUE(IsPasswordVerifier(stored));
    EXPECT_TRUE(CheckSettingsPassword("hunter2"));
    EXPECT_FALSE(CheckSettingsPassword("hunter3"));
    ASSERT_TRUE(SaveSettings());
    const auto text = readFile(SettingsFile());
    // The search covers the whole file, so the clear text may not remain under another key either.
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(PairsOf(SettingsFile()).at("password"), stored);

    // A verifier is kept as it is.
    LoadFrom({{"password", stored}});
    // Converting it again would make a verifier of the verifier, and the user's password would
    // stop matching.
    EXPECT_EQ(GetSettingText(theSettings.password), stored);
    LoadFrom({{"password", ""}});
    EXPECT_EQ(GetSettingText(theSettings.password), "");
    // An empty field means that no password is set, so any input passes. It must stay empty and
    // not become the verifier of an empty text.
    EXPECT_TRUE(CheckSettingsPassword("anything"));
}
