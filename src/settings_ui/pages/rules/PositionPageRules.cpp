/*
 * Describes the position page's fields as constant rows and applies axis choices to the settings
 * copy. An axis is stored as an index from 0 to 8, or -1 for none, and offered as an item id;
 * SelectedIdFor and ChooseAxis convert between the two. ChooseAxis also keeps an axis from
 * standing in two rows and reports which other rows lost theirs.
 */
#include "settings_ui/pages/rules/PositionPageRules.h"

#include "core/AxisVector.h"

namespace PositionPageRules {

using UserInterfacePageRules::ChoiceKind;
using UserInterfacePageRules::ChoiceRow;
using UserInterfacePageRules::Conversion;
using UserInterfacePageRules::NumericRow;

namespace {

// Fills the second range of the numeric rows, whose limits are given by the first range alone.
constexpr UserInterfacePageRules::FieldRange kNone{0, 0, 0, 0, 0, 0};

bool IsAxis(int axisIndex)
{
    return axisIndex >= 0 && axisIndex < kAxisRows;
}

} // namespace

const NumericRow& RowCountRow()
{
    static const NumericRow row{"Number of Rows", Conversion::Integer, &SettingsData::displayNumberOfPosRows,
                                nullptr, {1, 9, 1, 1, 9, 4}, kNone, ""};
    return row;
}

const NumericRow& DecimalsRow()
{
    static const NumericRow row{"Number of Decimals", Conversion::Integer, &SettingsData::displayNumberOfDecimals,
                                nullptr, {1, 4, 1, 1, 4, 3}, kNone, ""};
    return row;
}

const ChoiceRow& WorkButtonsRow()
{
    static const ChoiceRow row{"Buttons", true, ChoiceKind::Exclusive, 110, 0, &SettingsData::displayWorkPosBtnMode,
                               {{"Disable", nullptr, nullptr},
                                {"Set/User Interface:Position/WorkPosition", nullptr, nullptr}}};
    return row;
}

const ChoiceRow& MachineButtonsRow()
{
    static const ChoiceRow row{"Buttons", true, ChoiceKind::Exclusive, 110, 0,
                               &SettingsData::displayMachinePosBtnMode,
                               {{"Disable", nullptr, nullptr},
                                {"Set/User Interface:Position/AbsPosition", nullptr, nullptr}}};
    return row;
}

const std::vector<AxisItem>& AxisItems()
{
    // The lambda runs once, on the first call; later calls return the same list.
    static const std::vector<AxisItem> items = [] {
        std::vector<AxisItem> list{{"---", kNoAxisId}};
        for (int axis = 0; axis < kAxisRows; ++axis)
            list.push_back({juce::String::charToString(GetAxisLetter(axis)), kFirstAxisId + axis});
        return list;
    }();
    return items;
}

int SelectedIdFor(int axisIndex)
{
    // Axis 4 gives id 14; -1 or 9 gives the "---" id 1.
    return IsAxis(axisIndex) ? kFirstAxisId + axisIndex : kNoAxisId;
}

// With axis 0 in row 0 and axis 2 in row 2, choosing id 12 for row 0 sets row 2 to -1, stores 2 in
// row 0 and returns {2}.
std::vector<int> ChooseAxis(SettingsData& copy, int row, int id)
{
    std::vector<int> cleared;
    const int axis = id - kFirstAxisId;
    // "---" has to be let through by its id, because id 1 gives axis -9, which IsAxis rejects.
    // Nothing is written before this test passes.
    if (row < 0 || row >= kAxisRows || (id != kNoAxisId && !IsAxis(axis)))
        return cleared;
    if (id != kNoAxisId) {
        // The scan does not stop at the first match, so duplicates already in the copy are removed
        // too.
        for (int j = 0; j < kAxisRows; ++j)
            if (copy.displayAxisOrder[j] == axis) {
                copy.displayAxisOrder[j] = -1;
                // The chosen row may hold the axis already; it is rewritten below, so it is not
                // reported as cleared.
                if (j != row)
                    cleared.push_back(j);
            }
    }
    copy.displayAxisOrder[row] = id == kNoAxisId ? -1 : axis;
    return cleared;
}

} // namespace PositionPageRules
