// "param " reads and writes on an interpreter: numbered and named
// parameters, inch reading, and the writes refused for the machine's sake.
#include "commands/text/TextParams.h"

#include "interpreter/Interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {


constexpr double kInf = std::numeric_limits<double>::infinity();

class TextParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        interp->Init(nullptr, nullptr, nullptr);
        interp->RegisterSystemParams();
    }

    double Read(const char* argument) { return ReadControlParameter(*interp, ParseParamArgument(argument)); }
    ParamWriteResult::Outcome Write(const char* argument, bool running = false)
    {
        return WriteControlParameter(*interp, ParseParamArgument(argument), running).outcome;
    }

    std::unique_ptr<Interpreter::InterpCls> interp = std::make_unique<Interpreter::InterpCls>();
};

using Outcome = ParamWriteResult::Outcome;

} // namespace

TEST_F(TextParams, NumberedParametersUpTo5000)
{
    EXPECT_EQ(Write("100=2.5"), Outcome::Written);
    EXPECT_EQ(interp->runtime.numbered[100], 2.5);
    EXPECT_EQ(Read("100"), 2.5);
    EXPECT_EQ(Write("5000=7"), Outcome::Written);
    EXPECT_EQ(Read("5000"), 7.0);
    EXPECT_EQ(Write("12abc=3"), Outcome::Written); // the leading number is the index
    EXPECT_EQ(interp->runtime.numbered[12], 3.0);

    EXPECT_EQ(Write("6000=1"), Outcome::Ignored);
    EXPECT_EQ(Read("6000"), 0.0);
    EXPECT_EQ(Read("99999999999999999999"), 0.0);

    // Numbered parameters take what they are given, NaN and infinity too,
    // also while the machine runs.
    EXPECT_EQ(Write("101=nan", true), Outcome::Written);
    EXPECT_TRUE(std::isnan(Read("101")));
    EXPECT_EQ(Write("102=-inf", true), Outcome::Written);
    EXPECT_EQ(Read("102"), -kInf);
}

TEST_F(TextParams, NamedParametersOfTheMainFrameAndTheSystem)
{
    EXPECT_TRUE(std::isnan(Read("depth"))); // unknown plain name
    EXPECT_EQ(Write("Depth=4.5"), Outcome::Written);
    EXPECT_EQ(Read("depth"), 4.5); // names compare without case
    EXPECT_EQ(interp->runtime.frames[0].locals.Get("depth"), 4.5);
    EXPECT_TRUE(std::isnan(Read("-3"))); // an index below 1 is a name

    EXPECT_EQ(Read("_no_such_system_name"), 0.0);
    EXPECT_EQ(Write("_coord_x_dlg=12.5"), Outcome::Written);
    EXPECT_EQ(Read("_COORD_X_DLG"), 12.5);
}

TEST_F(TextParams, SystemLengthsReadInInchesWhileTheInterpreterIsInInches)
{
    interp->runtime.workPosition.X = 25.4;
    interp->runtime.modal.units = 0;
    EXPECT_DOUBLE_EQ(Read("_x"), 25.4);
    interp->runtime.modal.units = 1; // G20
    EXPECT_DOUBLE_EQ(Read("_x"), 1.0);
    EXPECT_EQ(Write("_coord_y_dlg=25.4"), Outcome::Written); // written as given: millimetres
    EXPECT_DOUBLE_EQ(Read("_coord_y_dlg"), 1.0);
    EXPECT_EQ(Write("_start_firstline=3"), Outcome::Written); // a plain number: never converted
    EXPECT_EQ(Read("_start_firstline"), 3.0);
}

TEST_F(TextParams, SystemParametersTakeOnlyFiniteNumbers)
{
    for (const char* argument : {"_coord_x_dlg=nan", "_coord_x_dlg=inf", "_coord_x_dlg=-inf", "_x=nan",
                                 "_new_one=inf"}) {
        const ParamWriteResult result = WriteControlParameter(*interp, ParseParamArgument(argument), false);
        EXPECT_EQ(result.outcome, Outcome::Refused) << argument;
        EXPECT_TRUE(result.reason.contains("finite")) << result.reason;
    }
    EXPECT_EQ(Read("_coord_x_dlg"), 0.0);
    EXPECT_EQ(interp->runtime.systemParams.Find("_new_one"), nullptr);
    EXPECT_EQ(Write("plain=nan"), Outcome::Written); // a plain name takes it
}

TEST_F(TextParams, WhileTheMachineRunsBoundParametersAndNewNamesAreNotWritten)
{
    const double x = interp->runtime.workPosition.X;
    const ParamWriteResult bound = WriteControlParameter(*interp, ParseParamArgument("_x=5"), true);
    EXPECT_EQ(bound.outcome, Outcome::Refused);
    EXPECT_TRUE(bound.reason.contains("bound")) << bound.reason;
    EXPECT_EQ(interp->runtime.workPosition.X, x);
    EXPECT_EQ(Write("_jog_speed=5", true), Outcome::Refused); // bound to a setting

    EXPECT_EQ(Write("_brand_new=1", true), Outcome::Refused);
    EXPECT_EQ(interp->runtime.systemParams.Find("_brand_new"), nullptr);
    EXPECT_EQ(Write("fresh=1", true), Outcome::Refused);
    EXPECT_TRUE(std::isnan(Read("fresh")));

    // Existing plain entries are values only: they may change while it runs.
    EXPECT_EQ(Write("_coord_z_dlg=3", true), Outcome::Written);
    EXPECT_EQ(Read("_coord_z_dlg"), 3.0);
    ASSERT_EQ(Write("known=1"), Outcome::Written);
    EXPECT_EQ(Write("known=2", true), Outcome::Written);
    EXPECT_EQ(Read("known"), 2.0);
}
