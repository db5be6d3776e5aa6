// G10 and the codes that change the frame of the work coordinates:
// coordinate systems, G92, tool length offsets, lathe diameter mode, G52,
// scaling, rotation, cutter compensation and path blending.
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
// G10

int LineExecCls::ExecG10()
{
    // L chooses the form: 1 and 10 write the tool table, 2 and 20 a coordinate system, 3 the
    // transformation and 9 the machine position. L10 and L20 differ from L1 and L2 in that their
    // axis words say what the current position should read, and the offsets are worked out from
    // that. Without L the form is 0 and is refused.
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    const ModalState& modal = runtime.modal;
    const int programLine = runtime.GetProgramLine();
    const int form = RoundToNumber(Value(line, kWordL, 0.0));

    char formText[16];
    std::snprintf(formText, sizeof formText, "G10 L%d", form);
    const bool needsP = form == 1 || form == 2 || form == 10 || form == 20;
    if (needsP && !Has(line, kWordP))
        return Fail(kRequiredWordMessage, formText, "P");
    // P is certain to be present for L1, L2, L10 and L20. For L3 a missing P is sent as 0, and L9
    // does not use it.
    const int number = RoundToNumber(Value(line, kWordP, 0.0));
    const AxisVector words = AxisWords(line);

    CmdData cmd(kCmdNone, programLine);
    switch (form) {
    case 1:
    case 10: {
        if (number < 0 || number > kMaxToolNumber)
            return Fail("Tool number is not valid");
        cmd.type = kCmdSetToolTable;
        CmdSetToolTableArgs& t = cmd.args.setToolTable;
        t.tool = number;
        t.offsets = form == 1 ? words : OffsetsReadingAs(words, modal.toolOffsets);
        const double R = Value(line, kWordR);
        // D wins over R. R is a radius and is doubled, so R3 gives a diameter of 6; with neither
        // word the diameter stays unset.
        t.diameter = Has(line, kWordD) ? line.words[kWordD].value : (std::isnan(R) ? kUnset : 2.0 * R);
        t.I = Value(line, kWordI);
        t.J = Value(line, kWordJ);
        break;
    }
    case 2:
    case 20: {
        if (number < 1 || number > 300)
            return Fail(kCoordinateSystemMessage);
        cmd.type = kCmdSetCoordinateSystem;
        CmdSetCoordinateSystemArgs& c = cmd.args.setCoordinateSystem;
        c.system = number;
        c.rotation = Value(line, kWordR);
        // The rotation word must be handed over too, because a new rotation changes which offset
        // makes the position read as asked.
        c.offsets = form == 2 ? words : SystemOffsetsReadingAs(number, words, c.rotation);
        break;
    }
    case 3: {
        cmd.type = kCmdSetTransformation;
        CmdTransformationArgs& m = cmd.args.transformation;
        m.P = number;
        m.values[0] = Value(line, kWordD);
        m.values[1] = Value(line, kWordE);
        // F is a plain transformation value here, which is why ExecFeedSpindleTool sends no feed
        // on a G10 line.
        m.values[2] = line.F.present != 0 ? line.F.value : kUnset;
        m.values[3] = Value(line, kWordI);
        m.values[4] = Value(line, kWordJ);
        m.values[5] = Value(line, kWordK);
        break;
    }
    case 9:
        cmd.type = kCmdSetMachinePosition;
        cmd.args.axes.axes = words;
        break;
    default: return Fail("Settings number is not valid");
    }
    ConsumeLetters(line, "LPXYZABCUVWRDEFIJK");
    line.slots[kSlotNonModal] = kSlotEmpty;
    return Emit(cmd);
}

// With work X at 12, an active offset of 3 and the word X10, the new offset is 12 + 3 - 10 = 5:
// the point at 15 before the offset then reads 10. The sum is done in millimetres for linear axes.
AxisVector LineExecCls::OffsetsReadingAs(const AxisVector& words, const AxisVector& activeOffsets)
{
    // The offset that makes the current position read as each given word:
    // work position + active offset - word, in the program's units because
    // the handler converts lengths from them.
    AxisVector work;
    interp->utils.ToWork(interp->runtime.syncPosition, work, true);
    const bool inch = interp->runtime.modal.units == 1;
    AxisVector offsets;
    offsets.SetUnset();
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const double word = words.GetAxis(axis);
        // Axes without a word stay unset, so a missing word is not mistaken for a request to read
        // 0.
        if (!AxisVector::IsSet(word))
            continue;
        const bool linear = IsLinearAxis(axis);
        double offset = work.GetAxis(axis) + activeOffsets.GetAxis(axis) -
                        (linear ? interp->utils.ToMillimeters(word) : word);
        // Only linear axes go back to inches; an angle is the same number in either unit.
        if (inch && linear)
            offset /= kMmPerInch;
        *offsets.AxisPtr(axis) = offset;
    }
    return offsets;
}

