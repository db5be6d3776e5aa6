#pragma once
// The program's settings pages are registered by the static objects of
// SettingsPageRegistrations.cpp; calling this from the code that opens the
// dialog keeps that file linked into every program that does.
void LinkSettingsPages();
