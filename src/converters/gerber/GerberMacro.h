#pragma once
// Gerber aperture macros: an "AM" definition (name and statement text) and
// the macro apertures that "AD" blocks make from it, whose statements are
// evaluated once into dark and clear primitive polygons.
#include "converters/gerber/GerberApertures.h"

#include <string>
#include <vector>

// Limits on what one macro may ask for; beyond them the evaluation fails.
inline constexpr int kGerberMaxOutlineVertices = 10000;
inline constexpr int kGerberMaxMacroVariable = 10000;
inline constexpr int kGerberMaxMoireRings = 100;
// Points of all primitives of one macro aperture together.
inline constexpr size_t kGerberMaxMacroPoints = 1000000;
// Rings thinner than this (millimetres) vanish at the integer scale of the
// polygon work; a moire with thinner rings or gaps makes no rings.
inline constexpr double kGerberMinMoireStep = 1e-6;

class GerberApertureMacro : public GerberAperture {
public:
    GerberApertureMacro(std::string macroName, std::string body)
        : name(std::move(macroName)), text(std::move(body)) {}

    int GetType() const override { return Macro; }
    void GetFlashOutline(GerberPointList&, double) const override {}
    void GetHoleOutline(GerberPointList&, double) const override {}
    bool GetStrokeOutline(GerberPointList&, double) const override { return false; }

    std::string name;
    std::string text;  // the body, from its first "*" on
    // One polygon per primitive part in statement order; each point's z is
    // 1 (dark) or -1 (clear). Points are relative to the flash position.
    std::vector<GerberPointList> primitives;
    // The circle primitives among them (their index, their centre turned as
    // the primitive is, their radius), so that grown copper can draw them
    // again as finely as it needs.
    struct Disc {
        size_t primitive;
        double cx, cy, r;
    };
    std::vector<Disc> discs;
};

// Fills macro.primitives from its statements with the actual parameters
// (the "X"-separated text of the "AD" block). Lengths are millimetres when
// `millimetres` is set, else inches. False on any fault: an empty or unknown
// statement, an unreadable value, a bad variable definition, an outline
// without its rotation, or a limit exceeded. Statements that add nothing
// (a primitive code not built, a wrong number of values) are named in
// *skipped when it is given; the fault that failed it, naming the statement
// or the limit, in *fault.
bool EvaluateGerberMacro(GerberApertureMacro& macro, const std::string& parameters, bool millimetres,
                         double tolerance, std::vector<std::string>* skipped = nullptr,
                         std::string* fault = nullptr);
