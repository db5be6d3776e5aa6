#pragma once
// What the tests of the control and input/output pages share: settings
// records with every value at its range's end or beyond it, a comparison of
// two records key by key, and typing into a numeric field as the user does.
#include "SettingsUiFixture.h"

#include "kit/widgets/MySlider.h"
#include "settings/SettingsKeys.h"
#include "settings_ui/pages/rules/IOPageRules.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace iopagestest {

// Calls set(entry, int field) for every int and flag key and set(entry,
// double field) for every real one (derived keys too when asked).
template <class IntFn, class RealFn>
void ForEachNumericKey(SettingsData& copy, bool derivedToo, IntFn setInt, RealFn setReal)
{
    for (const SettingEntry& entry : SettingEntries()) {
        if (entry.row->writeOnly && !derivedToo)
            continue;
        void* field = entry.Field(copy);
        if (entry.row->type == SettingType::Integer || entry.row->type == SettingType::Flag)
            setInt(entry, *static_cast<int32_t*>(field));
        else if (entry.row->type == SettingType::Real)
            setReal(entry, *static_cast<double*>(field));
    }
}

// Every numeric key at the top of its range (flags 1); keys without a range
// at a value of their own.
inline SettingsData FullProfile(SettingsData copy)
{
    ForEachNumericKey(
        copy, false,
        [](const SettingEntry& e, int32_t& v) {
            const SettingKey& row = *e.row;
            v = row.type == SettingType::Flag ? 1 : row.hasRange ? static_cast<int32_t>(row.maxValue) : 7;
        },
        [](const SettingEntry& e, double& v) { v = e.row->hasRange ? e.row->maxValue : 123.25; });
    return copy;
}

// Every numeric key beyond its range or not a number: ints at the ends of
// int32, flags 7 or -7, doubles NaN, infinite or huge, in turn.
inline SettingsData BeyondRange(SettingsData copy)
{
    constexpr double kReals[4] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 1e300};
    int turn = 0;
    ForEachNumericKey(
        copy, true,
        [&turn](const SettingEntry& e, int32_t& v) {
            const bool even = ++turn % 2 == 0;
            if (e.row->type == SettingType::Flag)
                v = even ? 7 : -7;
            else
                v = even ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
        },
        [&turn, &kReals](const SettingEntry&, double& v) { v = kReals[++turn % 4]; });
    return copy;
}

// The keys whose values differ between two records (NaN equals NaN).
inline juce::StringArray DifferentKeys(const SettingsData& a, const SettingsData& b)
{
    juce::StringArray keys;
    for (const SettingEntry& entry : SettingEntries()) {
        const SettingKey& row = *entry.row;
        const void* x = entry.Field(a);
        const void* y = entry.Field(b);
        bool same = true;
        switch (row.type) {
            case SettingType::Integer:
            case SettingType::Flag:
            case SettingType::Colour:
            case SettingType::Kinematics:
                same = *static_cast<const int32_t*>(x) == *static_cast<const int32_t*>(y);
                break;
            case SettingType::Real: {
                const double u = *static_cast<const double*>(x), v = *static_cast<const double*>(y);
                same = u == v || (std::isnan(u) && std::isnan(v));
                break;
            }
            case SettingType::Text:
                same = std::memcmp(x, y, row.textCapacity * sizeof(char16_t)) == 0;
                break;
            default:
                break;
        }
        if (!same)
            keys.add(entry.key);
    }
    return keys;
}

// The value the key holds in the record, as a double.
inline double KeyValue(const SettingsData& copy, const juce::String& key)
{
    const SettingEntry* entry = FindSettingEntry(key);
    if (entry == nullptr)
        return std::numeric_limits<double>::quiet_NaN();
    const void* field = entry->Field(copy);
    return entry->row->type == SettingType::Real ? *static_cast<const double*>(field)
                                                 : static_cast<double>(*static_cast<const int32_t*>(field));
}

