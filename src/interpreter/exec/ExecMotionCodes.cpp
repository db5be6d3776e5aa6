// The motion group of a line: each motion code (moves, arcs, splines,
// circles, homing, probing, synchronised moves and canned cycles) becomes one
// command record with its words; polar words are read here.
#include "interpreter/Interp.h"
#include "interpreter/exec/ExecGroupsInternal.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/LineWords.h"

#include <cmath>
#include <cstdio>

namespace Interpreter {

using namespace LineWords;
using namespace ExecGroups;

// ---------------------------------------------------------------------------
// Motion

int LineExecCls::ExecMotion()
{
    // The switch fills one record and names the words it used in consumed; the words and slots are
    // cleared together after it, so a case that fails returns with the line unchanged. Codes are
    // ten times the G number, so 20 is G2, 121 is G12.1 and 382 is G38.2. F is unset, not 0, when
    // the line has none.
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const int code = slots[kSlotMotion];
    const uint8_t machineCoordinates = slots[kSlotNonModal] == kCodeG53 ? 1 : 0;
    const int programLine = interp->runtime.GetProgramLine();
    const double F = line.F.present != 0 ? line.F.value : kUnset;
    if (const int result = CheckOpenSplineBlock(code))
        return result;

    // Under G16 the moves that take polar words read the plane's two axis
    // words as distance and angle.
    AxisVector axes = AxisWords(line);
    double polarDistance = Value(line, kWordPolarDistance);
    double polarAngle = Value(line, kWordPolarAngle);
    if (code == 0 || code == 10 || code == 20 || code == 30) {
        // The words are copied because axes is both the source of the check and the place its
        // result goes. Other motion codes skip this and keep their axis words as written.
        const AxisVector words = axes;
        const int result =
            interp->utils.CheckPolarWords(words, Value(line, kWordPolarAngle), Value(line, kWordPolarDistance), axes,
                                          polarAngle, polarDistance);
        if (result != 0)
            return PassOn(result);
    }

    CmdData cmd(kCmdNone, programLine);
    CmdData::Args& a = cmd.args;
    const char* consumed = "";
    bool consumesAxesAndPolar = false;

    switch (code) {
    case 0:
    case 10:
        cmd.type = code == 0 ? kCmdMoveRapid : kCmdMoveLine;
        a.move = {code, axes, polarDistance, polarAngle, machineCoordinates, kUnset, F};
        consumesAxesAndPolar = true;
        break;
    case 20:
    case 30: {
        cmd.type = kCmdMoveArc;
        CmdArcArgs& arc = a.arc;
        arc.code = code;
        arc.axes = axes;
        arc.polarDistance = polarDistance;
        arc.polarAngle = polarAngle;
        // The two arc directions share this record and differ in the clockwise flag: G2 gives 1
        // and G3 gives 0.
        arc.clockwise = code == 20 ? 1 : 0;
        arc.ijk = MakeVec3(Value(line, kWordI), Value(line, kWordJ), Value(line, kWordK));
        arc.R = Value(line, kWordR);
        arc.turns = 1;
        // A turn count below 1 would run the arc the other way round.
        if (Has(line, kWordP) && (!RoundedInt(line.words[kWordP].value, arc.turns) || arc.turns < 1))
            return Fail("Number of turns P must be 1 or more");
        arc.machineCoordinates = machineCoordinates;
        arc.F = F;
        consumesAxesAndPolar = true;
        consumed = "IJKRP";
        break;
    }
    case 50:
        cmd.type = kCmdMoveCubicSpline;
        a.cubicSpline.axes = axes;
        a.cubicSpline.ijk = MakeVec3(Value(line, kWordI), Value(line, kWordJ), Value(line, kWordK));
        a.cubicSpline.pqr = MakeVec3(Value(line, kWordP), Value(line, kWordQ), Value(line, kWordR));
        a.cubicSpline.machineCoordinates = machineCoordinates;
        consumed = "XYZIJKPQR";
        break;
    case 51:
        cmd.type = kCmdMoveQuadraticSpline;
        a.quadraticSpline.axes = axes;
        a.quadraticSpline.ijk = MakeVec3(Value(line, kWordI), Value(line, kWordJ), Value(line, kWordK));
        a.quadraticSpline.machineCoordinates = machineCoordinates;
        consumed = "XYZIJK";
        break;
    case 52:
        cmd.type = kCmdMoveNURBSSplineAdd;
        a.nurbsAdd = {axes, Value(line, kWordP), Value(line, kWordL), machineCoordinates};
        consumed = "XYZPL";
        break;
    case 53:
        // Code 53 is G5.3, the end of a spline block, not the G53 that kCodeG53 marks in the
        // non-modal slot. It reads no words, as the points came with the earlier G5.2 lines.
        cmd.type = kCmdMoveNURBSSpline;
        a.nurbsEnd.machineCoordinates = machineCoordinates;
        break;
    case 120:
    case 130: {
        cmd.type = kCmdMoveCircle;
        CmdCircleArgs& c = a.circle;
        c.clockwise = code == 120 ? 1 : 0;
        c.I = Value(line, kWordI, 0.0);
        c.J = Value(line, kWordJ, 0.0);
        c.P = Value(line, kWordP);
        c.Q = Has(line, kWordQ) ? line.words[kWordQ].value : c.P;
        c.arcLead = Value(line, kWordH, 0.0) > 0.0 ? 1 : 0;
        c.machineCoordinates = machineCoordinates;
        consumed = "IJPQH";
        break;
    }
    case 121:
    case 131:
        cmd.type = kCmdCycle;
        // The unset default for the repeats has no effect here, as CycleWords leaves L unset for
        // these two codes.
        a.cycle = CycleWords(code, machineCoordinates, kUnset);
        consumed = "XYZRPDIJKEH";
        break;
    case 280:
    case 300:
        cmd.type = kCmdHomeGoTo;
        a.home = {code == 280 ? 1 : 2, axes, machineCoordinates};
        consumed = "XYZABCUVW";
        break;
    case 310:
        cmd.type = kCmdMoveProbe;
        // G31 uses the same probe mode 2 that G38.2 gets from 382 - 380, and in addition carries
        // P, which the G38 codes send as 0.
        a.probe = {code, axes, 2, RoundToInt(Value(line, kWordP, 0.0)), machineCoordinates, F};
        consumed = "XYZABCUVWP";
        break;
    case 320:
        cmd.type = kCmdMoveSynch;
        a.synch = {code, axes, F, 0, machineCoordinates};
        consumed = "XYZF";
        break;
    case 330:
    case 331:
        cmd.type = kCmdMoveSynch;
        // The third field comes from K here but from F for code 320, which is why
        // ExecFeedSpindleTool does not send that F as a feed. The flag after it is 1 for G33.1
        // only.
        a.synch = {code, axes, Value(line, kWordK), static_cast<uint8_t>(code == 331 ? 1 : 0), machineCoordinates};
        consumed = "XYZK";
        break;
    case 381:
    case 382:
    case 383:
    case 384:
    case 385:
        cmd.type = kCmdMoveProbe;
        a.probe = {code, axes, code - 380, 0, machineCoordinates, F};
        consumed = "XYZABCUVW";
        break;
    case 740:
    case 760:
    case 840: return Fail("Not implemented in this version");
    case 800:
        cmd.type = kCmdCycleCancel;
        a.intValue = 800;
        break;
    default:
        if (!IsDrillingCycle(code))
            return Fail("Unexpected");
        cmd.type = kCmdCycle;
        // A drilling line without L runs its cycle once.
        a.cycle = CycleWords(code, machineCoordinates, 1.0);
        consumed = "XYZRLPQ";
        break;
    }

    if (consumesAxesAndPolar) {
        ConsumeAxisWords(line);
        ConsumePolarWords(line);
    }
    ConsumeLetters(line, consumed);
    slots[kSlotMotion] = kSlotEmpty;
    // G53 has been carried into the record as machineCoordinates, so its slot is emptied along
    // with the motion's. ExecOffsetsAndFrames also reads that slot but leaves it set.
    slots[kSlotNonModal] = kSlotEmpty;
    return Emit(cmd);
}

// G5.2 may add points and G5.3 may finish the block; other motion codes are refused while points
// are waiting.
int LineExecCls::CheckOpenSplineBlock(int code)
{
    // Another move would drop the collected points without a word said.
    if (code == 52 || code == 53 || !SplineBlockOpen())
        return 0;
    return Fail(kOpenSplineBlockMessage);
}

// A block counts as open when G5.2 is the modal motion and at least one point has been collected,
// so G5.2 mode with no points does not stop another move.
bool LineExecCls::SplineBlockOpen() const
{
    return interp->runtime.modal.motionMode == 52 && interp->runtime.splinePoints.count > 0;
}

// Fills one record layout for two families of cycle. Fields that the family does not use are set
// to unset even if the line has such a word, so the drilling cycles ignore D, E, H, I, J and K,
// and G12.1 and G13.1 ignore L and Q.
CmdCycleArgs LineExecCls::CycleWords(int code, uint8_t machineCoordinates, double defaultRepeats) const
{
    const ParsedLine& line = interp->parsedLine;
    CmdCycleArgs c;
    c.code = code;
    c.X = Value(line, kWordX);
    c.Y = Value(line, kWordY);
    c.Z = Value(line, kWordZ);
    c.R = Value(line, kWordR);
    c.Q = Value(line, kWordQ);
    c.P = Value(line, kWordP);
    const bool drilling = code != 121 && code != 131;
    // The drilling repeats: every drilling line passes its own count.
    c.L = drilling ? Value(line, kWordL, defaultRepeats) : kUnset;
    c.D = drilling ? kUnset : Value(line, kWordD);
    c.E = drilling ? kUnset : Value(line, kWordE);
    c.H = drilling ? kUnset : Value(line, kWordH);
    c.I = drilling ? kUnset : Value(line, kWordI);
    c.J = drilling ? kUnset : Value(line, kWordJ);
    c.K = drilling ? kUnset : Value(line, kWordK);
    if (!drilling)
        c.Q = kUnset;
    c.machineCoordinates = machineCoordinates;
    return c;
}

} // namespace Interpreter
