// The option records: loading from the settings (defaults and ranges),
// storing back, validation, the effective scale and the depth passes.
#include "converters/ConverterTestSupport.h"
#include "converters/options/ImportOptions.h"

#include <gmock/gmock.h>

namespace {

// Loads theSettings from a settings file holding the given pairs.
class SettingsFromPairs {
public:
    // Copies theSettings and the theMySettings pointer before touching either, then writes the
    // pairs to a temporary XML file and has LoadSettings() read it through a store of its own. The
    // values thus take the real loading path, text parsing and range limits included.
    explicit SettingsFromPairs(const MySettings::Pairs& pairs)
        : saved(std::make_unique<SettingsData>(theSettings)), savedStore(theMySettings)
    {
        const juce::File file = folder.file("Settings.settings");
        korvtest::writeFile(file, MySettings::ToXml(pairs, "Settings"));
        store = std::make_unique<MySettings>(file, "Settings");
        store->doNotSave = true;
        theMySettings = store.get();
        LoadSettings();
        // Only LoadSettings() needs the store. The records read theSettings, so the pointer stays
        // null until the destructor puts the earlier one back.
        theMySettings = nullptr;
    }
    // Puts back both globals, since they outlive the test and a later one in the same process
    // would otherwise start from these pairs.
    ~SettingsFromPairs()
    {
        theSettings = *saved;
        theMySettings = savedStore;
    }

private:
    // Declared first and so destroyed last: the store goes before the folder that holds its file.
    korvtest::TempDir folder;
    std::unique_ptr<SettingsData> saved;
    MySettings* savedStore;
    std::unique_ptr<MySettings> store;
};

// Loads each record type from default settings and compares exact values, so a default changed in
// the settings has to be changed here too.
TEST(ImportOptions, DefaultsComeFromTheSettingsKeys)
{
    convtest::DefaultSettings settings;
    ImportCADOptions cad;
    cad.LoadFromSettings(theSettings);
    EXPECT_EQ(1500, cad.FeedSpeed);
    EXPECT_EQ(100, cad.PlungeSpeed);
    EXPECT_EQ(24000, cad.SpindleSpeed);
    EXPECT_EQ(5, cad.SafeHeight);
    EXPECT_EQ(0, cad.Mode);
    EXPECT_TRUE(cad.UnitsMM);
    EXPECT_TRUE(cad.SafeHeightEnabled);
    EXPECT_EQ(1, cad.Loops);

    ImportGerberOptions gerber;
    gerber.LoadFromSettings(theSettings);
    EXPECT_EQ(-0.15, gerber.MarkPadsCutHeight);
    EXPECT_EQ(3, gerber.CutModeToolNumber);
    EXPECT_EQ(1, gerber.CutModePasses);
    EXPECT_EQ(0.2, gerber.ClearCopperToolDiameter);
    EXPECT_TRUE(gerber.ClearCopperOutline);

    ImportNCDrillOptions drill;
    drill.IntegerDigits = 2; // format fields are never loaded
    drill.LoadFromSettings(theSettings);
    EXPECT_EQ(-3, drill.CutHeight);
    EXPECT_EQ(2, drill.IntegerDigits);
    EXPECT_EQ(-1, drill.SpindleSpeed);
}

TEST(ImportOptions, OutOfRangeSettingsLoadAtTheNearestEnd)
{
    // Values lie beyond both ends of their ranges: Extents 9 comes back as 5, Loops 0 as 1 and
    // Plane -1 as 0. Scale 0 is the exception: it loads unchanged, and only EffectiveScale()
    // replaces it.
    SettingsFromPairs settings(MySettings::Pairs{{"importCAD_Extents", "9"},
                                {"importCAD_Loops", "0"},
                                {"importCAD_BottomOffDelay", "500"},
                                {"importCAD_Mode", "2"},
                                {"importCAD_Plane", "-1"},
                                {"importCAD_Scale", "0"},
                                {"importGerber_CutModeToolNumber", "-5"},
                                {"importGerber_DrillPadsToolNumber", "20000"},
                                {"importGerber_CutModePasses", "250"},
                                {"importNCDrill_PCBSizeX", "200000"}});
    ImportCADOptions cad;
    cad.LoadFromSettings(theSettings);
    EXPECT_EQ(5, cad.Extents);
    EXPECT_EQ(1, cad.Loops);
    EXPECT_EQ(180, cad.BottomOffDelay);
    EXPECT_EQ(1, cad.Mode);
    EXPECT_EQ(0, cad.Plane);
    EXPECT_EQ(0, cad.Scale);
    EXPECT_EQ(1, cad.EffectiveScale()); // a scale not above 0 converts at 1
    ImportGerberOptions gerber;
    gerber.LoadFromSettings(theSettings);
    EXPECT_EQ(0, gerber.CutModeToolNumber);
    EXPECT_EQ(10000, gerber.DrillPadsToolNumber);
    EXPECT_EQ(100, gerber.CutModePasses);
    ImportNCDrillOptions drill;
    drill.LoadFromSettings(theSettings);
    EXPECT_EQ(100000, drill.PCBSizeX);
}

// The lower end of the range that 250 passes overshoot in the test above; it needs settings of its
// own because a key holds one value at a time.
TEST(ImportOptions, TooFewIsolationPassesLoadAsOne)
{
    SettingsFromPairs settings(MySettings::Pairs{{"importGerber_CutModePasses", "0"}});
    ImportGerberOptions gerber;
    gerber.LoadFromSettings(theSettings);
    EXPECT_EQ(1, gerber.CutModePasses);
}

TEST(ImportOptions, StoringWritesEveryPersistedFieldBack)
{
    convtest::DefaultSettings settings;
    ImportCADOptions cad;
    cad.LoadFromSettings(theSettings);
    cad.TangKnifeEnabled = true;
    cad.TopOnDelay = 2.5;
    cad.Plane = 2;
    cad.FileName = "/tmp/x.dxf";
    cad.StoreToSettings(theSettings);
    // Flags are kept in the settings as numbers, so true is stored as 1.
    EXPECT_EQ(1, theSettings.importCAD_TangKnifeEnabled);
    EXPECT_EQ(2.5, theSettings.importCAD_TopOnDelay);
    EXPECT_EQ(2, theSettings.importCAD_Plane);
    // A fresh record can only know what went through theSettings, which separates the stored
    // fields from those that live in the record alone.
    ImportCADOptions again;
    again.LoadFromSettings(theSettings);
    EXPECT_TRUE(again.TangKnifeEnabled);
    EXPECT_TRUE(again.FileName.isEmpty()); // the texts are no settings

    ImportNCDrillOptions drill;
    drill.LoadFromSettings(theSettings);
    drill.UnitsMM = false;
    drill.Mirror = true;
    drill.StoreToSettings(theSettings);
    EXPECT_EQ(1, theSettings.importNCDrill_Mirror);
    ImportNCDrillOptions next;
    next.LoadFromSettings(theSettings);
    EXPECT_TRUE(next.UnitsMM); // the number format is found in each file again
}

// Loading pulls a bad value into range, whereas Validate() refuses it and puts the settings key of
// the option into the error text.
TEST(ImportOptions, ValidationNamesTheOptionOutOfRange)
{
    convtest::DefaultSettings settings;
    ImportCADOptions cad;
    cad.LoadFromSettings(theSettings);
    juce::String error;
    EXPECT_TRUE(cad.Validate(error)) << error;
    cad.Loops = 5000;
    EXPECT_FALSE(cad.Validate(error));
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("importCAD_Loops"));
    // Back in range, so that the next refusal can only come from the feed speed.
    cad.Loops = 1;
    // NaN compares false with every number, so a check for "below the minimum or above the
    // maximum" would let it through; it has to be refused all the same.
    cad.FeedSpeed = std::nan("");
    EXPECT_FALSE(cad.Validate(error));
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("importCAD_FeedSpeed"));

    ImportGerberOptions gerber;
    gerber.LoadFromSettings(theSettings);
    EXPECT_TRUE(gerber.Validate(error)) << error;
    // From the settings 0 passes would load as 1, but set directly in the record it is an error.
    gerber.CutModePasses = 0;
    EXPECT_FALSE(gerber.Validate(error));
}

