#include "settings/SettingsIO.h"

#include "settings/kinematics/KinematicsItem.h"
#include "settings/MySettings.h"
#include "settings/Password.h"
#include "settings/SettingsData.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

juce::StringArray theRecentFiles;

using LoadNotes = juce::StringArray;
int64_t theAppStartTime = juce::Time::currentTimeMillis();

namespace {

CustomColoursHook customColoursHook = nullptr;

constexpr double kCameraPerspective = -0.5235987755982988; // minus pi/6
constexpr int kDefaultKinematicsId = 1;
constexpr int kMaxRecentKeys = 1000;
const char* const kTimeFormat = "%Y/%m/%d %H:%M:%S";

int32_t& IntField(const SettingEntry& e, SettingsData& s)
{
    return *static_cast<int32_t*>(e.Field(s));
}

double& RealField(const SettingEntry& e, SettingsData& s)
{
    return *static_cast<double*>(e.Field(s));
}

char16_t* TextField(const SettingEntry& e, SettingsData& s)
{
    return static_cast<char16_t*>(e.Field(s));
}

int32_t SaturatedAdd(int32_t a, int64_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t LimitInt(const SettingKey& row, int32_t v)
{
    if (!row.hasRange)
        return v;
    const auto lo = static_cast<int32_t>(row.minValue), hi = static_cast<int32_t>(row.maxValue);
    return v < lo ? lo : (v > hi ? hi : v);
}

double LimitReal(const SettingKey& row, double x)
{
    if (!row.hasRange)
        return x;
    if (x < row.minValue)
        return row.minValue;
    if (std::isnan(x) || x >= row.maxValue)
        return row.maxValue;
    return x;
}

juce::String KinematicsParamKey(const KinematicsItem& item, int i)
{
    return "motionKinematics_" + item.GetName() + "_" + item.GetParamName(i);
}

// Only entries that name an existing file or folder are kept, at most
// fileRecentSize of them, in the order of their keys.
void LoadRecentFiles(const MySettings& store)
{
    theRecentFiles.clear();
    const int wanted = theSettings.fileRecentSize;
    // There cannot be more recent-file keys than pairs in the store; and
    // since each names a file to look for, a list of at most 100 entries
    // never makes the start look for more than kMaxRecentKeys of them.
    const int count = std::min({store.ReadInt("fileRecentCount", 0), store.NumPairs(), kMaxRecentKeys});
    for (int i = 0; i < count && theRecentFiles.size() < wanted; ++i)
    {
        const auto path = store.ReadText("fileRecent" + juce::String(i));
        if (path.isNotEmpty() && juce::File::getCurrentWorkingDirectory().getChildFile(path).exists())
            theRecentFiles.add(path);
    }
}

// The text of a value as a message quotes it.
juce::String Quoted(const juce::String& text)
{
    constexpr int kShown = 40;
    return "\"" + (text.length() > kShown ? text.substring(0, kShown) + "..." : text) + "\"";
}

juce::String NumberText(double value)
{
    return SettingsText::FormatDouble(value);
}

// The number a key's text gives, or its default when the text holds no
// number; what was not taken as written is noted.
template <typename Number>
Number ReadNumber(const MySettings& store, const SettingEntry& e, Number fallback, LoadNotes& notes)
{
    if (!store.HasKey(e.key))
        return fallback;
    const juce::String text = store.ReadText(e.key);
    constexpr bool integral = std::is_integral_v<Number>;
    const SettingsText::NumberForm form = integral ? SettingsText::IntForm(text) : SettingsText::DoubleForm(text);
    if (form == SettingsText::NumberForm::None) {
        notes.add(e.key + ": " + Quoted(text) + " is not a number; its default " + NumberText(fallback) + " is used");
        return fallback;
    }
    Number value;
    if constexpr (integral)
        value = SettingsText::ParseInt(text);
    else
        value = SettingsText::ParseDouble(text);
    if (form == SettingsText::NumberForm::Leading)
        notes.add(e.key + ": " + Quoted(text) + " is read as " + NumberText(value));
    return value;
}

// The value limited to the key's range; a value that had to move is noted.
template <typename Number>
Number Limited(const SettingEntry& e, Number value, Number limited, LoadNotes& notes)
{
    if (limited != value)
        notes.add(e.key + ": " + NumberText(value) + " is outside " + NumberText(e.row->minValue) + " to "
                  + NumberText(e.row->maxValue) + "; " + NumberText(limited) + " is used");
    return limited;
}

void LoadEntry(const MySettings& store, const SettingEntry& e, SettingsData& s, LoadNotes& notes)
{
    const auto& row = *e.row;
    if (row.writeOnly)
        return;
    switch (row.type)
    {
        case SettingType::Integer:
        {
            const auto v = ReadNumber<int32_t>(store, e, static_cast<int32_t>(e.Default()), notes);
            IntField(e, s) = Limited(e, v, LimitInt(row, v), notes);
            break;
        }
        case SettingType::Flag:
            IntField(e, s) = ReadNumber<int32_t>(store, e, static_cast<int32_t>(e.Default()), notes) > 0 ? 1 : 0;
            break;
        case SettingType::Real:
        {
            const auto x = ReadNumber<double>(store, e, e.Default(), notes);
            RealField(e, s) = Limited(e, x, LimitReal(row, x), notes);
            break;
        }
        case SettingType::Text:
        {
            const juce::String text = store.ReadText(e.key);
            SetSettingText(TextField(e, s), row.textCapacity, text, row.textLimit);
            const int kept = GetSettingText(TextField(e, s), row.textCapacity).length();
            if (kept < text.length())
                notes.add(e.key + ": " + Quoted(text) + " has " + juce::String(text.length())
                          + " characters; its first " + juce::String(kept) + " are used");
            break;
        }
        case SettingType::Colour:
            IntField(e, s) = store.HasKey(e.key)
                                 ? SettingsText::ParseColour(store.ReadText(e.key))
                                 : static_cast<int32_t>(static_cast<uint32_t>(e.Default()));
            break;
        case SettingType::Kinematics:
        {
            const auto* kind = KinematicsItem::FindByName(store.ReadText(e.key));
            IntField(e, s) = kind != nullptr ? kind->GetId() : kDefaultKinematicsId;
            break;
        }
        case SettingType::RecentFiles:
            LoadRecentFiles(store);
            break;
        case SettingType::SaveStamps:
            break;
    }
}

void SetJogPotConstants(SettingsData& s)
{
    const JogPotConstants constants = DeriveJogPotConstants(s.jogPotCenter);
    s.jogPotCenterR0 = constants.r0;
    s.jogPotCenterR1 = constants.r1;
}

// An older file holds the password itself; keep only its verifier. Without a
// verifier (no random source) the old text stays, which lets nobody in,
// rather than dropping the password.
void MigratePassword(SettingsData& s)
{
    const auto stored = GetSettingText(s.password);
    if (stored.isNotEmpty() && !IsPasswordVerifier(stored))
    {
        const auto verifier = MakePasswordVerifier(stored);
        if (verifier.isNotEmpty())
            SetSettingText(s.password, verifier);
    }
    s.passwordEntered = 0;
}

void DeriveFields(SettingsData& s)
{
    s.cnt = SaturatedAdd(s.cnt, 1);
    MigratePassword(s);
    s.displayMenuDlgSize = std::min(s.displayMenuSize - 4, 32);
    s.displayCameraPerspectiveX = kCameraPerspective;
    s.displayCameraPerspectiveY = kCameraPerspective;
    SetJogPotConstants(s);
}

void Set(MySettings& store, const juce::String& key, const juce::String& value)
{
    store.Set(key, value);
}

void SaveRecentFiles(MySettings& store)
{
    Set(store, "fileRecentCount", SettingsText::FormatInt(theRecentFiles.size()));
    for (int i = 0; i < theRecentFiles.size(); ++i)
        Set(store, "fileRecent" + juce::String(i), theRecentFiles[i]);
}

void SaveKinematics(MySettings& store, int32_t id)
{
    const auto* selected = KinematicsItem::FindById(id);
    Set(store, "motionKinematics", selected != nullptr ? selected->GetName() : juce::String());
    for (const auto* item : KinematicsItem::GetList())
        for (int i = 0; i < item->GetParamCount(); ++i)
            Set(store, KinematicsParamKey(*item, i), SettingsText::FormatDouble(item->GetParamValue(i)));
}

void SaveStamps(MySettings& store)
{
    Set(store, "applicatonStart", juce::Time(theAppStartTime).formatted(kTimeFormat));
    Set(store, "applicatonEnd", juce::Time::getCurrentTime().formatted(kTimeFormat));
    Set(store, "version", juce::String("20") + "18" + "09" + "17");
}

void SaveEntry(MySettings& store, const SettingEntry& e, SettingsData& s)
{
    switch (e.row->type)
    {
        case SettingType::Integer:
        case SettingType::Flag:
            Set(store, e.key, SettingsText::FormatInt(IntField(e, s)));
            break;
        case SettingType::Real:
            Set(store, e.key, SettingsText::FormatDouble(RealField(e, s)));
            break;
        case SettingType::Text:
            Set(store, e.key, GetSettingText(TextField(e, s), e.row->textCapacity));
            break;
        case SettingType::Colour:
            Set(store, e.key, SettingsText::FormatColour(IntField(e, s)));
            break;
        case SettingType::Kinematics:
            SaveKinematics(store, IntField(e, s));
            break;
        case SettingType::RecentFiles:
            SaveRecentFiles(store);
            break;
        case SettingType::SaveStamps:
            SaveStamps(store);
            break;
    }
}

} // namespace

JogPotConstants DeriveJogPotConstants(int32_t centre)
{
    // With k = 1023 / c, R0 = c / (k - 2) and R1 = 2 ln(k - 1) put the half
    // at c and the whole at k c. The whole division keeps k at 3 or more up
    // to c = 341; beyond that it gives k = 2 or 1 and an infinite constant, so
    // there the exact quotient is taken (never 2, 1023 being odd), which puts
    // the whole at 1023. At c = 341 both give k = 3.
    const int c = std::clamp<int32_t>(centre, 1, 1022);
    const int whole = 1023 / c;
    const double k = whole >= 3 ? static_cast<double>(whole) : 1023.0 / static_cast<double>(c);
    return {static_cast<double>(c) / (k - 2.0), 2.0 * std::log(k - 1.0)};
}

void SetCustomColoursHook(CustomColoursHook hook)
{
    customColoursHook = hook;
}

juce::StringArray LoadSettings()
{
    const MySettings empty{juce::File(), "Settings"};
    const MySettings& store = theMySettings != nullptr ? *theMySettings : empty;
    LoadNotes notes;
    for (const auto& entry : SettingEntries())
        LoadEntry(store, entry, theSettings, notes);
    DeriveFields(theSettings);
    if (customColoursHook != nullptr)
        customColoursHook({theSettings.displayColorCustom, theSettings.displayColorCustomWork,
                           theSettings.displayColorCustomMachine, theSettings.displayColorCustomMotors,
                           theSettings.displayColorCustomGCode});
    return notes;
}

void LoadKinematicsSettings()
{
    const MySettings empty{juce::File(), "Settings"};
    const MySettings& store = theMySettings != nullptr ? *theMySettings : empty;
    for (auto* item : KinematicsItem::GetList())
    {
        const auto kinematics = item->Create();
        std::vector<double> values;
        kinematics->GetParameters(values);
        for (int i = 0; i < item->GetParamCount(); ++i)
        {
            const auto index = static_cast<size_t>(i);
            const double fallback = index < values.size() ? values[index] : 0.0;
            const double x = store.ReadDouble(KinematicsParamKey(*item, i), fallback);
            if (values.size() <= index)
                values.resize(index + 1, 0.0);
            values[index] = x;
            item->SetParamValue(i, x);
        }
        kinematics->SetParameters(values);
    }
}

bool SaveSettings()
{
    if (theMySettings == nullptr)
        return false;
    auto& store = *theMySettings;
    // Hold every write back until all keys are set, then write the file once.
    store.doNotSave = true;
    const double minutes = static_cast<double>(juce::Time::currentTimeMillis() - theAppStartTime) / 60000.0;
    const double rounded = std::nearbyint(std::clamp(minutes, -1e12, 1e12)); // halves to even
    theSettings.tim = SaturatedAdd(theSettings.tim, static_cast<int64_t>(rounded));
    // Whoever set the centre, the file gets the constants that belong to it.
    SetJogPotConstants(theSettings);
    for (const auto& entry : SettingEntries())
        SaveEntry(store, entry, theSettings);
    if (theSettings.noSave != 0)
        return true; // values for this run only: the profile's file stays as it is
    store.doNotSave = false;
    return store.SaveIfNeeded();
}
