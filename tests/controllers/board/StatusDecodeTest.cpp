// The decode of the board's status block and extended status into the
// machine status, the numbered parameters and the engine's words.
#include "BoardFixture.h"

#include "interpreter/Interp.h"

#include <cmath>

using boardtest::BoardTest;
using boardtest::engine;
using fakeboard::Bytes;

namespace {

// Feeds chosen status blocks and extended blocks through PollStatus, and checks what they become
// in the machine status, the numbered parameters and the engine's control and abort words. The
// fake board builds a reply and patchStatus can overwrite bytes in it, while an extended block is
// handed over once. The decode divides steps by motorStepsPerUnit and passes motor positions
// through the installed kinematics; the class here stands in for one that fails. Settings and
// patches must be in place before the poll that should show them.
class RefusingKinematics : public KinematicsBase {
public:
    int GetIdx() const override { return 99; }
    void SetParameters(const std::vector<double>&) override {}
    void GetParameters(std::vector<double>&) const override {}
    bool Forward(const double motor[9], double axis[9]) override
    {
        for (int i = 0; i < 9; ++i)
            axis[i] = motor[i]; // a partial result must not survive the refusal
        return false;
    }
    bool Inverse(const double[9], double[9]) override { return false; }
    bool Limits(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override { return false; }
};

// An extended block as the board sends it (reply bytes 8..499).
Bytes Extended(int32_t index, uint16_t byteCount, uint16_t itemSize)
{
    // 492 bytes reach from reply byte 8 to 499. The items start at offset 12, which leaves 480
    // bytes for them; the size checks tested below rest on that number.
    Bytes block(492, 0);
    Frame::PutI32(block.data(), 4, index);
    Frame::PutU16(block.data(), 8, byteCount);
    Frame::PutU16(block.data(), 10, itemSize);
    return block;
}

} // namespace

TEST_F(BoardTest, TheEStopFlagSetsStopHardBeginOnce)
{
    ASSERT_TRUE(ConnectScripted());
    theRememberedStates.spindle = 2;
    theRememberedStates.mist = 1;
    theRememberedStates.flood = 1;
    board->estopInput = true;
    // Polled three times with the flag up, because the stop must be raised on its first appearance
    // only. Setting 8 again with each status would restart a stop that is already running.
    for (int i = 0; i < 3; ++i)
        driver->PollStatus();
    EXPECT_EQ(engine.ctrl, 8);
    EXPECT_EQ(engine.stopHardBeginChanges, 1);
    EXPECT_EQ(theRememberedStates.spindle, 0);
    EXPECT_EQ(theRememberedStates.mist, 0);
    EXPECT_EQ(theRememberedStates.flood, 0);
    // With the flag still up, a poll must not put 9 back to 8. Once the flag is gone, the stop
    // ends from 9 just as it would from 8.
    engine.ctrl = 9; // the interpolator took the stop over
    driver->PollStatus();
    EXPECT_EQ(engine.ctrl, 9);
    EXPECT_EQ(engine.stopHardBeginChanges, 1);
    board->estopInput = false;
    driver->PollStatus();
    EXPECT_EQ(engine.ctrl, 0);
}

// The flag is the board's own stop: a status without it ends only that. A
// hard stop the engine asked for stays through any number of statuses and
// ends with the operator's release, which the e-stop's off request passes on.
TEST_F(BoardTest, AStatusWithoutTheEStopFlagEndsOnlyTheBoardsOwnStop)
{
    ASSERT_TRUE(ConnectScripted());
    // The control word is 8 in both kinds of stop, so its value cannot tell whose stop it is. The
    // engine's own request is what keeps it from being cleared here.
    engine.asked = true;
    engine.ctrl = 8;
    for (int i = 0; i < 3; ++i)
        driver->PollStatus();
    EXPECT_EQ(engine.ctrl, 8);
    EXPECT_FALSE(engine.estopShown);

    ASSERT_TRUE(driver->SetEStop(true));
    EXPECT_TRUE(engine.estopShown);
    // Switching the e-stop on releases nothing; only the off request does.
    EXPECT_EQ(engine.releases, 0);
    ASSERT_TRUE(driver->SetEStop(false));
    EXPECT_FALSE(engine.estopShown);
    EXPECT_EQ(engine.releases, 1);
    EXPECT_EQ(engine.ctrl, 0);
    EXPECT_EQ(SentOf(0x03).size(), 2u);
}

TEST_F(BoardTest, PositionsAreInUnits)
{
    theSettings.motorStepsPerUnit[0] = 200;
    theSettings.motorStepsPerUnit[2] = 1000;
    theSettings.thcAxis = 2;
    ASSERT_TRUE(ConnectScripted());
    // The motor position is raw plus backlash: (300 + 100) / 200 = 2.0 units, and the backlash
    // alone is 100 / 200 = 0.5.
    board->raw[0] = 300;
    board->backlash[0] = 100;
    // One value for the whole board, in steps: 500 / 1000 = 0.5 goes to the axis that thcAxis
    // names, the others get 0. With -1 no axis takes it, although the reply still carries 500.
    board->patchStatus = [](uint8_t* reply) { Frame::PutI32(reply, 76, 500); };
    driver->PollStatus();
    EXPECT_DOUBLE_EQ(state->motor[0], 2.0);
    EXPECT_DOUBLE_EQ(state->backlash[0], 0.5);
    EXPECT_DOUBLE_EQ(state->machine[0], 2.0);
    EXPECT_DOUBLE_EQ(state->thc[2], 0.5);
    for (int axis : {0, 1, 3, 8})
        EXPECT_EQ(state->thc[axis], 0.0);
    theSettings.thcAxis = -1;
    driver->PollStatus();
    EXPECT_EQ(state->thc[2], 0.0);
}

TEST_F(BoardTest, ARefusingKinematicsGivesNoAxisPositions)
{
    InstallKinematics(std::make_unique<RefusingKinematics>());
    ASSERT_TRUE(ConnectScripted());
    board->raw[1] = 250;
    driver->PollStatus();
    EXPECT_DOUBLE_EQ(state->motor[1], 2.5);
    // The motor position stays valid, but the axis positions become NaN, so that nobody takes the
    // half-filled result for a real position. Having no kinematics at all has the same outcome.
    for (int axis = 0; axis < 9; ++axis)
        EXPECT_TRUE(std::isnan(state->machine[axis])) << axis;
    InstallKinematics(nullptr);
    driver->PollStatus();
    EXPECT_TRUE(std::isnan(state->machine[1]));
}

TEST_F(BoardTest, BufferAccountingUsesTheReportedSize)
{
    struct Case {
        int deviceBuffer;
        int32_t reportedSize;
        int occupied;
        int avail;
        bool empty;
        double util;
    };
    // One place of the buffer is never used, so a size of 128 holds 127. When fewer are configured
    // than reported, the difference comes off the free count: with 100 occupied, 127 - 100 - 96 =
    // -69. The count may go negative, but the utilisation, occupied / (size - 1), stops at 1.
    const Case cases[] = {
        {128, 128, 0, 127, true, 0.0},
        {128, 128, 127, 0, false, 1.0},
        {32, 128, 0, 31, true, 0.0},         // 96 fewer than the board reports
        {32, 128, 100, -69, false, 1.0},
        {128, 64, 0, 63, true, 0.0},         // a smaller board: all of it
        {128, 64, 32, 31, false, 32.0 / 63.0},
        {128, 0, 0, 127, true, 0.0},         // no size reported: the usual 128
    };
    for (const Case& c : cases) {
        theSettings.deviceBuffer = c.deviceBuffer;
        fakeboard::Identity identity;
        identity.bufferSize = c.reportedSize;
        ASSERT_TRUE(ConnectScripted(identity));
        const int32_t size = c.reportedSize != 0 ? c.reportedSize : 128;
        // The board reports free places, not occupied ones, so an empty buffer reads size - 1.
        board->patchStatus = [&](uint8_t* reply) { Frame::PutU16(reply, 8, static_cast<uint16_t>(size - 1 - c.occupied)); };
        driver->PollStatus();
        EXPECT_EQ(state->bufferavail, c.avail) << c.deviceBuffer << "/" << c.reportedSize << "/" << c.occupied;
        EXPECT_EQ(state->bufferempty, c.empty);
        EXPECT_NEAR(state->bufferutil, c.util, 1e-12);
    }
}

TEST_F(BoardTest, TheWordsOfTheStatusBlock)
{
    ASSERT_TRUE(ConnectScripted());
    // Nearly every field gets a value of its own, so a wrong offset shows up as a wrong number in
    // the checks below.
    board->patchStatus = [](uint8_t* r) {
        Frame::PutI32(r, 12, 4711);
        Frame::PutF32(r, 80, 12.5f);
        Frame::PutF32(r, 84, -3.0f);
        Frame::PutF32(r, 88, 18000.0f);
        Frame::PutU32(r, 92, 0x81);
        Frame::PutU32(r, 96, 1000);
        Frame::PutU32(r, 104, 3000);
        Frame::PutU32(r, 108, 500);
        Frame::PutU32(r, 116, 700);
        Frame::PutU32(r, 120, 0xAB);
        Frame::PutU32(r, 124, 0xCD);
        Frame::PutU32(r, 128, 0x12);
        Frame::PutU32(r, 132, 0x34);
        Frame::PutU16(r, 136, 0x1FF);
        Frame::PutU16(r, 138, 0x0F);
        Frame::PutU16(r, 140, 0x3);
        Frame::PutU16(r, 142, 512);
        // Flags packed into the control word: with these two bits set, aux1 and error come out on
        // and aux3 off.
        Frame::PutU32(r, 144, (1u << 14) | (1u << 16));
        Frame::PutU16(r, 148, 22);
        Frame::PutU16(r, 150, 44);
        Frame::PutI32(r, 152, 123456);
        Frame::PutU32(r, 156, 9);
        Frame::PutI32(r, 160, -250);
        r[164] = 0xFF;
        Frame::PutU32(r, 168, 77);
        Frame::PutI32(r, 172, 50);
        r[176] = 1;
        Frame::PutU32(r, 180, 88);
        Frame::PutI32(r, 184, 199);
        r[188] = 0;
        Frame::PutU32(r, 192, 99);
    };
    driver->PollStatus();
    EXPECT_TRUE(state->isvalid);
    EXPECT_EQ(state->sourceidx, 4711);
    EXPECT_EQ(state->speed, 12.5);
    EXPECT_EQ(state->accel, -3.0);
    EXPECT_EQ(state->spindle, 18000.0);
    EXPECT_EQ(state->output, 0x81u);
    EXPECT_EQ(state->output_freq1, 1000u);
    EXPECT_EQ(state->output_freq3, 3000u);
    EXPECT_EQ(state->output_duty1, 500u);
    EXPECT_EQ(state->output_duty3, 700u);
    EXPECT_EQ(state->extout1, 0xABu);
    EXPECT_EQ(state->extout2, 0xCDu);
    EXPECT_EQ(state->extin1, 0x12u);
    EXPECT_EQ(state->extin2, 0x34u);
    EXPECT_EQ(state->limit, 0x1FF);
    EXPECT_EQ(state->input, 0x0F);
    EXPECT_EQ(state->jog, 0x3);
    EXPECT_EQ(state->jogpot, 512);
    EXPECT_EQ(state->ctrl, (1u << 14) | (1u << 16));
    EXPECT_EQ(state->aux1, 1);
    EXPECT_EQ(state->aux3, 0);
    EXPECT_TRUE(state->error);
    EXPECT_EQ(state->aux2, 22);
    EXPECT_EQ(state->aux4, 44);
    // The four speeds arrive in hundredths: 123456 becomes 1234.56 and -250 becomes -2.5.
    EXPECT_DOUBLE_EQ(state->spindleidx_rpm, 1234.56);
    EXPECT_EQ(state->spindleidx_val, 9u);
    EXPECT_DOUBLE_EQ(state->spindle_rpm, -2.5);
    // The direction is a signed byte, so 0xFF reads as -1 and not as 255.
    EXPECT_EQ(state->spindle_dir, -1);
    EXPECT_EQ(state->spindle_val, 77u);
    EXPECT_DOUBLE_EQ(state->mpg_rpm, 0.5);
    EXPECT_EQ(state->mpg_dir, 1);
    EXPECT_EQ(state->mpg_val, 88u);
    EXPECT_DOUBLE_EQ(state->enc_rpm, 1.99);
    EXPECT_EQ(state->enc_dir, 0);
    EXPECT_EQ(state->enc_val, 99u);
}

TEST_F(BoardTest, ExtendedValuesGoIntoNumberedParameters)
{
    ASSERT_TRUE(ConnectScripted());
    // -1 marks a parameter as untouched, so the neighbour 4997 can show that nothing was written
    // below the index.
    for (int n = 4990; n <= 5000; ++n)
        theInterp.runtime.numbered[n] = -1;
    // Ten bytes in items of two make five items, for 4998 to 5002. Those past 5000 are dropped.
    Bytes block = Extended(4998, 10, 2);
    for (int k = 0; k < 5; ++k)
        Frame::PutU16(block.data(), 12 + 2 * k, static_cast<uint16_t>(0xFFF0 + k));
    board->extendedBlock = block;
    driver->PollStatus();
    EXPECT_EQ(theInterp.runtime.numbered[4997], -1);
    // 16-bit items are unsigned: 0xFFF0 becomes 65520, not -16.
    EXPECT_EQ(theInterp.runtime.numbered[4998], 0xFFF0);
    EXPECT_EQ(theInterp.runtime.numbered[4999], 0xFFF1);
    EXPECT_EQ(theInterp.runtime.numbered[5000], 0xFFF2);
    EXPECT_TRUE(board->extendedBlock.empty());
    // The flag is taken back after decoding, so that the next poll does not write the same block
    // again.
    EXPECT_FALSE(driver->GetDevice()->extendedNew);
}

TEST_F(BoardTest, ExtendedItemsOfOtherSizesOrBeyondTheDataAreZero)
{
    struct Case {
        const char* name;
        int32_t index;
        uint16_t bytes, size;
        int firstNumber, lastNumber; // written with 0
    };
    // Nine bytes in items of three are three items, but three is no size the decode reads, so 10
    // to 12 get 0. In the second case 65535 bytes claim 16383 items of four while the data holds
    // 480 / 4 = 120, so from 121 on the value is 0.
    const Case cases[] = {
        {"item size 3", 10, 9, 3, 10, 12},
        {"items past 480 bytes", 1, 65535, 4, 121, 130},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ConnectScripted());
        for (int n = 1; n <= 200; ++n)
            theInterp.runtime.numbered[n] = -1;
        Bytes block = Extended(c.index, c.bytes, c.size);
        // Data without a zero byte: a 0 in a parameter can then only come from the decode itself.
        std::fill(block.begin() + 12, block.end(), 0x01);
        board->extendedBlock = block;
        driver->PollStatus();
        for (int n = c.firstNumber; n <= c.lastNumber; ++n)
            EXPECT_EQ(theInterp.runtime.numbered[n], 0) << c.name << " #" << n;
    }
    EXPECT_EQ(theInterp.runtime.numbered[120], 0x01010101); // the last item inside the data
}