// Text typed into the field's value box and confirmed.
inline void Type(MySliderBase& field, const juce::String& text)
{
    field.GetValueBox()->setText(text, juce::sendNotificationSync);
    korvtest::gui::DrainMessages();
}

// Every numeric field among the component's descendants.
inline void CollectFields(juce::Component& parent, std::vector<MySlider*>& out)
{
    for (juce::Component* child : parent.getChildren()) {
        if (auto* field = dynamic_cast<MySlider*>(child))
            out.push_back(field);
        CollectFields(*child, out);
    }
}


// One numeric field of a page: its caption, its range and unit as the page
// must give them, a stored value with what the field shows for it, a typed
// text with what it stores, and what typing far below and far above the
// range stores. The same in both unit modes (the field never converts).
template <class Page>
struct FieldCase {
    const char* name;
    MySlider& (*field)(Page&);
    const char* caption;
    IOPageRules::FieldRange range;
    const char* unit;
    void (*put)(SettingsData&, double);
    double (*get)(const SettingsData&);
    double stored, shown;
    const char* typed;
    double storedAfter, low, high;
};
#define KORV_INT_KEY(f) \
    [](SettingsData& s, double v) { s.f = static_cast<int32_t>(v); }, \
        [](const SettingsData& s) { return static_cast<double>(s.f); }
#define KORV_REAL_KEY(f) \
    [](SettingsData& s, double v) { s.f = v; }, [](const SettingsData& s) { return s.f; }

// One toggle option of a page and the flag it edits.
template <class Page>
struct ToggleCase {
    const char* name;
    MyRadioButton& (*row)(Page&);
    int option;
    const char* caption; // the row's caption
    const char* text;    // the option's text
    int32_t* (*flag)(SettingsData&);
    IOPageRules::OnWhen rule;
};

// One output pin choice and the pin it edits.
template <class Page>
struct PinCase {
    const char* name;
    MyComboBox& (*choice)(Page&);
    const char* caption;
    bool speedPins; // "---", 1, 2, 6 instead of "---", 1 .. 8
    int32_t* (*pin)(SettingsData&);
};

class IOPagesFixture : public settingsuitest::SettingsUiFixture {
protected:
    template <class Page>
    void CheckFields(const std::vector<FieldCase<Page>>& cases)
    {
        for (int units : {0, 1})
            for (const FieldCase<Page>& c : cases) {
                SCOPED_TRACE(juce::String(c.name) + " units " + juce::String(units));
                SettingsData edited = copy;
                edited.units = units;
                c.put(edited, c.stored);
                Form_Settings dialog(&edited, noPages, command.get());
                Page page(&dialog);
                MySlider& field = c.field(page);
                EXPECT_EQ(field.captionLabel.getText(), c.caption);
                const SliderRange& range = field.GetRange();
                EXPECT_EQ(range.min, c.range.min);
                EXPECT_EQ(range.max, c.range.max);
                EXPECT_EQ(range.interval, c.range.interval);
                EXPECT_EQ(range.step, c.range.step);
                EXPECT_EQ(range.span, c.range.span);
                EXPECT_EQ(range.defaultValue, c.range.defaultValue);
                EXPECT_EQ(field.getTooltip(), IOPageRules::DefaultTooltip(c.range, juce::CharPointer_UTF8(c.unit)));
                EXPECT_EQ(field.extraLabel.getText(), juce::String(juce::CharPointer_UTF8(c.unit)));
                EXPECT_NEAR(field.GetValue(), c.shown, 1e-9);
                const SettingsData opened = edited;

                Type(field, c.typed);
                EXPECT_NEAR(c.get(edited), c.storedAfter, 1e-9);
                Type(field, "-99999999999");
                EXPECT_EQ(c.get(edited), c.low);
                Type(field, "99999999999");
                EXPECT_EQ(c.get(edited), c.high);
                Type(field, "not a number");
                EXPECT_EQ(c.get(edited), c.high);
                EXPECT_TRUE(field.IsTextRejected());
                // Nothing but the field's own key changed (and what the
                // potentiometer's centre derives).
                juce::StringArray changed = DifferentKeys(opened, edited);
                changed.removeString("jogPotCenterR0");
                changed.removeString("jogPotCenterR1");
                EXPECT_LE(changed.size(), 1) << changed.joinIntoString(", ");
            }
    }

