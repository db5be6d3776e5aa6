#pragma once
// The look-ahead geometry analyser the interpolator owns. It sees every
// motion command once, in ring order, as the command enters the look-ahead
// window, and
//  - keeps the backlash state of the nine axes: where an axis reverses, it
//    moves the command into the compensated frame and inserts the take-up
//    motion (compensation by the planner), or records the per-axis backlash
//    for the controller and stops before the reversal (compensation by the
//    controller);
//  - checks and clips the command against the motion and motor limits;
//  - hands every blendable corner to its Blend member;
//  - splits arcs where an axis reverses on them;
//  - says up to which ring index the interpolator may plan (analyzeIndex):
//    one command behind, because the end of the newest move may still change
//    at its next corner.
//
// Backlash offset of an axis: 0 while it last moved in the positive
// direction, motorBacklash while it last moved in the negative direction. A
// compensated command ends at its programmed end minus the offset in force.
#include "motion/lookahead/Blend.h"
#include "motion/lookahead/RingView.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"

class Backlash {
public:
    Backlash();

    // Start of a run: no chain, planning from slot 0, analysis on.
    void Init();
    // Resume after a pause: no corner pending.
    void InitPause();

    // Analyses one command; returns analyzeIndex. The caller first clears
    // limitReached, points limitPos at the command and checks the motion limits.
    int Analyze(MotionCmd::Data* cmd);
    // The chain rule of AnalyzeBlend without blending.
    int GetAnalyzeIndex(MotionCmd::Data* cmd);

    // The three corner analyses Analyze chooses from.
    void AnalyzeBlend(MotionCmd::Data* cmd);
    void AnalyzeCornerBacklash(MotionCmd::Data* cmd);
    void AnalyzeCornerBacklashExternal(MotionCmd::Data* cmd);

    // Backlash state steps.
    void CalcBacklashArray(MotionCmd::Data* cmd);
    void DeltaBacklash(MotionCmd::Data* cmd = nullptr);
    void MovePoint(MotionCmd::Data* cmd);

    // The ways of placing a take-up motion.
    void FindIntersection(MotionCmd::Data* first, MotionCmd::Data* second);
    void AppendCornerBacklash(MotionCmd::Data* prev, MotionCmd::Data* cmd);
    void AddCornerBacklash(MotionCmd::Data* cmd);
    // Whether the corner between two segments lies in one plane blending can handle.
    bool AnalyzePlane(const MotionCmd::Data* first, const MotionCmd::Data* second) const;

    // Backlash on arcs.
    void AnalyzeArcBacklash(MotionCmd::Data* cmd);
    void CalcBacklashArrayArc(MotionCmd::Data* cmd, double x);
    bool AddArcBacklash(MotionCmd::Data* cmd, double d);
    void AddArcBacklashExternal(MotionCmd::Data* cmd, double d);

    // Limit checks. mode 0: the motion limits against the programmed
    // position; mode 1: the motor limits against the compensated position.
    // True when the command was clipped or cancelled.
    bool CheckMotionLimits(MotionCmd::Data* cmd, int mode);
    bool CheckLimits(MotionCmd::Data* cmd);
    bool CheckLimitsExternal(MotionCmd::Data* cmd);
    // The limit mode in force for a command: 0 both sets, 1 motion limits
    // only, 2 motor limits only, 3 none.
    int EffectiveLimitMode(const MotionCmd::Data& cmd) const;
    // Whether the move's motor targets or backlash steps do not fit the
    // controller's integer types (Analyze then refuses the move).
    bool CheckMachineRange(MotionCmd::Data* cmd);

    // Where the geometry reads ring entries and settings from.
    void SetRing(const RingView* view) { ring = view; }
    void SetSettings(const SettingsData* source);
    const SettingsData& Settings() const { return *settings; }

    Blend blend;
    int32_t prevIndex = -1;
    int32_t analyzeIndex = 0;
    double lastPos[9] = {};
    double offset[9] = {};
    double prevOffset[9] = {};
    double takeUp[9] = {};
    bool groupChanged[3] = {};
    bool cornerMoved[3] = {};
    int32_t subCount = 0;
    bool limitReached = false;
    RingPos limitPos;
    bool outsideMotionNeg[9] = {};
    bool outsideMotionPos[9] = {};
    bool outsideMotorNeg[9] = {};
    bool outsideMotorPos[9] = {};
    bool analysisEnabled = true;
    bool maxSpeedMode = false;

private:
    int RingSize() const;
    MotionCmd::Data* Entry(int index) const;
    int PrevIndex(int index) const;
    // A traverse, a stop or a spindle-following move ends the chain of blendable moves.
    bool BreaksChain(const MotionCmd::Data& cmd) const;
    bool CompensationActive() const;
    bool AnyTakeUp() const;
    // A take-up move from base by takeUp, as a line of source's slot.
    void FillTakeUpMove(MotionCmd::Data& t, const MotionCmd::Data& source, const double* base) const;
    bool TakeUpCrossesLimit(MotionCmd::Data* cmd, bool withSpeedMode, const double* base);
    // CheckMotionLimits on a record known to be finite.
    bool ClipMove(MotionCmd::Data& cmd, int mode);
    bool ClipLine(MotionCmd::Data& cmd, int mode);
    bool ClipArc(MotionCmd::Data& cmd, int mode);
    void RefuseMove(MotionCmd::Data& cmd);
    void SplitArcPiece(MotionCmd::Data& cur, MotionCmd::Data& rest, double d, const double* shift);
    void SplitArcOuterGroups(MotionCmd::Data& cur, MotionCmd::Data* t, MotionCmd::Data* rest,
                             const double* oldEnd, const double* oldLength) const;

    const RingView* ring = nullptr;
    const SettingsData* settings;
};
