#include "kit/widgets/rules/ProgressRules.h"

#include <algorithm>
#include <cmath>

namespace ProgressRules {

bool IsMoving(double value)
{
    return value < 0.0 || value >= 1.0;
}

namespace {

// A value a bar fills part of the way: it eases up to it.
bool IsPartial(double value)
{
    return value >= 0.0 && value < 1.0;
}

} // namespace

double NextShown(double shown, double value, int elapsedMs)
{
    if (std::isnan(value))
        return value;
    if (IsPartial(shown) && IsPartial(value) && shown < value)
        return std::min(shown + kEasePerMs * std::max(0, elapsedMs), value);
    return value;
}

bool KeepsDrawing(double shown, double value)
{
    if (std::isnan(value))
        return false;
    return IsMoving(value) || shown != value;
}

} // namespace ProgressRules
