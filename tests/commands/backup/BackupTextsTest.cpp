// The backup's generated texts and their number form.
#include "commands/backup/BackupTexts.h"

#include "interpreter/Interp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

TEST(BackupTexts, NumbersInTheGeneralFormWithEightDigits)
{
    korvtest::CommaLocale comma;
    comma.Enter(); // the decimal point stays '.' whatever the locale
    // Eight significant digits turn 123456789 into 1.2345679e+08. Small numbers keep the plain
    // form down to 0.0001, and 0.00001 is the first here to switch to an exponent.
    const std::pair<double, const char*> cases[] = {
        {2.5, "2.5"},          {100.0, "100"},          {0.1, "0.1"},           {-1.0 / 3.0, "-0.33333333"},
        {123456789.0, "1.2345679e+08"}, {1e-10, "1e-10"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"}, {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatGeneral8(value), text) << value;
}

TEST(BackupTexts, LineEndsBecomeCrLf)
{
    EXPECT_EQ(WithCrLf("a\nb\n"), "a\r\nb\r\n");
    // A line end that already has its CR must not become CR CR LF.
    EXPECT_EQ(WithCrLf("a\r\nb"), "a\r\nb");
    EXPECT_EQ(WithCrLf("\n\n"), "\r\n\r\n");
    EXPECT_EQ(WithCrLf(""), "");
}

TEST(BackupTexts, ParametersAndTransformation)
{
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(nullptr, nullptr, nullptr);
    // Parameters equal to 0 get no line, so a fresh interpreter gives an empty text.
    EXPECT_EQ(NumberedParametersText(*interp), ""); // all 0
    interp->runtime.numbered[0] = -1.5;
    interp->runtime.numbered[100] = 2.5;
    // NaN differs from 0, so it must be listed and not dropped with the unset ones.
    interp->runtime.numbered[101] = std::numeric_limits<double>::quiet_NaN();
    // The last valid index, 5000 in the expected text, checks that the loop includes its upper
    // bound.
    interp->runtime.numbered[Interpreter::kMaxNumberedParam] = 1e9;
    EXPECT_EQ(NumberedParametersText(*interp), "0\t-1.5\n100\t2.5\n101\tnan\n5000\t1e+09\n");

    interp->runtime.systemParams.Set("_coord_x_dlg", 12.5);
    interp->runtime.systemParams.Set("_Mixed", 3);
    const std::string system = SystemParametersText(*interp);
    EXPECT_NE(system.find("_coord_x_dlg\t12.5\n"), std::string::npos) << system;
    EXPECT_NE(system.find("_mixed\t3\n"), std::string::npos) << system; // as the map holds the name

    std::string identity;
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix written one number per line. An
    // untouched transformation has this identity both as forward and as inverse matrix.
    for (int i = 0; i < 16; ++i)
        identity += i % 5 == 0 ? "1\n" : "0\n";
    EXPECT_EQ(TransformationText(interp->transformation), ";MatrixXYZFor\n" + identity + ";MatrixXYZInv\n" + identity);

    EXPECT_EQ(WarpText(interp->transformation), ";Warp\n");
    // Zero-initialised, so the axes left unset below appear as 0 in the warp line instead of being
    // omitted.
    AxisVector point{};
    point.X = 1.5;
    point.Y = -2;
    point.W = 0.125;
    ASSERT_TRUE(interp->transformation.warpPoints.Add(point));
    EXPECT_EQ(WarpText(interp->transformation), ";Warp\nX1.5 Y-2 Z0 A0 B0 C0 U0 V0 W0.125\n");
}
