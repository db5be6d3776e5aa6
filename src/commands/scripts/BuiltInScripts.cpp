// The lookup from command id to built-in text: the axis families, the
// "To ..." texts built axis by axis, the single texts and the homing text.
#include "commands/scripts/BuiltInScripts.h"

#include <array>

namespace BuiltInScripts {

namespace {

// Turns a command id into its built-in G-code text and tells whether a given text still equals it.
// CommandText is the hub: it tries the zero families, the axis-by-axis texts, the single texts and
// last a switch for homing and measuring, and the first hit wins. ForAxis fills the patterns of
// the axis-by-axis texts and of the homing text, with the position in this string as the axis
// number 0 .. 8. IsBuiltInText and CommandsWithText ask CommandText, not the tables, so a new
// entry with an id below 1205 reaches both.
constexpr const char* kAxisLetters = "xyzabcuvw";

// The axis words of the eleven members of an "Axis To Zero" submenu, in id
// order (items X .. W, XY, UV).
constexpr std::array<const char*, 11> kAxisZeroWords = {"X0", "Y0", "Z0", "A0", "B0", "C0",
                                                         "U0", "V0", "W0", "X0 Y0", "U0 V0"};

// A group with a "To Zero" command and an "Axis To Zero" submenu of eleven.
struct ZeroFamily {
    int toZeroId;
    const char* toZeroText;
    int firstMemberId;
    const char* memberPattern; // {words}: the member's axis words
};

// The members take 886 .. 896, 909 .. 919, 930 .. 940, 950 .. 960, 966 .. 976 and 995 .. 1005. The
// families are searched first, so a range that overlapped the id of another table would hide that
// entry. The closing line feeds differ by row (905 and 926 have none) and count in IsBuiltInText.
constexpr ZeroFamily kZeroFamilies[] = {
    {882, "M70\nG90 G15\nG00 X0 Y0 Z0 A0 B0 C0 U0 V0 W0\nM72\n", 886, "M70\nG90 G15\nG00 {words}\nM72\n"},
    {905, "G10 L9 X0 Y0 Z0 A0 B0 C0 U0 V0 W0", 909, "G10 L9 {words}"},
    {926, "G92 X0 Y0 Z0 A0 B0 C0 U0 V0 W0", 930, "G92 {words}"},
    {946, "G92.1\n", 950, "G92.1 {words}\n"},
    {962, "G43.1 X0 Y0 Z0 A0 B0 C0 U0 V0 W0\n", 966, "G43.1 {words}\n"},
    {991, "G10 L2 P#<_coord_system_num> X0 Y0 Z0 A0 B0 C0 U0 V0 W0 R0\n", 995,
     "G10 L2 P#<_coord_system_num> {words}\n"},
};

// A "To ..." text: one block per axis X .. W from a pattern ({a} the axis
// letter in lower case, {A} in upper case), between a head and a tail, the
// blocks joined by a separator.
struct ToCoordsText {
    int id;
    const char* head;
    const char* block;
    const char* separator;
    const char* tail;
};

// Only 906 needs the separator: its block ends without a line feed, and so does its whole text. In
// 883 the else branch loads #<_x> and its like, because the one G00 in the tail names all nine
// axes and needs a value for each; the other rows write one command per enabled axis.
constexpr ToCoordsText kToCoordsTexts[] = {
    {883, "M70\nG90 G15\n",
     "O<Korvander> if[#<_coord_{a}_en_dlg> GT 0]\n#<{a}> = #<_coord_{a}_dlg>\nO<Korvander> else\n"
     "#<{a}> = #<_{a}>\nO<Korvander> endif\n",
     "", "G00 X#<x> Y#<y> Z#<z> A#<a> B#<b> C#<c> U#<u> V#<v> W#<w>\nM72\n"},
    {906, "", "O<Korvander> if[#<_coord_{a}_en_dlg> GT 0]\n  G10 L9 {A}#<_coord_{a}_dlg>\nO<Korvander> endif", "\n",
     ""},
    {927, "", "O<Korvander> if[#<_coord_{a}_en_dlg> GT 0]\n  G92 {A}#<_coord_{a}_dlg>\nO<Korvander> endif\n", "", ""},
    {947, "", "O<Korvander> if[#<_coord_{a}_en_dlg> GT 0]\n  G92.1 {A}[#<_coord_{a}_dlg>]\nO<Korvander> endif\n", "",
     ""},
    {963, "", "O<Korvander> if[#<_coord_{a}_en_dlg> GT 0]\n  G43.1 {A}#<_coord_{a}_dlg>\nO<Korvander> endif\n", "", ""},
    {992, "",
     "O<Korvander> if[#<_coord_{a}_en_dlg> GT 0]\n  G10 L2 P#<_coord_system_num> {A}#<_coord_{a}_dlg>\n"
     "O<Korvander> endif\n",
     "", ""},
};

struct SingleText {
    int id;
    const char* text;
};

// Searched from the top by id, so the ascending order serves the reader only. 278, 579 and 920 ..
// 924 end without a line feed, the others with one.
constexpr SingleText kSingleTexts[] = {
    {278, "T#<_toolnumber_dlg> M6"},
    {579, "M61 Q#<_toolnumber_dlg>"},
    {897, "G28\n"},
    {898, "G30\n"},
    {899, "M70\nG90 G15\nO<Korvander> if[#<_selected_gcode> GT 0]\n"
          "G53 G00 X#<_selected_gcode_x> Y#<_selected_gcode_y> Z#<_selected_gcode_z> A#<_selected_gcode_a> "
          "B#<_selected_gcode_b> C#<_selected_gcode_c> U#<_selected_gcode_u> V#<_selected_gcode_v> "
          "W#<_selected_gcode_w>\nO<Korvander> endif\nM72\n"},
    {900, "M70\nG90 G15\nO<Korvander> if[#<_selected_gcode> GT 0]\n"
          "G53 G00 X#<_selected_gcode_x> Y#<_selected_gcode_y> U#<_selected_gcode_u> V#<_selected_gcode_v>\n"
          "O<Korvander> endif\nM72\n"},
    {901, "M70\nG90 G15\nG00 X[#<_x> + #<_cam_offset_x>] Y[#<_y> + #<_cam_offset_y>]\nM72\n"},
    {902, "M70\nG90 G15\nG00 X[#<_x> - #<_cam_offset_x>] Y[#<_y> - #<_cam_offset_y>]\nM72\n"},
    // The Y parameter is spelt with a capital: names compare without case.
    {903, "M70\nG90 G15\nO<Korvander> if[#<_selected_gcode> GT 0]\n"
          "G53 G00 X[#<_selected_gcode_x> - #<_cam_offset_x>] Y[#<_selected_gcode_Y> - #<_cam_offset_y>]\n"
          "O<Korvander> endif\nM72\n"},
    {920, "G10 L9 X#<_home1_x> Y#<_home1_y> Z#<_home1_z> A#<_home1_a> B#<_home1_b> C#<_home1_c> U#<_home1_u> "
          "V#<_home1_v> W#<_home1_w>"},
    {921, "G10 L9 X#<_home2_x> Y#<_home2_y> Z#<_home2_z> A#<_home2_a> B#<_home2_b> C#<_home2_c> U#<_home2_u> "
          "V#<_home2_v> W#<_home2_w>"},
    {922, "G28.1"},
    {923, "G30.1"},
    // No blank before the A and the U word: the reader takes words without one.
    {924, "G10 L9 X#<_hw_machine_x> Y#<_hw_machine_y> Z#<_hw_machine_z>A#<_hw_machine_a> B#<_hw_machine_b> "
          "C#<_hw_machine_c>U#<_hw_machine_u> V#<_hw_machine_v> W#<_hw_machine_w>"},
    {942, "O<Korvander> if[#<_selected_gcode> GT 0]\n"
          "G53 G92 X#<_selected_gcode_x> Y#<_selected_gcode_y> Z#<_selected_gcode_z> A#<_selected_gcode_a> "
          "B#<_selected_gcode_b> C#<_selected_gcode_c> U#<_selected_gcode_u> V#<_selected_gcode_v> "
          "W#<_selected_gcode_w>\nO<Korvander> endif\n"},
    {943, "O<Korvander> if[#<_selected_gcode> GT 0]\nG53 G92 X#<_selected_gcode_x> Y#<_selected_gcode_y>\n"
          "O<Korvander> endif\n"},
    {944, "G92 X#<_cam_offset_x> Y#<_cam_offset_y>\n"},
    {977, "G43\n"},
    {982, "G54\n"},
    {983, "G55\n"},
    {984, "G56\n"},
    {985, "G57\n"},
    {986, "G58\n"},
    {987, "G59\n"},
    {988, "G59.1\n"},
    {989, "G59.2\n"},
    {990, "G59.3\n"},
};

// The homing text: a head, one block per axis X .. W, a tail. In a block
// {a} stands for the axis letter in lower case and {A} in upper case.
constexpr const char* kHomeHead = "M70 (store state)\n"
                                  "G90 (absolute mode)\n"
                                  "G94 (units per minute mode)\n"
                                  "F#<_speed_home> (set home speed)\n"
                                  "\n"
                                  "#<axis>=1\n"
                                  "o<loop> while [#<axis> LE 9]\n"
                                  "\n";
// The loop around these blocks counts #<axis> from 1 to 9, and a block acts only in the pass that
// equals its home order. Axes that share a place therefore home one after the other, X first, and
// an axis with order 0 is left out. A limit pin of 0 ends the program before the axis moves, with
// M72 first because M2 would skip the one in the tail.
constexpr const char* kHomeAxisBlock =
    "  o<ord{a}> if [#<_home_order_{a}> EQ #<axis>]\n"
    "    o<dir{a}> if [#<_home_dir_{a}> GT +0.5]\n"
    "      o<checkpin> if [#<_limit_{a}p_pin> EQ 0]\n"
    "        (msgdlg,Limit switch {A}+ is not configured)\n"
    "        M72 (restore state)\n"
    "        M2\n"
    "      o<checkpin> endif\n"
    "      G38.1 {A}+10 (home {A} axis)\n"
    "      G10 L9 {A}[#<_motorlimit_{a}p> + #<_homeswitch_hysteresis>] (set absolute {A})\n"
    "      G53 G0 {A}[#<_home_pos_{a}>] (move to home)\n"
    "    o<dir{a}> elseif [#<_home_dir_{a}> LT -0.5]\n"
    "      o<checkpin> if [#<_limit_{a}m_pin> EQ 0]\n"
    "        (msgdlg,Limit switch {A}- is not configured)\n"
    "        M72 (restore state)\n"
    "        M2\n"
    "      o<checkpin> endif\n"
    "      G38.1 {A}-10 (home {A} axis)\n"
    "      G10 L9 {A}[#<_motorlimit_{a}m> - #<_homeswitch_hysteresis>] (set absolute {A})\n"
    "      G53 G0 {A}[#<_home_pos_{a}>] (move to home)\n"
    "    o<dir{a}> endif\n"
    "  o<ord{a}> endif\n"
    "\n";
// The count must rise after the last axis block: at 10 the test LE 9 fails and the loop ends. This
// M72 pairs with the M70 of the head.
constexpr const char* kHomeTail = "  #<axis> = [#<axis> + 1]\n"
                                  "o<loop> endwhile\n"
                                  "M72 (restore state)\n"
                                  "M2\n";

// The axis must be 0 .. 8; nothing here checks it.
juce::String ForAxis(const char* pattern, int axis)
{
    const juce::String lower = juce::String::charToString(static_cast<juce::juce_wchar>(kAxisLetters[axis]));
    // replace() minds the case by default, which keeps {a} and {A} apart: axis 2 turns
    // "{A}#<_coord_{a}_dlg>" into "Z#<_coord_z_dlg>".
    return juce::String(pattern).replace("{a}", lower).replace("{A}", lower.toUpperCase());
}

juce::String ToCoords(const ToCoordsText& t)
{
    juce::String text(t.head);
    for (int axis = 0; axis < 9; ++axis) {
        // The separator goes between blocks only, eight times for nine axes, so none trails the
        // last one.
        if (axis > 0)
            text << t.separator;
        text << ForAxis(t.block, axis);
    }
    return text << t.tail;
}

// An empty result means that no family owns the id; CommandText relies on this to go on with its
// other tables.
juce::String ZeroFamilyText(int id)
{
    for (const ZeroFamily& family : kZeroFamilies) {
        if (id == family.toZeroId)
            return family.toZeroText;
        // Id 918 gives 918 - 909 = 9 in the family of 905, the words "X0 Y0" and so "G10 L9 X0
        // Y0". In the family of 882 it gives 32, past the eleven members, and an id below the
        // first member gives a negative number; both go on to the next family.
        const int member = id - family.firstMemberId;
        if (member >= 0 && member < static_cast<int>(kAxisZeroWords.size()))
            return juce::String(family.memberPattern).replace("{words}", kAxisZeroWords[static_cast<size_t>(member)]);
    }
    return {};
}

} // namespace

juce::String HomeText()
{
    juce::String text(kHomeHead);
    for (int axis = 0; axis < 9; ++axis)
        text << ForAxis(kHomeAxisBlock, axis);
    return text << kHomeTail;
}

// Repeats in C++ the conditions under which a block of HomeText moves its axis, so the two must
// change together.
bool HomesAnAxis(const int32_t (&order)[9], const int32_t (&direction)[9])
{
    // Order and direction must both fit on the same axis: order 1 with direction 0 does not count,
    // nor does order 0 with direction 1.
    for (int axis = 0; axis < 9; ++axis)
        if (order[axis] >= 1 && order[axis] <= 9 && (direction[axis] == 1 || direction[axis] == -1))
            return true;
    return false;
}

bool IsBuiltInText(int id, const juce::String& text)
{
    const juce::String builtIn = CommandText(id);
    // Without the first test an empty text would match every command that has no built-in one.
    // Apart from carriage returns the comparison is exact, blanks, case and the last line feed
    // included: for 897 "G28\r\n" matches and "G28" does not.
    return builtIn.isNotEmpty() && text.removeCharacters("\r") == builtIn;
}

juce::String CommandText(int id)
{
    if (juce::String text = ZeroFamilyText(id); text.isNotEmpty())
        return text;
    for (const ToCoordsText& t : kToCoordsTexts)
        if (t.id == id)
            return ToCoords(t);
    for (const SingleText& single : kSingleTexts)
        if (single.id == id)
            return single.text;
    // These texts come from functions of their own; an id that reaches the default has no built-in
    // text.
    switch (id) {
    case 941: return WorkZMeasureText();
    case 978: return ToolLengthMeasureText();
    case 1006: return HomeText();
    case 1008: return MeasureCoordinateSystemText();
    case 1009: return MeasureWorkOffsetText();
    case 1010: return MeasureCircleCenterText();
    case 1011: return MeasureSurfaceText();
    default: return {};
    }
}

const std::vector<int>& CommandsWithText()
{
    // Built once, on the first call, by asking CommandText for each id; the rising loop gives the
    // ascending order. An id of 1205 or more would be missing from the list even if CommandText
    // knew it.
    static const std::vector<int> ids = [] {
        std::vector<int> found;
        for (int id = 0; id < 1205; ++id)
            if (CommandText(id).isNotEmpty())
                found.push_back(id);
        return found;
    }();
    return ids;
}

} // namespace BuiltInScripts