TEST(ImportOptions, DrawingsInInchesScaleBy25Point4)
{
    ImportCADOptions cad;
    cad.Scale = 2;
    EXPECT_EQ(2, cad.EffectiveScale());
    cad.UnitsMM = false;
    EXPECT_DOUBLE_EQ(50.8, cad.EffectiveScale());
    // A negative scale counts as 1 and the inch factor still applies: 1 x 25.4, not -3 x 25.4.
    cad.Scale = -3;
    EXPECT_DOUBLE_EQ(25.4, cad.EffectiveScale());
}

// Passes go from the start height towards the cut height by the size of the step, whatever its
// sign, and end exactly on the cut height. From 0 to -1 by 0.3 gives -0.3, -0.6, -0.9 and a
// shorter last step to -1. A step of 0 gives the cut height alone.
TEST(ImportOptions, DepthPassesStepTowardsTheCutHeight)
{
    struct Case {
        int mode;
        double start, cut, step;
        std::vector<double> passes;
    };
    const Case cases[] = {
        {0, 0, -1, 0.3, {-0.3, -0.6, -0.9, -1}},
        {0, 0, -1, -0.3, {-0.3, -0.6, -0.9, -1}},
        {0, 0, 1, 0.4, {0.4, 0.8, 1}},
        {0, 0, -1, 0, {-1}},
        {0, 0, -0.9, 0.3, {-0.3, -0.6, -0.9}}, // 3 x 0.3 reaches the depth: no sliver pass
        {0, 2, 2, 0.5, {2}},
        {1, 0, -1, 0.3, {-1}}, // 3D: always one pass
    };
    for (const Case& c : cases) {
        ImportCADOptions cad;
        cad.Mode = c.mode;
        cad.StartHeight = c.start;
        cad.CutHeight = c.cut;
        cad.StepDown = c.step;
        std::vector<double> passes;
        juce::String error;
        ASSERT_TRUE(cad.DepthPasses(passes, error)) << error;
        // The sizes must agree before the loop below indexes both lists. Heights are compared with
        // a tolerance because in doubles 3 x 0.3 is 0.8999999999999999.
        ASSERT_EQ(c.passes.size(), passes.size()) << c.start << " " << c.cut << " " << c.step;
        for (size_t i = 0; i < passes.size(); ++i)
            EXPECT_NEAR(c.passes[i], passes[i], 1e-12);
    }
}

