// The modal groups of a line in their fixed order of execution: each code
// becomes a command record for the dispatcher, or runs its user M-code
// script instead. This file holds the order itself, M70 to M73, the plain
// mode switches and the program flow codes; the other groups are in
// ExecMachineCodes.cpp, ExecOffsets.cpp and ExecMotionCodes.cpp.
#include "interpreter/Interp.h"
#include "interpreter/exec/ExecGroupsInternal.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/LineWords.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Interpreter {

using namespace LineWords;
using namespace ExecGroups;

namespace {

// True when the line holds no code but its motion and no F, S or T word,
// as most lines of a program: every step before the motion would find its
// slot empty. An empty slot has all bits set, so the slots AND to -1.
bool OnlyMotion(const ParsedLine& line)
{
    static_assert(kSlotEmpty == -1, "empty slots have all bits set");
    static_assert(kSlotNonModal == 0 && kSlotMotion == 1, "the motion slot is the second");
    std::int32_t all = line.slots[kSlotNonModal];
    for (int slot = kSlotMotion + 1; slot < kSlotCount; ++slot)
        all &= line.slots[slot];
    return all == kSlotEmpty && line.F.present == 0 && line.S.present == 0 && line.T.present == 0;
}

} // namespace

int LineExecCls::ExecModalGroups(bool& handedOver)
{
    ParsedLine& line = interp->parsedLine;
    int* const slots = line.slots;
    if (OnlyMotion(line))
        return slots[kSlotMotion] != kSlotEmpty ? ExecMotion() : 0;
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
