// The road of a finished motion record: feed line moves wait in the pending
// chain, where runs of nearly collinear moves merge into one line; every
// other record first releases the chain and then goes, in program order, to
// the owner's motion callback and, as tool-path end points, to its segment
// callback.
#include "interpreter/exec/ArcSegments.h"
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Interpreter {

using Cmd::AxesOf;
using Cmd::CopyAxes;

namespace {

constexpr const char* kProcessName = "Interpreter::LineExecCls::MotionCmd_Process";
constexpr const char* kAppendName = "Interpreter::LineExecCls::MotionCmd_MoveLineAppend";
constexpr const char* kFlushName = "Interpreter::LineExecCls::MotionCmd_FlushPending";
constexpr const char* kOutputName = "Interpreter::LineExecCls::MotionCmd_Output";
constexpr const char* kSetSpeedName = "Interpreter::LineExecCls::MotionCmd_MoveLineSetSpeed";
constexpr const char* kMoveLineName = "Interpreter::LineExecCls::MotionCmd_MoveLine";
constexpr const char* kRawName = "Interpreter::LineExecCls::Cmd_Raw";

// Segment kinds handed to the segment callback.
constexpr int kSegmentRapid = 2;
constexpr int kSegmentLine = 3;
constexpr int kSegmentArcChord = 4;

// Speed modes up to this one are feeds that may merge and are drawn here.
constexpr int kLastFeedSpeedMode = 2;

// Records of a run's first moves whose storage is kept between runs.
constexpr std::size_t kKeptFirstMoves = 16;

bool IsMergeableLine(const MotionCmd::Data& record)
{
    return record.type == MotionCmd::MoveLine && record.move.segmentKind <= 0 &&
           record.move.speedMode <= kLastFeedSpeedMode;
}

} // namespace

// ---------------------------------------------------------------------------
// Processing

int LineExecCls::MotionCmd_Process(MotionCmd::Data& record)
{
    if (IsMergeableLine(record)) {
        const int result = MotionCmd_MoveLineAppend(record);
        if (result != 0)
            return interp->error.LogError(result, kProcessName, false, nullptr);
        return 0;
    }
    int result = MotionCmd_FlushPending(false);
    if (result == 0 && interp->runtime.outputOn)
        result = MotionCmd_Output(record);
    if (result != 0)
        return interp->error.LogError(result, kProcessName, false, nullptr);
    return 0;
}

int LineExecCls::MotionCmd_MoveLineAppend(MotionCmd::Data& record)
{
    if (record.type != MotionCmd::MoveLine)
        return interp->error.LogError(1, kAppendName, true, "Unexpected");
    if (!interp->runtime.outputOn)
        return 0;
    double distance = 0.0;
    if (!CanJoinChain(record, distance)) {
        const int result = MotionCmd_FlushPending(false);
        if (result != 0)
            return interp->error.LogError(result, kAppendName, false, nullptr);
        distance = 0.0;
    }
    PushPending(record, distance);
    return 0;
}

bool LineExecCls::CanJoinChain(const MotionCmd::Data& move, double& distance) const
{
    if (pendingCount == 0)
        return false;
    const ModalState& modal = interp->runtime.modal;
    if (modal.pathMode != 0 || !(modal.mergeTolerance > 0.0))
        return false;

    const MotionCmd::MovePayload& newest = pendingLast->move;
    const MotionCmd::MovePayload& next = move.move;
    for (int axis = 3; axis < kAxisCount; ++axis) {
        if (!(next.end[axis] == newest.end[axis]))
            return false;
    }
    if (!(next.speed == newest.speed) || next.speedMode != newest.speedMode)
        return false;
    if (next.end[0] == newest.end[0] && next.end[1] == newest.end[1] && next.end[2] == newest.end[2])
        return false;

    return mergeRun.Accepts(next.end, modal.mergeTolerance, distance);
}

void LineExecCls::PushPending(const MotionCmd::Data& move, double distance)
{
    if (pendingCount == 0) {
        chainStart = AxesOf(move.move.start);
        mergeRun.Begin(move.move.start, move.move.end);
    } else {
        mergeRun.Join(move.move.end, distance, interp->runtime.modal.mergeTolerance);
    }
    // Until the run's first motion command has gone out, a flush may have to
    // output every move by itself.
    if (interp->runtime.motionCount == 0)
        pendingFirstMoves.push_back(move);
    if (&move == spareLine.get())
        std::swap(pendingLast, spareLine);
    else
        *pendingLast = move;
    ++pendingCount;
}

int LineExecCls::MotionCmd_FlushPending(bool separately)
{
    if (pendingCount == 0) {
        chainStart.SetUnset();
        return 0;
    }
    int result = 0;
    if (separately) {
        for (const MotionCmd::Data& move : pendingFirstMoves) {
            if (result != 0)
                break;
            if (interp->runtime.outputOn)
                result = MotionCmd_Output(move);
        }
        // Moves that joined after the first motion command went out (none
        // in practice) follow as one line from where the others ended.
        if (result == 0 && pendingCount > static_cast<long long>(pendingFirstMoves.size())) {
            MotionCmd::Data rest(*pendingLast);
            if (!pendingFirstMoves.empty())
                std::copy(std::begin(pendingFirstMoves.back().move.end), std::end(pendingFirstMoves.back().move.end),
                          rest.move.start);
            else
                CopyAxes(rest.move.start, chainStart);
            CalcMoveLength(rest);
            if (interp->runtime.outputOn)
                result = MotionCmd_Output(rest);
        }
    } else {
        // One line from the chain's start to its newest end; speeds, line
        // and flags are the newest move's. The newest move becomes that line
        // in place: the chain is cleared right after, and a record is large.
        // A chain of one move already is that line: it starts at the chain's
        // start, and MotionCmd_MoveLine, which makes every line that joins a
        // chain, worked its lengths out from its ends.
        if (pendingCount > 1) {
            CopyAxes(pendingLast->move.start, chainStart);
            CalcMoveLength(*pendingLast);
        }
        if (interp->runtime.outputOn)
            result = MotionCmd_Output(*pendingLast);
    }
    ClearPending();
    if (result != 0)
        return interp->error.LogError(result, kFlushName, false, nullptr);
    return 0;
}

void LineExecCls::ClearPending()
{
    pendingCount = 0;
    pendingLast->DataExClear();
    if (pendingFirstMoves.capacity() > kKeptFirstMoves)
        std::vector<MotionCmd::Data>().swap(pendingFirstMoves);
    pendingFirstMoves.clear();
    mergeRun.Clear();
    chainStart.SetUnset();
}

// ---------------------------------------------------------------------------
// Output

int LineExecCls::MotionCmd_Output(const MotionCmd::Data& record)
{
    if (interp->motionCallback != nullptr && !interp->motionCallback(interp->motionUser, &record))
        return interp->error.LogError(2, kOutputName, false, nullptr);
    if (interp->segmentCallback == nullptr)
        return 0;
    const int result = DrawSegments(record);
    if (result != 0)
        return interp->error.LogError(result, kOutputName, false, nullptr);
    return 0;
}

int LineExecCls::DrawSegments(const MotionCmd::Data& record)
{
    const double feed = interp->runtime.modal.feedPerMinute;
    auto draw = [&](const double* position, int kind) {
        return interp->segmentCallback(interp->segmentUser, record.line, position, kind, feed) ? 0 : 2;
    };
    switch (record.type) {
    case MotionCmd::MoveTraverse: return draw(record.move.end, kSegmentRapid);
    case MotionCmd::MoveLine:
        // Synchronised and probe moves draw themselves in their handlers.
        if (record.move.segmentKind != 0 || record.move.speedMode > kLastFeedSpeedMode)
            return 0;
        return draw(record.move.end, kSegmentLine);
    case MotionCmd::MoveArc: return DrawArc(record);
    default: return 0;
    }
}

int LineExecCls::DrawArc(const MotionCmd::Data& record)
{
    // The arc as chords within the chord tolerance; the last chord ends
    // exactly at the arc's end. An arc without chords is one chord to its end.
    // An arc chords callback gets the chords still to be walked.
    const double feed = interp->runtime.modal.feedPerMinute;
    const double tolerance = interp->chordTolerance > 0.0 ? interp->chordTolerance : theSettings.displayResolution;
    const MotionCmd::MovePayload& m = record.move;
    ArcSegmenter segmenter;
    segmenter.InitFromMotionCmd(AxesOf(m.end), AxesOf(m.delta), {m.center[0], m.center[1], m.center[2]},
                                {m.helix[0], m.helix[1], m.helix[2]}, {m.normal[0], m.normal[1], m.normal[2]},
                                m.angle, m.radius, tolerance);
    if (interp->arcChordsCallback != nullptr)
        return interp->arcChordsCallback(interp->segmentUser, record.line, segmenter, feed) ? 0 : 2;
    bool last = false;
    while (!last) {
        AxisVector point;
        last = segmenter.Next(point);
        double position[kAxisCount];
        CopyAxes(position, point);
        if (!interp->segmentCallback(interp->segmentUser, record.line, position, kSegmentArcChord, feed))
            return 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Line moves

int LineExecCls::MotionCmd_MoveLineSetSpeed(MotionCmd::Data& move, double F)
{
    const ModalState& modal = interp->runtime.modal;
    MotionCmd::MovePayload& m = move.move;
    m.speedMode = modal.feedMode;
    switch (modal.feedMode) {
    case 1: {
        if (!std::isfinite(F))
            return interp->error.LogError(1, kSetSpeedName, true, "Inverse time move without %s word is not valid",
                                          "F");
        const double longest = std::max({m.length[0], m.length[1], m.length[2]});
        m.speedValue = F;
        m.speed = longest * F / 60.0;
        return 0;
    }
    case 0:
        m.speed = modal.feedPerMinute / 60.0;
        m.speedValue = m.speed;
        return 0;
    case 2:
        m.speedValue = modal.feedPerRevolution;
        m.speed = std::fabs(interp->utils.GetSyncSpindleSpeed()) * modal.feedPerRevolution / 60.0;
        if (theSettings.displaySpindleRPM == 0) {
            // The programmed spindle speed stands for the real one: a plain feed move.
            m.speedMode = 0;
            m.speedValue = m.speed;
        }
        return 0;
    default: return interp->error.LogError(1, kSetSpeedName, true, "Unexpected");
    }
}

void LineExecCls::CalcMoveLength(MotionCmd::Data& move)
{
    move.CalcLength();
}

int LineExecCls::MotionCmd_MoveLine(int line, const AxisVector& start, const AxisVector& end, double speed,
                                    double F)
{
    if (spareLineInUse) {
        MotionCmd::Data record;
        return MotionCmd_MoveLineIn(record, line, start, end, speed, F);
    }
    struct InUse {
        bool& flag;
        explicit InUse(bool& f) : flag(f) { flag = true; }
        ~InUse() { flag = false; }
    } inUse(spareLineInUse);
    // The record stays this object while the chain may take it over.
    MotionCmd::Data& record = *spareLine;
    record.Initialize();
    return MotionCmd_MoveLineIn(record, line, start, end, speed, F);
}

int LineExecCls::MotionCmd_MoveLineIn(MotionCmd::Data& record, int line, const AxisVector& start,
                                      const AxisVector& end, double speed, double F)
{
    record.type = MotionCmd::MoveLine;
    record.line = line;
    CopyAxes(record.move.start, start);
    CopyAxes(record.move.end, end);
    CalcMoveLength(record);
    int result = 0;
    if (std::isfinite(speed) && speed > 0.0) {
        record.move.speedMode = 0;
        record.move.speed = speed;
        record.move.speedValue = speed;
    } else {
        result = MotionCmd_MoveLineSetSpeed(record, F);
    }
    if (result == 0)
        result = MotionCmd_Process(record);
    if (result != 0)
        return interp->error.LogError(result, kMoveLineName, false, nullptr);
    return 0;
}

int LineExecCls::Cmd_Raw(const MotionCmd::Data& record)
{
    int result = MotionCmd_FlushPending(false);
    if (result == 0 && interp->runtime.outputOn)
        result = MotionCmd_Output(record);
    if (result != 0)
        return interp->error.LogError(result, kRawName, false, nullptr);
    return 0;
}

} // namespace Interpreter
