#pragma once
// The colour palette every window draws with: 17 tables of one ARGB colour
// (alpha in the top byte) per colour set. Sets 0, 1 and 2 are fixed schemes
// from darkest to lightest; set 3 is computed from one base colour the user
// chooses (UpdateColorPalette) plus four accent colours of its own.
//
// Drawing code reads a table's entry for the active set (displayColorSet)
// each time it draws; widgets read it when they are built. Message thread
// only: the settings load, apply and import write set 3, drawing reads it.
#include <cstdint>

inline constexpr int kColourSetCount = 4;
inline constexpr int kCustomColourSet = 3;

struct ColorTable {
    uint32_t colours[kColourSetCount];

    // The colour of a set; a set outside 0..3 reads as the nearest one.
    uint32_t Get(int set) const;
    // The colour of the active set.
    uint32_t Active() const;
};

extern ColorTable paletteBackground;    // windows, main form, tab areas, popup menus
extern ColorTable paletteBorder;        // 1-pixel window border (alpha 0: none)
extern ColorTable paletteTitle;         // title bars and their buttons, window icons, progress bars
extern ColorTable paletteTab;           // tab backgrounds, resizer bars
extern ColorTable paletteToolbarStart;  // toolbar gradient, start
extern ColorTable paletteToolbarEnd;    // toolbar gradient, end
extern ColorTable paletteToolbarBorder; // toolbar border
extern ColorTable paletteToolbarLine;   // toolbar highlight line
extern ColorTable palettePanel;         // panel gradient, centre
extern ColorTable palettePanelShade;    // panel gradient, edge; lamp arrays, I/O value panels
extern ColorTable paletteShadow;        // dark lines: separators, frames, tab outlines, slider bars
extern ColorTable paletteLight;         // light lines: separators, frames, slider bars
extern ColorTable paletteText;          // text of every widget, panel, dialog, menu and toolbar
extern ColorTable paletteWork;          // accent of work positions
extern ColorTable paletteMachine;       // accent of machine positions
extern ColorTable paletteMotors;        // accent of motor positions
extern ColorTable paletteGCode;         // accent of program positions

inline constexpr int kColorTableCount = 17;

// The 17 tables in the order above, with their names.
struct ColorTableEntry {
    const char* name;
    ColorTable* table;
};
extern const ColorTableEntry theColorTables[kColorTableCount];

// displayColorSet limited to 0..3.
int ActiveColourSet();

// Recomputes set 3 of the 13 tables that derive from the base colour: the
// base itself, darker and lighter shades of it, and the text colour chosen by
// the base's brightness. Alpha is always the base's.
void UpdateColorPalette(uint32_t base);

// Set 3 of the four accent tables.
void SetCustomAccentColours(uint32_t work, uint32_t machine, uint32_t motors, uint32_t gcode);

// Makes every settings load rebuild set 3 from displayColorCustom and the four
// accent settings.
void InstallColourPaletteHook();
