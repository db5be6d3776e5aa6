/*
 * Holds the arithmetic behind the G-code dialog: its layout, the range and starting value of a
 * field, and the way an answer goes back into the session. InitialValue converts a stored value
 * for display and StoredValue reverses that on Accept. Accept and Release both signal the session,
 * but only Accept marks it accepted.
 */
#include "dialogs/machine/rules/GCodeDialogRules.h"

#include "dialogs/transform/rules/DisplayUnits.h"
#include "interpreter/params/NamedParams.h"

#include <algorithm>
#include <cmath>

namespace GCodeDialogRules {

namespace {

constexpr int kRowPitch = 33;
constexpr int kFirstRowY = 39;
constexpr int kSingleWidth = 310;
constexpr int kDoubleWidth = 620;
constexpr int kFieldX = 150;
constexpr int kSecondColumnX = 460;
constexpr int kMaxDecimals = 7;

} // namespace

Layout LayoutFor(int itemCount)
{
    Layout layout;
    const int n = std::max(0, itemCount);
    layout.twoColumns = n > 10;
    layout.width = layout.twoColumns ? kDoubleWidth : kSingleWidth;
    // The first column takes the odd field: 11 gives lround(5.6) = 6 rows and leaves 5, while 12
    // gives lround(6.1) = 6 and leaves 6.
    layout.firstColumnRows = layout.twoColumns ? static_cast<int>(std::lround(n / 2.0 + 0.1)) : n;
    layout.separatorY = n > 0 ? kFirstRowY + kRowPitch * layout.firstColumnRows + 6 : kFirstRowY;
    layout.buttonY = layout.separatorY + 12;
    return layout;
}

Position FieldPosition(const Layout& layout, int index)
{
    if (index < layout.firstColumnRows)
        return {kFieldX, kFirstRowY + kRowPitch * index};
    return {kSecondColumnX, kFirstRowY + kRowPitch * (index - layout.firstColumnRows)};
}

FieldRange RangeOf(const GCodeDialogField& field)
{
    FieldRange range;
    const int decimals = std::clamp(field.decimals, 0, kMaxDecimals);
    // Two decimals give an interval of 0.01 and none gives 1.
    range.interval = std::pow(10.0, -decimals);
    range.step = range.interval;
    range.minimum = field.minimum;
    range.maximum = field.maximum;
    range.span = field.maximum;
    return range;
}

double InitialValue(const GCodeDialogField& field, bool inchUnits)
{
    double value = field.current;
    // The default is returned without conversion, so it has to be in the unit the dialog shows.
    if (std::isnan(value))
        return field.defaultValue;
    // In inch units a stored length of 50.8 shows as 2, while 100 steps per millimetre show as
    // 2540 per inch.
    if (inchUnits && field.unitClass == Interpreter::kUnitLength)
        value /= DisplayUnits::kMillimetresPerInch;
    else if (inchUnits && field.unitClass == Interpreter::kUnitStepsPerLength)
        value *= DisplayUnits::kMillimetresPerInch;
    return std::isnan(value) ? field.defaultValue : value;
}

double StoredValue(const GCodeDialogField& field, double shown, bool inchUnits)
{
    if (inchUnits && field.unitClass == Interpreter::kUnitLength)
        return shown * DisplayUnits::kMillimetresPerInch;
    if (inchUnits && field.unitClass == Interpreter::kUnitStepsPerLength)
        return shown / DisplayUnits::kMillimetresPerInch;
    return shown;
}

// Values and the accepted flag are written before the signal, so the waiting thread finds them
// complete when it wakes. Fields beyond the end of shown keep the value they had.
void Accept(GCodeDialogSession& session, const std::vector<double>& shown)
{
    if (GCodeDialogRequest* request = session.request.get()) {
        size_t index = 0;
        for (GCodeDialogField& field : request->fields) {
            if (index < shown.size())
                field.value = StoredValue(field, shown[index], request->inchUnits);
            ++index;
        }
        session.accepted = true;
    }
    session.closed.signal();
}

void Release(GCodeDialogSession& session)
{
    session.closed.signal();
}

} // namespace GCodeDialogRules
