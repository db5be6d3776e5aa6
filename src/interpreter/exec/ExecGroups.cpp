// The modal groups of a line in their fixed order of execution: each code
// becomes a command record for the dispatcher, or runs its user M-code
// script instead.
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/LineWords.h"

#include <cmath>
#include <cstdio>

namespace Interpreter {

using namespace LineWords;

namespace {

constexpr const char* kCoordinateSystemMessage = "Coordinate system number is not valid";
constexpr double kUnset = kAxisUnset;
constexpr double kMmPerInch = 25.4;

bool IsLinearAxis(int axis)
{
    return axis < 3 || axis > 5;
}

AxisVector ZeroAxes()
{
    AxisVector v;
    v.Zero();
    return v;
}

Vec3 MakeVec3(double x, double y, double z)
{
    Vec3 v;
    v.Set(x, y, z);
    return v;
}

} // namespace

int LineExecCls::ExecModalGroups(bool& handedOver)
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const int programLine = interp->runtime.GetProgramLine();

    if (const int result = ExecModalStore())
        return result;

    if (slots[kSlotNonModal] == 90) {
        slots[kSlotNonModal] = kSlotEmpty;
        if (const int result = Emit(CmdData(kCmdStopAndSync, programLine)))
            return result;
    }

    if (const int result = ExecSimpleModes())
        return result;

    if (const int result = ExecFeedSpindleTool(handedOver); result != 0 || handedOver)
        return result;
    if (const int result = ExecMachineMCodes(handedOver); result != 0 || handedOver)
        return result;

    if (slots[kSlotNonModal] == 100) {
        if (const int result = ExecG10())
            return result;
    }
    if (const int result = ExecCoordinateSystemSelect())
        return result;
    if (const int result = ExecOffsetsAndFrames())
        return result;

    if (slots[kSlotNonModal] == 40) {
        CmdData cmd(kCmdDwell, programLine);
        cmd.args.dwell.seconds = Value(line, kWordP);
        cmd.args.dwell.flag = 0;
        Consume(line, kWordP);
        slots[kSlotNonModal] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }
    if (slots[kSlotNonModal] == 281 || slots[kSlotNonModal] == 301) {
        // The home becomes the current position; axis words on the line are
        // the line's move, made after it.
        CmdData cmd(kCmdHomeSet, programLine);
        cmd.args.home.home = slots[kSlotNonModal] == 281 ? 1 : 2;
        cmd.args.home.axes.SetUnset();
        slots[kSlotNonModal] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }
    if (slots[kSlotNonModal] != kSlotEmpty && slots[kSlotNonModal] != kCodeG53)
        return Fail("Unexpected");

    if (slots[kSlotMotion] != kSlotEmpty) {
        if (const int result = ExecMotion())
            return result;
    }
    return ExecProgramFlow(handedOver);
}

// ---------------------------------------------------------------------------
// M70 .. M73, and the plain mode switches

int LineExecCls::ExecModalStore()
{
    int& slot = interp->parsedLine.slots[kSlotModalStore];
    if (slot == kSlotEmpty)
        return 0;
    CallFrame& frame = interp->runtime.CurrentFrame();
    const int code = slot;
    slot = kSlotEmpty;
    switch (code) {
    case 70:
    case 73:
        frame.savedModal = interp->runtime.modal;
        frame.modalSaved = true;
        frame.autoRestore = code == 73;
        return 0;
    case 71:
        frame.modalSaved = false;
        frame.autoRestore = false;
        return 0;
    case 72:
        if (!frame.modalSaved)
            return Fail("Modal state can not be restored");
        {
            const ModalState saved = frame.savedModal;
            RestoreModalState(saved); // a failure is recorded, the line goes on
        }
        return 0;
    default: return Fail("Unexpected");
    }
}