TEST(ImportOptions, ATinyStepOverALargeDepthIsRefused)
{
    ImportCADOptions cad;
    cad.Mode = 0;
    cad.StartHeight = 1000000;
    cad.CutHeight = -1000000;
    // A depth of 2000000 in steps of 0.000001 would be 2000000000000 passes. The call has to fail
    // with an empty list instead of filling memory.
    cad.StepDown = 1e-6;
    std::vector<double> passes;
    juce::String error;
    EXPECT_FALSE(cad.DepthPasses(passes, error));
    EXPECT_TRUE(passes.empty());
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("depth passes"));
    // 2000000 / 200 = 10000 passes, so the limit itself is still accepted.
    cad.StepDown = 200; // exactly the largest count
    EXPECT_TRUE(cad.DepthPasses(passes, error)) << error;
    EXPECT_EQ(static_cast<size_t>(kMaxDepthPasses), passes.size());
}

// Result 2 alone stores the record. The return value says whether the import may start, which also
// needs an idle machine: a busy one keeps the edits but starts nothing.
TEST(ImportOptionsLifeCycle, OkStoresTheOptionsAndStartsOnlyOnAnIdleMachine)
{
    convtest::DefaultSettings settings;
    struct Case {
        int result;
        bool idle;
        bool stored;
        bool start;
    };
    const Case cases[] = {
        {2, true, true, true},    // OK
        {2, false, true, false},  // OK, but the machine began to run meanwhile
        {1, true, false, false},  // Cancel
        {0, true, false, false},  // the window's close button
    };
    for (const Case& c : cases) {
        // Set anew in each round, as a stored 800 would otherwise carry over into the next case.
        theSettings.importCAD_FeedSpeed = 1500;
        ImportCADOptions record = OpenCADOptions("/d/part.dxf", "DXF");
        EXPECT_EQ(juce::String("/d/part.dxf"), record.FileName);
        EXPECT_EQ(juce::String("DXF"), record.FileType);
        EXPECT_EQ(1500, record.FeedSpeed);
        record.FeedSpeed = 800; // edited in the dialog
        EXPECT_EQ(c.start, CloseImportOptions(c.result, record, c.idle)) << c.result;
        EXPECT_EQ(c.stored ? 800 : 1500, theSettings.importCAD_FeedSpeed) << c.result;
        // Reopening shows what the settings hold.
        EXPECT_EQ(c.stored ? 800 : 1500, OpenCADOptions("/d/part.dxf", "DXF").FeedSpeed);
    }
}

// The cut height survives closing and reopening, while units and digit count return to the
// record's own defaults, true and 0.
TEST(ImportOptionsLifeCycle, DrillFormatIsNeverStored)
{
    convtest::DefaultSettings settings;
    ImportNCDrillOptions record = OpenNCDrillOptions("/d/holes.drl");
    EXPECT_EQ(-1, record.SpindleSpeed);
    record.UnitsMM = false;
    record.IntegerDigits = 2;
    record.CutHeight = -1.5;
    EXPECT_TRUE(CloseImportOptions(2, record, true));
    const ImportNCDrillOptions next = OpenNCDrillOptions("/d/holes.drl");
    EXPECT_TRUE(next.UnitsMM);
    EXPECT_EQ(0, next.IntegerDigits);
    EXPECT_EQ(-1.5, next.CutHeight);
    ImportGerberOptions gerber = OpenGerberOptions("/d/top.gtl");
    gerber.CutModePasses = 3;
    // Cancelled, so the 3 passes are dropped and reopening shows 1 again.
    EXPECT_FALSE(CloseImportOptions(1, gerber, true));
    EXPECT_EQ(1, OpenGerberOptions("/d/top.gtl").CutModePasses);
}

} // namespace
