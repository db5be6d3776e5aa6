// The controller commands that reach the board directly.
#include "BoardFixture.h"

#include "controllers/board/BoardCommands.h"

using ConfiguredBoardTest = boardtest::NetworkBoardTest;

TEST_F(ConfiguredBoardTest, ResetRestartsTheBoardAndConnectsAgain)
{
    // Kept to compare afterwards: isinit is already true from the fixture's connect, so only a
    // changed time shows that a new connect took place.
    const int64_t before = state->connectTime;
    EXPECT_TRUE(BoardCommands::Reset(*state, 0));
    ASSERT_EQ(fake->FramesOf(0xEF).size(), 1u);
    EXPECT_TRUE(state->isinit);
    EXPECT_NE(state->connectTime, before);
    EXPECT_FALSE(fake->FramesOf(0x01).empty()); // identified again
}

TEST_F(ConfiguredBoardTest, RevertToV1SendsTheSerialAndConnectsAgain)
{
    EXPECT_TRUE(BoardCommands::RevertToV1(*state, 0));
    const std::vector<fakeboard::Received> reverts = fake->FramesOf(0xF3);
    ASSERT_EQ(reverts.size(), 1u);
    EXPECT_EQ(Frame::GetU16(reverts[0].frame.data(), 4), 105);
    // The serial is the 123 that the fixture configures for the primary controller.
    EXPECT_EQ(Frame::GetI32(reverts[0].frame.data(), 480), 123);
    EXPECT_TRUE(state->isinit);
}

TEST_F(ConfiguredBoardTest, CheckMemoryOnlyWithABoard)
{
    EXPECT_TRUE(BoardCommands::CheckMemory(*state));
    EXPECT_EQ(fake->FramesOf(0xEE).size(), 1u);
    // Without a connection each command must return false and send nothing. The 0xEE count
    // therefore stays at the one frame from the connected call, and no 0xEF or 0xF3 frame appears.
    state->Disconnect();
    EXPECT_FALSE(BoardCommands::CheckMemory(*state));
    EXPECT_FALSE(BoardCommands::RevertToV1(*state, 0));
    EXPECT_FALSE(BoardCommands::Reset(*state, 0)); // no USB board to restart either
    EXPECT_EQ(fake->FramesOf(0xEE).size(), 1u);
    EXPECT_TRUE(fake->FramesOf(0xEF).empty());
    EXPECT_TRUE(fake->FramesOf(0xF3).empty());
}
