#pragma once
// What a progress bar shows and when it has to keep drawing. A bar eases up
// towards a higher value and drops to a lower one at once; a value of 1 or
// more (busy, no measure of how far) or below 0 (a bar without a value) is
// drawn moving. Everything else is still: a bar that shows its value and is
// not busy needs no drawing until the value or its text changes.
namespace ProgressRules {

// How fast a bar eases up: a share of the whole bar per millisecond.
inline constexpr double kEasePerMs = 0.0008;
// The period of a bar's drawing while it moves.
inline constexpr int kFrameMs = 30;

// A value that is drawn moving for as long as it stands.
bool IsMoving(double value);

// What the bar shows elapsedMs after it showed shown, on its way to value.
double NextShown(double shown, double value, int elapsedMs);

// Whether the bar must be drawn again after kFrameMs: it moves, or it has
// not reached its value yet.
bool KeepsDrawing(double shown, double value);

} // namespace ProgressRules