int LineExecCls::ExecSimpleModes()
{
    struct Mode {
        int slot;
        int32_t type;
        int codes[3];
        int values[3];
    };
    static const Mode modes[] = {
        {2, kCmdUnits, {200, 700, -1}, {1, 1, 0}},
        {2, kCmdUnits, {210, 710, -1}, {0, 0, 0}},
        {3, kCmdPlane, {170, 180, 190}, {0, 2, 1}},
        {4, kCmdDistanceMode, {900, 910, -1}, {0, 1, 0}},
        {5, kCmdArcDistanceMode, {901, 911, -1}, {0, 1, 0}},
        {6, kCmdRotaryDistanceMode, {902, 912, -1}, {0, 1, 0}},
        {7, kCmdPolarMode, {150, 160, -1}, {0, 1, 0}},
        {8, kCmdCycleReturnMode, {980, 990, -1}, {1, 0, 0}},
        {9, kCmdFeedMode, {930, 940, 950}, {1, 0, 2}},
    };
    ParsedLine& line = interp->parsedLine;
    const int programLine = interp->runtime.GetProgramLine();
    for (int slot = 2; slot <= 9; ++slot) {
        const int code = line.slots[slot];
        if (code == kSlotEmpty)
            continue;
        bool found = false;
        for (const Mode& mode : modes) {
            if (mode.slot != slot)
                continue;
            for (int i = 0; i < 3 && !found; ++i) {
                if (mode.codes[i] != code)
                    continue;
                found = true;
                CmdData cmd(mode.type, programLine);
                cmd.args.intValue = mode.values[i];
                line.slots[slot] = kSlotEmpty;
                if (const int result = Emit(cmd))
                    return result;
            }
        }
        if (!found)
            return Fail("Unexpected");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// F, G96/G97, S, T, M6/M61, spindle and coolant

int LineExecCls::ExecFeedSpindleTool(bool& handedOver)
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const int programLine = interp->runtime.GetProgramLine();

    if (line.F.present != 0 && slots[kSlotNonModal] != 100 && slots[kSlotMotion] != 320) {
        CmdData cmd(kCmdFeedSpeed, programLine);
        cmd.args.doubleValue = line.F.value;
        if (const int result = Emit(cmd))
            return result;
    }

    if (slots[10] != kSlotEmpty) {
        CmdData cmd(kCmdSpindleMode, programLine);
        if (slots[10] == 960) {
            cmd.args.spindleMode.mode = 1;
            cmd.args.spindleMode.D = Value(line, kWordD);
            Consume(line, kWordD);
        } else if (slots[10] == 970) {
            cmd.args.spindleMode.mode = 0;
            cmd.args.spindleMode.D = kUnset;
        } else {
            return Fail("Unexpected");
        }
        slots[10] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    if (line.S.present != 0) {
        CmdData cmd(kCmdSpindleSpeed, programLine);
        cmd.args.doubleValue = line.S.value;
        line.S.present = 0;
        if (const int result = Emit(cmd))
            return result;
    }

    if (line.T.present != 0) {
        CmdData cmd(kCmdToolSelect, programLine);
        cmd.args.intValue = RoundToNumber(line.T.value);
        line.T.present = 0;
        if (const int result = Emit(cmd))
            return result;
    }

    if (const int code = slots[kSlotTool]; code != kSlotEmpty) {
        if (code != 6 && code != 61)
            return Fail("Unexpected");
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        CmdData cmd(code == 6 ? kCmdToolChange : kCmdToolSet, programLine);
        if (code == 61) {
            cmd.args.intValue = RoundToNumber(Value(line, kWordQ, 0.0));
            Consume(line, kWordQ);
        }
        slots[kSlotTool] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }

    if (const int code = slots[kSlotSpindle]; code != kSlotEmpty) {
        if (code != 3 && code != 4 && code != 5)
            return Fail("Unexpected");
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        CmdData cmd(kCmdSpindle, programLine);
        cmd.args.intValue = code == 3 ? 1 : (code == 4 ? 2 : 0);
        slots[kSlotSpindle] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }
    return ExecCoolant(handedOver);
}

int LineExecCls::ExecCoolant(bool& handedOver)
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const int programLine = interp->runtime.GetProgramLine();

    auto emitSwitch = [&](int32_t type, int value) {
        CmdData cmd(type, programLine);
        cmd.args.intValue = value;
        return Emit(cmd);
    };

    if (const int code = slots[kSlotCoolantOff]; code != kSlotEmpty) {
        if (code != 9)
            return Fail("Unexpected");
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        slots[kSlotCoolantOff] = kSlotEmpty;
        if (const int result = emitSwitch(kCmdMist, 0))
            return result;
        if (const int result = emitSwitch(kCmdFlood, 0))
            return result;
    }

    const struct {
        int slot;
        int onCode;
        int argumentCode;
        int32_t type;
    } coolants[] = {{kSlotMist, 7, 17, kCmdMist}, {kSlotFlood, 8, 18, kCmdFlood}};
    for (const auto& coolant : coolants) {
        const int code = slots[coolant.slot];
        if (code == kSlotEmpty)
            continue;
        if (code != coolant.onCode && code != coolant.argumentCode)
            return Fail("Unexpected");
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        int value = 1;
        if (code == coolant.argumentCode) {
            value = Value(line, kWordP, 0.0) > 0.0 ? 1 : 0;
            Consume(line, kWordP);
        }
        slots[coolant.slot] = kSlotEmpty;
        if (const int result = emitSwitch(coolant.type, value))
            return result;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// I/O codes, option switches and user M codes

int LineExecCls::ExecMachineMCodes(bool& handedOver)
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;

    if (const int code = slots[kSlotIO]; code != kSlotEmpty) {
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        if (const int result = ExecIOCode(code))
            return result;
        slots[kSlotIO] = kSlotEmpty;
    }

    if (const int code = slots[kSlotSwitches]; code != kSlotEmpty) {
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        if (const int result = ExecOptionSwitch(code))
            return result;
        slots[kSlotSwitches] = kSlotEmpty;
    }

    // A user M code runs its script; without one it stays in its slot and
    // the line fails as an unknown M code.
    if (const int code = slots[kUserMSlot]; code != kSlotEmpty) {
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
    }
    return 0;
}

int LineExecCls::ExecOptionSwitch(int code)
{
    ParsedLine& line = interp->parsedLine;
    const int programLine = interp->runtime.GetProgramLine();
    auto emitSwitch = [&](int32_t type, int value) {
        CmdData cmd(type, programLine);
        cmd.args.intValue = value;
        return Emit(cmd);
    };
    if (code == 48 || code == 49) {
        const int value = code == 48 ? 1 : 0;
        if (const int result = emitSwitch(kCmdFeedOverrideEnable, value))
            return result;
        return emitSwitch(kCmdSpindleOverrideEnable, value);
    }
    int32_t type = kCmdNone;
    switch (code) {
    case 50: type = kCmdFeedOverrideEnable; break;
    case 51: type = kCmdSpindleOverrideEnable; break;
    case 53: type = kCmdPauseEnable; break;
    case 54: type = kCmdTHCEnable; break;
    case 55: type = kCmdTransformationEnable; break;
    case 56: type = kCmdWarpEnable; break;
    case 57: type = kCmdCustomScriptsEnable; break;
    default: return Fail("Unexpected");
    }
    const bool on = !Has(line, kWordP) || line.words[kWordP].value != 0.0;
    Consume(line, kWordP);
    return emitSwitch(type, on ? 1 : 0);
}

int LineExecCls::ExecIOCode(int code)
{
    ParsedLine& line = interp->parsedLine;
    const int programLine = interp->runtime.GetProgramLine();
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "M%d", code);

    auto rounded = [&](WordIndex word, double fallback) { return RoundToInt(Value(line, word, fallback)); };
    auto forbid = [&](WordIndex word) {
        const char letter[2] = {WordLetter(word), '\0'};
        return Has(line, word) ? Fail(kUnusedWordMessage, letter) : 0;
    };
    auto require = [&](WordIndex word) {
        const char letter[2] = {WordLetter(word), '\0'};
        return Has(line, word) ? 0 : Fail(kRequiredWordMessage, codeText, letter);
    };

    CmdData cmd(kCmdNone, programLine);
    CmdData::Args& a = cmd.args;
    switch (code) {
    case 59:
        cmd.type = kCmdInputWait;
        a.intValue = rounded(kWordP, 0.0);
        break;
    case 62:
        cmd.type = kCmdOutput;
        a.output = {rounded(kWordP, 0.0), rounded(kWordQ, 0.0)};
        break;
    case 63:
        if (Has(line, kWordR)) {
            if (const int result = forbid(kWordQ))
                return result;
            if (const int result = forbid(kWordE))
                return result;
            cmd.type = kCmdOutputRCServo;
            a.rcServo.output = rounded(kWordP, 0.0);
            a.rcServo.position = line.words[kWordR].value;
        } else {
            if (const int result = require(kWordQ))
                return result;
            cmd.type = kCmdOutputPWM;
            a.outputPWM.output = rounded(kWordP, 0.0);
            a.outputPWM.frequency = line.words[kWordQ].value;
            a.outputPWM.duty = Value(line, kWordE, 50.0);
        }
        break;
    case 64:
        if (Has(line, kWordL) && rounded(kWordL, 0.0) == 0) {
            for (const WordIndex word : {kWordP, kWordQ, kWordE}) {
                if (const int result = forbid(word))
                    return result;
            }
            cmd.type = kCmdOutputSPI;
            a.outputSPI = {rounded(kWordH, 0.0), 0, 0};
        } else if (Has(line, kWordE)) {
            cmd.type = kCmdOutputSPIparam;
            const int count = rounded(kWordE, 0.0);
            a.outputSPIparam = {rounded(kWordH, 0.0), rounded(kWordQ, 0.0), count,
                                Has(line, kWordL) ? rounded(kWordL, 0.0) : count};
        } else if (!Has(line, kWordP)) {
            cmd.type = kCmdOutputSPI;
            a.outputSPI = {rounded(kWordH, 0.0), rounded(kWordQ, 0.0), rounded(kWordL, -1.0)};
        } else {
            cmd.type = kCmdOutputSPIpin;
            a.outputSPIpin.channel = rounded(kWordH, 0.0);
            a.outputSPIpin.pin = rounded(kWordP, 0.0);
            a.outputSPIpin.state = Value(line, kWordQ, 0.0) > 0.0 ? 1 : 0;
            a.outputSPIpin.size = rounded(kWordL, 1.0);
        }
        break;
    case 65:
        if (Has(line, kWordE)) {
            cmd.type = kCmdOutputTXparam;
            a.outputTXparam = {rounded(kWordQ, 0.0), rounded(kWordE, 0.0)};
        } else {
            cmd.type = kCmdOutputTX;
            a.intValue = rounded(kWordQ, 0.0);
        }
        break;
    case 66:
        if (!Has(line, kWordE)) {
            if (const int result = forbid(kWordR))
                return result;
            if (const int result = forbid(kWordD))
                return result;
            cmd.type = kCmdOutputI2C;
            a.outputI2C = {rounded(kWordH, 0.0), rounded(kWordQ, 0.0)};
        } else if (Has(line, kWordR)) {
            if (const int result = require(kWordD))
                return result;
            cmd.type = kCmdOutputI2Cparam;
            a.outputI2Cparam = {rounded(kWordH, 0.0), rounded(kWordQ, 0.0), rounded(kWordE, 0.0),
                                rounded(kWordR, 0.0), rounded(kWordD, 0.0)};
        } else {
            if (const int result = forbid(kWordD))
                return result;
            cmd.type = kCmdOutputI2Cparam;
            a.outputI2Cparam = {rounded(kWordH, 0.0), rounded(kWordQ, 0.0), rounded(kWordE, 0.0), 0, 0};
        }
        break;
    case 67:
        cmd.type = kCmdInput;
        a.input = {rounded(kWordP, 0.0), rounded(kWordQ, 0.0)};
        break;
    case 68:
        if (!Has(line, kWordP)) {
            cmd.type = kCmdInputSPI;
            const int count = Value(line, kWordE, 0.0) > 1.0 ? rounded(kWordE, 0.0) : 1;
            a.inputSPI = {rounded(kWordH, 0.0), rounded(kWordQ, 0.0), count};
        } else {
            if (const int result = forbid(kWordE))
                return result;
            cmd.type = kCmdInputSPIpin;
            a.inputSPIpin = {rounded(kWordH, 0.0), rounded(kWordP, 0.0), rounded(kWordQ, 0.0)};
        }
        break;
    case 69:
        cmd.type = kCmdInputAux;
        a.input = {rounded(kWordP, 0.0), rounded(kWordQ, 0.0)};
        break;
    default: return Fail("Unexpected");
    }
    ConsumeLetters(line, "PQERHLD");
    return Emit(cmd);
}

// ---------------------------------------------------------------------------
// G10

int LineExecCls::ExecG10()
{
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
        c.offsets = form == 2 ? words : SystemOffsetsReadingAs(number, words, c.rotation);
        break;
    }
    case 3: {
        cmd.type = kCmdSetTransformation;
        CmdTransformationArgs& m = cmd.args.transformation;
        m.P = number;
        m.values[0] = Value(line, kWordD);
        m.values[1] = Value(line, kWordE);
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
        if (!AxisVector::IsSet(word))
            continue;
        const bool linear = IsLinearAxis(axis);
        double offset = work.GetAxis(axis) + activeOffsets.GetAxis(axis) -
                        (linear ? interp->utils.ToMillimeters(word) : word);
        if (inch && linear)
            offset /= kMmPerInch;
        *offsets.AxisPtr(axis) = offset;
    }
    return offsets;
}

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
    if (const CoordinateSystemEntry* entry = interp->setup.coordinateSystems.Get(system))
        rotation = entry->rotation;
    if (AxisVector::IsSet(rotationWord))
        rotation = modal.distanceMode == 1 ? rotation + rotationWord : rotationWord;
    const bool rotated = std::fabs(activeRotation) >= kAnglePresent || std::fabs(rotation) >= kAnglePresent;
    const bool planeWord = AxisVector::IsSet(words.X) || AxisVector::IsSet(words.Y);
    if (!rotated || !planeWord)
        return OffsetsReadingAs(words, active);

    AxisVector offsets = OffsetsReadingAs(words, active);
    const bool inch = modal.units == 1;
    AxisVector work;
    interp->utils.ToWork(interp->runtime.syncPosition, work, true);
    AxisVector machine = interp->runtime.syncPosition;
    if (modal.transformationEnabled == 1)
        machine = interp->utils.ApplyTransformation(machine, false);
    AxisVector q;
    q.Zero();
    q.X = machine.X - active.X;
    q.Y = machine.Y - active.Y;
    const Vec3 origin = MakeVec3(0.0, 0.0, 0.0);
    RotateInPlane(0, q, origin, -activeRotation);
    for (double AxisVector::*axis : {&AxisVector::X, &AxisVector::Y}) {
        if (AxisVector::IsSet(words.*axis))
            q.*axis -= work.*axis - interp->utils.ToMillimeters(words.*axis);
    }
    RotateInPlane(0, q, origin, rotation);
    offsets.X = machine.X - q.X;
    offsets.Y = machine.Y - q.Y;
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
    if (system == 0)
        return 0;
    CmdData cmd(kCmdCoordinateSystem, interp->runtime.GetProgramLine());
    cmd.args.intValue = system;
    return Emit(cmd);
}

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
            const int tool = given ? RoundToNumber(line.words[kWordH].value) : modal.currentTool;
            // An H that names no tool would apply no offset without a word said.
            if (given && (tool < 0 || tool > kMaxToolNumber))
                return Fail("Tool number is not valid");
            offsets = ZeroAxes();
            if (tool >= 0)
                interp->utils.GetToolOffsets(tool, offsets);
            if (code == 440)
                offsets.Scale(-1.0);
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
            const int tool = given ? RoundToNumber(line.words[kWordD].value) : modal.currentTool;
            if (given && (tool < 0 || tool > kMaxToolNumber))
                return Fail("Tool number is not valid");
            c.side = code == 410 ? 1 : 2;
            interp->utils.GetToolDiameter(tool, c.diameter);
            Consume(line, kWordD);
        } else if (code == 411 || code == 421) {
            c.side = code == 411 ? 1 : 2;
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

// ---------------------------------------------------------------------------
// Motion

int LineExecCls::ExecMotion()
{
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
    case 730:
    case 810:
    case 820:
    case 830:
    case 850:
    case 860:
    case 870:
    case 880:
    case 890:
        cmd.type = kCmdCycle;
        a.cycle = CycleWords(code, machineCoordinates, 1.0);
        consumed = "XYZRLPQ";
        break;
    case 740:
    case 760:
    case 840: return Fail("Not implemented in this version");
    case 800:
        cmd.type = kCmdCycleCancel;
        a.intValue = 800;
        break;
    default: return Fail("Unexpected");
    }

    if (consumesAxesAndPolar) {
        ConsumeAxisWords(line);
        ConsumePolarWords(line);
    }
    ConsumeLetters(line, consumed);
    slots[kSlotMotion] = kSlotEmpty;
    slots[kSlotNonModal] = kSlotEmpty;
    return Emit(cmd);
}

