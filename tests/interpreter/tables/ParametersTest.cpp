// Named parameter maps and "Parameters.txt".
#include "interpreter/Interp.h"

#include "interpreter/InterpTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace Interpreter;
using interptest::NewInterp;

namespace {

// Registers the 27 values the file begins with, bound to the modal state,
// as the start-up registration does.
void RegisterFixedNames(InterpCls& interp)
{
    struct Group {
        const char* prefix;
        AxisVector* values;
        int firstId;
    };
    ModalState& m = interp.runtime.modal;
    // Each group takes nine ids in a row: 83 to 91, 150 to 158 and 159 to 167.
    const Group groups[] = {{"_workoff_", &m.workOffsets, 83}, {"_home1_", &m.home1, 150}, {"_home2_", &m.home2, 159}};
    // The order must match AxisPtr, since the same index picks both the letter and the variable.
    const char letters[] = "xyzabcuvw";
    for (const Group& g : groups) {
        for (int axis = 0; axis < kAxisCount; ++axis) {
            // Axes 3 to 5, the letters a, b and c, get unit class 2 and the others 1. The last
            // argument makes the entries persistent, so that they belong to what is saved.
            interp.runtime.systemParams.Set(std::string(g.prefix) + letters[axis], 0.0, g.firstId + axis,
                                            g.values->AxisPtr(axis), axis >= 3 && axis <= 5 ? 2 : 1, true);
        }
    }
}

juce::File DataFile(const char* name)
{
    return korvtest::dataDir().getChildFile("interpreter").getChildFile(name);
}

} // namespace

TEST(NamedParams, NamesIgnoreCaseAndUnknownNamesReadNaN)
{
    NamedParamMap map;
    map.Set("_Foo", 3.0);
    EXPECT_EQ(map.Get("_foo"), 3.0);
    EXPECT_EQ(map.Get("_FOO"), 3.0);
    // Both spellings lead to the very same entry, not to two with equal values.
    EXPECT_EQ(map.Find("_foo"), map.Find("_Foo"));
    EXPECT_EQ(map.Find("_bar"), nullptr);
    // Get gives NaN for an unknown name, so a missing parameter can be told from one that holds 0.
    EXPECT_TRUE(std::isnan(map.Get("_bar")));
    EXPECT_EQ(map.Count(), 1u);
    // The map keeps its keys in lower case, whatever spelling was used to set them.
    EXPECT_EQ(map.GetEntries().count("_foo"), 1u);
}

TEST(NamedParams, SetFollowsTheEntryKinds)
{
    NamedParamMap map;
    double bound = 0.0;

    // A new entry takes every field; a plain one with a bound variable writes it.
    NamedParam* plain = map.Set("_jog", 2.5, kSystemIdPlain, &bound, kUnitLength, true);
    EXPECT_EQ(plain->value, 2.5);
    EXPECT_EQ(bound, 2.5);
    EXPECT_TRUE(plain->persistent);
    // The null variable, the other unit class and the false flag of this call replace nothing in
    // the existing entry. Its binding stays, which is why bound follows the new value.
    map.Set("_jog", 4.0, kSystemIdPlain, nullptr, kUnitPlain, false);
    EXPECT_EQ(bound, 4.0);
    EXPECT_TRUE(plain->persistent); // the flag of an existing entry stays
    EXPECT_EQ(plain->unitClass, kUnitLength);

    // An entry loaded before registration meets its id and variable.
    NamedParam* loaded = map.Set("_late", 7.0, kSystemIdUnknown, nullptr, kUnitUnknown, true);
    EXPECT_EQ(loaded->value, 7.0);
    double target = 0.0;
    map.Set("_late", 0.0, kSystemIdPlain, &target, kUnitAngle, false);
    EXPECT_EQ(loaded->systemId, kSystemIdPlain);
    EXPECT_EQ(loaded->boundValue, &target);
    EXPECT_EQ(loaded->unitClass, kUnitAngle);
    EXPECT_EQ(target, 0.0); // the plain write of the call then stores its value
    EXPECT_EQ(loaded->value, 0.0);

    // A system id without an owner reads 0.
    NamedParam* system = map.Set("_x", 5.0, 1, nullptr, kUnitLength, false);
    EXPECT_EQ(system->value, 0.0);
    // Writing by name does not help either: the value of a system id comes from an owner, and this
    // map has none.
    map.Set("_x", 9.0);
    EXPECT_EQ(map.Get("_x"), 0.0);
}