// Uses the plain formula where rotation plays no part and solves X and Y together where it does.
// The other axes come from OffsetsReadingAs in both cases.
AxisVector LineExecCls::SystemOffsetsReadingAs(int system, const AxisVector& words, double rotationWord)
{
    // The offset O of the system must make the current machine point M read
    // as the words, with the rotation R the system has after the command:
    // M = O + rot(R) q, where q is the point before the system's offset and
    // rotation. q is taken from the active system and moved by what each
    // word changes; without rotation this is O = active offset + work - word.
    const ModalState& modal = interp->runtime.modal;
    const AxisVector& active = modal.coordinateSystemOffsets;
    const double activeRotation = modal.coordinateSystemRotation;
    double rotation = activeRotation;
    // The target system may not be the active one, so its own stored rotation replaces the active
    // one where an entry exists. An R word then overrides it, or adds to it when distanceMode is
    // 1: a stored 30 with R15 gives 45 in that mode and 15 otherwise.
    if (const CoordinateSystemEntry* entry = interp->setup.coordinateSystems.Get(system))
        rotation = entry->rotation;
    if (AxisVector::IsSet(rotationWord))
        rotation = modal.distanceMode == 1 ? rotation + rotationWord : rotationWord;
    // Both rotations matter: the active one to undo, the coming one to apply. If both are
    // negligible, or neither X nor Y is given, the plain formula is enough.
    const bool rotated = std::fabs(activeRotation) >= kAnglePresent || std::fabs(rotation) >= kAnglePresent;
    const bool planeWord = AxisVector::IsSet(words.X) || AxisVector::IsSet(words.Y);
    if (!rotated || !planeWord)
        return OffsetsReadingAs(words, active);

    AxisVector offsets = OffsetsReadingAs(words, active);
    const bool inch = modal.units == 1;
    AxisVector work;
    interp->utils.ToWork(interp->runtime.syncPosition, work, true);
    AxisVector machine = interp->runtime.syncPosition;
    // The offsets must be measured from the same point that the active system's offset applies to,
    // so an enabled transformation is applied first.
    if (modal.transformationEnabled == 1)
        machine = interp->utils.ApplyTransformation(machine, false);
    AxisVector q;
    q.Zero();
    q.X = machine.X - active.X;
    q.Y = machine.Y - active.Y;
    const Vec3 origin = MakeVec3(0.0, 0.0, 0.0);
    // Turning back by the active rotation gives the point as it was before the active system
    // rotated and shifted it.
    RotateInPlane(0, q, origin, -activeRotation);
    for (double AxisVector::*axis : {&AxisVector::X, &AxisVector::Y}) {
        // Only the difference between the present reading and the word moves q: work 12 and word
        // 10 lower it by 2. Whatever else separates q from the work position is kept.
        if (AxisVector::IsSet(words.*axis))
            q.*axis -= work.*axis - interp->utils.ToMillimeters(words.*axis);
    }
    // Take machine X10 Y0, active offset and rotation 0, the word X10 and a new rotation of half a
    // turn. q stays (10, 0), turns to (-10, 0), and the offset becomes (20, 0). Both axes are
    // written even if one word was given, since the turn mixes them.
    RotateInPlane(0, q, origin, rotation);
    offsets.X = machine.X - q.X;
    offsets.Y = machine.Y - q.Y;
    // OffsetsReadingAs has already converted its own results, so just the two values replaced here
    // need it.
    if (inch) {
        offsets.X /= kMmPerInch;
        offsets.Y /= kMmPerInch;
    }
    return offsets;
}

// ---------------------------------------------------------------------------
// Coordinate systems, offsets, scaling, rotation, compensation, blending

