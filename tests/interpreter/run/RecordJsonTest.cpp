// Motion records as JSON objects: type names, 1-based lines, move and arc
// fields, payloads of the other kinds, unset values and text escaping, the
// same text whatever the process locale.
#include "interpreter/ExecTestSupport.h"
#include "interpreter/run/NumberTextCache.h"
#include "interpreter/run/RecordJson.h"

#include "core/NumberText.h"

#include "support/PackageTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using Interpreter::RecordToJson;

namespace {

MotionCmd::Data LineMove()
{
    MotionCmd::Data r;
    r.type = MotionCmd::MoveLine;
    r.line = 2;
    for (int i = 0; i < 9; ++i) {
        r.move.start[i] = 0.0;
        r.move.end[i] = std::numeric_limits<double>::quiet_NaN();
    }
    r.move.end[0] = 10.5;
    r.move.end[1] = -0.0000004;
    r.move.end[2] = 1.0 / 3.0;
    r.move.speed = 10.0;
    return r;
}

} // namespace

TEST(RecordJson, LineMove)
{
    EXPECT_EQ(RecordToJson(LineMove()),
              "{\"type\":\"MoveLine\",\"line\":3,"
              "\"start\":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],"
              "\"end\":[10.5,-0.0,0.333333,null,null,null,null,null,null],"
              "\"speed\":10.0,\"speedMode\":0,\"speedValue\":0.0}");
}

TEST(RecordJson, ArcAddsItsGeometryAndProbeFlagsAppearWhenSet)
{
    MotionCmd::Data arc = LineMove();
    arc.type = MotionCmd::MoveArc;
    arc.move.center[0] = 5.0;
    arc.move.center[1] = 0.0;
    arc.move.center[2] = 0.0;
    arc.move.radius = 5.0;
    arc.move.angle = -3.14159265358979;
    arc.move.plane = -2;
    const std::string json = RecordToJson(arc);
    EXPECT_NE(json.find("\"centre\":[5.0,0.0,0.0],\"radius\":5.0,\"angle\":-3.141593,\"plane\":-2}"),
              std::string::npos)
        << json;

    MotionCmd::Data probe = LineMove();
    probe.move.segmentKind = 2;
    probe.move.stopAtEnd = 1;
    probe.move.limitMode = 3;
    probe.signalExpected = 1;
    const std::string probeJson = RecordToJson(probe);
    EXPECT_NE(probeJson.find("\"stopAtEnd\":1,\"segmentKind\":2,\"limitMode\":3,\"signalExpected\":1"),
              std::string::npos)
        << probeJson;
}

TEST(RecordJson, OtherKindsCarryTheirPayload)
{
    MotionCmd::Data marker;
    marker.line = -1;
    EXPECT_EQ(RecordToJson(marker), "{\"type\":\"Marker\",\"line\":null}");

    MotionCmd::Data spindle;
    spindle.type = MotionCmd::Spindle;
    spindle.line = 0;
    spindle.spindle.state = -1;
    spindle.spindle.rpm = 1200.0;
    EXPECT_EQ(RecordToJson(spindle), "{\"type\":\"Spindle\",\"line\":1,\"state\":-1,\"rpm\":1200.0,\"immediate\":0}");

    MotionCmd::Data io;
    io.type = MotionCmd::ExtOut;
    io.line = 4;
    io.io.channel = 1;
    const unsigned char bytes[] = {1, 44};
    io.io.SetBytes(bytes, 2);
    EXPECT_EQ(RecordToJson(io),
              "{\"type\":\"ExtOut\",\"line\":5,\"channel\":1,\"address\":0,\"count\":2,\"bytes\":[1,44],"
              "\"param\":0,\"reply\":0}");

    MotionCmd::Data blend;
    blend.type = MotionCmd::MotionMode;
    blend.motionMode.blend = 1;
    blend.motionMode.tolerance = 0.025;
    EXPECT_EQ(RecordToJson(blend), "{\"type\":\"MotionMode\",\"line\":null,\"blend\":1,\"tolerance\":0.025}");

    MotionCmd::Data unknown;
    unknown.type = static_cast<MotionCmd::Type>(99);
    EXPECT_EQ(RecordToJson(unknown), "{\"type\":\"Unknown\",\"line\":null}");
}

TEST(RecordJson, CommentTextIsEscapedAndDecoded)
{
    MotionCmd::Data comment;
    comment.type = MotionCmd::Comment;
    comment.line = 0;
    comment.comment.commentKind = 1;
    comment.comment.SetText("say \"hi\"\\\t\xE9");
    EXPECT_EQ(RecordToJson(comment),
              "{\"type\":\"Comment\",\"line\":1,\"kind\":1,\"text\":\"say \\\"hi\\\"\\\\\\u0009\xC3\xA9\"}");
}

TEST(RecordJson, NumbersDoNotFollowTheLocale)
{
    korvtest::CommaLocale comma;
    if (!comma.Enter())
        KORV_SKIP_WITHOUT_PACKAGE("locales", "no locale with a decimal comma could be made");
    const std::string json = RecordToJson(LineMove());
    EXPECT_NE(json.find("10.5"), std::string::npos) << json;
    EXPECT_EQ(json.find("10,5"), std::string::npos) << json;
}

