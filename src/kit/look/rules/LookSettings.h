#pragma once
// The settings the look-and-feel sizes itself by, read from theSettings each
// time they are needed. Before the settings are loaded the record is all
// zeros; the defaults stand in for values outside their ranges then.
namespace LookSettings {

// displayMenuSize: 16..64, 24 outside that range.
int MenuSize();
// displayMenuDlgSize, the title-bar height of dialogs and tool windows
// (derived from the menu size by the settings load); derived here when the
// record holds none.
int DialogTitleSize();
// The settings are read-only for this run (noSave): title bars show "(R)".
bool ReadOnlySettings();
// displayDoEval: numeric fields evaluate expressions.
bool FieldsEvaluateExpressions();

} // namespace LookSettings
