#pragma once
// The line the 3D view's stand-in shows under its name while the view itself
// is not there: what the preview loader has published for the loaded
// program, so that a loaded program is seen to have been previewed.
#include <juce_core/juce_core.h>

namespace PreviewSummary {

struct Facts {
    bool busy = false;      // a preview is being made or waits to be made
    bool loaded = false;    // the published preview is complete
    juce::String problem;   // why the last preview failed or was aborted
    int points = 0;
    int lines = 0;          // program lines the preview was made of
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0; // every move
    double length = 0;      // path length in millimetres
};

// "Preview: P points of L lines, X a .. b, Y c .. d, Z e .. f, path n mm";
// "Preview being made" while busy; "Preview failed: " and the reason; empty
// when nothing is loaded. Numbers with at most three decimals, trailing
// zeros dropped.
juce::String Describe(const Facts& facts);

} // namespace PreviewSummary
