/*
 * Defines the one global target pointer, null until other code sets it.
 */
#include "settings_ui/apply/ViewSettingsTarget.h"

ViewSettingsTarget* theViewSettingsTarget = nullptr;