TEST(NamedParams, RefusedSystemWriteChangesNothing)
{
    auto interp = NewInterp();
    NamedParamMap& map = interp->runtime.systemParams;
    // System id 1 reads the X of the work position from the interpreter that owns the map, so _x
    // gives 3 whatever value is passed to Set.
    interp->runtime.workPosition.X = 3.0;
    map.Set("_x", 0.0, 1, nullptr, kUnitLength, false);
    map.Set("_x", 12.0); // the work position cannot be written
    EXPECT_EQ(map.Find("_x")->systemId, 1);
    EXPECT_EQ(map.Get("_x"), 3.0);
    EXPECT_EQ(interp->runtime.workPosition.X, 3.0);
}

TEST(NamedParams, CopyFromKeepsOwnEntriesAndRebindsToTheOwnState)
{
    auto source = NewInterp();
    auto copy = NewInterp();
    NamedParamMap& from = source->runtime.systemParams;
    from.Set("_a", 1.0);
    from.Set("_b", 2.0, kSystemIdPlain, nullptr, kUnitLength, true);
    // Bound to a variable inside the source's own modal state, while _setting below is bound to
    // one outside any interpreter.
    from.Set("_off", 0.0, 83, &source->runtime.modal.workOffsets.X, kUnitLength, true);
    double outside = 0.0;
    from.Set("_setting", 0.0, 519, &outside, kUnitPlain, false);
    copy->runtime.systemParams.Set("_own", 5.0);

    // The result is the number of entries taken over; the copy's own _own is not counted and
    // stays.
    EXPECT_EQ(copy->runtime.systemParams.CopyFrom(from), 4);
    NamedParamMap& to = copy->runtime.systemParams;
    EXPECT_EQ(to.Get("_a"), 1.0);
    EXPECT_EQ(to.Get("_own"), 5.0);
    EXPECT_TRUE(to.Find("_b")->persistent);
    EXPECT_EQ(to.Find("_b")->unitClass, kUnitLength);
    EXPECT_EQ(to.Find("_off")->systemId, 83);
    // The binding moves to the same member of the copy's state. If it still pointed at the source,
    // a write through the copy would change the other interpreter.
    EXPECT_EQ(to.Find("_off")->boundValue, &copy->runtime.modal.workOffsets.X);
    // A variable outside the source's state has no counterpart in the copy, so both maps share it.
    EXPECT_EQ(to.Find("_setting")->boundValue, &outside);
}

TEST(NamedParams, RecentNamesAreFoundAsTheMapFindsThemInAnyCase)
{
    // Names found lately are looked up among the recent ones first (as
    // bytes, then folded); the answers are those of the map itself.
    NamedParamMap map;
    map.Set("radius", 50.0);
    map.Set("Angle", 30.0);
    map.Set("_x1", 1.0);
    map.Set("a_b-c.d", 2.0);
    struct Case {
        const char* name;
        double value; // NaN: not in the map
    };
    // NaN serves as the mark for "not there"; since it never compares equal to itself, the loop
    // has to ask isnan.
    constexpr double kNotThere = std::numeric_limits<double>::quiet_NaN();
    // The names mix spellings of the same entry with near misses: one letter short, one too many,
    // two swapped, or another last character.
    const Case cases[] = {
        {"radius", 50.0}, {"RADIUS", 50.0}, {"Radius", 50.0}, {"angle", 30.0}, {"ANGLE", 30.0},
        {"_X1", 1.0},     {"_x1", 1.0},     {"A_B-C.D", 2.0}, {"radiu", kNotThere},  {"radiusx", kNotThere},
        {"angel", kNotThere},   {"_x2", kNotThere},     {"a_b-c.e", kNotThere},
    };
    // The first round brings the names among the recent ones and the later rounds meet them there,
    // so both ways of finding a name are checked against the same answers.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const double value = map.Get(c.name);
            if (std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(value)) << value;
                EXPECT_EQ(map.Find(c.name), nullptr);
            } else {
                EXPECT_EQ(value, c.value);
                // Compares addresses: the quick way must give the map's own entry, not a copy that
                // would miss later writes.
                EXPECT_EQ(map.Find(c.name), &map.GetEntries().at(NamedParamMap::KeyOf(c.name)));
            }
        }
    }
    // Looking up the unknown names has added nothing.
    EXPECT_EQ(map.Count(), 4u);
}