TEST_F(BoardTest, AProbeResultAndAnEventSetTheAbortWord)
{
    theSettings.motorStepsPerUnit[0] = 100;
    ASSERT_TRUE(ConnectScripted());
    // Index 100001 marks a probe result instead of parameters: nine 32-bit positions in steps, 36
    // bytes in all, with axis 8 at 12 + 32.
    Bytes block = Extended(100001, 36, 4);
    Frame::PutI32(block.data(), 12, 250);
    Frame::PutI32(block.data(), 12 + 32, -400);
    board->extendedBlock = block;
    board->eventPending = true;
    driver->PollStatus();
    EXPECT_TRUE(state->probeValid);
    EXPECT_DOUBLE_EQ(state->probe[0], 2.5);
    EXPECT_DOUBLE_EQ(state->probe[8], -4.0);
    // A probe result and an event come together here, and the probe result wins: 201, not the
    // event's 122.
    EXPECT_EQ(engine.abortWord, 201);

    engine.abortWord = 0;
    driver->PollStatus(); // the event again, without a probe result
    EXPECT_EQ(engine.abortWord, 122);
    driver->PollStatus(); // an abort word already set stays
    EXPECT_EQ(engine.abortWord, 122);
    engine.abortWord = 0;
    // While the engine is idle there is no run to abort, so the pending event leaves the word at
    // 0.
    engine.idle = true;
    driver->PollStatus();
    EXPECT_EQ(engine.abortWord, 0);
}

