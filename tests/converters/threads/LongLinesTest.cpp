// Every importer reads its file's lines whole, however long: a line beyond
// the 256 KB marks where the program store cuts a text (and beyond its
// 511-byte rule for lines there) is no reason to fail or to lose what
// stands on it or after it.
#include "converters/ConverterTestSupport.h"
#include "converters/ImportFileSupport.h"
#include "converters/dxf/DxfTestSupport.h"

#include <gmock/gmock.h>

namespace {

constexpr size_t kLong = 300000;

TEST(LongLines, EveryImporterReadsThemWhole)
{
    convtest::DefaultSettings settings;
    std::string plot = "IN;SP1;PU0,0;PD";
    for (int k = 1; plot.size() < kLong; ++k)
        plot += std::to_string(k % 400) + "," + std::to_string(k % 7) + ",";
    plot += "4000,4000;PU;";
    dxftest::Groups text;
    text.G(0, "TEXT").G(8, "0").G(10, 0.0).G(20, 0.0).G(1, std::string(kLong, 't'));
    const struct {
        const char* kind;
        const char* name;
        std::string bytes;
        const char* written; // what the line after the long one gives
    } cases[] = {
        {"csv", "points.csv", "1 2\n3" + std::string(kLong, ' ') + "4\n5 6\n", "G01 X5.0 Y6.0"},
        {"dxf", "drawing.dxf", dxftest::File(text.text + dxftest::Line(0, 0, 5, 6).text), "G01 X5.0 Y6.0"},
        {"hpgl", "plot.plt", plot, "X100.0 Y100.0"},
        {"drill", "board.drl", "M48\nMETRIC,TZ\nT1C0.8\n;" + std::string(kLong, 'c') + "\n%\nT1\nX5.0Y6.0\nM30\n",
         "G00 X5.0 Y6.0"},
    };
    for (const auto& c : cases) {
        const auto r = convtest::ImportText(c.bytes, c.name, c.kind);
        ASSERT_EQ(5, r.result.state) << c.kind << ": " << r.result.error;
        EXPECT_TRUE(r.ProgramHas(c.written)) << c.kind << "\n" << r.result.program.substr(0, 2000);
    }
}

} // namespace
