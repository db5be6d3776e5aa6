#pragma once
// The settings one preview run uses, taken when the run is asked for, so
// that a settings change during a run does not mix two sets of values.
#include <cstdint>

struct PreviewSettings {
    int32_t lineLimit = 2500000; // lines executed; 0 none
    int32_t timeLimit = 60;      // seconds of wall time; 0 none
    int32_t loopLimit = 100;     // passes of a loop; 0 none
    double resolution = 0.1;     // chord tolerance of arcs
    double origin[9] = {};       // where each axis' zero lies in the scene
    // Colours (ARGB; only red, green and blue are used) of traverses, lines,
    // arc chords, synchronised moves and probe moves.
    int32_t colourTraverse = 0;
    int32_t colourLine = 0;
    int32_t colourArc = 0;
    int32_t colourSync = 0;
    int32_t colourProbe = 0;
    double depthAlpha = 0.3;     // the smallest alpha of the depth shading

    // The current values of theSettings.
    static PreviewSettings FromSettings();
};