TEST_F(BoardTest, AForgedProbeItemSizeReadsNothingOutsideTheReply)
{
    ASSERT_TRUE(ConnectScripted());
    // The item size comes from the board and sets where the nine values are read. At 60 the ninth
    // starts at 8 x 60 = 480, just past the data; at 59 it starts at 472 and its four bytes still
    // fit.
    for (uint16_t size : {uint16_t{60}, uint16_t{0xFFFF}}) {
        board->extendedBlock = Extended(100001, 36, size);
        driver->PollStatus();
        EXPECT_FALSE(state->probeValid) << size;
    }
    board->extendedBlock = Extended(100001, 36, 59); // the ninth item ends at byte 476
    driver->PollStatus();
    EXPECT_TRUE(state->probeValid);
}

TEST_F(BoardTest, NoDeviceResetsTheStatus)
{
    ASSERT_TRUE(ConnectScripted());
    // Connecting has already decoded a status, so the false below is a real change and not the
    // starting value.
    EXPECT_TRUE(state->isvalid);
    driver->Disconnect();
    // Called directly to decode with no device present. Positions become NaN rather than keep the
    // last known value.
    driver->DecodeStatus();
    EXPECT_FALSE(state->isvalid);
    EXPECT_TRUE(std::isnan(state->motor[0]));
}
