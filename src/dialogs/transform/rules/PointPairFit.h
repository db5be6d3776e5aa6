#pragma once
// The point-pair dialog's rules: the least-squares planar map from the
// sources onto the destinations (rotation, scale, shear and shift in X and
// Y), composed onto the transformation as one step, and the positions a
// pair is filled from.
#include "dialogs/transform/rules/PointFiles.h"
#include "dialogs/transform/rules/TransformSteps.h"

#include <optional>
#include <vector>

namespace PointPairFit {

// a, b, c, d, e, f of x' = a.x + b.y + c, y' = d.x + e.y + f.
struct Coefficients {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
};

struct Fit {
    FitSystem system{};  // solved: column 3 (a, b, c), column 4 (d, e, f)
    Coefficients coefficients;
    juce::String error;  // empty when the fit is determined
};

// The fit of pairs given in display units; in inch display (inch set) the
// values are taken to millimetres first, so that the shift c, f comes out
// in millimetres as the matrix keeps it. Refused: fewer than 3 pairs, a
// value that is not finite, all sources on one straight line (within a
// relative 1e-12 of the spread), a solution that is not finite or whose
// map cannot be inverted.
Fit FitPairs(const std::vector<PointFiles::PointPair>& pairs, bool inch);

// The fit composed as one step (Transformation::AddPoints); refused fits
// and singular results change nothing.
TransformSteps::Outcome ApplyFit(Interpreter::Transformation& t, const Fit& fit);

// The origins a pair's half is filled from (the choice ids of the dialog).
enum Origin : int {
    kNone = 1,
    kZero = 10,
    kLine = 20,
    kPosition = 30,
    kCamera = 40,
};
// The translation key of an origin's item ("---" is shown as written).
const char* OriginKey(int origin);

// The positions the origins read, in machine coordinates (millimetres):
// the coordinates the fitted step acts in, since it is composed after the
// whole transformation (M <- S.M). Both halves of a pair are taken in them,
// so a fit made after other steps maps the points the preview shows.
struct Positions {
    bool hasLine = false;
    AxisVector line{};      // the selected program line's tool-path position
    bool hasMachine = false;
    AxisVector machine{};   // the machine position
    Vec3 cameraOffset1{}, cameraOffset2{}; // the camera's calibration points
};

// X and Y of an origin in display units: zero; the line's tool-path
// position; the machine position; the machine position plus the camera
// offset at the machine's height. Nothing for "---" or a position that is
// missing or has an unset component.
std::optional<std::pair<double, double>> OriginXY(int origin, const Positions& positions, bool inch);

// Fills the source half and the destination half of pair from their origins;
// a half without a position stays as it was.
void CopyPoint(PointFiles::PointPair& pair, int sourceOrigin, int destinationOrigin, const Positions& positions,
               bool inch);

} // namespace PointPairFit
