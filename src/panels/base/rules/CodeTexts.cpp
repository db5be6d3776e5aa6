/*
 * Turns the interpreter's modal state into three strings: G codes, M codes, and feed with speed
 * and tool. The mode numbers serve as indexes into small tables of code texts, so the order of
 * each table must match the numbering in ModalState. A number outside its table adds nothing,
 * which drops that code from the line instead of showing a wrong one.
 */
#include "panels/base/rules/CodeTexts.h"

#include "panels/base/rules/ValueFormat.h"

#include <cmath>

namespace PanelRules {

namespace {

// The text of value among choices (index = value); nothing when not listed.
template <size_t N>
juce::String Pick(int value, const char* const (&choices)[N])
{
    // The bound comes from the array itself, so a longer table needs no change here.
    return value >= 0 && value < static_cast<int>(N) ? juce::String(choices[value]) : juce::String();
}

juce::String MotionText(int codeTimesTen)
{
    if (codeTimesTen < 0)
        return {};
    // The motion mode holds the code times ten: 10 gives "G01 ", 382 gives "G38.2 ".
    juce::String text = "G" + juce::String(codeTimesTen / 10).paddedLeft('0', 2);
    if (codeTimesTen % 10 != 0)
        text << "." << juce::String(codeTimesTen % 10);
    return text + " ";
}

juce::String CoordinateSystemText(int number)
{
    static const char* const names[] = {"", "G54 ", "G55 ", "G56 ", "G57 ", "G58 ", "G59 "};
    // Index 0 is only a filler that lets 1 to 6 pick G54 to G59; a number such as 7 becomes "G59
    // P7 ".
    if (number >= 1 && number <= 6)
        return names[number];
    return "G59 P" + juce::String(number) + " ";
}

} // namespace

juce::String ActiveGCodeText(const Interpreter::ModalState& m)
{
    static const char* const lathe[] = {"G08 ", "G07 "};
    static const char* const polar[] = {"G15 ", "G16 "};
    // The plane numbers do not follow the G codes: 1 is G19 and 2 is G18.
    static const char* const plane[] = {"G17 ", "G19 ", "G18 "};
    static const char* const units[] = {"G21 ", "G20 "};
    static const char* const cutter[] = {"G40 ", "G41 ", "G42 "};
    static const char* const path[] = {"G64 ", "G61 "};
    static const char* const distance[] = {"G90 ", "G91 "};
    static const char* const arc[] = {"G90.1 ", "G91.1 "};
    static const char* const rotary[] = {"G90.2 ", "G91.2 "};
    static const char* const feed[] = {"G94 ", "G93 ", "G95 "};
    static const char* const spindle[] = {"G97 ", "G96 "};
    // The interpreter keeps any non-zero value for the initial level.
    const int cycleReturn = m.cycleReturnMode != 0 ? 1 : 0;
    static const char* const cycle[] = {"G99 ", "G98 "};
    return MotionText(m.motionMode) + Pick(m.latheDiameterMode, lathe) + Pick(m.polarMode, polar) +
           Pick(m.plane, plane) + Pick(m.units, units) + Pick(m.cutterCompensation, cutter) +
           CoordinateSystemText(m.coordinateSystem) + Pick(m.pathMode, path) + Pick(m.distanceMode, distance) +
           Pick(m.arcDistanceMode, arc) + Pick(m.rotaryDistanceMode, rotary) + Pick(m.feedMode, feed) +
           Pick(m.spindleMode, spindle) + Pick(cycleReturn, cycle);
}

juce::String ActiveMCodeText(const Interpreter::ModalState& m)
{
    static const char* const spindle[] = {"M05 ", "M03 ", "M04 "};
    juce::String text = Pick(m.spindle, spindle);
    if (m.mist == 1)
        text << "M07 ";
    if (m.flood == 1)
        text << "M08 ";
    // M09 needs both coolants at exactly 0, so it never stands beside M07 or M08.
    if (m.mist == 0 && m.flood == 0)
        text << "M09 ";
    const std::pair<int32_t, const char*> enables[] = {
        {m.feedOverrideEnabled, "M50 "}, {m.spindleOverrideEnabled, "M51 "}, {m.pauseEnabled, "M53 "},
        {m.thcEnabled, "M54 "},          {m.transformationEnabled, "M55 "},  {m.warpEnabled, "M56 "},
        {m.customScriptsEnabled, "M57 "}};
    // The table's order is the display order, and a flag counts only when it is exactly 1.
    for (const auto& [flag, code] : enables)
        if (flag == 1)
            text << code;
    return text;
}

juce::String OtherCodeText(const Interpreter::ModalState& m)
{
    // Feeds are kept in millimetres; with inch units 2540 is shown as 2540 / 25.4 = "F100.0".
    const double inch = m.units == 1 ? 25.4 : 1.0;
    juce::String text;
    if (m.feedMode == 0)
        text << "F" << FormatPanelValue(m.feedPerMinute / inch, 1);
    else if (m.feedMode == 2)
        text << "F" << FormatPanelValue(m.feedPerRevolution / inch, 1);
    else if (m.feedMode == 1)
        text << "Finv ";
    text << " S" << FormatGeneral(m.spindleSpeed, 6);
    // A negative tool number leaves the T part out.
    if (m.currentTool >= 0)
        text << " T" << juce::String(m.currentTool);
    return text;
}

} // namespace PanelRules
