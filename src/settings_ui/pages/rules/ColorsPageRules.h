#pragma once
// The Colors settings page as data: the colour set of the user interface
// with the five colours of the Custom set, the 3D view's colours, alpha and
// line thickness, and the listing's syntax colours.
//
// The five custom swatches show what the chosen set shows: with Dark,
// Medium or Light that set's entries of the colour tables the custom keys
// feed, with Custom the copy's custom keys. They can be edited only with
// the Custom set.
#include "kit/look/rules/ColorTables.h"
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

#include <array>
#include <vector>

namespace ColorsPageRules {

inline constexpr int kCustomKeys = 5;
using Swatches = std::array<uint32_t, kCustomKeys>;

struct CustomColour {
    const char* caption; // English text after the page's path
    int32_t SettingsData::*key;
    const ColorTable* table; // the table whose Custom entry the key sets
};
const std::array<CustomColour, kCustomKeys>& CustomColours();

struct SetItem {
    const char* key; // translation key of its name
    int id;          // displayColorSet + 1
};
const std::array<SetItem, 4>& SetItems();
int SelectedSetId(const SettingsData& copy); // displayColorSet + 1

// Sets 0 to 3 are colour sets; anything else shows no swatch colours.
bool IsColourSet(int set);
// The swatches when the page opens: nothing to set outside the four sets.
bool OpeningSwatches(const SettingsData& copy, Swatches& out);
// The swatches of the copy's set: the copy's custom keys for Custom, else
// the set's table entries (a set outside 0..3 reads as the nearest one).
Swatches SwatchesOf(const SettingsData& copy);
bool CustomPickersEnabled(const SettingsData& copy); // the Custom set

// The colour-set box chose id: displayColorSet = id - 1 for ids 1 to 4;
// false for any other id (nothing changed).
bool ChooseSet(SettingsData& copy, int id);
// A custom swatch k picked a colour: stored only with the Custom set.
bool StoreCustom(SettingsData& copy, int k, uint32_t argb);
// Reset: the five custom keys take the colours the active set shows now (its
// entries of their tables); returns them for the swatches to show.
Swatches Reset(SettingsData& copy);

// Every other row of the page, in order.
struct PageRow {
    enum class Kind {
        ColourSet,   // the colour-set box
        Custom,      // custom swatch (index into CustomColours)
        ResetButton, // the Reset button
        Separator,
        Heading,     // a bold label showing the translated caption
        Colour,      // a swatch of colourKey
        Alpha,       // color3DAlpha field
        Thickness,   // color3DThickness field
    } kind;
    const char* caption; // English text after the page's path ("" none)
    int32_t SettingsData::*colourKey;
    int index; // Custom
};
const std::vector<PageRow>& Rows(); // the 53 rows

const UserInterfacePageRules::NumericRow& AlphaRow();
const UserInterfacePageRules::NumericRow& ThicknessRow();

} // namespace ColorsPageRules