int LineExecCls::CheckOpenSplineBlock(int code)
{
    // Another move would drop the collected points without a word said.
    if (code == 52 || code == 53 || !SplineBlockOpen())
        return 0;
    return Fail(kOpenSplineBlockMessage);
}

bool LineExecCls::SplineBlockOpen() const
{
    return interp->runtime.modal.motionMode == 52 && interp->runtime.splinePoints.count > 0;
}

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

// ---------------------------------------------------------------------------
// M0, M1, M2, M30

int LineExecCls::ExecProgramFlow(bool& handedOver)
{
    ParsedLine& line = interp->parsedLine;
    int& slot = line.slots[kSlotProgramFlow];
    const int code = slot;
    if (code == kSlotEmpty)
        return 0;
    const int programLine = interp->runtime.GetProgramLine();
    if (code == 0 || code == 1) {
        slot = kSlotEmpty;
        return PassOn(Cmd_Pause(programLine, code == 1 ? 1 : 0));
    }
    if (code == 2 || code == 30) {
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        slot = kSlotEmpty;
        handedOver = true;
        return ExecProgramEnd();
    }
    return Fail("Unexpected");
}

int LineExecCls::ExecProgramEnd()
{
    RuntimeState& runtime = interp->runtime;
    if (!runtime.outputOn) {
        // A partial run that stopped its output at its last line: the
        // interpreter leaves with the modal state the program reached.
        const ModalState reached = runtime.modal;
        runtime.modal = runtime.startModalState;
        RestoreModalState(reached);
        runtime.outputOn = true;
    }
    return -1;
}

} // namespace Interpreter
