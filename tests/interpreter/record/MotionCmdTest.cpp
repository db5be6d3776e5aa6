#include "interpreter/record/MotionCmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

using MotionCmd::Data;

namespace {

constexpr double kPi = 3.14159265358979323846;

const unsigned char* BytesOf(const Data& d)
{
    return reinterpret_cast<const unsigned char*>(&d);
}

// Every byte except the header's type, line and ring index is zero.
void ExpectFreshRecord(const Data& d)
{
    EXPECT_EQ(d.type, 0);
    EXPECT_EQ(d.line, -1);
    EXPECT_EQ(d.ringIndex, -1);
    EXPECT_EQ(d.DataExCount(), 0);
    EXPECT_EQ(d.dataEx, nullptr);
    const unsigned char* bytes = BytesOf(d);
    for (size_t i = 12; i < sizeof(Data); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

// A record with n sub-records whose lines are first, first + 1, ...
void AddSubRecords(Data& d, int n, int first)
{
    for (int i = 0; i < n; ++i)
        d.DataExAdd()->line = first + i;
}

std::vector<int> SubLines(const Data& d)
{
    std::vector<int> lines;
    for (int i = 0; i < d.DataExCount(); ++i)
        lines.push_back(d.DataEx(i)->line);
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------
// Type names

TEST(MotionCmdTypeNames, NamesEveryTypeAndUnknownForOthers)
{
    const char* const expected[] = {
        "Begin",     "End",       "MoveTraverse", "MoveLine",     "MoveArc", "Jog",       "Probe",
        "Delay",     "SetPosition", "Pause",      "Spindle",      "SpindleCmd", "CoolantMist",
        "CoolantFlood", "Output", "OutputPWM",    "ExtOut",       "TXOut",   "I2C",       "Input",
        "ExtIn",     "Aux",       "THC",          "WaitInput",    "MotionMode", "Synchronize", "Comment",
    };
    for (int value = 1; value <= 27; ++value)
        EXPECT_EQ(MotionCmd::Typ2Str(MotionCmd::Type(value)), juce::String(expected[value - 1])) << value;

    for (int value : { 0, 28, -1, 100, INT_MIN, INT_MAX })
        EXPECT_EQ(MotionCmd::Typ2Str(MotionCmd::Type(value)), "Unknown") << value;
}

TEST(MotionCmdTypeNames, EnumValuesMatchTheirNames)
{
    EXPECT_EQ(MotionCmd::Typ2Str(MotionCmd::I2C), "I2C");
    EXPECT_EQ(MotionCmd::Typ2Str(MotionCmd::THC), "THC");
    EXPECT_EQ(MotionCmd::Typ2Str(MotionCmd::Comment), "Comment");
    EXPECT_EQ(MotionCmd::Typ2Str(MotionCmd::Marker), "Unknown");
    EXPECT_EQ(static_cast<int>(MotionCmd::Ctrl::StopSoftBegin), 6);
    EXPECT_EQ(static_cast<int>(MotionCmd::Ctrl::StopHard), 9);
}

// ---------------------------------------------------------------------------
// Construction

TEST(MotionCmdRecord, NewRecordIsZeroFilledWithMarkers)
{
    Data d;
    ExpectFreshRecord(d);
    auto heap = std::make_unique<Data>();
    ExpectFreshRecord(*heap);
}

TEST(MotionCmdRecord, InitializeRestoresAFreshRecordAndFreesSubRecords)
{
    Data d;
    d.type = MotionCmd::MoveArc;
    d.line = 17;
    d.ringIndex = 3;
    d.signalExpected = 1;
    d.move.speed = 10.0;
    d.move.transitionEnd.backlashDir[8] = 0.25;
    AddSubRecords(d, 3, 0);
    AddSubRecords(*d.DataEx(1), 2, 0);

    d.Initialize();
    ExpectFreshRecord(d); // and no leak under the leak checker
}

// ---------------------------------------------------------------------------
// Sub-record list

TEST(MotionCmdSubRecords, LookupOutsideTheListIsNull)
{
    Data d;
    EXPECT_EQ(d.DataEx(0), nullptr);
    EXPECT_EQ(d.DataEx(-1), nullptr);
    Data* first = d.DataExAdd();
    Data* second = d.DataExAdd();
    EXPECT_EQ(d.DataExCount(), 2);
    EXPECT_EQ(d.DataEx(0), first);
    EXPECT_EQ(d.DataEx(1), second);
    EXPECT_EQ(d.DataEx(2), nullptr);
    EXPECT_EQ(d.DataEx(-1), nullptr);
    ExpectFreshRecord(*second);
}

TEST(MotionCmdSubRecords, RemovesFromEitherEnd)
{
    struct Case {
        int count;
        bool last;
        std::vector<int> remaining;
    };
    const Case cases[] = {
        { 0, true, {} },          { 0, false, {} },       { 1, true, {} },
        { 1, false, {} },         { 3, true, { 0, 1 } },  { 3, false, { 1, 2 } },
    };
    for (const Case& c : cases) {
        Data d;
        AddSubRecords(d, c.count, 0);
        if (c.last)
            d.DataExRemoveLast();
        else
            d.DataExRemoveFirst();
        EXPECT_EQ(SubLines(d), c.remaining) << c.count << (c.last ? " last" : " first");
        EXPECT_EQ(d.DataExCount(), static_cast<int>(c.remaining.size()));
        EXPECT_EQ(d.dataEx == nullptr, c.remaining.empty());
    }
}

TEST(MotionCmdSubRecords, ListStaysUsableAfterRemovingEverything)
{
    Data d;
    AddSubRecords(d, 2, 0);
    d.DataExRemoveLast();
    d.DataExRemoveLast();
    AddSubRecords(d, 2, 5);
    d.DataExRemoveFirst();
    AddSubRecords(d, 1, 7);
    EXPECT_EQ(SubLines(d), (std::vector<int>{ 6, 7 }));
}

TEST(MotionCmdSubRecords, ClearFreesNestedSubRecords)
{
    Data d;
    AddSubRecords(d, 3, 0);
    Data* middle = d.DataEx(1);
    AddSubRecords(*middle, 2, 10);
    AddSubRecords(*middle->DataEx(0), 2, 20);

    d.DataExClear();
    EXPECT_EQ(d.DataExCount(), 0);
    EXPECT_EQ(d.dataEx, nullptr);
    EXPECT_EQ(d.DataEx(0), nullptr);
    // Destroying a record with nested lists frees them too (checked by ASan).
    Data other;
    AddSubRecords(other, 2, 0);
    AddSubRecords(*other.DataEx(0), 2, 0);
}

// ---------------------------------------------------------------------------
// Copies

TEST(MotionCmdCopy, EmptyListRecordCopiesByteForByte)
{
    Data d;
    d.type = MotionCmd::Comment;
    d.line = 4;
    d.comment.commentKind = 3;
    d.comment.SetText("print,hello");
    Data copy(d);
    EXPECT_EQ(std::memcmp(&copy, &d, sizeof(Data)), 0);
    Data assigned;
    assigned = d;
    EXPECT_EQ(std::memcmp(&assigned, &d, sizeof(Data)), 0);
}

TEST(MotionCmdCopy, AssignmentBetweenRecordsWithoutSubRecordsGivesTheCopysBytes)
{
    // Records without sub-records are assigned as their bytes; the result
    // must be the copy's, whatever the target held, a count left in a
    // record without list included.
    Data move;
    move.type = MotionCmd::MoveLine;
    move.line = 12;
    move.ringIndex = 3;
    for (int i = 0; i < 9; ++i) {
        move.move.start[i] = -0.5 * i;
        move.move.end[i] = 2.0 * i;
    }
    move.CalcLength();
    Data comment;
    comment.type = MotionCmd::Comment;
    comment.comment.SetText("msg,hello");
    Data strayCount;
    strayCount.dataExCount = 5; // written by outside code, no list behind it
    const Data* sources[] = {&move, &comment, &strayCount};
    for (const Data* source : sources) {
        const Data copy(*source);
        Data fresh;
        fresh = *source;
        EXPECT_EQ(std::memcmp(&fresh, &copy, sizeof(Data)), 0) << source->type;
        Data used = move;
        used.line = 99;
        used.move.speed = 7.0;
        used = *source;
        EXPECT_EQ(std::memcmp(&used, &copy, sizeof(Data)), 0) << source->type;
        EXPECT_EQ(used.DataExCount(), 0);
    }
}

TEST(MotionCmdCopy, CopyOwnsItsOwnSubRecords)
{
    auto source = std::make_unique<Data>();
    source->type = MotionCmd::MoveLine;
    AddSubRecords(*source, 2, 1);
    AddSubRecords(*source->DataEx(1), 1, 9);

    Data copy(*source);
    ASSERT_EQ(copy.DataExCount(), 2);
    EXPECT_NE(copy.dataEx, source->dataEx);
    EXPECT_NE(copy.DataEx(0), source->DataEx(0));
    EXPECT_EQ(SubLines(copy), SubLines(*source));
    ASSERT_EQ(copy.DataEx(1)->DataExCount(), 1);
    EXPECT_NE(copy.DataEx(1)->DataEx(0), source->DataEx(1)->DataEx(0));
    EXPECT_EQ(copy.DataEx(1)->DataEx(0)->line, 9);

    copy.DataEx(0)->line = 100;
    EXPECT_EQ(source->DataEx(0)->line, 1);

    // Both are destroyed; each frees only its own list.
    source.reset();
    EXPECT_EQ(SubLines(copy), (std::vector<int>{ 100, 2 }));
}

TEST(MotionCmdCopy, AssignmentReplacesTheTargetsList)
{
    Data target;
    AddSubRecords(target, 3, 50);
    Data source;
    source.line = 8;
    AddSubRecords(source, 1, 1);

    target = source; // the target's old sub-records are freed, not leaked
    EXPECT_EQ(target.line, 8);
    EXPECT_EQ(SubLines(target), (std::vector<int>{ 1 }));
    EXPECT_NE(target.DataEx(0), source.DataEx(0));

    Data empty;
    target = empty;
    EXPECT_EQ(target.DataExCount(), 0);
    EXPECT_EQ(target.dataEx, nullptr);
}

TEST(MotionCmdCopy, SelfAndSubRecordAssignmentAreSafe)
{
    Data d;
    AddSubRecords(d, 2, 1);
    AddSubRecords(*d.DataEx(0), 2, 10);
    Data& self = d;
    d = self;
    EXPECT_EQ(SubLines(d), (std::vector<int>{ 1, 2 }));

    // Assigning a record its own sub-record: the sub-record is copied before
    // the list it lives in is freed.
    d = *d.DataEx(0);
    EXPECT_EQ(d.line, 1);
    EXPECT_EQ(SubLines(d), (std::vector<int>{ 10, 11 }));

    d = std::move(*d.DataEx(1));
    EXPECT_EQ(d.line, 11);
    EXPECT_EQ(d.DataExCount(), 0);
}

TEST(MotionCmdCopy, MoveTakesOverTheList)
{
    Data source;
    source.line = 3;
    AddSubRecords(source, 2, 1);
    Data* first = source.DataEx(0);

    Data moved(std::move(source));
    EXPECT_EQ(moved.DataEx(0), first);
    EXPECT_EQ(moved.line, 3);
    EXPECT_EQ(source.DataExCount(), 0);
    EXPECT_EQ(source.dataEx, nullptr);

    Data target;
    AddSubRecords(target, 2, 7);
    target = std::move(moved);
    EXPECT_EQ(target.DataEx(0), first);
    EXPECT_EQ(moved.DataExCount(), 0);
}

TEST(MotionCmdCopy, RecordsWithSubRecordsLiveInContainers)
{
    std::vector<Data> records;
    for (int i = 0; i < 40; ++i) { // growth copies or moves every element
        Data d;
        d.line = i;
        AddSubRecords(d, i % 3, i * 10);
        records.push_back(d);
    }
    std::vector<Data> copies = records;
    records.erase(records.begin(), records.begin() + 10);
    ASSERT_EQ(records.size(), 30u);
    EXPECT_EQ(records[0].line, 10);
    EXPECT_EQ(SubLines(records[1]), (std::vector<int>{ 110, 111 }));
    EXPECT_EQ(SubLines(copies[11]), (std::vector<int>{ 110, 111 }));
}

// ---------------------------------------------------------------------------
// Getters and speed queries

TEST(MotionCmdGetters, PositionByType)
{
    Data begin;
    begin.type = MotionCmd::Begin;
    begin.begin.position[2] = 7.0;
    EXPECT_EQ(begin.GetPosition(), begin.begin.position);
    EXPECT_EQ(begin.GetPosition()[2], 7.0);

    Data line;
    line.type = MotionCmd::MoveLine;
    EXPECT_EQ(line.GetPosition(), line.move.end);

    Data set;
    set.type = MotionCmd::SetPosition;
    set.setPosition.position[0] = 5.0;
    set.setPosition.axisMask = 1;
    EXPECT_EQ(set.GetPosition(), set.move.otherBlock);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(set.GetPosition()[i], 0.0);
}

TEST(MotionCmdGetters, NonMovesAnswerZeroAndOtherBlock)
{
    Data d;
    d.type = MotionCmd::Comment;
    d.comment.SetText(std::string(1023, 'x'));
    const Data& c = d;
    for (const double* p : { c.GetVelocityEnd(), c.GetVelocityMax(), c.GetAccelerationMax(),
                             c.GetAngleToNext(), c.GetDirStart(), c.GetDirEnd(), c.GetRatio(),
                             c.GetCenter() }) {
        EXPECT_EQ(p, c.move.otherBlock);
        EXPECT_EQ(p[0], 0.0);
        EXPECT_EQ(p[8], 0.0);
    }
    EXPECT_EQ(c.GetSpeed(), 0.0);
    EXPECT_EQ(c.GetPlane(), 0);
    EXPECT_EQ(c.GetRadius(), 0.0);
    EXPECT_EQ(c.GetAngle(), 0.0);
    EXPECT_EQ(c.GetLengthMax(), 0.0);
}

TEST(MotionCmdGetters, MoveGettersPointAtTheirFields)
{
    Data d;
    d.type = MotionCmd::MoveArc;
    d.move.speed = 2.5;
    d.move.plane = -2;
    d.move.radius = 3.0;
    d.move.angle = -1.0;
    EXPECT_EQ(d.GetVelocityEnd(), d.move.velocityEnd);
    EXPECT_EQ(d.GetDirEnd(), d.move.dirEnd);
    EXPECT_EQ(d.GetCenter(), d.move.center);
    EXPECT_EQ(d.GetSpeed(), 2.5);
    EXPECT_EQ(d.GetPlane(), -2);
    EXPECT_EQ(d.GetRadius(), 3.0);
    EXPECT_EQ(d.GetAngle(), -1.0);
}

TEST(MotionCmdGetters, LengthsIncludeTransitions)
{
    Data d;
    d.type = MotionCmd::MoveLine;
    d.move.transitionStart.length[0] = 1.0;
    d.move.length[0] = 1.5;
    d.move.transitionEnd.length[0] = 0.5; // XYZ 3
    d.move.length[1] = 4.0;               // ABC 4
    EXPECT_EQ(d.GetLengthMax(), 4.0);
    EXPECT_EQ(d.GetLengthMin(), 0.0);
}

TEST(MotionCmdSpeedZero, ByTypeAndPayload)
{
    struct Case {
        MotionCmd::Type type;
        void (*fill)(Data&);
        bool optionalEnabled;
        bool expected;
    };
    auto none = [](Data&) {};
    const Case cases[] = {
        { MotionCmd::Begin, none, false, true },
        { MotionCmd::End, none, false, true },
        { MotionCmd::Jog, none, false, true },
        { MotionCmd::Probe, none, false, true },
        { MotionCmd::Delay, none, false, true },
        { MotionCmd::SetPosition, none, false, true },
        { MotionCmd::Input, none, false, true },
        { MotionCmd::THC, none, false, true },
        { MotionCmd::Synchronize, none, false, true },
        { MotionCmd::MoveLine, none, false, false },
        { MotionCmd::MoveArc, [](Data& d) { d.move.stopAtEnd = 1; }, false, true },
        { MotionCmd::Pause, none, false, true },
        { MotionCmd::Pause, none, true, true },
        { MotionCmd::Pause, [](Data& d) { d.pause.optional = 1; }, false, false },
        { MotionCmd::Pause, [](Data& d) { d.pause.optional = 1; }, true, true },
        { MotionCmd::ExtOut, none, false, false },
        { MotionCmd::ExtOut, [](Data& d) { d.io.reply = 2; }, false, true },
        { MotionCmd::I2C, [](Data& d) { d.io.reply = 1; }, false, true },
        { MotionCmd::TXOut, [](Data& d) { d.io.reply = 1; }, false, false },
        { MotionCmd::Comment, [](Data& d) { d.comment.commentKind = 2; }, false, true },
        { MotionCmd::Comment, [](Data& d) { d.comment.commentKind = 1; }, false, false },
        { MotionCmd::Spindle, none, true, false },
        { MotionCmd::OutputPWM, none, true, false },
        { MotionCmd::Marker, none, true, false },
        { MotionCmd::Type(99), none, true, false },
    };
    for (const Case& c : cases) {
        Data d;
        d.type = c.type;
        c.fill(d);
        EXPECT_EQ(d.IsSpeedZero(c.optionalEnabled), c.expected)
            << MotionCmd::Typ2Str(c.type) << " " << int(c.type) << " optional " << c.optionalEnabled;
    }
}

// ---------------------------------------------------------------------------
// Move geometry

namespace {

Data MakeMove(MotionCmd::Type type, std::initializer_list<double> start, std::initializer_list<double> end)
{
    Data d;
    d.type = type;
    std::copy(start.begin(), start.end(), d.move.start);
    std::copy(end.begin(), end.end(), d.move.end);
    return d;
}

void ExpectArray(const double* actual, std::initializer_list<double> expected, const char* what)
{
    int i = 0;
    for (double value : expected) {
        EXPECT_NEAR(actual[i], value, 1e-12) << what << "[" << i << "]";
        ++i;
    }
}

} // namespace

TEST(MotionCmdGeometry, StraightLine)
{
    Data d = MakeMove(MotionCmd::MoveLine, { 0, 0, 0 }, { 3, 4, 0 });
    d.CalcLength();
    ExpectArray(d.move.delta, { 3, 4, 0, 0, 0, 0, 0, 0, 0 }, "delta");
    ExpectArray(d.move.length, { 5, 0, 0 }, "length");
    ExpectArray(d.move.dirStart, { 0.6, 0.8, 0, 0, 0, 0, 0, 0, 0 }, "dirStart");
    ExpectArray(d.move.dirEnd, { 0.6, 0.8, 0, 0, 0, 0, 0, 0, 0 }, "dirEnd");
    ExpectArray(d.move.ratio, { 0.6, 0.8, 0, 0, 0, 0, 0, 0, 0 }, "ratio");
    EXPECT_EQ(d.move.plane, 0);
    EXPECT_EQ(d.move.radius, 0.0);
    EXPECT_EQ(d.move.arcLength, 0.0);
    ExpectArray(d.move.helix, { 0, 0, 1 }, "helix");
    ExpectArray(d.move.normal, { 0, 0, 1 }, "normal");
    ExpectArray(d.move.center, { 1.5, 2, 0 }, "center");
    EXPECT_DOUBLE_EQ(d.move.angle, kPi);
    EXPECT_EQ(d.move.angleStart, 0.0);
    EXPECT_EQ(d.move.angleEnd, 0.0);
}

TEST(MotionCmdGeometry, LineRatiosAreRelativeToTheLongestGroup)
{
    // XYZ travels 2, ABC 10 (degrees), UVW 0.
    Data d = MakeMove(MotionCmd::MoveTraverse, { 1, 1, 1, 0, 0, 0, 5, 5, 5 }, { 1, 1, 3, 6, 8, 0, 5, 5, 5 });
    d.CalcLength();
    ExpectArray(d.move.length, { 2, 10, 0 }, "length");
    ExpectArray(d.move.dirStart, { 0, 0, 1, 0.6, 0.8, 0, 0, 0, 0 }, "dirStart");
    ExpectArray(d.move.ratio, { 0, 0, 0.2, 0.6, 0.8, 0, 0, 0, 0 }, "ratio");
}

TEST(MotionCmdGeometry, LineGeometryIsTheWrittenOutFormulaToTheBit)
{
    // Directions are delta / length (0 without travel), the end direction
    // the start's, ratios length * direction / longest group (all 0 when
    // nothing moves); groups that stay where they are included.
    struct Case {
        double start[9];
        double end[9];
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 4, 0, 0, 0, 0, 0, 0, 0}},
        {{1.5, -2, 3, 0, 0, 0, 0, 0, 0}, {-0.25, 7, 1.0 / 3.0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 90, 0, -45, 0, 0, 0}},
        {{-0.0, 0, -0.0, 0, 0, 0, 0, 0, 0}, {0, -0.0, 0, 0, 0, 0, 5, 0, -1e-9}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {1e300, 1e300, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Data d;
        d.type = MotionCmd::MoveLine;
        std::copy(std::begin(c.start), std::end(c.start), d.move.start);
        std::copy(std::begin(c.end), std::end(c.end), d.move.end);
        d.CalcLength();
        const MotionCmd::MovePayload& m = d.move;
        double dir[9];
        double ratio[9];
        const double longest = std::max({m.length[0], m.length[1], m.length[2]});
        for (int i = 0; i < 9; ++i) {
            const double length = m.length[i / 3];
            dir[i] = length > 0.0 ? m.delta[i] / length : 0.0;
            ratio[i] = longest > 0.0 ? length * dir[i] / longest : 0.0;
        }
        EXPECT_EQ(std::memcmp(m.dirStart, dir, sizeof dir), 0) << c.end[0];
        EXPECT_EQ(std::memcmp(m.dirEnd, dir, sizeof dir), 0) << c.end[0];
        EXPECT_EQ(std::memcmp(m.ratio, ratio, sizeof ratio), 0) << c.end[0];
    }
}

TEST(MotionCmdGeometry, ZeroLengthLineHasZeroDirectionsAndRatios)
{
    Data d = MakeMove(MotionCmd::MoveLine, { 2, 2, 2 }, { 2, 2, 2 });
    d.CalcLength();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(d.move.dirStart[i], 0.0);
        EXPECT_EQ(d.move.ratio[i], 0.0);
        EXPECT_FALSE(std::isnan(d.move.ratio[i]));
    }
}

TEST(MotionCmdGeometry, QuarterArcInXY)
{
    Data d = MakeMove(MotionCmd::MoveArc, { 1, 0, 0 }, { 0, 1, 0 });
    d.move.plane = 0;
    d.move.radius = 1.0;
    d.move.angle = kPi / 2;
    d.move.arcLength = kPi / 2;
    d.CalcLength();
    ExpectArray(d.move.length, { kPi / 2, 0, 0 }, "length");
    ExpectArray(d.move.dirStart, { 0, 1, 0 }, "dirStart");
    ExpectArray(d.move.dirEnd, { -1, 0, 0 }, "dirEnd");
    ExpectArray(d.move.ratio, { 1, 1, 0, 0, 0, 0, 0, 0, 0 }, "ratio");
}

TEST(MotionCmdGeometry, HelixCarriesItsAxialTravel)
{
    Data d = MakeMove(MotionCmd::MoveArc, { 1, 0, 0 }, { 0, 1, 2 });
    d.move.radius = 1.0;
    d.move.angle = kPi / 2;
    d.move.arcLength = std::sqrt(kPi * kPi / 4 + 4);
    d.CalcLength();
    const double axial = 4 / kPi;
    const double norm = std::sqrt(1 + axial * axial);
    ExpectArray(d.move.dirStart, { 0, 1 / norm, axial / norm }, "dirStart");
    ExpectArray(d.move.dirEnd, { -1 / norm, 0, axial / norm }, "dirEnd");
    const double m = d.move.arcLength;
    ExpectArray(d.move.ratio, { kPi / 2 / m, kPi / 2 / m, 2 / m }, "ratio");
}

TEST(MotionCmdGeometry, ClockwiseArcInYZTurnsTheOtherWay)
{
    // YZ plane: first axis Y, second Z, arc axis X.
    Data d = MakeMove(MotionCmd::MoveArc, { 0, 1, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, -1, 0, 0, 0, 3, 4, 0 });
    d.move.plane = -1;
    d.move.radius = 1.0;
    d.move.angle = -kPi / 2;
    d.move.arcLength = kPi / 2;
    d.CalcLength();
    ExpectArray(d.move.dirStart, { 0, 0, -1, 0, 0, 0, 0.6, 0.8, 0 }, "dirStart");
    ExpectArray(d.move.dirEnd, { 0, -1, 0, 0, 0, 0, 0.6, 0.8, 0 }, "dirEnd");
    ExpectArray(d.move.length, { kPi / 2, 0, 5 }, "length");
    ExpectArray(d.move.ratio, { 0, kPi / 2 / 5, kPi / 2 / 5, 0, 0, 0, 0.6, 0.8, 0 }, "ratio");
}

TEST(MotionCmdGeometry, NonMovesAreLeftAlone)
{
    Data d;
    d.type = MotionCmd::SetPosition;
    d.setPosition.position[0] = 4.0;
    d.CalcLength();
    Data expected;
    expected.type = MotionCmd::SetPosition;
    expected.setPosition.position[0] = 4.0;
    EXPECT_EQ(std::memcmp(&d, &expected, sizeof(Data)), 0);
}

// ---------------------------------------------------------------------------
// Fixed-size payload fields

TEST(MotionCmdPayload, DataBytesAreBoundedByTheField)
{
    Data d;
    d.type = MotionCmd::ExtOut;
    std::vector<uint8_t> many(600, 0xAB);
    d.io.SetBytes(many.data(), many.size());
    EXPECT_EQ(d.io.count, MotionCmd::kMaxDataBytes);
    EXPECT_EQ(d.io.param, 0); // nothing spilled past the bytes
    const uint8_t three[] = { 1, 2, 3 };
    d.io.SetBytes(three, 3);
    EXPECT_EQ(d.io.count, 3);
    EXPECT_EQ(d.io.bytes[2], 3);
    EXPECT_EQ(d.io.bytes[3], 0);

    for (auto [stored, safe] : { std::pair{ -5, 0 }, std::pair{ 1000, 480 }, std::pair{ 12, 12 } }) {
        d.io.count = stored;
        EXPECT_EQ(d.io.ByteCount(), safe) << stored;
    }
}

TEST(MotionCmdPayload, CommentTextIsCutAndAlwaysTerminated)
{
    Data d;
    d.type = MotionCmd::Comment;
    d.comment.SetText(std::string(2000, 'a'));
    EXPECT_EQ(d.comment.Text().size(), size_t(MotionCmd::kCommentTextSize - 1));
    EXPECT_EQ(d.comment.text[MotionCmd::kCommentTextSize - 1], 0);

    d.comment.SetText("log,done");
    EXPECT_EQ(d.comment.Text(), "log,done");
    EXPECT_EQ(d.comment.text[9], 0);

    // A text written by other code without a terminator is read within the field.
    std::memset(d.comment.text, 'z', sizeof d.comment.text);
    EXPECT_EQ(d.comment.Text().size(), size_t(MotionCmd::kCommentTextSize));
}
