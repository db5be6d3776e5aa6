// IPv4 and hardware address fields.
#include "kit/widgets/MyAddressWidgets.h"
#include "KitTestSupport.h"

namespace {

using korvtest::gui::DrainMessages;
using kittest::KitTest;

// Checks that address fields convert between a packed number and separate texts in both
// directions, with the lowest byte in the first field. TypeOver enters text as a user would; the
// field filters and normalises it, and the whole address is then reported to the listener, which
// the fixture records in heard. SetAddress goes the other way and reports nothing.
class AddressWidgets : public KitTest {
protected:
    // Replaces a field's whole text as typing does: through its input filter.
    static void TypeOver(juce::TextEditor& field, const juce::String& text)
    {
        // The insertion replaces the selection, so an empty text clears the field. The editor
        // announces its change by a message, hence the draining before a test looks at the result.
        field.selectAll();
        field.insertTextAtCaret(text);
        DrainMessages();
    }
};

TEST_F(AddressWidgets, IpShowsAndReturnsThePackedAddress)
{
    MyIPComponent ip;
    // Read from the low end, the bytes are C0, A8, 01 and 0A, which are 192, 168, 1 and 10.
    ip.SetAddress(0x0A01A8C0);
    const char* expected[] = {"192", "168", "1", "10"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ip.Field(i).getText(), expected[i]) << i;
        EXPECT_EQ(ip.Field(i).getBounds(), juce::Rectangle<int>(50 * i, 0, 45, 22)) << i;
        EXPECT_EQ(ip.Field(i).getParentComponent(), &ip);
        EXPECT_TRUE(ip.Field(i).captionLabel.getText().isEmpty());
    }
    EXPECT_EQ(ip.GetAddress(), 0x0A01A8C0u);
}

TEST_F(AddressWidgets, IpFieldsAreNormalisedAndReported)
{
    MyIPComponent ip;
    ip.SetAddress(0x0A01A8C0);
    ip.listener = &heard;
    // The listener is attached before draining, so a change message still queued from SetAddress
    // would be heard here.
    DrainMessages();
    EXPECT_TRUE(heard.reports.empty()) << "SetAddress is silent";

    TypeOver(ip.Field(2), "999");
    EXPECT_EQ(ip.Field(2).getText(), "255");
    ASSERT_FALSE(heard.reports.empty());
    // Field 2 fills bits 16 to 23, so 255 turns the 01 into FF. The report carries the whole
    // address and names the component, not the field.
    EXPECT_EQ(static_cast<uint32_t>(heard.reports.back().value), 0x0AFFA8C0u);
    EXPECT_EQ(heard.reports.back().sender, static_cast<MyBaseComp*>(&ip));

    TypeOver(ip.Field(0), "");
    EXPECT_EQ(ip.Field(0).getText(), "0");
    TypeOver(ip.Field(1), "007");
    EXPECT_EQ(ip.Field(1).getText(), "7");
    // Only digits, at most three of them, get in.
    TypeOver(ip.Field(3), "1a2b3c4");
    EXPECT_EQ(ip.Field(3).getText(), "123");
    // The fields now hold 0, 7, 255 and 123, or 00, 07, FF and 7B from the low end.
    EXPECT_EQ(ip.GetAddress(), 0x7BFF0700u);
    EXPECT_EQ(static_cast<uint32_t>(heard.reports.back().value), 0x7BFF0700u);
}

TEST_F(AddressWidgets, SetAddressTwiceRegistersOnce)
{
    MyIPComponent ip;
    ip.SetAddress(1);
    ip.SetAddress(0x04030201);
    ip.listener = &heard;
    TypeOver(ip.Field(0), "9");
    // If the second SetAddress registered with the fields again, one edit would be reported twice.
    EXPECT_EQ(heard.Count("value"), 1u);
    EXPECT_EQ(ip.GetAddress(), 0x04030209u);
}

TEST_F(AddressWidgets, MacShowsUpperCaseBytesWithoutLeadingZeros)
{
    MyMACComponent mac;
    // The low byte 12 comes first; 0C appears as C and 00 as a single 0.
    mac.SetAddress(0x00005E0053AF0C12ull);
    const char* expected[] = {"12", "C", "AF", "53", "0", "5E"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mac.Field(i).getText(), expected[i]) << i;
        EXPECT_EQ(mac.Field(i).getBounds(), juce::Rectangle<int>(40 * i, 0, 35, 22)) << i;
    }
    EXPECT_EQ(mac.GetAddress(), 0x00005E0053AF0C12ull);
    mac.SetAddress(0xFFFF0000000000FFull);
    EXPECT_EQ(mac.GetAddress(), 0xFFull) << "bits 48 to 63 are not part of it";
}

TEST_F(AddressWidgets, MacFieldsTakeHexDigitsOnly)
{
    MyMACComponent mac;
    mac.SetAddress(0);
    mac.listener = &heard;
    TypeOver(mac.Field(0), "fg1");
    // The g is filtered out and the f becomes upper case.
    EXPECT_EQ(mac.Field(0).getText(), "F1");
    // Reported under value64 because six bytes do not fit the 32-bit value that the IP fields
    // report.
    ASSERT_EQ(heard.Count("value64"), 1u);
    EXPECT_EQ(heard.reports.back().value, 0xF1);
    TypeOver(mac.Field(5), "0a");
    EXPECT_EQ(mac.Field(5).getText(), "A");
    // An emptied field becomes 0, so the address has a value for each byte while the user edits.
    TypeOver(mac.Field(5), "");
    EXPECT_EQ(mac.Field(5).getText(), "0");
    EXPECT_EQ(mac.GetAddress(), 0xF1ull);
}

} // namespace
