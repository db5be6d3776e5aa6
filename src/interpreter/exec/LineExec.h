#pragma once
// The line executor: runs the parsed line's codes as command records and
// delivers the resulting motion records to the interpreter's owner. Feed line
// moves wait in a pending chain, where nearly collinear runs are merged into
// one line.
//
// Every operation returns an int: 0 success, -1 program end, 1 an error
// recorded in the interpreter's error record, 2 a stop (a callback refused a
// record); other codes are passed on unchanged.
#include "core/AxisVector.h"
#include "core/FileRead.h"
#include "interpreter/flow/CallFrame.h"
#include "interpreter/exec/CmdData.h"
#include "interpreter/exec/CycleState.h"
#include "interpreter/exec/MergeRun.h"
#include "interpreter/exec/ModalState.h"
#include "interpreter/reader/ParsedLine.h"
#include "interpreter/record/MotionCmd.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Interpreter {

class InterpCls;

// A NURBS block (G5.2 lines) that another move or the program end would drop.
inline constexpr const char* kOpenSplineBlockMessage = "G5.2 block must be ended with G5.3";
// A dwell (G4 P, the P of a drilling cycle) of less than no time.
inline constexpr const char* kNegativeDwellMessage = "Dwell time must not be negative";

class LineExecCls {
public:
    // No pending chain; chainStart all unset.
    explicit LineExecCls(InterpCls* interpreter);
    // Frees the pending chain.
    ~LineExecCls();
    LineExecCls(const LineExecCls&) = delete;
    LineExecCls& operator=(const LineExecCls&) = delete;

    // ---- Line execution -------------------------------------------------

    // Executes the interpreter's parsed line: word checks, partial runs,
    // O-words, skipping, assignments, calls, script lines, comment commands,
    // then the modal groups in their fixed order. 0 line done, -1 program
    // end, 1 error, 2 stop.
    int ExecLine();
    // A NURBS block has collected points that no G5.3 has moved along yet.
    bool SplineBlockOpen() const;

    // Word-use check of the G code in a slot (code times 10, -1 empty).
    int CheckGCode(int code, WordUseCounts& used);
    // Word-use check of an M code (-1 empty).
    int CheckMCode(int code, WordUseCounts& used);
    // Consumes an M code and its words before its user script runs; -1
    // consumes nothing. Returns 0.
    int ClearUsedWords(int code);
    // Re-applies a saved modal state through the command handlers.
    int RestoreModalState(const ModalState& saved);

    // ---- Dispatch ---------------------------------------------------------

    // Counts the command on the parsed line, then runs its handler.
    int ExecCmd(const CmdData& cmd);

    // ---- Motion output ----------------------------------------------------

    // The single entry of every record a handler produces.
    int MotionCmd_Process(MotionCmd::Data& record);
    // Appends a line move to the pending chain, merging where it can.
    int MotionCmd_MoveLineAppend(MotionCmd::Data& record);
    // Empties the pending chain: as one combined line (false) or record by
    // record (true).
    int MotionCmd_FlushPending(bool separately);
    // Frees the pending chain without output; chainStart all unset.
    void ClearPending();
    // Delivers one record to the motion and segment callbacks.
    int MotionCmd_Output(const MotionCmd::Data& record);
    // Speed mode, speed and speed value of a line or arc move from the feed
    // mode; F is the line's F word (NaN when absent).
    int MotionCmd_MoveLineSetSpeed(MotionCmd::Data& move, double F);
    // Builds a MoveLine record from start to end and processes it. A speed
    // that is a number above 0 is used as is (per second, speed mode 0);
    // otherwise the feed mode decides.
    int MotionCmd_MoveLine(int line, const AxisVector& start, const AxisVector& end, double speed, double F);
    // Fills record (as constructed) with that line and processes it.
    int MotionCmd_MoveLineIn(MotionCmd::Data& record, int line, const AxisVector& start, const AxisVector& end,
                             double speed, double F);
    // Lengths, differences, directions and ratios of a move from its start
    // and end (and arc fields).
    void CalcMoveLength(MotionCmd::Data& move);
    // Flushes the pending chain, then outputs a record the caller built,
    // unchanged, while output is on.
    int Cmd_Raw(const MotionCmd::Data& record);

    // ---- Non-motion handlers ----------------------------------------------

