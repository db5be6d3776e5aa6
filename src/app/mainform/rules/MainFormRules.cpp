/*
 * Works out the status row's rectangles and which dialog kinds count as busy, from the arguments
 * alone.
 */
#include "app/mainform/rules/MainFormRules.h"

#include <algorithm>

namespace MainFormRules {

StatusRow PlaceStatusRow(int width, int height)
{
    StatusRow row;
    const int y = height - 21;
    row.lamp = {width - 21, y, 19, 19};
    row.buffer = {width - 51, y, 28, 19};
    row.progress = {width - 153, y, 90, 19};
    // At width 200 progress.x is 47, so the status width becomes 0 instead of -53.
    row.status = {100, y, std::max(0, row.progress.x - 100), 19};
    return row;
}

bool ProgramDialogMakesBusy(int kind)
{
    return kind >= 0 && kind <= 7 && kind != kPointsDialog;
}

} // namespace MainFormRules