int LineExecCls::ExecCoordinateSystemSelect()
{
    // The slot is held by reference, so emptying it below changes the line itself. System 0 serves
    // as the mark for nothing to select.
    ParsedLine& line = interp->parsedLine;
    int& slot = line.slots[11];
    if (slot == kSlotEmpty)
        return 0;
    const int code = slot;
    int system = 0;
    switch (code) {
    case 540: system = 1; break;
    case 550: system = 2; break;
    case 560: system = 3; break;
    case 570: system = 4; break;
    case 580: system = 5; break;
    case 591: system = 7; break;
    case 592: system = 8; break;
    case 593: system = 9; break;
    case 541:
    case 590: {
        if (!Has(line, kWordP)) {
            system = code == 541 ? 0 : 6;
            break;
        }
        const int number = RoundToNumber(line.words[kWordP].value);
        // G54.1 counts from system 7, so P1 selects 7 and P294 selects 300, the same upper limit
        // as G10 L2. G59 takes P as the system number itself, so G59 P7, G54.1 P1 and G59.1 all
        // mean system 7.
        const int last = code == 541 ? 294 : 300;
        if (number < 1 || number > last)
            return Fail(kCoordinateSystemMessage);
        system = code == 541 ? number + 6 : number;
        Consume(line, kWordP);
        break;
    }
    default: return Fail("Unexpected");
    }
    slot = kSlotEmpty;
    // G54.1 without P ends here: its slot is emptied and no command is sent.
    if (system == 0)
        return 0;
    CmdData cmd(kCmdCoordinateSystem, interp->runtime.GetProgramLine());
    cmd.args.intValue = system;
    return Emit(cmd);
}