    template <class Page>
    void CheckToggles(const std::vector<ToggleCase<Page>>& cases)
    {
        for (const ToggleCase<Page>& c : cases)
            for (int32_t stored : {0, 1, 2}) {
                SCOPED_TRACE(juce::String(c.name) + " stored " + juce::String(stored));
                SettingsData edited = copy;
                *c.flag(edited) = stored;
                Form_Settings dialog(&edited, noPages, command.get());
                Page page(&dialog);
                MyRadioButton& row = c.row(page);
                EXPECT_EQ(row.captionLabel.getText(), c.caption);
                juce::ToggleButton* option = row.GetOption(c.option);
                ASSERT_NE(option, nullptr);
                EXPECT_EQ(option->getButtonText(), c.text);
                const bool shown = IOPageRules::ToggleShown(stored, c.rule);
                EXPECT_EQ(option->getToggleState(), shown);
                const SettingsData opened = edited;
                option->triggerClick();
                korvtest::gui::DrainMessages();
                EXPECT_EQ(*c.flag(edited), shown ? 0 : 1);
                EXPECT_EQ(DifferentKeys(opened, edited).size(), stored == (shown ? 0 : 1) ? 0 : 1);
                option->triggerClick();
                korvtest::gui::DrainMessages();
                EXPECT_EQ(*c.flag(edited), shown ? 1 : 0);
            }
    }

    template <class Page>
    void CheckPins(const std::vector<PinCase<Page>>& cases)
    {
        for (const PinCase<Page>& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<IOPageRules::PinItem>& items =
                c.speedPins ? IOPageRules::SpeedPinItems() : IOPageRules::OutputPinItems();
            struct Shown {
                int32_t stored;
                int id;
            };
            const std::vector<Shown> shown = c.speedPins
                                                 ? std::vector<Shown>{{0, 10}, {2, 12}, {6, 16}, {3, 0}, {8, 0}, {-4, 0}}
                                                 : std::vector<Shown>{{0, 10}, {1, 11}, {8, 18}, {9, 0}, {-1, 0}};
            for (const Shown& s : shown) {
                SettingsData edited = copy;
                *c.pin(edited) = s.stored;
                Form_Settings dialog(&edited, noPages, command.get());
                Page page(&dialog);
                MyComboBox& choice = c.choice(page);
                EXPECT_EQ(choice.captionLabel.getText(), c.caption);
                EXPECT_EQ(choice.width, 80);
                ASSERT_EQ(choice.getNumItems(), static_cast<int>(items.size()));
                for (int i = 0; i < choice.getNumItems(); ++i) {
                    EXPECT_EQ(choice.getItemText(i), items[static_cast<size_t>(i)].text);
                    EXPECT_EQ(choice.getItemId(i), items[static_cast<size_t>(i)].id);
                }
                EXPECT_EQ(choice.getSelectedId(), s.id) << s.stored;
                const SettingsData opened = edited;
                for (const IOPageRules::PinItem& item : items) {
                    choice.setSelectedId(item.id, juce::sendNotificationSync);
                    EXPECT_EQ(*c.pin(edited), item.id - 10) << item.text;
                }
                EXPECT_LE(DifferentKeys(opened, edited).size(), 1);
                choice.setSelectedId(10, juce::sendNotificationSync); // "---"
                EXPECT_EQ(*c.pin(edited), 0);
            }
        }
    }
};

} // namespace iopagestest
