/*
 * Pure calculations for the jog controls: where each one goes, which engine requests a button
 * change leads to, and how a speed converts between its stored and shown form. The slot tests and
 * the width rule feed the layout pass, while the action and speed functions stand alone. No state
 * is kept between calls.
 */
#include "panels/jog/rules/JogRules.h"

#include "panels/base/rules/EditorFilter.h"

#include <algorithm>

namespace PanelRules {

bool JogSlotHasControl(int axis, bool crossXY, bool crossUV)
{
    if (axis < 0 || axis > 8)
        return false;
    return !((axis == 1 && crossXY) || (axis == 7 && crossUV));
}

bool JogSlotIsCross(int axis, bool crossXY, bool crossUV)
{
    return (axis == 0 && crossXY) || (axis == 6 && crossUV);
}

int JogControlWidth(bool cross, int unit)
{
    return cross ? 3 * unit + 6 : unit;
}

JogLayout LayOutJogBlock(const JogLayoutInput& in)
{
    JogLayout layout;
    layout.unit = (in.height - 20) / 3;
    const int top = std::min(in.height, 5);
    int x = std::min(in.width, 10);
    int remaining = in.width - x;
    int total = 0;
    const int rows = std::clamp(in.positionRows, 0, 9);
    for (int i = 0; i < rows; ++i) {
        const int a = in.axisOrder[static_cast<size_t>(i)];
        if (a < 0 || a > 8)
            continue;
        if (JogSlotHasControl(a, in.crossXY, in.crossUV)) {
            const int p = JogControlWidth(JogSlotIsCross(a, in.crossXY, in.crossUV), layout.unit);
            // The full width is counted even when the control is clipped to the room left, so
            // blockWidth tells what the block needs, not what fitted.
            total += p;
            const int w = std::min(remaining, p);
            layout.controls[static_cast<size_t>(a)] = {i, x, top, w, in.height - top};
            x += w;
            remaining -= w;
        }
        if (rows <= 4) {
            total += 9;
            const int gap = std::min(remaining, 9);
            x += gap;
            remaining -= gap;
        }
    }
    layout.blockWidth = total + 20;
    return layout;
}

JogButtonAction JogActionFor(int runningBits, bool pressed, bool isStep, int dirMask)
{
    JogButtonAction action;
    if (pressed) {
        // A continuous button whose bits already run is left alone; a step button with those same
        // bits stops the jog first.
        action.stop = runningBits != 0 && !(!isStep && runningBits == dirMask);
        action.startStep = isStep;
        action.startContinuous = !isStep;
    } else {
        action.stop = runningBits != 0;
    }
    return action;
}

double JogPanelValue(double speedPerSecond, int units)
{
    return units == 1 ? speedPerSecond * 60.0 / 25.4 : speedPerSecond * 60.0;
}

std::optional<double> JogSpeedFromEditor(const juce::String& text, int units)
{
    const std::optional<double> typed = LeadingNumber(text);
    if (!typed)
        return std::nullopt;
    double speed = units == 1 ? *typed / 60.0 * 25.4 : *typed / 60.0;
    speed = CutToFourDecimals(speed);
    // The negated test refuses NaN too. Typing 0.003 with millimetres gives 0.00005, which is cut
    // to 0 and refused.
    if (!(speed > 0.0))
        return std::nullopt;
    return std::min(speed, 1000000.0);
}

} // namespace PanelRules