// The groups run in a fixed order: G92, tool length offset, diameter mode, G52, scaling, rotation,
// compensation and blending. Several of them read the same axis words, and each consumes what it
// used before the next one looks, so moving a block changes which code gets the words. A failure
// stops the groups after it.
int LineExecCls::ExecOffsetsAndFrames()
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const ModalState& modal = interp->runtime.modal;
    const int programLine = interp->runtime.GetProgramLine();
    const uint8_t machineCoordinates = slots[kSlotNonModal] == kCodeG53 ? 1 : 0;

    // G92, G92.1
    if (const int code = slots[14]; code != kSlotEmpty) {
        if (code != 920 && code != 921)
            return Fail("Unexpected");
        CmdData cmd(kCmdWorkOffset, programLine);
        cmd.args.workOffset.axes = AxisWords(line);
        cmd.args.workOffset.cancelForm = code == 921 ? 1 : 0;
        cmd.args.workOffset.machineCoordinates = machineCoordinates;
        ConsumeAxisWords(line);
        slots[14] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    // G43, G43.1, G44, G44.1, G49
    if (const int code = slots[12]; code != kSlotEmpty) {
        CmdData cmd(kCmdToolOffset, programLine);
        AxisVector& offsets = cmd.args.axes.axes;
        if (code == 430 || code == 440) {
            const bool given = Has(line, kWordH);
            // Without H the tool in use counts. If that number is negative, the lookup is skipped
            // and the zero offsets set below remain.
            const int tool = given ? RoundToNumber(line.words[kWordH].value) : modal.currentTool;
            // An H that names no tool would apply no offset without a word said.
            if (given && (tool < 0 || tool > kMaxToolNumber))
                return Fail("Tool number is not valid");
            offsets = ZeroAxes();
            if (tool >= 0)
                interp->utils.GetToolOffsets(tool, offsets);
            if (code == 440)
                offsets.Scale(-1.0);
            // The values looked up are in millimetres, while the record is expected in the
            // program's units, so 25.4 becomes 1 under inch units. The words of G43.1 and G44.1
            // are already in those units and are not converted.
            if (modal.units == 1)
                offsets.MmToInch();
            Consume(line, kWordH);
        } else if (code == 431 || code == 441) {
            offsets = AxisWords(line);
            if (code == 441)
                offsets.Scale(-1.0);
            ConsumeAxisWords(line);
        } else if (code == 490) {
            offsets = ZeroAxes();
        } else {
            return Fail("Unexpected");
        }
        slots[12] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    // G7, G8
    if (const int code = slots[13]; code != kSlotEmpty) {
        if (code != 70 && code != 80)
            return Fail("Unexpected");
        CmdData cmd(kCmdLatheDiameterMode, programLine);
        cmd.args.intValue = code == 70 ? 1 : 0;
        slots[13] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    // G52, G52.1
    if (const int code = slots[15]; code != kSlotEmpty) {
        if (code != 520 && code != 521)
            return Fail("Unexpected");
        CmdData cmd(kCmdAxisOffset, programLine);
        // G52.1 clears the offset on every axis and leaves axis words on the line unread.
        cmd.args.axes.axes = code == 520 ? AxisWords(line) : ZeroAxes();
        if (code == 520)
            ConsumeAxisWords(line);
        slots[15] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    if (const int result = ExecScaleAndRotation())
        return result;
    return ExecCompensationAndBlending();
}

// G50 and G69 send the neutral values, factors of 1 and an angle of 0, through the same records
// that G51 and G68 use to switch the functions on.
int LineExecCls::ExecScaleAndRotation()
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const int programLine = interp->runtime.GetProgramLine();

    // G50, G51
    if (const int code = slots[16]; code != kSlotEmpty) {
        CmdData cmd(kCmdAxisScale, programLine);
        CmdAxisScaleArgs& s = cmd.args.axisScale;
        if (code == 500) {
            s.centre = MakeVec3(0.0, 0.0, 0.0);
            s.factors = MakeVec3(1.0, 1.0, 1.0);
        } else if (code == 510) {
            const bool anyIJK = Has(line, kWordI) || Has(line, kWordJ) || Has(line, kWordK);
            // P is one factor for the three axes and I, J, K are one for each, so giving both
            // would be ambiguous. P2 scales by 2, 2, 2, while I2 alone scales by 2, 1, 1. A
            // missing centre word counts as 0.
            if (Has(line, kWordP) && anyIJK)
                return Fail("Words '%s' and '%s' can not be used at same time", "P", "IJK");
            s.centre = MakeVec3(Value(line, kWordX, 0.0), Value(line, kWordY, 0.0), Value(line, kWordZ, 0.0));
            if (Has(line, kWordP)) {
                const double p = line.words[kWordP].value;
                s.factors = MakeVec3(p, p, p);
            } else {
                s.factors = MakeVec3(Value(line, kWordI, 1.0), Value(line, kWordJ, 1.0), Value(line, kWordK, 1.0));
            }
            ConsumeLetters(line, "XYZIJKP");
        } else {
            return Fail("Unexpected");
        }
        slots[16] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    // G68, G69
    if (const int code = slots[17]; code != kSlotEmpty) {
        CmdData cmd(kCmdAxisRotation, programLine);
        CmdAxisRotationArgs& r = cmd.args.axisRotation;
        if (code == 680) {
            r.centre = MakeVec3(Value(line, kWordX, 0.0), Value(line, kWordY, 0.0), Value(line, kWordZ, 0.0));
            r.angle = Value(line, kWordR, 0.0);
            ConsumeLetters(line, "XYZR");
        } else if (code == 690) {
            r.centre = MakeVec3(0.0, 0.0, 0.0);
            r.angle = 0.0;
        } else {
            return Fail("Unexpected");
        }
        slots[17] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }
    return 0;
}

// Compensation goes out before blending, so G64 finds P and Q untouched, as the compensation codes
// consume no word but D.
int LineExecCls::ExecCompensationAndBlending()
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const ModalState& modal = interp->runtime.modal;
    const int programLine = interp->runtime.GetProgramLine();

    // G40, G41, G41.1, G42, G42.1
    if (const int code = slots[18]; code != kSlotEmpty) {
        CmdData cmd(kCmdCutterCompensation, programLine);
        CmdCutterCompensationArgs& c = cmd.args.cutterCompensation;
        if (code == 400) {
            c.side = 0;
            c.diameter = 0.0;
        } else if (code == 410 || code == 420) {
            const bool given = Has(line, kWordD);
            // For G41 and G42 the D word names a tool, and without it the current tool is used.
            // The range check applies to a given D only, so the modal number passes as it is.
            const int tool = given ? RoundToNumber(line.words[kWordD].value) : modal.currentTool;
            if (given && (tool < 0 || tool > kMaxToolNumber))
                return Fail("Tool number is not valid");
            c.side = code == 410 ? 1 : 2;
            interp->utils.GetToolDiameter(tool, c.diameter);
            Consume(line, kWordD);
        } else if (code == 411 || code == 421) {
            c.side = code == 411 ? 1 : 2;
            // For G41.1 and G42.1 D is the diameter itself: G41 D5 looks up tool 5, while G41.1 D5
            // means a diameter of 5. A missing D is sent as unset.
            c.diameter = Value(line, kWordD);
            Consume(line, kWordD);
        } else {
            return Fail("Unexpected");
        }
        slots[18] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    // G61, G61.1, G64
    if (const int code = slots[19]; code != kSlotEmpty) {
        CmdData cmd(kCmdBlendMode, programLine);
        CmdBlendModeArgs& b = cmd.args.blendMode;
        if (code == 610 || code == 611) {
            // G61 and G61.1 send the same record. G64 sends mode 0 with P and Q, each left unset
            // if the line does not give it.
            b = {1, 0.0, kUnset};
        } else if (code == 640) {
            b = {0, Value(line, kWordP), Value(line, kWordQ)};
            ConsumeLetters(line, "PQ");
        } else {
            return Fail("Unexpected");
        }
        slots[19] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }
    return 0;
}

} // namespace Interpreter
