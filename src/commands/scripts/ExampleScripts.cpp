// The default M-code scripts and the example user-defined scripts.
#include "commands/scripts/BuiltInScripts.h"

namespace BuiltInScripts {

namespace {

// The defaults of M2 .. M6: a dwell after the spindle starts and stops (when
// the settings ask for one), and a tool change with the spindle stopped and
// a message that names the tools.
constexpr const char* kMScripts[] = {
    "M2",
    "M3\nO<Korvander> if[#<_io_spindle_start> GT 0]\nG04 P#<_io_spindle_start>\nO<Korvander> endif",
    "M4\nO<Korvander> if[#<_io_spindle_start> GT 0]\nG04 P#<_io_spindle_start>\nO<Korvander> endif",
    "M5\nO<Korvander> if[#<_io_spindle_stop> GT 0]\nG04 P#<_io_spindle_stop>\nO<Korvander> endif",
    "#<spindle> = #<_spindle> ;store spindle state\n"
    "M5; stop spindle\n"
    "(msgdlg,Change tool #<_current_tool,0> to #<_selected_tool,0>)\n"
    "M6; toolchange\n"
    "#<_spindle> = #<spindle> ;restore spindle state\n",
};

// Runs at once (number 0): a square of the size asked for around the zero.
constexpr const char* kSquare =
    "(name,Square, 0)\n"
    "(dlg,Size, 2, 30, 0, 100) ;paramname, decimals, default, min, max\n"
    "\n"
    "G01 X-#<_square-size> Y-#<_square-size>\n"
    "G01 X-#<_square-size> Y+#<_square-size>\n"
    "G01 X+#<_square-size> Y+#<_square-size>\n"
    "G01 X+#<_square-size> Y-#<_square-size>\n"
    "G01 X-#<_square-size> Y-#<_square-size>\n"
    "M02\n";

// Loaded as the program: a square with rounded corners, run "Loop" times.
constexpr const char* kRoundedSquare =
    "(name,Rounded Square, 1)\n"
    "(dlg,Size, 2, 30, 0, 1000)\n"
    "(dlg,Radius, 2, 5, 0, 100)\n"
    "(dlg,Speed, 1, 1000, 1, 50000)\n"
    "(dlg,Loop, 0, 3, 1, 100)\n"
    "\n"
    ";Uniform circular motion\n"
    "\n"
    ";The acceleration due to change in the direction is:\n"
    ";a = v^2 / r\n"
    "\n"
    ";Radius that machine can make without lowering speed is:\n"
    ";r = v^2 / a\n"
    "\n"
    ";Note that both speed and acceleration must use same units.\n"
    ";Normally speeds are set in units/minute and need to be converted to units/second.\n"
    "\n"
    "\n"
    "F#<_rounded_square-speed>\n"
    "G00 X[#<_rounded_square-radius>] Y0\n"
    "\n"
    "o<loop> repeat[#<_rounded_square-loop>]\n"
    "  G01 X[#<_rounded_square-size>] Y0\n"
    "  G03 X[#<_rounded_square-size>+#<_rounded_square-radius>] Y[#<_rounded_square-radius>] J[#<_rounded_square-radius>]\n"
    "  G01 Y[#<_rounded_square-size>]\n"
    "  G03 X[#<_rounded_square-size>] Y[#<_rounded_square-size>+#<_rounded_square-radius>] I-[#<_rounded_square-radius>]\n"
    "  G01 X[#<_rounded_square-radius>]\n"
    "  G03 X0 Y[#<_rounded_square-size>] J-[#<_rounded_square-radius>]\n"
    "  G01 Y[#<_rounded_square-radius>]\n"
    "  G03 X[#<_rounded_square-radius>] Y0 I[#<_rounded_square-radius>]\n"
    "o<loop> endrepeat\n"
    "M02\n";

// Loaded as the program: a circular pocket with the pocket cycle G12.1.
constexpr const char* kPocket1 =
    "(name,Pocket 1, 1)\n"
    "(dlg,Position X, 3, 0, -10000, 10000)\n"
    "(dlg,Position Y, 3, 0, -10000, 10000)\n"
    "(dlg,Position Z, 3, 0, -10000, 10000)\n"
    "(dlg,Radius, 3, 22, 0, 1000)\n"
    "(dlg,Tool Diameter, 3, 6, 0, 1000)\n"
    "(dlg,Depth, 3, 7, 0, 1000)\n"
    "(dlg,Pass Depth, 3, 1, 0.001, 1000)\n"
    "(dlg,Plunge Speed, 2, 100, 0.01, 10000)\n"
    "(dlg,Finish Passes, 0, 2, 0, 1000)\n"
    "\n"
    "#<_pocket_1-stepover> = [0.40 * #<_pocket_1-tool_diameter>]\n"
    "G00 X#<_pocket_1-position_x> Y#<_pocket_1-position_y>\n"
    "G00 Z#<_pocket_1-position_z>\n"
    "G12.1 R#<_pocket_1-radius> D#<_pocket_1-tool_diameter> P#<_pocket_1-depth> I#<_pocket_1-stepover> K#<_pocket_1-pass_depth> E#<_pocket_1-plunge_speed> H#<_pocket_1-finish_passes>\n"
    "M02\n";

constexpr const char* kPocket2 =
    "(name,Pocket 2, 1)\n"
    "(dlg,Position X, 3, 0, -10000, 10000)\n"
    "(dlg,Position Y, 3, 0, -10000, 10000)\n"
    "(dlg,Position Z, 3, 0, -10000, 10000)\n"
    "(dlg,Radius, 3, 10, 0, 1000)\n"
    "(dlg,Tool Diameter, 3, 6, 0, 1000)\n"
    "(dlg,Depth, 3, 12, 0, 1000)\n"
    "(dlg,Pass Depth, 3, 1, 0.001, 1000)\n"
    "(dlg,Plunge Speed, 2, 100, 0.01, 10000)\n"
    "(dlg,Finish Passes, 0, 2, 0, 1000)\n"
    "\n"
    "#<_pocket_2-stepover> = [0.40 * #<_pocket_2-tool_diameter>]\n"
    "G00 X#<_pocket_2-position_x> Y#<_pocket_2-position_y>\n"
    "G00 Z#<_pocket_2-position_z>\n"
    "G12.1 R#<_pocket_2-radius> D#<_pocket_2-tool_diameter> P#<_pocket_2-depth> I#<_pocket_2-stepover> K#<_pocket_2-pass_depth> E#<_pocket_2-plunge_speed> H#<_pocket_2-finish_passes>\n"
    "M02\n";

// Loaded as the program: a rectangular pocket cut pass by pass in depth, each
// pass spiralling outwards from the centre line. The line "    o400 else"
// ends with a tab, as the example always had.
constexpr const char* kPocketRect =
    "(name,Pocket Rect, 1)\n"
    "(dlg,Position X, 3, 0, -10000, 10000)\n"
    "(dlg,Position Y, 3, 0, -10000, 10000)\n"
    "(dlg,Position Z, 3, 0, -10000, 10000)\n"
    "(dlg,Size X, 3, 40, 0, 10000)\n"
    "(dlg,Size Y, 3, 30, 0, 10000)\n"
    "(dlg,Tool Diameter, 3, 6, 0, 1000)\n"
    "(dlg,Tool Stepover, 3, 0.4, 0.001, 1)\n"
    "(dlg,Depth, 3, 12, 0, 1000)\n"
    "(dlg,Pass Depth, 3, 1, 0.001, 1000)\n"
    "(dlg,Plunge Speed, 2, 100, 0.01, 10000)\n"
    "\n"
    "#<delta> = [#<_pocket_rect-tool_diameter> * #<_pocket_rect-tool_stepover>]\n"
    "o100 if[#<delta> GE #<_pocket_rect-size_x>]\n"
    "  (print,Size X is too small)\n"
    "  M2\n"
    "o100 endif\n"
    "\n"
    "o100 if[#<delta> GE #<_pocket_rect-size_y>]\n"
    "  (print,Size Y is too small)\n"
    "  M2\n"
    "o100 endif\n"
    "\n"
    "M70\n"
    "G90 (absolute mode)\n"
    "G94 (units per minute mode)\n"
    "\n"
    "#<start_x> = #<_x>\n"
    "#<start_y> = #<_y>\n"
    "#<start_z> = #<_z>\n"
    "#<start_feed> = #<_feedspeed>\n"
    "\n"
    "#<straight_x> = 0\n"
    "#<straight_y> = 0\n"
    "o100 if[#<_pocket_rect-size_x> GT #<_pocket_rect-size_y>]\n"
    "  #<size_max> = #<_pocket_rect-size_x>\n"
    "  #<size_min> = #<_pocket_rect-size_y>\n"
    "  #<straight_x> = [[#<size_max> - #<size_min>] / 2]\n"
    "o100 endif\n"
    "o100 if[#<_pocket_rect-size_x> LT #<_pocket_rect-size_y>]\n"
    "  #<size_max> = #<_pocket_rect-size_y>\n"
    "  #<size_min> = #<_pocket_rect-size_x>\n"
    "  #<straight_y> = [[#<size_max> - #<size_min>] / 2]\n"
    "o100 endif\n"
    "\n"
    "#<px> = [#<_pocket_rect-position_x> + #<straight_x>]\n"
    "#<py> = [#<_pocket_rect-position_y> + #<straight_y>]\n"
    "#<pz> = #<_pocket_rect-position_z>\n"
    "\n"
    "G00 X#<_pocket_rect-position_x> Y#<_pocket_rect-position_y>\n"
    "G00 X#<px> Y#<py>\n"
    "G00 Z#<pz>\n"
    "\n"
    "o100 while[#<pz> GT [-1 * #<_pocket_rect-depth>]]\n"
    "  #<px> = [#<_pocket_rect-position_x> + #<straight_x>]\n"
    "  #<py> = [#<_pocket_rect-position_y> + #<straight_y>]\n"
    "\n"
    "  #<pz> = [#<pz> - #<_pocket_rect-pass_depth>]\n"
    "  o200 if[#<pz> LT [-1 * #<_pocket_rect-depth>]]\n"
    "    #<pz> = [-1 * #<_pocket_rect-depth>]\n"
    "  o200 endif\n"
    "\n"
    "  F#<_pocket_rect-plunge_speed>\n"
    "  G01 Z#<pz>\n"
    "\n"
    "  F#<start_feed>\n"
    "\n"
    "  #<cnt> = 0\n"
    "  #<cont_x> = 1\n"
    "  #<cont_y> = 1\n"
    "  o300 while[#<cont_x> OR #<cont_y>]\n"
    "\n"
    "    o400 if[#<cnt> EQ 0]\n"
    "      #<delta_x> = [#<delta> / 2]\n"
    "      #<delta_y> = [#<delta> / 2]\n"
    "    o400 else\t\n"
    "      #<delta_x> = #<delta>\n"
    "      #<delta_y> = #<delta>\n"
    "    o400 endif\n"
    "\n"
    "    o400 if[ [#<px> + #<delta_x>] GT [#<_pocket_rect-position_x> + #<_pocket_rect-size_x>/2 - #<_pocket_rect-tool_diameter>/2] ]\n"
    "      #<cont_x> = 0\n"
    "      #<delta_x> = [[#<_pocket_rect-position_x> + #<_pocket_rect-size_x>/2 - #<_pocket_rect-tool_diameter>/2] - #<px>]\n"
    "    o400 endif\n"
    "\n"
    "    o400 if[ [#<py> + #<delta_y>] GT [#<_pocket_rect-position_y> + #<_pocket_rect-size_y>/2 - #<_pocket_rect-tool_diameter>/2] ]\n"
    "      #<cont_y> = 0\n"
    "      #<delta_y> = [[#<_pocket_rect-position_y> + #<_pocket_rect-size_y>/2 - #<_pocket_rect-tool_diameter>/2] - #<py>]\n"
    "    o400 endif\n"
    "\n"
    "    ;diagonal\n"
    "    #<px> = [#<px> + #<delta_x>]\n"
    "    #<py> = [#<py> + #<delta_y>]\n"
    "    G01 X#<px> Y#<py>\n"
    "\n"
    "    ;down\n"
    "    #<py> = [#<py> - [2 * #<delta_y> + 2 * #<straight_y>]]\n"
    "    o400 if[#<cnt> GT 0]\n"
    "      #<py> = [#<py> - [[2 * #<cnt> - 1] * #<delta>]]\n"
    "    o400 endif\n"
    "    G01 X#<px> Y#<py>\n"
    "\n"
    "    ;left\n"
    "    #<px> = [#<px> - [2 * #<delta_x> + 2 * #<straight_x>]]\n"
    "    o400 if[#<cnt> GT 0]\n"
    "      #<px> = [#<px> - [[2 * #<cnt> - 1] * #<delta>]]\n"
    "    o400 endif\n"
    "    G01 X#<px> Y#<py>\n"
    "\n"
    "    ;up\n"
    "    #<py> = [#<py> + [2 * #<delta_y> + 2 * #<straight_y>]]\n"
    "    o400 if[#<cnt> GT 0]\n"
    "      #<py> = [#<py> + [[2 * #<cnt> - 1] * #<delta>]]\n"
    "    o400 endif\n"
    "    G01 X#<px> Y#<py>\n"
    "\n"
    "    ;right\n"
    "    #<px> = [#<px> + [2 * #<delta_x> + 2 * #<straight_x>]]\n"
    "    o400 if[#<cnt> GT 0]\n"
    "      #<px> = [#<px> + [[2 * #<cnt> - 1] * #<delta>]]\n"
    "    o400 endif\n"
    "    G01 X#<px> Y#<py>\n"
    "\n"
    "    #<cnt> = [#<cnt> + 1]\n"
    "  o300 endwhile\n"
    "o100 endwhile\n"
    "\n"
    "G00 Z#<start_z>\n"
    "G00 X#<start_x> Y#<start_y>\n"
    "M72\n"
    "M02\n";

} // namespace

// Looks the text up by position: kMScripts holds no M numbers, so its order alone ties a text to
// its code, and an entry put in the middle would shift the ones after it. The texts for M3, M4 and
// M5 issue the code first and then dwell, and only when the setting is above 0. The text for M6
// must read #<_spindle> before its M5 and write it back after the M6, or the state to restore
// would be lost. The texts of M2 .. M5 end without a line feed, that of M6 with one.
juce::String DefaultMScriptText(int n)
{
    // Must stand before the array access: n = 1 would give the index -1 and n = 7 the index 5, one
    // past the last of the five entries. Zero and negative numbers end here too. The limits are
    // written out and not taken from the size of the array, so a default for M7 needs both a new
    // last entry and a higher upper limit.
    if (n < 2 || n > 6)
        return {};
    // M2 is entry 0, hence the 2 taken off: n = 3 reads entry 1, the spindle start with its dwell,
    // and n = 6 reads entry 4, the tool change. The constant is copied into a new juce::String, so
    // the caller may change the result without touching the default.
    return kMScripts[n - 2];
}

// Hands out one shared list, the same on every call. Its entries hold plain pointers to string
// constants, which last as long as the program, so a copied Example stays valid and nobody has to
// free anything. An example added to the list must point to text that lasts as long; the
// characters of a temporary juce::String would be gone after the first call.
const std::vector<Example>& UserDefinedExamples()
{
    // Filled on the first call and only then; the language makes this safe when two threads call
    // at the same time. The name repeats the title in the "(name,...)" line of the text, and
    // nothing in the code compares the two, so a new title has to be entered in both places. The
    // order here is the order in which a caller walks the examples, and a new one at the end
    // leaves the positions of the others as they are.
    static const std::vector<Example> examples = {
        {"Square", kSquare},     {"Rounded Square", kRoundedSquare}, {"Pocket 1", kPocket1},
        {"Pocket 2", kPocket2},  {"Pocket Rect", kPocketRect},
    };
    // Returned by reference without a copy, which is sound because the list is static and outlives
    // the call.
    return examples;
}

} // namespace BuiltInScripts
