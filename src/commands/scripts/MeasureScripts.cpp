// The built-in texts of the measuring commands, line by line (every blank
// counts: users take these texts as the templates of their own scripts).
#include "commands/scripts/BuiltInScripts.h"

namespace BuiltInScripts {

namespace {

// Work Position/Measure: touches the plate below the tool and makes the work Z
// read the plate's thickness.
constexpr const char* kWorkZMeasure =
    "O<Korvander> if[[#<_sensor1_pin> GT 0] OR [#<_sensor2_pin> GT 0]]\n"
    "M70 (store state)\n"
    "G90 (absolute mode)\n"
    "G15 (cancel polar mode)\n"
    "#<z> = #<_machine_z> (store current z position)\n"
    "F#<_speed_probe> (set probe speed)\n"
    "G38.2 Z-100000 (touch down)\n"
    "G92 Z#<_sensor_sizeZ> (set Z)\n"
    "G53 G0 Z#<z> (move back to stored position)\n"
    "M72 (restore state)\n"
    "O<Korvander> else\n"
    "(msgdlg,Sensor is not configured)\n"
    "O<Korvander> endif\n";

// Tool Offset/Measure: touches the tool-length sensor and sets the tool
// length offset; back to the remembered Z only when it lies inside the Z limits.
constexpr const char* kToolLengthMeasure =
    "O<Korvander> if[[#<_sensor1_pin> GT 0] OR [#<_sensor2_pin> GT 0]]\n"
    "M70 (store state)\n"
    "#<xpos> = #<_x> (store current x position)\n"
    "#<ypos> = #<_y> (store current y position)\n"
    "#<zpos> = #<_z> (store current z position)\n"
    "G90 (absolute mode)\n"
    "G53 G0 Z#<_motorlimit_zp> (move to safe height)\n"
    "G53 G0 X#<_sensor_x> Y#<_sensor_y> (move to tool sensor position)\n"
    "F#<_speed_probe> (set probe speed)\n"
    "G38.2 Z-100000 (touch down)\n"
    "G43.1 Z[#<_probe_z> - #<_sensor_z>] (set tool offset)\n"
    "G53 G0 Z#<_motorlimit_zp> (move to safe height)\n"
    "G0 X#<xpos> Y#<ypos> (move to last xy position)\n"
    "#<zposm> = [ToMachine[#<zpos>, 2]] (calculate new machine position of last z)\n"
    "o<100> if[[#<zposm> LT #<_motorlimit_zp>] AND [#<zposm> GT #<_motorlimit_zm>]]\n"
    "G0 Z#<zpos> (move to last z position)\n"
    "o<100> endif\n"
    "M72 (restore state)\n"
    "O<Korvander> else\n"
    "(msgdlg,Sensor is not configured)\n"
    "O<Korvander> endif\n";

// Measure Coordinate System: two edges probed twice each, their corner and
// the angle of the first stored as the active coordinate system.
constexpr const char* kMeasureCoordinateSystem =
    "(name,Measure CoordinateSystem, 1)\n"
    "(dlg,Distance, 2, 30, 0.1, 200)\n"
    "\n"
    "O<Korvander> if[[#<_sensor1_pin> GT 0] OR [#<_sensor2_pin> GT 0]]\n"
    "M70 (store state)\n"
    "G90 (absolute mode)\n"
    "G94 (units per minute mode)\n"
    "F#<_speed_probe> (probe speed)\n"
    "\n"
    ";clear offsets, scaling and rotations\n"
    "#<csnum> = #<_coord_system_num>\n"
    "G10 L2 P#<csnum> X0 Y0 R0\n"
    "G68 R0\n"
    "G50\n"
    "G52.1\n"
    "G92.1\n"
    ";store start position\n"
    "#<startx> = #<_x>\n"
    "#<starty> = #<_y>\n"
    "\n"
    ";probe in Y direction\n"
    "G38.2 Y+10000\n"
    "#<pax> = #<_probe_x>\n"
    "#<pay> = [#<_probe_y> + #<_sensor_sizeXY>]\n"
    "\n"
    ";go to second position\n"
    "G91 (incremental mode)\n"
    "G00 Y-#<_sensor_distXY>\n"
    "G00 X#<_Measure_CoordinateSystem-Distance>\n"
    "G90 (absolute mode)\n"
    "\n"
    ";probe in Y direction\n"
    "G38.2 Y+10000\n"
    "#<pbx> = #<_probe_x>\n"
    "#<pby> = [#<_probe_y> + #<_sensor_sizeXY>]\n"
    "\n"
    ";go to third position\n"
    "G91 (incremental mode)\n"
    "G00 Y-#<_sensor_distXY>\n"
    "G90(absolute mode)\n"
    "G53 G00 X#<pax> Y[#<pay>-#<_sensor_distXY>]\n"
    "G91 (incremental mode)\n"
    "G00 X-[#<_Measure_CoordinateSystem-Distance>+#<_sensor_distXY>]\n"
    "G00 Y[#<_sensor_distXY>+#<_Measure_CoordinateSystem-Distance>]\n"
    "G90 (absolute mode)\n"
    "\n"
    ";probe in X direction\n"
    "G38.2 X+10000\n"
    "#<pcx> = [#<_probe_x> + #<_sensor_sizeXY>]\n"
    "#<pcy> = #<_probe_y>\n"
    "\n"
    ";go to fourth position\n"
    "G91 (incremental mode)\n"
    "G00 X-#<_sensor_distXY>\n"
    "G00 Y#<_Measure_CoordinateSystem-Distance>\n"
    "G90 (absolute mode)\n"
    "\n"
    ";probe in X direction\n"
    "G38.2 X+10000\n"
    "#<pdx> = [#<_probe_x> + #<_sensor_sizeXY>]\n"
    "#<pdy> = #<_probe_y>\n"
    "\n"
    ";go back to safe distance\n"
    "G91 (incremental mode)\n"
    "G00 X-#<_sensor_distXY>\n"
    "G90 (absolute mode)\n"
    "\n"
    ";Calculate and print both angles\n"
    "#<ang1> = [ATAN2[[#<pby>-#<pay>],[#<pbx>-#<pax>]]]\n"
    "#<ang2> = [ATAN2[[#<pdy>-#<pcy>],[#<pdx>-#<pcx>]]]\n"
    "(print,Angle1: #<ang1>, Angle2: #<ang2>)\n"
    "\n"
    ";check measured points\n"
    "o<100> if [[[#<pax> EQ #<pbx>] AND [#<pay> EQ #<pby>]] OR [[#<pcx> EQ #<pdx>] AND [#<pcy> EQ #<pdy>]]]\n"
    "  (print,ERROR)\n"
    "  M72 (restore state)\n"
    "  M2\n"
    "o<100> endif\n"
    "\n"
    ";translate origin\n"
    "#<pbx> = [#<pbx>-#<pax>]\n"
    "#<pby> = [#<pby>-#<pay>]\n"
    "#<pcx> = [#<pcx>-#<pax>]\n"
    "#<pcy> = [#<pcy>-#<pay>]\n"
    "#<pdx> = [#<pdx>-#<pax>]\n"
    "#<pdy> = [#<pdy>-#<pay>]\n"
    "\n"
    ";calc distance\n"
    "#<distab> = [SQRT[#<pbx>*#<pbx>+#<pby>*#<pby>]]\n"
    "\n"
    ";rotate\n"
    "#<cos> = [#<pbx>/#<distab>]\n"
    "#<sin> = [#<pby>/#<distab>]\n"
    "\n"
    "#<tmp> = [#<pcx>*#<cos>+#<pcy>*#<sin>]\n"
    "#<pcy> = [#<pcy>*#<cos>-#<pcx>*#<sin>]\n"
    "#<pcx> = #<tmp>\n"
    "#<tmp> = [#<pdx>*#<cos>+#<pdy>*#<sin>]\n"
    "#<pdy> = [#<pdy>*#<cos>-#<pdx>*#<sin>]\n"
    "#<pdx> = #<tmp>\n"
    "\n"
    ";fail if parallel\n"
    "o<100> if [#<pcy> EQ #<pdy>]\n"
    "  (print,ERROR)\n"
    "  M72 (restore state)\n"
    "  M2\n"
    "o<100> endif\n"
    "\n"
    ";calc pos\n"
    "#<posab> = [#<pdx>+[#<pcx>-#<pdx>]*#<pdy>/[#<pdy>-#<pcy>]]\n"
    "\n"
    ";unrotate\n"
    "#<posx> = [#<pax>+#<posab>*#<cos>]\n"
    "#<posy> = [#<pay>+#<posab>*#<sin>]\n"
    "\n"
    "(print,Origin is at: X#<posx> Y#<posy> R#<ang1>)\n"
    "G10 L2 P#<csnum> X#<posx> Y#<posy> R#<ang1>\n"
    "\n"
    ";go to corner position with safe distance\n"
    "G00 X-#<_sensor_distXY> Y-#<_sensor_distXY>\n"
    "\n"
    "F#<_speed_feed>\n"
    "(msgdlg,Coordinate system #<csnum,0> is set to X#<posx,3> Y#<posy,3> R#<ang1,1>)\n"
    "M72 (restore state)\n"
    "O<Korvander> else\n"
    "(msgdlg,Sensor is not configured)\n"
    "O<Korvander> endif\n";

// Measure Circle Center: a bore probed in X and Y from inside; moves to its
// centre and prints the distance from the start and the diameter.
constexpr const char* kMeasureCircleCenter =
    "(name,Measure Center, 1)\n"
    "O<Korvander> if[[#<_sensor1_pin> GT 0] OR [#<_sensor2_pin> GT 0]]\n"
    "M70 (store state)\n"
    "G90 (absolute mode)\n"
    "G94 (units per minute mode)\n"
    "F#<_speed_probe>\n"
    "\n"
    ";store start position\n"
    "#<startx> = #<_x>\n"
    "#<starty> = #<_y>\n"
    "\n"
    ";probe in X- direction\n"
    "G38.2 X-10000\n"
    "#<px1> = #<_probe_work_x>\n"
    "\n"
    ";go to start position\n"
    "G00 X#<startx>\n"
    "\n"
    ";probe in X+ direction\n"
    "G38.2 X+10000\n"
    "#<px2> = #<_probe_work_x>\n"
    "\n"
    ";calculate X center\n"
    "#<cx> = [[#<px1> + #<px2>] / 2]\n"
    "\n"
    ";go to center\n"
    "G00 X#<cx>\n"
    "\n"
    ";probe in Y- direction\n"
    "G38.2 Y-10000\n"
    "#<py1> = #<_probe_work_y>\n"
    "\n"
    ";go to start position\n"
    "G00 Y#<starty>\n"
    "\n"
    ";probe in Y+ direction\n"
    "G38.2 Y+10000\n"
    "#<py2> = #<_probe_work_y>\n"
    "\n"
    ";calculate Y center\n"
    "#<cy> = [[#<py1> + #<py2>] / 2]\n"
    "\n"
    ";go to center\n"
    "G00 Y#<cy>\n"
    "\n"
    ";Calculate distance from start position\n"
    "#<dx> = [#<cx> - #<startx>]\n"
    "#<dy> = [#<cy> - #<starty>]\n"
    "#<dia> = [#<py2>-#<py1>+#<_sensor_sizeXY>]\n"
    "(print,Distance from start: X#<dx> Y#<dy>, Diameter: #<dia>)\n"
    "\n"
    "F#<_speed_feed> (feed speed)\n"
    "M72 (restore state)\n"
    "O<Korvander> else\n"
    "(msgdlg,Sensor is not configured)\n"
    "O<Korvander> endif\n";

// Measure Surface: a grid of Z contacts in a back-and-forth path, one log
// line per contact. A step of 0 or less is refused (the grid would never
// end). Some lines that look empty hold blanks, and one line ends with a
// blank: the text is kept exactly as users know it.
constexpr const char* kMeasureSurface =
    "(name,Measure Surface, 1)\n"
    "(dlg,Size X, 3, 40, 0, 10000)\n"
    "(dlg,Size Y, 3, 30, 0, 10000)\n"
    "(dlg,Step, 3, 5, 0, 10000)\n"
    "\n"
    "O<Korvander> if[#<_measure_surface-step> LE 0]\n"
    "(msgdlg,Step must be greater than 0)\n"
    "M2\n"
    "O<Korvander> endif\n"
    "\n"
    "O<Korvander> if[[#<_sensor1_pin> GT 0] OR [#<_sensor2_pin> GT 0]]\n"
    "M70 (store state)\n"
    "G90\n"
    "G94\n"
    "F#<_speed_probe>\n"
    "\n"
    "#<startx> = #<_x>\n"
    "#<starty> = #<_y>\n"
    "#<startz> = #<_z>\n"
    "#<endx> = [#<startx> + #<_Measure_Surface-Size_X>]\n"
    "#<endy> = [#<starty> + #<_Measure_Surface-Size_Y>]\n"
    "#<posx> = #<startx>\n"
    "#<posy> = #<starty>\n"
    "#<dir>  = 1\n"
    "\n"
    "(logopen,MeasureSurface.txt)\n"
    "\n"
    "G38.2 Z-10000\n"
    "G92 Z0\n"
    "\n"
    "o200 while[1]\n"
    "  o100 while[1]\n"
    "    \n"
    "    G38.2 Z-10000\n"
    "    G91\n"
    "    G00 Z#<_sensor_distZ>\n"
    "    G90\n"
    "    \n"
    "    (log,X#<_machine_x> Y#<_machine_y> Z#<_probe_work_z>)\n"
    "    ;(print,LOG X#<_x> Y#<_y> Z#<_probe_work_z>)\n"
    "    \n"
    "    o150 if[[#<dir> GT 0] AND [#<posx> GE #<endx>]] \n"
    "      o100 break\n"
    "    o150 endif\n"
    "    \n"
    "    o150 if[[#<dir> LT 0] AND [#<posx> LE #<startx>]]\n"
    "      o100 break\n"
    "    o150 endif\n"
    "    \n"
    "    #<posx> = [#<posx> + #<dir>*#<_measure_surface-step>]\n"
    "    G00 X#<posx>\n"
    "    \n"
    "  o100 endwhile\n"
    "  \n"
    "  #<posy> = [#<posy> + #<_measure_surface-step>]\n"
    "  \n"
    "  o150 if[#<posy> GT #<endy>]\n"
    "    o200 break\n"
    "  o150 endif\n"
    "  \n"
    "  G00 Y#<posy>\n"
    "  #<dir> = [-1*#<dir>]\n"
    "  \n"
    "o200 endwhile\n"
    "(logclose)\n"
    "\n"
    "G91\n"
    "G00 Z#<_sensor_distZ>\n"
    "G90\n"
    "\n"
    "F#<_speed_feed>\n"
    "M72 (restore state)\n"
    "O<Korvander> else\n"
    "(msgdlg,Sensor is not configured)\n"
    "O<Korvander> endif\n";

// Measure Work Offset: the same measurement with the corner made the work
// zero: the text of Measure Coordinate System with these lines changed.
juce::String WorkOffsetFromCoordinateSystem()
{
    // Builds the text by filtering the other script line by line, so that the probing and the
    // corner calculation exist once. The tests compare whole lines: a line that matches none
    // passes through unchanged. Whoever rewords one of the matched lines in
    // kMeasureCoordinateSystem must change it here as well, or the original line silently ends up
    // in the work offset script.
    juce::StringArray out;
    // True while the lines between the heading comment and G52.1 are being dropped.
    bool clearing = false;
    for (const juce::String& line : juce::StringArray::fromLines(kMeasureCoordinateSystem)) {
        if (line == ";clear offsets, scaling and rotations") {
            out.add(";clear offset"); // in place of the five lines that clear the system
            clearing = true;
            continue;
        }
        if (clearing) {
            // G52.1 ends the stretch and is itself dropped, because the continue follows in either
            // case. The G92.1 after it is kept, so the old work offset is still cleared before
            // probing. Were G52.1 removed from the source text, clearing would stay true and the
            // rest of the script would vanish.
            clearing = line != "G52.1";
            continue;
        }
        // The dialog parameter carries the script's name, so the new name here and the replacement
        // in the last branch belong together: "G00 X#<_Measure_CoordinateSystem-Distance>" becomes
        // "G00 X#<_Measure_WorkOffset-Distance>". The G10 line goes because this script leaves the
        // coordinate system alone; csnum, which it uses, was dropped with the clearing lines.
        // Without a new system the retreat is made in machine coordinates, and G92 then names the
        // place reached. With the corner at X100 and a distance of 5 the tool goes to machine X95,
        // which becomes X-5, so X0 lies on the corner.
        if (line == "(name,Measure CoordinateSystem, 1)")
            out.add("(name,Measure WorkOffset, 1)");
        else if (line == "G10 L2 P#<csnum> X#<posx> Y#<posy> R#<ang1>")
            continue;
        else if (line == "G00 X-#<_sensor_distXY> Y-#<_sensor_distXY>")
            out.addArray({"G53 G00 X[#<posx>-#<_sensor_distXY>] Y[#<posy>-#<_sensor_distXY>]",
                          "G92 X-#<_sensor_distXY> Y-#<_sensor_distXY>"});
        else if (line.startsWith("(msgdlg,Coordinate system"))
            out.add("(msgdlg,Working position is set to X0 Y0 at origin)");
        else
            out.add(line.replace("#<_Measure_CoordinateSystem-Distance>", "#<_Measure_WorkOffset-Distance>"));
    }
    // The source ends with a line break, for which fromLines gives an empty last entry. Joining
    // therefore ends this text with a line break too.
    return out.joinIntoString("\n");
}

} // namespace

// At contact the tool stands on the plate, so G92 gives that height the plate's thickness: with a
// plate of 10 the contact reads Z10 and Z0 lies 10 lower, under the plate. The starting height is
// remembered as a machine coordinate and approached with G53, because a work coordinate would mean
// another height once G92 has moved the zero.
const char* WorkZMeasureText() { return kWorkZMeasure; }
// The offset is the contact height minus the sensor's stored height: a contact at -42 over a
// sensor at -60 gives 18. The order of moves matters: up to the Z limit before going sideways to
// the sensor, and up again before going back. The remembered Z is a work coordinate, so after the
// new offset it means another machine height. ToMachine recalculates it, and the move down is left
// out unless the result lies strictly between both limits.
const char* ToolLengthMeasureText() { return kToolLengthMeasure; }
// The corner is where the line through a and b meets the line through c and d. The points are
// shifted so that a is the origin and turned so that b lies on the X axis; posab is then where the
// second line crosses Y0. With a (10,20), b (40,20), c (5,30) and d (2,60) the shifted points are
// b (30,0), c (-5,10) and d (-8,40). posab is -8 + 3*40/30 = -4 and the corner X6 Y20. Equal Y of
// c and d after turning means parallel edges and would divide by zero, hence the check before it.
const char* MeasureCoordinateSystemText() { return kMeasureCoordinateSystem; }
// Returns a string object and not a pointer like its neighbours, because this text is put together
// at run time.
juce::String MeasureWorkOffsetText()
{
    // Built on the first call and kept until the program ends. The language guarantees that a
    // static local is initialised once, even if two threads arrive together.
    static const juce::String text = WorkOffsetFromCoordinateSystem();
    return text;
}
// Each centre is the middle of two contacts: -12 and 18 give 3. The tool moves to the X centre
// before probing in Y, so the Y contacts lie on a full diameter and the diameter is taken from
// them. The sensor's size is added because the tool centre stops short of the wall by half of it
// on each side: contacts at -14 and 14 with a size of 3 give 31.
const char* MeasureCircleCenterText() { return kMeasureCircleCenter; }
// dir flips between 1 and -1 after each row, so the next row starts at the end where the last one
// stopped. The end of a row is tested after its contact, which puts both ends into the log. Size
// 40 by 30 with step 5 gives 9 contacts in each of 7 rows, 63 log lines. When the step does not
// divide the size, a row runs on to the first point past the end, while Y stops at the last row
// inside: size 12 with step 5 probes X at 0, 5, 10 and 15 but Y at 0, 5 and 10.
const char* MeasureSurfaceText() { return kMeasureSurface; }

} // namespace BuiltInScripts
