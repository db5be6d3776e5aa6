/*
 * Checks the texts shown for a controller: the name for a model code, the printed forms of IP and
 * MAC addresses, and the one-line description that combines kind, model, serial and address. The
 * functions under test are called with plain values, mostly from tables of cases, and a failing
 * case prints its own input or text.
 */
#include "controllers/discovery/ControllerModels.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t Address(int a, int b, int c, int d)
{
    return static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) | (static_cast<uint32_t>(c) << 16)
        | (static_cast<uint32_t>(d) << 24);
}

// Kind goes in the upper 16 bits and model in the lower: kind 4097 with model 50 gives 0x10010032.
// Shifting as unsigned keeps the case with kind -1 well defined. The model must not be negative,
// or its sign bits would overwrite the kind.
int Packed(int kind, int model)
{
    return static_cast<int>((static_cast<uint32_t>(kind) << 16) | static_cast<uint32_t>(model));
}

} // namespace

TEST(ControllerModels, NamesOfTheTableAndUnknownCodes)
{
    struct Case {
        int model;
        const char* name;
    };
    // The unknown codes 3, 21, 53 and 309 each lie one past a known code, so a range that reaches
    // too far would show. Codes 305 and 308 are 49 and 52 plus 256.
    const Case cases[] = {
        {0, "Simulation"},
        {1, "Korvander HALDEN1"},
        {2, "Korvander HALDEN1 (bootloader)"},
        {17, "Korvander HALDEN2"},
        {19, "Korvander HALDEN2"},
        {20, "Korvander HALDEN2 (bootloader)"},
        {33, "Korvander HALDEN3 (v1)"},
        {34, "Korvander HALDEN3 (v1) (bootloader)"},
        {49, "Korvander HALDEN3"},
        {50, "Korvander HALDEN3/4"},
        {51, "Korvander HALDEN3 Vetch"},
        {52, "Korvander HALDEN3 Orlet"},
        {305, "Korvander HALDEN3 (bootloader)"},
        {308, "Korvander HALDEN3 Orlet (bootloader)"},
        {4096, "PoLabs PoKeys"},
        {4097, "PoLabs PoKeys57CNC"},
        {4113, "PoLabs PoKeys57CNCdb25"},
        {3, "Unknown"},
        {21, "Unknown"},
        {53, "Unknown"},
        {309, "Unknown"},
        {-1, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetControllerModelName(c.model), c.name) << c.model;
}

TEST(ControllerModels, AddressesReadLowestByteFirst)
{
    EXPECT_EQ(FormatIPAddress(Address(192, 168, 1, 100)), "192.168.1.100");
    EXPECT_EQ(FormatIPAddress(0x6401A8C0u), "192.168.1.100");
    EXPECT_EQ(FormatIPAddress(0), "0.0.0.0");
    EXPECT_EQ(FormatIPAddress(0xFFFFFFFFu), "255.255.255.255");
    // The lowest byte is printed first and without a leading zero, so the 00 at the low end
    // appears as "0".
    EXPECT_EQ(FormatMACAddress(0x5E4D3C2B1A00ull), "0:1a:2b:3c:4d:5e");
    EXPECT_EQ(FormatMACAddress(0), "0:0:0:0:0:0");
    EXPECT_EQ(FormatMACAddress(0xFFFF'FFFF'FFFF'FFFFull), "ff:ff:ff:ff:ff:ff"); // bits above 48 are not shown
}

TEST(ControllerModels, Descriptions)
{
    struct Case {
        int kind;
        int model;
        int serial;
        uint32_t ip;
        const char* text;
    };
    // The rules behind the cases: a model of 0 suppresses both name and serial, a serial shows
    // only when positive, and an address shows only for kind 4097 and when it is not 0. Kinds 7
    // and -1, which match no known kind, read as "Simulation".
    const Case cases[] = {
        {0, 0, 0, 0, "Simulation"},
        {1, 49, 12345, 0, "USB, Korvander HALDEN3, Serial: 12345"},
        {4097, 50, 777, Address(192, 168, 1, 10), "NET, Korvander HALDEN3/4, Serial: 777, IP:192.168.1.10"},
        {1, 0, 0, 0, "USB"},
        {1, 0, 99, 0, "USB"},                                      // no model: no serial either
        {1, 53, 5, 0, "USB, Unknown, Serial: 5"},
        {1, 309, 0, 0, "USB, Unknown"},
        {1, 49, -4, 0, "USB, Korvander HALDEN3"},
        {4097, 49, 1, Address(192, 168, 1, 200), "NET, Korvander HALDEN3, Serial: 1, IP:192.168.1.200"},
        {4097, 49, 1, 0, "NET, Korvander HALDEN3, Serial: 1"},
        {17, 4097, 31337, 0, "USB, PoLabs PoKeys57CNC, Serial: 31337"},
        {4113, 4113, 2, Address(10, 0, 0, 1), "NET, PoLabs PoKeys57CNCdb25, Serial: 2"}, // never an address
        {7, 49, 0, 0, "Simulation, Korvander HALDEN3"},
        {-1, 0, 0, 0, "Simulation"},
        {1, 1, 1, Address(1, 2, 3, 4), "USB, Korvander HALDEN1, Serial: 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetControllerDescription(Packed(c.kind, c.model), c.serial, c.ip), c.text) << c.text;
}
