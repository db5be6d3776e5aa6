// The machine codes of a line: feed, spindle speed and mode, tool select
// and change, spindle and coolant, I/O codes, option switches and user M
// codes.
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
// F, G96/G97, S, T, M6/M61, spindle and coolant

int LineExecCls::ExecFeedSpindleTool(bool& handedOver)
{
    // The order of the blocks, not of the words, fixes the order of the commands: T5 M6 S1000 M3
    // gives speed, tool select, tool change and spindle start, with coolant last through
    // ExecCoolant. A non-zero result ends the method at once. When a script takes an M code,
    // handedOver is set and 0 is returned, so the groups after it are not run by this call.
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    const int programLine = interp->runtime.GetProgramLine();

    // F is skipped on a G10 line (slot value 100), where ExecG10 reads it as a value of the L3
    // form, and with motion 320, where ExecMotion sends it in the field that holds K for 330 and
    // 331. Unlike S and T it stays present here, because ExecMotion reads line.F as well.
    if (line.F.present != 0 && slots[kSlotNonModal] != 100 && slots[kSlotMotion] != 320) {
        CmdData cmd(kCmdFeedSpeed, programLine);
        cmd.args.doubleValue = line.F.value;
        if (const int result = Emit(cmd))
            return result;
    }

    // G codes are held as ten times their number, so 960 is G96 and 970 is G97. The mode goes out
    // before S, so a speed on the same line follows its mode.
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
        // A script gets the first chance at the code, before any of its words are consumed. This
        // method empties the slot itself only when no script takes the code.
        if (ExecMCodeScript(code)) {
            handedOver = true;
            return 0;
        }
        CmdData cmd(code == 6 ? kCmdToolChange : kCmdToolSet, programLine);
        if (code == 61) {
            // M61 takes its tool number from Q, and a missing Q counts as 0. M6 sends no number,
            // since T has already gone out as its own record.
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
        // M3 gives 1 and M4 gives 2; the check above leaves M5 for the final 0.
        cmd.args.intValue = code == 3 ? 1 : (code == 4 ? 2 : 0);
        slots[kSlotSpindle] = kSlotEmpty;
        if (const int result = Emit(cmd))
            return result;
    }
    return ExecCoolant(handedOver);
}

// M9 runs before mist and flood, so a line with M9 and M8 switches both off and ends with flood
// on. Each code is offered to ExecMCodeScript first, and a handover returns at once, leaving the
// coolant groups after it untouched.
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
            // M17 and M18 take their state from P: above 0 is on, while P0, a negative P or no P
            // is off. M17 P1 sends mist 1 and a bare M17 sends mist 0; M7 and M8 do not read P.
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
    // Each group offers its code to a script before the built-in command is tried. The I/O and
    // switch slots are emptied after their helper has succeeded, so a failed line still holds the
    // code, unlike the spindle and coolant groups, which clear their slot before Emit.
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

// M48 and M49 set both overrides and return before P is looked at. The other codes each pick one
// record type and share the P rule below; M52 has no case and fails.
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
    // No P means on, P0 means off, and other values, negative ones included, mean on. M17 and M18
    // differ: there a missing or negative P means off.
    const bool on = !Has(line, kWordP) || line.words[kWordP].value != 0.0;
    Consume(line, kWordP);
    return emitSwitch(type, on ? 1 : 0);
}

// Picks the record type from the M number and from which words are present, then sends a single
// record. The word checks come before the words are consumed and the caller empties the slot only
// on success, so a refused line keeps both its words and its code.
int LineExecCls::ExecIOCode(int code)
{
    ParsedLine& line = interp->parsedLine;
    const int programLine = interp->runtime.GetProgramLine();
    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "M%d", code);

    auto rounded = [&](WordIndex word, double fallback) { return RoundToInt(Value(line, word, fallback)); };
    // Both helpers return 0 when the line is acceptable and the result of Fail otherwise, so a
    // non-zero result can be passed straight up.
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
        // R tells the two forms of M63 apart. With R it is a servo position, and Q and E are
        // refused because they belong to the PWM form. Without R the frequency Q is required,
        // while the duty E falls back to 50.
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
        // The order of these tests separates the forms of M64. An L that rounds to 0 is taken
        // first and refuses P, Q and E. After that, E selects the parameter form, a missing P the
        // plain one, and P the pin form.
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
            // A missing L repeats the count: E4 sends 4 and 4, while E4 L8 sends 4 and 8.
            a.outputSPIparam = {rounded(kWordH, 0.0), rounded(kWordQ, 0.0), count,
                                Has(line, kWordL) ? rounded(kWordL, 0.0) : count};
        } else if (!Has(line, kWordP)) {
            cmd.type = kCmdOutputSPI;
            // A missing L becomes -1. An L of 0 was taken by the first branch, so -1 here stays
            // distinct from the 0 that branch sends.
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
        // R and D go together and need E. Without E both are refused, with E and R a D is
        // required, and with E alone D is refused and the last two fields are sent as 0.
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
            // The count is at least 1: a missing E, E0 or E1 gives 1, and E3 gives 3.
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

} // namespace Interpreter
