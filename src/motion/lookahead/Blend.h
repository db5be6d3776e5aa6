#pragma once
// Corner blending: where two consecutive segments meet at an angle, the
// corner is replaced by a circular arc tangent to both, within the blend
// tolerance of the corner and no larger than the speed of the moves needs.
// The first segment is shortened to its tangent point, the second one from
// its start, and the arc is stored split at its midpoint as the first
// segment's transitionEnd and the second segment's transitionStart. Each axis
// group (XYZ, ABC, UVW) is blended on its own; only XYZ ever holds arcs.
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"

class Blend {
public:
    Blend();

    // Start of a run and resume after a pause: no corner pending.
    void Init();
    void InitPause();

    // Decides per group whether the corner at the end of first is blended
    // and, when any group is, blends it. first is the last segment of the
    // previous command, second the next segment.
    void AnalyzePoints(MotionCmd::Data* first, MotionCmd::Data* second);
    // Builds the blend arcs of the groups chosen and rewrites both segments.
    void StartBlend(MotionCmd::Data* first, MotionCmd::Data* second);
    // The three steps of StartBlend.
    void DetermineType(MotionCmd::Data* first, MotionCmd::Data* second);
    void GetDirVectors(MotionCmd::Data* first, MotionCmd::Data* second);
    void CalcBlendingArc(MotionCmd::Data* first, MotionCmd::Data* second);

    // Axis-reversal angles of an arc: with the trivial kinematics the table
    // -pi, -pi/2, 0, pi/2, pi, 3pi/2 (true); otherwise unchanged (false).
    bool CalcBacklashAngleArray(const MotionCmd::Data* cmd);
    // The next reversal angle from a in the direction of sweep; 0 with an empty table.
    double FindBacklashAngle(double a, double sweep) const;

    // b - a wrapped into (-pi, pi].
    static double DeltaAngle(double a, double b);
    // 1 for x >= 0, else -1.
    static double Sgn(double x);
    static double GetDistance(const double* a, const double* b);
    // Per group: the unit normal a x b, turned so that its third component is not negative.
    static void CalcNorm(const double* a, const double* b, double* out);
    // Per group: the rotation (row-major 3x3, nine values per group) that
    // turns the unit normal n onto +Z.
    static void CalcRotation(const double* n, double* out);
    // The inverse (transpose) of the rotations CalcRotation makes.
    static void CalcInvRotation(const double* m, double* out);
    // Per group: out = m v.
    static void Rotate(const double* v, const double* m, double* out);

    // The settings record read; theSettings unless a test or tool gives another.
    void SetSettings(const SettingsData* source) { settings = source; }
    const SettingsData& Settings() const { return *settings; }

    int32_t angleCount = 0;
    double angles[6] = {};
    bool blendEnabled = true;
    double tolerance[3] = {};
    bool blendGroup[3] = {};
    // XYZ: 0 the segment is not an arc; +1 the blend circle touches the
    // arc from outside, -1 from inside.
    int32_t typeFirst = 1;
    int32_t typeLast = 1;
    double dirFirst[9] = {};  // per group: from the corner back along the first segment
    double dirLast[9] = {};   // per group: from the corner along the second segment
    double arcPartFirst[3] = {}; // XYZ: angle of the first arc the blend may use
    double arcPartLast[3] = {};
    double radius[3] = {};
    double tangentDist[3] = {};
    double turnSign = 1.0;
    bool anyBacklash = false;

private:
    // Tangent points, centre and midpoint of one group's blend arc.
    struct Corner {
        double t1[3];
        double t2[3];
        double center[3];
        double mid[3];
    };
    // The changes a blend at an arc makes to the arcs' angles, applied only
    // once the whole blend is known to be valid.
    struct ArcEdit {
        bool firstArc = false;
        double firstEndAngle = 0.0;
        bool secondArc = false;
        double secondStartAngle = 0.0;
        double firstLineCut = 0.0;  // how much a first line shrinks
        double secondLineCut = 0.0; // how much a second line shrinks
    };

    bool StraightCorner(const MotionCmd::Data& first, const MotionCmd::Data& second, int group,
                        Corner& corner) const;
    bool ArcCorner(const MotionCmd::Data& first, const MotionCmd::Data& second, Corner& corner,
                   ArcEdit& edit) const;
    bool ArcsCanTouch(const MotionCmd::Data& first, const MotionCmd::Data& second) const;
    void ApplyArcEdit(MotionCmd::Data& first, MotionCmd::Data& second, const ArcEdit& edit) const;
    void ArcDirVectors(const MotionCmd::Data& first, const MotionCmd::Data& second);
    void FirstArcDirection(const MotionCmd::Data& first, const MotionCmd::Data& second,
                           const MotionCmd::PlaneAxes& axes, double sum, double c);
    void SecondArcDirection(const MotionCmd::Data& first, const MotionCmd::Data& second,
                            const MotionCmd::PlaneAxes& axes, double sum, double c);
    bool BacklashCompensated() const;
    void CornerSpeedLimits(const MotionCmd::Data& first, const MotionCmd::Data& second, int group,
                           double& speed, double& acceleration) const;
    bool TrivialKinematics() const;
    static void WriteTransitions(MotionCmd::Data& first, MotionCmd::Data& second, int group,
                                 const Corner& corner, double r, const double* normal,
                                 const double* rotation);

    const SettingsData* settings;
};
