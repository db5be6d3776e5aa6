// The program's thirty registrations: their order, titles and list rows.
#include "SettingsUiFixture.h"

#include "settings_ui/registry/rules/PageOrder.h"

using namespace settingsuitest;

namespace settings_page_registry_test {

// Checks the settings page registry from two sides: the program's own list against a fixed table,
// and a small local registry against keys given out of order. The first test walks table and
// registry by one index, builds each page through its entry, and compares key, path, title and
// list indent. The second shows that entries are found by address, sorted by key, and dropped when
// their store is destroyed.
struct Registration {
    const char* key;
    const char* path;
    const char* title;
};

// Rows stand in registry order, which is the text order of the keys: "021" sorts after "02" and
// before "10", so a page's sub-pages follow it directly. In a path ':' starts the sub-page name
// and "//" stands for a slash inside a name, so "Set/Input//Output" has the title "Input/Output".
const Registration kRegistrations[] = {
    {"00", "Set/General", "General"},
    {"01", "Set/Connection", "Connection"},
    {"02", "Set/User Interface", "User Interface"},
    {"021", "Set/User Interface:Position", "Position"},
    {"022", "Set/User Interface:Geometry", "Geometry"},
    {"023", "Set/User Interface:Colors", "Colors"},
    {"024", "Set/User Interface:Shortcuts", "Shortcuts"},
    {"10", "Set/Motors", "Motors"},
    {"101", "Set/Motors:StepsPerUnit", "StepsPerUnit"},
    {"102", "Set/Motors:Speed", "Speed"},
    {"103", "Set/Motors:Acceleration", "Acceleration"},
    {"104", "Set/Motors:Backlash", "Backlash"},
    {"105", "Set/Motors:Limits", "Limits"},
    {"106", "Set/Motors:Limit Switches", "Limit Switches"},
    {"20", "Set/Motion", "Motion"},
    {"201", "Set/Motion:Range", "Range"},
    {"202", "Set/Motion:Blend", "Blend"},
    {"203", "Set/Motion:Kinematic", "Kinematic"},
    {"204", "Set/Motion:Advanced", "Advanced"},
    {"30", "Set/Control", "Control"},
    {"301", "Set/Control:Jogging", "Jogging"},
    {"40", "Set/Input//Output", "Input/Output"},
    {"401", "Set/Input//Output:Spindle", "Spindle"},
    {"402", "Set/Input//Output:Coolant", "Coolant"},
    {"403", "Set/Input//Output:I2C, TX, Enc, RC", "I2C, TX, Enc, RC"},
    {"50", "Set/Program Options", "Program Options"},
    {"501", "Set/Program Options:Home", "Home"},
    {"502", "Set/Program Options:Measure", "Measure"},
    {"503", "Set/Program Options:Scripts", "Scripts"},
    {"60", "Set/Motor Drivers", "Motor Drivers"},
};

class TestPage : public Form_SettingsBase {
public:
    explicit TestPage(Form_Settings* dialog) : Form_SettingsBase(*dialog, "Set/Test") {}
};

} // namespace settings_page_registry_test

using namespace settings_page_registry_test;

TEST_F(SettingsUiFixture, TheThirtyPagesInTheirOrderWithTheirTitles)
{
    KORV_REQUIRE_DISPLAY();
    const SettingsPageRegistry& pages = SettingsPageList::GetPages();
    ASSERT_EQ(pages.GetCount(), 30);
    // The dialog gets the empty registry, so the pages under test are built only by the CreatePage
    // calls below.
    Form_Settings dialog(&copy, noPages, command.get());
    for (int i = 0; i < 30; ++i) {
        const Registration& expected = kRegistrations[i];
        const SettingsPageList* entry = pages.GetEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetOrderKey(), expected.key) << i;
        EXPECT_EQ(entry->GetTreePath(), expected.path) << i;
        std::unique_ptr<Form_SettingsBase> page = entry->CreatePage(&dialog);
        ASSERT_NE(page, nullptr) << expected.path;
        EXPECT_EQ(page->GetTitleLabel().getText(), expected.title) << expected.path;
        EXPECT_EQ(page->GetTreePath(), expected.path);
        // "Set/Motors:Speed" leaves "Motors:Speed", whose colon makes it a sub-page with its row
        // at x 36; "Set/Motors" leaves no colon and stays at 6.
        const bool sub = juce::String(expected.path).fromFirstOccurrenceOf("Set/", false, false).containsChar(':');
        EXPECT_EQ(SettingsPageOrder::ListRow(TranslateWithDefault(expected.path)).x, sub ? 36 : 6) << expected.path;
    }
}

TEST_F(SettingsUiFixture, ARegistrationMadeLaterStillGoesToItsPlace)
{
    KORV_REQUIRE_DISPLAY();
    // Declared before the stores because locals are destroyed in reverse order: each store takes
    // itself out of the registry as it goes, so the registry has to outlive them.
    SettingsPageRegistry registry;
    // Registered in an order of their own; listed in the order of their keys.
    SettingsPageListStore<TestPage> ten{registry, "Set/Ten", "10"};
    SettingsPageListStore<TestPage> twoFour{registry, "Set/A:24", "024"};
    SettingsPageListStore<TestPage> two{registry, "Set/A", "02"};
    SettingsPageListStore<TestPage> twoOne{registry, "Set/A:21", "021"};
    ASSERT_EQ(registry.GetCount(), 4);
    EXPECT_EQ(registry.GetEntry(0), &two);
    EXPECT_EQ(registry.GetEntry(1), &twoOne);
    EXPECT_EQ(registry.GetEntry(2), &twoFour);
    EXPECT_EQ(registry.GetEntry(3), &ten);
    {
        // "022" sorts between "021" at index 1 and "024" at index 2, so it takes index 2 and
        // pushes "024" to 3 until this scope ends.
        SettingsPageListStore<TestPage> later{registry, "Set/A:22", "022"};
        EXPECT_EQ(registry.IndexOf("Set/A:22"), 2);
    }
    EXPECT_EQ(registry.GetCount(), 4); // a registration that goes removes itself
    EXPECT_EQ(registry.IndexOf("Set/A:22"), -1);
}