    int Cmd_Dummy(int line);
    int Cmd_Program_Begin();
    int Cmd_Program_End(int end);
    int Cmd_StopAndSync(int line);
    int Cmd_Pause(int line, uint8_t optional);
    int Cmd_Dwell(int line, double seconds, uint8_t flag);
    int Cmd_FeedSpeed(double F);
    int Cmd_SpindleMode(int mode, double D);
    int Cmd_SpindleSpeed(int line, double S);
    int Cmd_Spindle(int line, int state);
    int Cmd_Mist(int line, int value);
    int Cmd_Flood(int line, int value);
    int Cmd_ToolCurrent(int line, int tool);
    int Cmd_Output(int line, int output, int value);
    int Cmd_OutputPWM(int line, int output, double frequency, double duty);
    int Cmd_OutputSPI(int line, int channel, int value, int size);
    int Cmd_OutputSPIparam(int line, int channel, int first, int count, int size);
    int Cmd_Input(int line, int input, int target);
    int Cmd_CoordinateSystem(int line, int system);
    int Cmd_WorkOffset(int line, const AxisVector& words, uint8_t cancelForm, uint8_t machineCoordinates);
    int Cmd_AxisOffset(int line, const AxisVector& offsets);
    int Cmd_AxisScale(int line, const Vec3& centre, const Vec3& factors);
    int Cmd_AxisRotation(int line, const Vec3& centre, double angle);
    int Cmd_CutterCompensation(int side, double diameter);
    int Cmd_BlendMode(int line, int mode, double P, double Q);
    int Cmd_Set_MachinePosition(int line, const AxisVector& position);
    int Cmd_Set_CoordinateSystem(int line, int system, const AxisVector& values, double rotation);
    int Cmd_Set_ToolTable(int line, int tool, const AxisVector& offsets, double diameter, double I, double J);

    // ---- Motion handlers --------------------------------------------------

    int Cmd_MoveRapid(int line, int code, const AxisVector& words, double polarDistance, double polarAngle,
                      uint8_t machineCoordinates);
    int Cmd_MoveLine(int line, int code, const AxisVector& words, double polarDistance, double polarAngle,
                     uint8_t machineCoordinates, double speed, double F);
    int Cmd_MoveArc(int line, int code, uint8_t clockwise, const AxisVector& words, double polarDistance,
                    double polarAngle, const Vec3& ijk, double R, int turns, uint8_t machineCoordinates, double F);
    int Cmd_MoveCircle(int line, uint8_t clockwise, double I, double J, double P, double Q, uint8_t arcLead,
                       uint8_t machineCoordinates);
    int Cmd_MoveSynch(int line, int code, const AxisVector& words, double pitch, uint8_t rigidTapping,
                      uint8_t machineCoordinates);
    int Cmd_MoveProbe(int line, int code, const AxisVector& words, int kind, int value,
                      uint8_t machineCoordinates, double F);
    int Cmd_Home_GoTo(int line, int home, const AxisVector& words, uint8_t machineCoordinates);
    int Cmd_Home_Set(int home, const AxisVector& words);

    // ---- Canned cycles ----------------------------------------------------

    int Cmd_CycleDrilling(int line, CycleState& cycle, uint8_t machineCoordinates);
    int Cmd_CycleSpiralPocket(int line, CycleState& cycle, uint8_t machineCoordinates);
    // The approach of the drilling cycles: the R level, the level of the
    // final retract and the position (X Y Z in program units, the other
    // axes unset), with a rapid up to the R level when starting below it.
    int Cmd_CycleFirst(int line, CycleState& cycle, uint8_t machineCoordinates, double& retractLevel,
                       double& rLevel, AxisVector& position);
    // A rapid, or a feed move, of Z alone to level (absolute for the move);
    // position's Z follows.
    int Cmd_CycleLevelRapid(int line, uint8_t machineCoordinates, double level, AxisVector& position);
    int Cmd_CycleLevelMove(int line, uint8_t machineCoordinates, double level, AxisVector& position);

    // ---- Splines ----------------------------------------------------------

    int Cmd_MoveCubicSpline(int line, const AxisVector& words, const Vec3& ijk, const Vec3& pqr,
                            uint8_t machineCoordinates);
    int Cmd_MoveQuadraticSpline(int line, const AxisVector& words, const Vec3& ijk, uint8_t machineCoordinates);
    int Cmd_MoveNURBSSplineAdd(const AxisVector& words, double P, double L, uint8_t machineCoordinates);
    // Emits the collected NURBS points; plane is 0 XY, -1 YZ, -2 ZX.
    int EmitNURBSSpline(int line, int plane, uint8_t machineCoordinates);

    // ---- O-words, M-code scripts, temporary subs, script blocks -----------

    // Executes the O-word of the parsed line (also the M98, M99 and G65
    // calls, which line execution turns into O-words).
    int ExecOWord();
    // The record of a sub: the registered one, or one loaded from the sub
    // file of that name on the include paths. Null when there is neither.
    // failure, when given, tells why a sub file that was found is not read.
    SubCls* LoadSubFile(const char* name, int length, FileRead::Failure* failure = nullptr);
    // Searches the include paths in list order for "folder/name.extension",
    // or without an extension "folder/name" and then "folder/name.sub"; the
    // first regular file that opens for reading is returned in path.
    bool FindSubFile(const char* name, int length, juce::String& path, const char* extension);
    // Runs the user script of an M code instead of its built-in action;
    // true when a script was started, or when it should have been and could
    // not (scriptStartError then holds the error for ExecLine to return).
    bool ExecMCodeScript(int code);
    // Takes the error of an M-code script that could not be started; 0 none.
    int TakeScriptStartError();
    // A temporary sub in front of the rest of the current line; its text is
    // empty for the caller to fill. Null when none could be started.
    SubCls* BeginTempSub();
    // A temporary sub running text (lines split at line ends). Null when
    // none could be started.
    SubCls* CallTextAsSub(const juce::String& text);
    // Pushes a temporary sub with a completion callback (may be null).
    SubCls* PushTempSub(SubReturnCallback onReturn);
    // Runs the collected script source. False with errorText filled when it
    // fails.
    bool RunScriptBlock(std::string& errorText);

