/*
 * Formats single rows with CsvRows::FormatRow and compares the exact bytes, line end included. Row
 * supplies a buffer of kRowSize and turns the returned length into a string, so the tests also
 * depend on that length being right.
 */
#include "converters/export/CsvRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

std::string Row(const double (&position)[kAxisCount], const int32_t (&order)[kAxisCount], bool letters)
{
    char buffer[CsvRows::kRowSize];
    const std::size_t length = CsvRows::FormatRow(buffer, position, order, letters);
    // Built from the length and not from a terminator, so a stray NUL byte inside the row would
    // stay in the string and fail the comparison.
    return std::string(buffer, length);
}

} // namespace

TEST(CsvRows, ColumnsFollowTheAxisOrder)
{
    const double point[kAxisCount] = {1, 2.5, -3.25, 90, 0, 0.000001, 7, 8, 1000};
    // order[i] is the axis shown at place i, and -1 gives no column and no tab. {-1, 2, 0, -1, 8,
    // ...} therefore starts straight with axis 2 (-3.25), then axis 0 and axis 8.
    const struct {
        const char* name;
        int32_t order[kAxisCount];
        bool letters;
        const char* expected;
    } cases[] = {
        {"default order", {0, 1, 2, 3, 4, 5, 6, 7, 8}, true,
         "X1.0\tY2.5\tZ-3.25\tA90.0\tB0.0\tC0.000001\tU7.0\tV8.0\tW1000.0\r\n"},
        {"X Y Z only", {0, 1, 2, -1, -1, -1, -1, -1, -1}, true, "X1.0\tY2.5\tZ-3.25\r\n"},
        {"no letters", {0, 1, 2, -1, -1, -1, -1, -1, -1}, false, "1.0\t2.5\t-3.25\r\n"},
        {"reordered, first entry empty", {-1, 2, 0, -1, 8, -1, -1, -1, -1}, true, "Z-3.25\tX1.0\tW1000.0\r\n"},
        {"an axis twice", {1, 1, -1, -1, -1, -1, -1, -1, -1}, true, "Y2.5\tY2.5\r\n"},
        // an entry beyond the axes: a column of 0.0, and no letter (never a NUL byte)
        {"entry beyond the axes", {0, 9, -1, -1, -1, -1, -1, -1, -1}, true, "X1.0\t0.0\r\n"},
        {"no columns", {-1, -1, -1, -1, -1, -1, -1, -1, -1}, true, "\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Row(point, c.order, c.letters), c.expected) << c.name;
}

TEST(CsvRows, CoordinateThatIsNotSetLeavesItsColumnEmpty)
{
    const double point[kAxisCount] = {1, NAN, 3, 0, 0, 0, 0, 0, 0};
    const int32_t order[kAxisCount] = {0, 1, 2, -1, -1, -1, -1, -1, -1};
    // The letter and the tab stay, so the columns after the gap do not shift.
    EXPECT_EQ(Row(point, order, true), "X1.0\tY\tZ3.0\r\n");
}

TEST(CsvRows, LongestRowFits)
{
    // Near the limit of a double: 309 digits before the point when written without an exponent.
    const double point[kAxisCount] = {-1.7e308, -1.7e308, -1.7e308, -1.7e308, -1.7e308,
                                      -1.7e308, -1.7e308, -1.7e308, -1.7e308};
    const int32_t order[kAxisCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::string row = Row(point, order, true);
    EXPECT_LT(row.size(), CsvRows::kRowSize);
    EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
    // Nine columns have eight tabs between them and none at the end.
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 8);
}
