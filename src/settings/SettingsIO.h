#pragma once
// Moving the settings between the record theSettings and the store
// theMySettings. All of it runs on the message thread.
#include <juce_core/juce_core.h>

#include <cstdint>

// Fills theSettings and theRecentFiles from theMySettings (every default when
// there is no store or the key is missing), limits every value to its range,
// sets the derived fields, turns an old clear-text password into a verifier,
// tells the custom-colour hook and clears passwordEntered. Leaves noSave,
// profileName and profilesFolder alone.
//
// A number key whose text holds no number ("NaN", "inf", "abc") keeps its
// default; a number outside the key's range is limited to it. Each value
// not taken as written gets a note naming the key, the text and what is used
// instead; the notes are returned, for the log and the import's message.
juce::StringArray LoadSettings();

// Sets the stored parameter values of every registered kinematics kind from
// theMySettings ("motionKinematics_" + kind + "_" + parameter).
void LoadKinematicsSettings();

// Writes every field (the jog potentiometer constants derived afresh from
// jogPotCenter), the recent files, the kinematics parameters and the stamps
// into theMySettings, then writes the file once unless
// theSettings.noSave is set. False when there is no store or the file could
// not be written; true when nothing needed writing or noSave holds it back.
bool SaveSettings();

// The constants of the jog potentiometer's curve: a reading e (0 to 1023)
// gives the fraction ln(e / r0 + 1) / r1 of the jog speed, 0 at e = 0 and one
// half at the centre reading. Finite for every centre: below 342 they are
// those of the whole quotient 1023 / centre, above it those of the exact one
// (the whole one would give infinite values), and centres are taken within
// 1 to 1022. LoadSettings and SaveSettings set the record's pair with these.
struct JogPotConstants
{
    double r0;
    double r1;
};
JogPotConstants DeriveJogPotConstants(int32_t centre);

// The recent file paths, newest first.
extern juce::StringArray theRecentFiles;

// Start of the application in ms since 1970 (set by the profile start-up);
// SaveSettings adds the minutes since then to tim.
extern int64_t theAppStartTime;

// The custom colour set of the user interface, handed to the application
// after every load so that it can rebuild its colour tables.
struct CustomColours
{
    int32_t base;    // displayColorCustom: base colour of the custom palette
    int32_t work;    // displayColorCustomWork
    int32_t machine; // displayColorCustomMachine
    int32_t motors;  // displayColorCustomMotors
    int32_t gcode;   // displayColorCustomGCode
};
using CustomColoursHook = void (*)(const CustomColours&);

// Registers the function LoadSettings calls with the custom colours (null for none).
void SetCustomColoursHook(CustomColoursHook hook);
