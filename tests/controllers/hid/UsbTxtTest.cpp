/*
 * Checks the two functions behind Usb.txt without any device or thread. ParseUsbTxt turns text
 * into hid and read lines and can report the numbers of the lines it refused. HidSlotValue then
 * applies the slot of a read line to the bytes of a report. The tests go from line ends and line
 * forms through slot values to number fields and a file of nearly 1 MB.
 */
#include "controllers/hid/UsbTxt.h"

#include <gtest/gtest.h>

namespace {

// Takes its arguments in the order of a read line's fields after the name.
HidInputSlot Slot(int filterPos, int filterValue, int b0, int b1, int b2, int b3)
{
    HidInputSlot slot;
    slot.filterPos = filterPos;
    slot.filterValue = filterValue;
    slot.byteIndex[0] = b0;
    slot.byteIndex[1] = b1;
    slot.byteIndex[2] = b2;
    slot.byteIndex[3] = b3;
    return slot;
}

} // namespace

TEST(UsbTxt, LinesEndInCrLfLfOrCr)
{
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // The last line has no line end and must still be read.
        const juce::String text = juce::String("hid:1240,61") + end + "read:_joy_x,0,1,1,2,-1,-1" + end
            + "read:_joy_y,-1,0,3,-1,-1,-1";
        const std::vector<UsbTxtLine> lines = ParseUsbTxt(text);
        // Names the line end in the failure message, where the characters themselves would not be
        // visible.
        ASSERT_EQ(lines.size(), 3u) << juce::String(end).replace("\r", "CR").replace("\n", "LF");
        EXPECT_EQ(lines[0].kind, UsbTxtLine::Kind::Hid);
        EXPECT_EQ(lines[0].vid, 1240);
        EXPECT_EQ(lines[0].pid, 61);
        EXPECT_EQ(lines[1].kind, UsbTxtLine::Kind::Read);
        EXPECT_EQ(lines[1].name, "_joy_x");
        EXPECT_EQ(lines[1].slot.filterPos, 0);
        EXPECT_EQ(lines[1].slot.filterValue, 1);
        EXPECT_EQ(lines[1].slot.byteIndex[0], 1);
        EXPECT_EQ(lines[1].slot.byteIndex[1], 2);
        EXPECT_EQ(lines[1].slot.byteIndex[2], -1);
        EXPECT_EQ(lines[2].name, "_joy_y");
        EXPECT_EQ(lines[2].slot.byteIndex[0], 3);
    }
}

// A hid line needs exactly two fields and a read line at least seven, counting the name. The
// keyword is matched by its beginning, so "hidden" and "reader" are accepted.
TEST(UsbTxt, LinesThatAreNotAcceptedAreDropped)
{
    const juce::String text = "; a comment\n"
                              ";hid:1,2\n"
                              ":1,2\n"
                              "hid\n"
                              "hid:1\n"           // one field
                              "hid:1,2,3\n"       // three fields
                              "read:_a,0,0,0,0,0\n" // six fields
                              "write:_b,0,0,0,0,0,0\n"
                              "hidden:7,8\n"      // begins with "hid"
                              "reader: _c ,x,2,3,4,5,6,extra\n"
                              "read:\"_d:e\",0,0,0,0,0,0\n"
                              "\n";
    std::vector<int> refused;
    const std::vector<UsbTxtLine> lines = ParseUsbTxt(text, &refused);
    // Line numbers count from 1 and include the comment lines.
    EXPECT_EQ(refused, (std::vector<int>{3, 4, 5, 6, 7, 8})); // neither comments nor blank lines
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].kind, UsbTxtLine::Kind::Hid);
    EXPECT_EQ(lines[0].vid, 7);
    EXPECT_EQ(lines[0].pid, 8);
    EXPECT_EQ(lines[1].name, "_c"); // trimmed
    EXPECT_EQ(lines[1].slot.filterPos, 0); // "x" does not parse
    // The eighth field, "extra", is ignored, so 6 is still the last byte index.
    EXPECT_EQ(lines[1].slot.byteIndex[3], 6);
    // The quotes stay part of the name.
    EXPECT_EQ(lines[2].name, "\"_d:e\""); // not split inside quotes
}