TEST(NamedParams, OverLongNamesAreCutForTheLookUp)
{
    NamedParamMap map;
    // 511 is exactly the length that is kept, so whatever is appended falls away and all three
    // spellings share one key.
    const std::string base(511, 'n');
    map.Set(base + "first", 1.0);
    EXPECT_EQ(map.Get(base + "second"), 1.0); // the same 511 characters
    EXPECT_EQ(map.Get(base), 1.0);
    EXPECT_EQ(map.GetEntries().begin()->first.size(), 511u);
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
}

TEST(Parameters, FileRoundTripMatchesExpectedBytes)
{
    korvtest::TempDir tmp;
    const std::string expected = korvtest::readFile(DataFile("Parameters.expected.txt"));

    auto interp = NewInterp();
    // Registered before loading, so that the values from the file go straight into the bound
    // variables.
    RegisterFixedNames(*interp);
    ASSERT_EQ(interp->LoadParameters(DataFile("Parameters.txt").getFullPathName()), 0);
    // Registered names receive the value and their variable directly.
    EXPECT_EQ(interp->runtime.modal.workOffsets.X, 12.5);
    EXPECT_EQ(interp->runtime.modal.workOffsets.Y, -1.0);
    EXPECT_EQ(interp->runtime.modal.home1.Z, 50.0);
    // Other names become persistent entries of unknown id and unit class.
    const NamedParam* mine = interp->runtime.systemParams.Find("_myvalue");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->value, 7.0);
    EXPECT_EQ(mine->systemId, kSystemIdUnknown);
    EXPECT_EQ(mine->unitClass, kUnitUnknown);
    EXPECT_TRUE(mine->persistent);
    EXPECT_EQ(interp->runtime.systemParams.Find("lonely"), nullptr);
    EXPECT_EQ(interp->runtime.systemParams.Find("novalue"), nullptr);

    const juce::File saved = tmp.file("Parameters.txt");
    // LoadParameters has set this to the data file; without the change the save would write over
    // the test input.
    interp->parameterFilePath = saved.getFullPathName();
    ASSERT_TRUE(interp->SaveParameters());
    EXPECT_EQ(korvtest::readFile(saved), expected);

    auto again = NewInterp();
    RegisterFixedNames(*again);
    ASSERT_EQ(again->LoadParameters(saved.getFullPathName()), 0);
    // Writes over the file it was loaded from. The second pass must not change a byte, so saving
    // and loading can be repeated without drift.
    ASSERT_TRUE(again->SaveParameters());
    EXPECT_EQ(korvtest::readFile(saved), expected);
}

TEST(Parameters, UnsetOffsetsAreLeftOutButTheGroupsStay)
{
    auto interp = NewInterp();
    interp->runtime.modal.workOffsets.SetUnset();
    interp->runtime.modal.home1.SetUnset();
    interp->runtime.modal.home2.SetUnset();
    // Each of the three groups ends with an empty line, even when it has no values to write.
    EXPECT_EQ(interp->ParametersText(), "\r\n\r\n\r\n");
    // An infinite value is left out like an unset one, so only the finite Z appears. No names were
    // registered here, so the groups are written from the modal state and not from the map.
    interp->runtime.modal.home2.Y = std::numeric_limits<double>::infinity();
    interp->runtime.modal.home2.Z = 2.0;
    EXPECT_EQ(interp->ParametersText(), "\r\n\r\n_home2_z 2.0\r\n\r\n");
}

