#include "app/refresh/rules/InputEdges.h"

#include <gtest/gtest.h>

using UiTick::InputEdges;
using UiTick::InputSample;
using UiTick::PinBinding;

namespace {

InputSample Valid(uint16_t inputs, bool gateOpen = true, int64_t connection = 1)
{
    InputSample s;
    s.statusValid = true;
    s.connection = connection;
    s.inputs = inputs;
    s.gateOpen = gateOpen;
    return s;
}

// The tick after the first valid status, which only records.
InputEdges Armed(uint16_t inputs = 0)
{
    InputEdges edges;
    edges.Tick(Valid(inputs), {});
    return edges;
}

} // namespace

TEST(InputEdges, OneCommandPerOffToOnEdge)
{
    InputEdges edges = Armed();
    const std::vector<PinBinding> pins{{230, 0x103, true}};
    EXPECT_EQ(edges.Tick(Valid(0b100), pins), std::vector<int>{230});
    // Held on: no second run.
    EXPECT_TRUE(edges.Tick(Valid(0b100), pins).empty());
    EXPECT_TRUE(edges.Tick(Valid(0b100), pins).empty());
    // Off, then on again: one more.
    EXPECT_TRUE(edges.Tick(Valid(0), pins).empty());
    EXPECT_EQ(edges.Tick(Valid(0b100), pins), std::vector<int>{230});
    // Another input switching on leaves bit 2 alone.
    EXPECT_TRUE(edges.Tick(Valid(0b101), pins).empty());
}

TEST(InputEdges, TwoCommandsOnOneInputBothRunInBindingOrder)
{
    InputEdges edges = Armed();
    const std::vector<PinBinding> pins{{231, 0x101, true}, {883, 0x101, true}, {900, 0x102, true}};
    EXPECT_EQ(edges.Tick(Valid(0b1), pins), (std::vector<int>{231, 883}));
    EXPECT_EQ(edges.Tick(Valid(0b11), pins), std::vector<int>{900});
}

TEST(InputEdges, ADisabledCommandDoesNotRunAndItsEdgeIsNotReplayed)
{
    InputEdges edges = Armed();
    std::vector<PinBinding> pins{{230, 0x101, false}};
    EXPECT_TRUE(edges.Tick(Valid(1), pins).empty());
    pins[0].enabled = true;
    EXPECT_TRUE(edges.Tick(Valid(1), pins).empty());
}

TEST(InputEdges, JogCommandsNeverRunFromAnEdge)
{
    InputEdges edges = Armed();
    const std::vector<PinBinding> pins{{1146, 0x101, true}, {1189, 0x101, true}, {1190, 0x101, true}};
    EXPECT_EQ(edges.Tick(Valid(1), pins), std::vector<int>{1190});
}

TEST(InputEdges, AnEdgeWhileTheGateIsClosedIsLost)
{
    InputEdges edges = Armed();
    const std::vector<PinBinding> pins{{230, 0x101, true}};
    EXPECT_TRUE(edges.Tick(Valid(1, false), pins).empty());
    EXPECT_EQ(edges.LastInputs(), 1);
    EXPECT_TRUE(edges.Tick(Valid(1, true), pins).empty());
}

TEST(InputEdges, TheFirstValidStatusOfAConnectionOnlyRecords)
{
    const std::vector<PinBinding> pins{{230, 0x101, true}};
    InputEdges edges;
    // A Start input held on while the controller connects.
    EXPECT_TRUE(edges.Tick(Valid(1), pins).empty());
    EXPECT_TRUE(edges.Tick(Valid(1), pins).empty());
    // The status lost and valid again (a reconnect): still nothing.
    EXPECT_TRUE(edges.Tick(InputSample{}, pins).empty());
    EXPECT_EQ(edges.LastInputs(), 0);
    EXPECT_TRUE(edges.Tick(Valid(1), pins).empty());
    // A new connection without an invalid status between: nothing either.
    EXPECT_TRUE(edges.Tick(Valid(1, true, 2), pins).empty());
    // A real edge afterwards runs.
    EXPECT_TRUE(edges.Tick(Valid(0, true, 2), pins).empty());
    EXPECT_EQ(edges.Tick(Valid(1, true, 2), pins), std::vector<int>{230});
}

TEST(InputEdges, PinsOutsideTheEightInputsAreNotInputs)
{
    InputEdges edges = Armed();
    const std::vector<PinBinding> pins{{10, 0x100, true}, {11, 0x109, true}, {12, 0x1001, true}, {13, 0x108, true}};
    EXPECT_EQ(edges.Tick(Valid(0xffff), pins), std::vector<int>{13});
}