TEST(RecordJson, InfiniteValuesAreNull)
{
    MotionCmd::Data r = LineMove();
    r.move.speed = std::numeric_limits<double>::infinity();
    EXPECT_NE(RecordToJson(r).find("\"speed\":null"), std::string::npos);
    EXPECT_EQ(Interpreter::JsonNumber(1e300).find("e"), std::string::npos);
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Values whose texts differ in every way a number's text can: signs and
// signed zeros, whole and cut decimals, rounding at the sixth decimal,
// the slow conversion from 2^40 on, texts too long to keep, not finite.
const double kTextCases[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, 2.25, 1.0 / 3.0, -2.0 / 3.0, 0.0000004, -0.0000004, 0.0000005, 0.0000015,
    123456.789012, 1099511627776.0, -1099511627777.5, 1e15, 123456789012345678901234.0, 1e300, -1e300,
    4.9e-324, kInf, -kInf, kNaN, 16.666667, 16.6666666666667, 50.992385, -1.1,
};

// The long way: SPrintNumber's own text, its length as returned.
std::string DirectText(double value)
{
    char buffer[kNumberTextSize];
    const int length = SPrintNumber(buffer, value);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string CachedText(Interpreter::NumberTextCache& cache, double value)
{
    char buffer[kNumberTextSize];
    const int length = cache.Write(buffer, value);
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

TEST(NumberTextCache, GivesSPrintNumbersTextWhateverCameBefore)
{
    Interpreter::NumberTextCache cache;
    // Each case first, again, after many other values (which take over most
    // slots, the case's own too), and once more: new, kept and replaced.
    for (int round = 0; round < 3; ++round) {
        for (const double value : kTextCases)
            EXPECT_EQ(CachedText(cache, value), DirectText(value)) << "round " << round << " value " << value;
        for (int i = 0; i < 5000; ++i) {
            const double other = (i - 2500) * 0.0173;
            ASSERT_EQ(CachedText(cache, other), DirectText(other)) << other;
        }
    }
}

namespace {

// A move record from start to end (nine axes each) at a speed.
MotionCmd::Data Move(int line, const std::vector<double>& start, const std::vector<double>& end, double speed)
{
    MotionCmd::Data r;
    r.type = MotionCmd::MoveLine;
    r.line = line;
    for (int i = 0; i < kAxisCount; ++i) {
        r.move.start[i] = start[static_cast<std::size_t>(i)];
        r.move.end[i] = end[static_cast<std::size_t>(i)];
    }
    r.move.speed = speed;
    r.move.speedValue = speed;
    return r;
}

// The long way: the record's text put together from JsonNumber of every value.
std::string ExpectedMoveJson(const MotionCmd::Data& r)
{
    auto array = [](const double* values) {
        std::string text = "[";
        for (int i = 0; i < kAxisCount; ++i)
            text += (i > 0 ? "," : "") + Interpreter::JsonNumber(values[i]);
        return text + "]";
    };
    return "{\"type\":\"MoveLine\",\"line\":" + std::to_string(r.line + 1) + ",\"start\":" + array(r.move.start) +
           ",\"end\":" + array(r.move.end) + ",\"speed\":" + Interpreter::JsonNumber(r.move.speed) +
           ",\"speedMode\":0,\"speedValue\":" + Interpreter::JsonNumber(r.move.speedValue) + "}";
}

} // namespace

TEST(RecordJson, MovesInARowGiveTheTextOfEachRecordAlone)
{
    // Each move starts where the one before ended, as a program's moves do,
    // except where a start differs from the end before only in its sign of
    // zero, in a rotary axis or in a NaN; A to W are zero or not.
    const std::vector<std::vector<double>> points = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {50.992385, 0.37262, -1.1, 0, 0, 0, 0, 0, 0},
        {51.969541, 0.744975, -1.2, 0, 0, 0, 0, 0, 0},
        {51.969541, 0.744975, -1.2, 90, 0, 0, 0, 0, 0},
        {-0.0, 0.0, -0.0, 90, 0, 0, 0, 0, -0.0},
        {0.0, 0.0, 0.0, 90, 0, 0, 0, 0, 0.0},
        {1e300, -1e15, kNaN, 0, kNaN, 0, 0, 0, 0},
        {1099511627776.0, 2.0 / 3.0, 0.0000005, 0, 0, 0, 0, 0, 7.5},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    std::vector<MotionCmd::Data> moves;
    for (std::size_t i = 1; i < points.size(); ++i)
        moves.push_back(Move(static_cast<int>(i), points[i - 1], points[i], 16.666667));
    // A start that is not the end before, and the same move twice.
    moves.push_back(Move(20, points[2], points[5], 10.0));
    moves.push_back(moves.back());

    // Twice over: the second time every text comes from what the first left.
    for (int round = 0; round < 2; ++round) {
        for (const MotionCmd::Data& move : moves)
            EXPECT_EQ(RecordToJson(move), ExpectedMoveJson(move)) << "round " << round << " line " << move.line;
    }
    // A thread of its own starts with nothing kept: the same texts.
    std::vector<std::string> fresh;
    std::thread([&] {
        for (const MotionCmd::Data& move : moves)
            fresh.push_back(RecordToJson(move));
    }).join();
    ASSERT_EQ(fresh.size(), moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(fresh[i], ExpectedMoveJson(moves[i])) << i;
}

TEST(RecordJson, WriteRecordJsonReplacesTheTextInPlace)
{
    std::string text = "left over from before";
    const MotionCmd::Data move = LineMove();
    Interpreter::WriteRecordJson(move, text);
    EXPECT_EQ(text, RecordToJson(move));
    MotionCmd::Data marker;
    Interpreter::WriteRecordJson(marker, text);
    EXPECT_EQ(text, "{\"type\":\"Marker\",\"line\":null}");
}

TEST(RecordJson, AppendRecordJsonKeepsTheTextBefore)
{
    std::string text = "before\n";
    const MotionCmd::Data move = LineMove();
    Interpreter::AppendRecordJson(move, text);
    MotionCmd::Data marker;
    Interpreter::AppendRecordJson(marker, text);
    EXPECT_EQ(text, "before\n" + RecordToJson(move) + RecordToJson(marker));
}