TEST(Parameters, FixedNamesLoadedBeforeRegistrationAreWrittenOnce)
{
    auto interp = NewInterp();
    // Without RegisterFixedNames the fixed names of the file become ordinary persistent entries,
    // which could be written a second time among the other names.
    ASSERT_EQ(interp->LoadParameters(DataFile("Parameters.txt").getFullPathName()), 0);
    const std::string text = interp->ParametersText();
    // The first and the last place found are the same, so the name does not occur twice.
    EXPECT_EQ(text.find("_workoff_x"), text.rfind("_workoff_x"));
    EXPECT_NE(text.find("_myvalue 7.0\r\n"), std::string::npos);
}

TEST(Parameters, OnlyPersistentEntriesAreSaved)
{
    auto interp = NewInterp();
    // Set without the last argument makes an entry that is not persistent.
    interp->runtime.systemParams.Set("_start_firstline", 5.0);
    interp->runtime.systemParams.Set("_keep", 1.25, kSystemIdPlain, nullptr, kUnitPlain, true);
    const std::string text = interp->ParametersText();
    EXPECT_EQ(text.find("_start_firstline"), std::string::npos);
    EXPECT_NE(text.find("_keep 1.25\r\n"), std::string::npos);
}

TEST(Parameters, MissingFileAndFailedSaveAreReported)
{
    korvtest::TempDir tmp;
    auto interp = NewInterp();
    EXPECT_FALSE(interp->SaveParameters()); // no path remembered
    const juce::String missing = tmp.file("none.txt").getFullPathName();
    EXPECT_EQ(interp->LoadParameters(missing), -1);
    EXPECT_EQ(interp->parameterFilePath, missing); // remembered for the save
    // A save creates the file that the load did not find.
    EXPECT_TRUE(interp->SaveParameters());
    EXPECT_TRUE(tmp.file("none.txt").existsAsFile());

    const juce::File unwritable = tmp.dir().getChildFile("no/folder/Parameters.txt");
    // Called only for its effect of remembering the path; the load itself cannot succeed.
    interp->LoadParameters(unwritable.getFullPathName());
    EXPECT_FALSE(interp->SaveParameters());
    EXPECT_FALSE(unwritable.exists());
}

TEST(Parameters, LongAndBrokenLinesNeverCrash)
{
    korvtest::TempDir tmp;
    const juce::File file = tmp.file("Parameters.txt");
    std::string text = std::string(2000, 'x') + " 1\r\n";        // a name longer than a line piece
    text += "_a " + std::string(600, '9') + "\r\n";            // a value cut by the piece
    // The length is given because the constructor would otherwise stop at the NUL: 4 + 1 + 2 + 2 =
    // 9 bytes for the name, the NUL, " 5" and the line end.
    text += std::string("_nul\0 5\r\n", 9);                     // a NUL ends the piece's content
    text += "_b\t2\r\n_c 3";                                    // tab is no separator; no final line end
    korvtest::writeFile(file, text);
    auto interp = NewInterp();
    // Lines that cannot be used are passed over and do not make the load fail.
    ASSERT_EQ(interp->LoadParameters(file.getFullPathName()), 0);
    EXPECT_EQ(interp->runtime.systemParams.Find("_nul"), nullptr);
    // The tab does not split the line, so it has a name but no value, and no entry is made under
    // the whole text either.
    EXPECT_EQ(interp->runtime.systemParams.Find("_b\t2"), nullptr);
    // The last line counts even without a line end.
    EXPECT_EQ(interp->runtime.systemParams.Get("_c"), 3.0);
    const NamedParam* a = interp->runtime.systemParams.Find("_a");
    ASSERT_NE(a, nullptr);
    // A number of 508 digits is beyond the largest double, about 1.8e308, so the test asks only
    // for something above 1e300 and not for an exact value.
    EXPECT_GT(a->value, 1e300); // 508 nines of the first piece
}
