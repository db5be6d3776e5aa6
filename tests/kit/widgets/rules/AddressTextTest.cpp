// The fields of the IPv4 and hardware address widgets.
#include "kit/widgets/rules/AddressText.h"

#include <gtest/gtest.h>

namespace {

// Field 0 is the lowest byte: 0xC0 is 192, then 0xA8, 0x01 and 0x0A give 168, 1 and 10. Packing
// the fields again must return the same value.
TEST(AddressText, IpFieldsFromThePackedValue)
{
    const uint32_t packed = 0x0A01A8C0;
    const char* expected[] = {"192", "168", "1", "10"};
    int bytes[AddressText::kIpFields] = {};
    for (int i = 0; i < AddressText::kIpFields; ++i) {
        bytes[i] = AddressText::FieldByte(packed, i);
        EXPECT_EQ(AddressText::IpFieldText(bytes[i]), expected[i]) << i;
    }
    EXPECT_EQ(AddressText::PackIp(bytes), packed);
}

// Reading takes the digits at the start and stops at the first other character, so "12a" is 12,
// while a leading letter, sign or space leaves 0. Values above 255 become 255, even with more
// digits than an int can hold.
TEST(AddressText, IpFieldValues)
{
    const struct { const char* text; int value; } cases[] = {
        {"192", 192}, {"999", 255}, {"256", 255}, {"", 0},    {"0", 0},   {"007", 7},
        {"12a", 12},  {"a12", 0},   {"-5", 0},    {" 5", 0},  {"99999999999999999999", 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressText::IpFieldValue(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(AddressText::IpFieldText(300), "255");
    EXPECT_EQ(AddressText::IpFieldText(-1), "0");
}

// Same byte order as the IPv4 value, but in upper-case hex without a leading zero: 0x0C shows as
// "C".
TEST(AddressText, MacFieldsFromThePackedValue)
{
    const uint64_t packed = 0x00005E0053AF0C12ull;
    const char* expected[] = {"12", "C", "AF", "53", "0", "5E"};
    int bytes[AddressText::kMacFields] = {};
    for (int i = 0; i < AddressText::kMacFields; ++i) {
        bytes[i] = AddressText::FieldByte(packed, i);
        EXPECT_EQ(AddressText::MacFieldText(bytes[i]), expected[i]) << i;
    }
    EXPECT_EQ(AddressText::PackMac(bytes), packed);
    // Bits 48 to 63 are not part of the address.
    EXPECT_EQ(AddressText::FieldByte(0xFFFF000000000000ull, 5), 0);
}

TEST(AddressText, MacFieldValues)
{
    const struct { const char* text; int value; } cases[] = {
        {"ff", 255}, {"FF", 255}, {"c", 12}, {"0C", 12}, {"", 0}, {"g", 0}, {"1g", 1}, {"fff", 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressText::MacFieldValue(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(AddressText::MacFieldText(0), "0");
    EXPECT_EQ(AddressText::MacFieldText(255), "FF");
    // An index below 0 or past the eight bytes of the value gives 0.
    EXPECT_EQ(AddressText::FieldByte(0x1234, -1), 0);
    EXPECT_EQ(AddressText::FieldByte(0x1234, 8), 0);
}

} // namespace