TEST(UsbTxt, SlotValuesFromReportBytes)
{
    struct Case {
        const char* what;
        HidInputSlot slot;
        std::vector<uint8_t> report;
        int32_t value;
    };
    // No case computes 99 from its bytes, so this result can only mean that the filter kept the
    // old value.
    const int32_t previous = 99;
    // Bytes are joined low byte first, and the sign comes from the top byte in use: 00 00 80 over
    // three bytes is 0x800000, or -8388608. An index outside the report ends the value from b1 on,
    // while b0 outside merely counts as zero. The filter compares whole numbers: 258 is 0x102, and
    // cutting it to a byte would wrongly match 0x02. An empty report gives 0, not the previous
    // value.
    const Case cases[] = {
        {"one byte, signed", Slot(-1, 0, 1, -1, -1, -1), {0x00, 0xFE}, -2},
        {"one byte, positive", Slot(-1, 0, 1, -1, -1, -1), {0x00, 0x7F}, 127},
        {"two bytes", Slot(-1, 0, 1, 2, -1, -1), {0x00, 0x34, 0x12}, 4660},
        {"two bytes, negative", Slot(-1, 0, 1, 2, -1, -1), {0x00, 0x00, 0x80}, -32768},
        {"three bytes", Slot(-1, 0, 0, 1, 2, -1), {0x00, 0x00, 0x80}, -8388608},
        {"four bytes", Slot(-1, 0, 0, 1, 2, 3), {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {"four bytes, lowest int", Slot(-1, 0, 0, 1, 2, 3), {0x00, 0x00, 0x00, 0x80}, INT32_MIN},
        {"report shorter than b1", Slot(-1, 0, 0, 5, 6, -1), {0xF0, 0x01}, -16},
        {"b0 outside gives a zero low byte", Slot(-1, 0, 9, 0, -1, -1), {0x12}, 0x1200},
        {"filter passes", Slot(0, 2, 1, -1, -1, -1), {0x02, 0x05}, 5},
        {"filter holds back", Slot(0, 2, 1, -1, -1, -1), {0x01, 0x05}, previous},
        {"filter -1 is off", Slot(-1, 2, 1, -1, -1, -1), {0x01, 0x05}, 5},
        {"filter beyond the report is off", Slot(7, 2, 1, -1, -1, -1), {0x01, 0x05}, 5},
        {"filter value above a byte never matches", Slot(0, 258, 1, -1, -1, -1), {0x02, 0x05}, previous},
        {"empty report", Slot(-1, 0, 0, 1, -1, -1), {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HidSlotValue(c.slot, c.report.data(), static_cast<int>(c.report.size()), previous), c.value)
            << c.what;
}

TEST(UsbTxt, NumbersOfAnyLength)
{
    const std::string zeros(30, '0');
    const juce::String text = "read:_n, -1 ,+" + zeros + "7,-" + zeros + "12," + std::string(40, '9') + ",x,-2147483648\n";
    const std::vector<UsbTxtLine> lines = ParseUsbTxt(text);
    // A field that is no valid number becomes 0 and does not cause the line to be refused.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].slot.filterPos, -1);
    EXPECT_EQ(lines[0].slot.filterValue, 7);      // leading zeros do not count
    EXPECT_EQ(lines[0].slot.byteIndex[0], -12);
    EXPECT_EQ(lines[0].slot.byteIndex[1], 0);     // beyond an int: 0
    EXPECT_EQ(lines[0].slot.byteIndex[2], 0);     // not a number: 0
    // Written as a subtraction because 2147483648 on its own does not fit an int.
    EXPECT_EQ(lines[0].slot.byteIndex[3], -2147483647 - 1);
}

TEST(UsbTxt, NumberFieldsOfEveryForm)
{
    struct Case {
        const char* field;
        int32_t value;
    };
    // Spaces and tabs around a number are dropped, and one sign is allowed. Anything else in the
    // field makes the whole field 0, so "1.5" is not read as 1. Both ends of the int range are
    // tested with the first number beyond them.
    const Case cases[] = {
        {"12", 12},           {" \t12 ", 12},      {"+12", 12},          {"-12", -12},
        {"", 0},              {"+", 0},            {"-", 0},             {"+-1", 0},
        {"1-", 0},            {"1 2", 0},          {"1.5", 0},           {"0x10", 0},
        {"2147483647", 2147483647},                {"2147483648", 0},    {"-2147483648", -2147483647 - 1},
        {"-2147483649", 0},   {"\xc3\xa9", 0},     {"\xef\xbc\x91", 0},  {"\"7\"", 0},
    };
    for (const Case& c : cases) {
        // Some fields hold bytes beyond ASCII, which have to go through fromUTF8.
        const juce::String text = juce::String::fromUTF8("read:_n,") + juce::String::fromUTF8(c.field) + ",0,0,0,0,0\n";
        const std::vector<UsbTxtLine> lines = ParseUsbTxt(text);
        // An empty field still counts as a field; otherwise the line would have only six and be
        // refused.
        ASSERT_EQ(lines.size(), 1u) << c.field;
        EXPECT_EQ(lines[0].slot.filterPos, c.value) << c.field;
    }
}

TEST(UsbTxt, AFileOfOneMegabyteOfShortReadLinesIsReadWhole)
{
    std::string text;
    size_t written = 0;
    // A line has at most 23 characters, so stopping 40 short of 1 MB keeps the text below that
    // size. Names repeat after 97 lines, and the parser must keep each repeated line.
    for (; text.size() < (1u << 20) - 40; ++written)
        text += "read:_v" + std::to_string(written % 97) + ",1,2,3,4,5," + std::to_string(written % 50) + "\n";
    const std::vector<UsbTxtLine> lines = ParseUsbTxt(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    ASSERT_EQ(lines.size(), written);
    // written counts the lines, so the last one was made with written - 1.
    EXPECT_EQ(lines.back().name, "_v" + juce::String((written - 1) % 97));
    EXPECT_EQ(lines.back().slot.byteIndex[3], static_cast<int32_t>((written - 1) % 50));
}
