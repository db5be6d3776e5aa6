/*
 * Reads the look-and-feel's settings straight from theSettings on each call, replacing sizes
 * outside their range.
 */
#include "kit/look/rules/LookSettings.h"

#include "settings/SettingsData.h"

namespace LookSettings {

int MenuSize()
{
    const int size = theSettings.displayMenuSize;
    return size >= 16 && size <= 64 ? size : 24;
}

int DialogTitleSize()
{
    const int size = theSettings.displayMenuDlgSize;
    if (size >= 12 && size <= 32)
        return size;
    const int menu = MenuSize();
    // Stays within 12 to 32: a menu size of 16 gives 12, 24 gives 20 and 35 gives 31.
    return menu < 36 ? menu - 4 : 32;
}

bool ReadOnlySettings()
{
    return theSettings.noSave != 0;
}

bool FieldsEvaluateExpressions()
{
    return theSettings.displayDoEval != 0;
}

} // namespace LookSettings