    // Line moves waiting in the pending chain, and the geometry of their run.
    long long PendingCount() const { return pendingCount; }
    bool HasPending() const { return pendingCount > 0; }
    const MergeRun& PendingRun() const { return mergeRun; }

    InterpCls* interp;
    AxisVector chainStart;      // start of the oldest pending move; unset without a chain
    int scriptStartError = 0;   // see ExecMCodeScript

private:
    // Inline handlers of the dispatcher.
    int Cmd_ToolSelect(int line, int tool);
    int Cmd_ToolChange(int line);
    int Cmd_ToolSet(int line, int tool);
    int Cmd_InputWait(int line, int input);
    int Cmd_OutputRCServo(int line, int output, double position);
    int Cmd_OutputSPIpin(int line, int channel, int pin, uint8_t state, int size);
    int Cmd_OutputTX(int line, int value);
    int Cmd_OutputTXparam(int line, int first, int count);
    int Cmd_OutputI2C(int line, int address, int value);
    int Cmd_OutputI2Cparam(int line, int address, int first, int count, int replyParam, int replyCount);
    int Cmd_InputSPI(int line, int channel, int target, int count);
    int Cmd_InputSPIpin(int line, int channel, int pin, int target);
    int Cmd_InputAux(int line, int input, int target);
    int Cmd_Set_Transformation(const CmdTransformationArgs& matrix);
    int Cmd_ToolOffset(int line, const AxisVector& offsets);
    int Cmd_MoveNURBSSpline(int line, uint8_t machineCoordinates);
    int Cmd_Cycle(int line, const CmdCycleArgs& words);
    int SetModalSwitch(const CmdData& cmd);

    // Line execution steps.
    int CheckLineWords();
    int ExecPartialRun(bool& lineDone);
    int StartPartialRunSub(const AxisVector& position);
    int ExecAssignments();
    int ExecMacroCalls(bool& called);
    int ExecScriptText();
    int ExecCommentCommand();
    void StoreArrayComment(const char* arguments);
    void StoreCharacterComment(const char* arguments);
    int ExecModalGroups(bool& handedOver);
    int ExecModalStore();
    int ExecSimpleModes();
    int ExecFeedSpindleTool(bool& handedOver);
    int ExecCoolant(bool& handedOver);
    int ExecMachineMCodes(bool& handedOver);
    int ExecOptionSwitch(int code);
    int ExecIOCode(int code);
    int ExecG10();
    AxisVector OffsetsReadingAs(const AxisVector& words, const AxisVector& activeOffsets);
    AxisVector SystemOffsetsReadingAs(int system, const AxisVector& words, double rotationWord);
    int ExecCoordinateSystemSelect();
    int ExecOffsetsAndFrames();
    int ExecScaleAndRotation();
    int ExecCompensationAndBlending();
    int ExecMotion();
    int CheckOpenSplineBlock(int code);
    CmdCycleArgs CycleWords(int code, uint8_t machineCoordinates, double defaultRepeats) const;
    int ExecProgramFlow(bool& handedOver);
    int ExecProgramEnd();
    int CheckCompletion();
    // Advances past the line unless it came from a script or runs again.
    int EndLine();
    int Emit(const CmdData& cmd);
    // An error detected by line execution, with the line.
    int Fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // A callee's error with this level's trace entry; 0 and -1 unchanged.
    int PassOn(int code);

    // Motion output helpers.
    // Whether move may join the chain; distance receives what the merge run
    // needs to take it.
    bool CanJoinChain(const MotionCmd::Data& move, double& distance) const;
    void PushPending(const MotionCmd::Data& move, double distance);
    int DrawSegments(const MotionCmd::Data& record);
    int DrawArc(const MotionCmd::Data& record);

    // The pending chain: how many moves it holds, the newest of them, the
    // geometry its merge test needs, and while the run's first motion
    // command is being emitted a copy of each move, for a flush that outputs
    // them one by one. Its size does not grow with the number of moves.
    long long pendingCount = 0;
    std::unique_ptr<MotionCmd::Data> pendingLast = std::make_unique<MotionCmd::Data>();
    // The record a feed line is built in. The chain takes such a line by
    // exchanging it with its newest move, so that a record (about 2 kB) is
    // not copied for every line; while it is being built a further line
    // (none in practice) is built in a record of its own.
    std::unique_ptr<MotionCmd::Data> spareLine = std::make_unique<MotionCmd::Data>();
    bool spareLineInUse = false;
    std::vector<MotionCmd::Data> pendingFirstMoves;
    MergeRun mergeRun;
};

} // namespace Interpreter
