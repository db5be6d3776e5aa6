/*
 * Null from program start, until a view sets it.
 */
#include "parts/rules/ViewSettingsTarget.h"

ViewSettingsTarget* theViewSettingsTarget = nullptr;
