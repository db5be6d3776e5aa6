#pragma once
// The jog block's rules: its layout by the operator's axis order, what a
// button's press or release asks of the engine, and the speed the jog panel
// shows and takes. The engine does the jogging and owns its step latch; these
// rules only ask.
#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace PanelRules {

struct JogLayoutInput {
    int width = 0, height = 0;
    int positionRows = 4;               // displayNumberOfPosRows
    std::array<int, 9> axisOrder{};     // displayAxisOrder; -1 empty
    bool crossXY = false, crossUV = false;
};

struct JogControlPlace {
    int order = -1;          // its row in the axis order; -1 hidden
    int x = 0, y = 0, width = 0, height = 0;
};

struct JogLayout {
    int unit = 0;                          // (height - 20) / 3
    std::array<JogControlPlace, 9> controls; // by axis; a covered axis (Y, V under a cross) stays hidden
    int blockWidth = 0;                    // the block's own width afterwards
};

// The slot that holds a control for axis a: the cross sits in slot 0 (XY)
// and 6 (UV) and leaves 1 and 7 empty.
bool JogSlotHasControl(int axis, bool crossXY, bool crossUV);
bool JogSlotIsCross(int axis, bool crossXY, bool crossUV);
// A column is one unit wide, a cross three units and 6.
int JogControlWidth(bool cross, int unit);

JogLayout LayOutJogBlock(const JogLayoutInput& input);

// What a change of a jog button's state asks of the engine.
struct JogButtonAction {
    bool stop = false;        // StartJog(0, 0) and the keep-alive timer stops
    bool startContinuous = false;
    bool startStep = false;
};

// runningBits: the engine's jog direction bits now.
JogButtonAction JogActionFor(int runningBits, bool pressed, bool isStep, int dirMask);

// The jog panel's value: jogSpeed per second shown per minute in display units.
double JogPanelValue(double speedPerSecond, int units);

// The speed (units per second, millimetres) a typed text asks for: per
// minute in display units, cut to four decimals, at most 1000000. Text
// without a number and speeds of 0 or less are refused (nothing), so the
// old speed stays.
std::optional<double> JogSpeedFromEditor(const juce::String& text, int units);

} // namespace PanelRules
