#pragma once
// The settings the look-and-feel and the widgets read, at known values for
// one test (colour set 1, menu size 24, dialog title size 20, expressions on,
// settings writable) and put back as they were afterwards.
#include "interpreter/run/HeadlessRun.h"
#include "settings/SettingsData.h"

namespace korvtest {

class KitSettings {
public:
    KitSettings()
    {
        theSettings.displayColorSet = 1;
        theSettings.displayMenuSize = 24;
        theSettings.displayMenuDlgSize = 20;
        theSettings.displayDoEval = 1;
        theSettings.noSave = 0;
    }

private:
    Interpreter::SettingsRestorer restorer;
};

} // namespace korvtest
