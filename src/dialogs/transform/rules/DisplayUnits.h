#pragma once
// Lengths as the dialogs show and take them: the interpreter and the tool
// table keep millimetres (degrees for A, B, C); with the setting units at 1
// a dialog shows inches.
namespace DisplayUnits {

inline constexpr double kMillimetresPerInch = 25.4;

inline double ToDisplay(double millimetres, bool inch)
{
    return inch ? millimetres / kMillimetresPerInch : millimetres;
}

inline double FromDisplay(double shown, bool inch)
{
    return inch ? shown * kMillimetresPerInch : shown;
}

// Whether axis 0..8 is a length (X Y Z U V W) rather than an angle (A B C).
inline bool IsLinearAxis(int axis)
{
    return axis < 3 || axis > 5;
}

} // namespace DisplayUnits
