// Motion records as JSON objects: type names, 1-based lines, move and arc
// fields, payloads of the other kinds, unset values and text escaping, the
// same text whatever the process locale.
#include "interpreter/ExecTestSupport.h"
#include "interpreter/run/RecordJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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
        GTEST_SKIP() << "no locale with a decimal comma could be made";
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
