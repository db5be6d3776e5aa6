// Spindle, outputs and extended I/O of the board driver.
#include "BoardFixture.h"

#include <cmath>

using boardtest::BoardTest;
using fakeboard::Bytes;

// Checks how a spindle request becomes an output signal, and how spindle, output and extended I/O
// calls are laid out in frames. SpindleSignalFor is tested alone, from settings and a speed to a
// frequency and duty; the board tests then find the same numbers scaled to integers in the frame.
// The I/O calls refuse bad lengths and channels before sending, so a refusal leaves the send log
// empty and the link up. The log fills in call order, which is why the tests index it directly.
TEST(SpindleSignal, FollowsTheSignalMode)
{
    struct Case {
        const char* name;
        double low, high, override_;
        int pwm, pwmFrequency, rc, rcLo, rcHi;
        int state;
        float rpm;
        float speed, fraction;
        double frequency, duty;
    };
    // The fraction is |rpm| x override over the speed range, held within 0 and 1: 12000 x 2.5 /
    // 24000 is 1.25 and becomes 1, while the reported speed stays 12000. An empty or inverted
    // range and NaN give 0. PWM keeps its frequency and uses the fraction as duty. RC sends 50 Hz
    // even when off: 1000 + 0.25 x 1000 = 1250 us of 20000 us is 6.25 %. With neither, the
    // frequency is fraction x 3000 at 50 % duty.
    const Case cases[] = {
        {"pwm", 0, 24000, 1, 1, 1000, 0, 800, 2400, 1, -12000, 12000, 0.5f, 1000, 50},
        {"pwm override", 0, 24000, 2.5, 1, 1000, 0, 800, 2400, 1, -12000, 12000, 1.0f, 1000, 100},
        {"pwm off", 0, 24000, 1, 1, 1000, 0, 800, 2400, 0, 12000, 12000, 0.5f, 0, 0},
        {"rc", 0, 24000, 1, 0, 1000, 1, 1000, 2000, 0, 6000, 6000, 0.25f, 50, 6.25},
        {"frequency", 0, 24000, 1, 0, 1000, 0, 800, 2400, 1, 12000, 12000, 0.5f, 1500, 50},
        {"frequency off", 0, 24000, 1, 0, 1000, 0, 800, 2400, 0, 12000, 12000, 0.5f, 0, 0},
        {"no range", 24000, 24000, 1, 1, 1000, 0, 800, 2400, 1, 12000, 12000, 0.0f, 1000, 0},
        {"inverted range", 24000, 1000, 1, 0, 1000, 0, 800, 2400, 1, 12000, 12000, 0.0f, 0, 50},
        {"below the range", 1200, 24000, 1, 0, 1000, 0, 800, 2400, 1, 100, 100, 0.0f, 0, 50},
        {"above the range", 1200, 24000, 1, 0, 1000, 0, 800, 2400, 1, 99000, 99000, 1.0f, 3000, 50},
        {"nan", 0, 24000, 1, 1, 1000, 0, 800, 2400, 1, NAN, NAN, 0.0f, 1000, 0},
    };
    for (const Case& c : cases) {
        // A copy, so that one case's settings do not reach the next case or another test.
        SettingsData s = theSettings;
        s.ioOutputSpindleSpeedMin = c.low;
        s.ioOutputSpindleSpeedMax = c.high;
        s.speedSpindleOverride = c.override_;
        s.ioOutputSpindleUsePWM = c.pwm;
        s.ioOutputSpindleUsePWMFreq = c.pwmFrequency;
        s.ioOutputSpindleUseRC = c.rc;
        s.ioOutputRCServoLo = c.rcLo;
        s.ioOutputRCServoHi = c.rcHi;
        const SpindleSignal signal = SpindleSignalFor(c.state, c.rpm, s);
        // NaN is not equal to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.speed))
            EXPECT_TRUE(std::isnan(signal.speed)) << c.name;
        else
            EXPECT_EQ(signal.speed, c.speed) << c.name;
        EXPECT_EQ(signal.fraction, c.fraction) << c.name;
        EXPECT_DOUBLE_EQ(signal.frequency, c.frequency) << c.name;
        EXPECT_DOUBLE_EQ(signal.duty, c.duty) << c.name;
    }
}

TEST_F(BoardTest, SpindleRequestsCarryTheSignal)
{
    theSettings.ioOutputSpindleSpeedMin = 0;
    theSettings.ioOutputSpindleSpeedMax = 24000;
    theSettings.ioOutputSpindleUsePWM = 1;
    theSettings.ioOutputSpindleUsePWMFreq = 1000;
    ASSERT_TRUE(ConnectScripted());
    ASSERT_TRUE(driver->CmdSpindle(21, -1, -12000.0f, false));
    ASSERT_TRUE(driver->CmdSpindle(22, 1, 6000.0f, true));
    ASSERT_EQ(link->sent.size(), 2u);
    const Bytes& spindle = link->sent[0];
    EXPECT_EQ(spindle[Frame::kCommand], 0x42);
    EXPECT_EQ(Frame::GetI32(spindle.data(), 8), 21);
    // State -1 as a signed byte. The direction travels here, which is why the speed at byte 20 has
    // lost its sign.
    EXPECT_EQ(spindle[16], 0xFF);
    EXPECT_EQ(Frame::GetF32(spindle.data(), 20), 12000.0f);
    EXPECT_EQ(Frame::GetF32(spindle.data(), 24), 0.5f);
    // Frequency goes out in tenths and duty in thousandths: 1000 Hz becomes 10000, and 50 %
    // becomes 50000.
    EXPECT_EQ(Frame::GetI32(spindle.data(), 28), 10000);
    EXPECT_EQ(Frame::GetI32(spindle.data(), 32), 50000);
    // The last argument picks the command: 0x43 when true, 0x42 when false. Here 6000 of 24000 is
    // 25 %, sent as 25000.
    EXPECT_EQ(link->sent[1][Frame::kCommand], 0x43);
    EXPECT_EQ(Frame::GetI32(link->sent[1].data(), 32), 25000);
    EXPECT_EQ(board->spindle, 6000.0f);
}

TEST_F(BoardTest, SpindleCodesAndOutputs)
{
    ASSERT_TRUE(ConnectScripted());
    // Only the low byte of the code is sent: 0x102 arrives as 0x02, and byte 5 stays 0.
    ASSERT_TRUE(driver->CmdSpindleCmd(1, 0x102, false));
    ASSERT_TRUE(driver->CmdSpindleCmd(2, 2, true));
    ASSERT_TRUE(driver->CmdOutput(3, 4, 1, false));
    ASSERT_TRUE(driver->CmdOutput(4, 2, 1, true));
    // Scaled as in the spindle request: 1000.04 x 10 is 10000.4 and rounds to 10000, while 0.0125
    // x 1000 is 12.5 and rounds up to 13. Byte 4 set to 1 tells this form of 0x40 from the plain
    // switch.
    ASSERT_TRUE(driver->CmdOutputPWM(5, 1, 1000.04, 0.0125, false));
    ASSERT_TRUE(driver->CmdTHC(6, 1));
    const std::vector<Bytes>& sent = link->sent;
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0][Frame::kCommand], 0x44);
    EXPECT_EQ(sent[0][4], 0x02);
    EXPECT_EQ(sent[0][5], 0);
    EXPECT_EQ(Frame::GetI32(sent[0].data(), 8), 1);
    EXPECT_EQ(sent[1][Frame::kCommand], 0x45);
    EXPECT_EQ(sent[1][4], 2);
    EXPECT_EQ(sent[2][Frame::kCommand], 0x40);
    EXPECT_EQ(sent[2][4], 0);
    EXPECT_EQ(Frame::GetI32(sent[2].data(), 12), 4);
    EXPECT_EQ(Frame::GetI32(sent[2].data(), 16), 1);
    EXPECT_EQ(sent[3][Frame::kCommand], 0x41);
    EXPECT_EQ(sent[4][Frame::kCommand], 0x40);
    EXPECT_EQ(sent[4][4], 1);
    EXPECT_EQ(Frame::GetI32(sent[4].data(), 16), 10000);
    EXPECT_EQ(Frame::GetI32(sent[4].data(), 20), 13); // 12.5: halves away from zero
    EXPECT_EQ(sent[5][Frame::kCommand], 0x50);
    EXPECT_EQ(sent[5][12], 1);
    // Outputs count from 1, so output 2 is bit 1 and output 4 is bit 3. The PWM request on output
    // 1 sets no bit here.
    EXPECT_EQ(board->outputs, 0x0Au); // outputs 2 and 4
}

TEST_F(BoardTest, DataLengthsAreCheckedBeforeAnythingIsSent)
{
    ASSERT_TRUE(ConnectScripted());
    // One byte more than the 480 a frame can carry, so the refused length still lies within the
    // array.
    uint8_t data[481] = {7};
    struct Case {
        const char* name;
        bool result;
    };
    // The driver calls run while this table is being built, in the order written; the loop below
    // only looks at their results.
    const Case refused[] = {
        {"tx empty", driver->CmdTXOut(1, data, 0)},
        {"tx too long", driver->CmdTXOut(1, data, 481)},
        {"tx no data", driver->CmdTXOut(1, nullptr, 4)},
        {"ext channel 0", driver->CmdExtOut(1, 0, 0, data, 4)},
        {"ext channel 3", driver->CmdExtOut(1, 3, 0, data, 4)},
        {"ext too long", driver->CmdExtOut(1, 1, 0, data, 481)},
        {"ext no data", driver->CmdExtOut(1, 1, 0, nullptr, 1)},
        {"i2c empty", driver->CmdI2C(1, 0x50, data, 0, 1, 0)},
        {"i2c reply too long", driver->CmdI2C(1, 0x50, data, 2, 1, 481)},
        {"input reply too long", driver->CmdInput(1, 0, 1, 481)},
        {"extin reply too long", driver->CmdExtIn(1, 1, 0, 1, 481)},
        {"aux reply too long", driver->CmdAux(1, 0, 1, 481)},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(c.result) << c.name;
    EXPECT_TRUE(link->sent.empty());
    // A bad argument is the caller's error, not a fault of the link, so the connection must
    // survive it.
    EXPECT_TRUE(driver->IsConnected());
    EXPECT_TRUE(driver->CmdTXOut(1, data, 480));
    EXPECT_EQ(link->sent.size(), 1u);
}

TEST_F(BoardTest, ExtendedOutputsAndReads)
{
    ASSERT_TRUE(ConnectScripted());
    const uint8_t data[3] = {9, 8, 7};
    // Address 0 sends the data bytes themselves, from byte 32 on.
    ASSERT_TRUE(driver->CmdExtOut(31, 2, 0, data, 3));
    ASSERT_TRUE(driver->CmdExtOut(32, 1, 5, data, 3));
    // Same address and data as the call before, but length 0: this is how an addressed output is
    // switched off. CmdTXOut, by contrast, refuses an empty length.
    ASSERT_TRUE(driver->CmdExtOut(33, 1, 5, data, 0));
    ASSERT_TRUE(driver->CmdTXOut(34, data, 2));
    ASSERT_TRUE(driver->CmdI2C(35, 0x50, data, 3, 100, 4));
    ASSERT_TRUE(driver->CmdInput(36, 6, 200, 2));
    ASSERT_TRUE(driver->CmdExtIn(37, 2, 6, 201, 3));
    ASSERT_TRUE(driver->CmdAux(38, 7, 202, 1));
    const std::vector<Bytes>& sent = link->sent;
    ASSERT_EQ(sent.size(), 8u);
    const uint8_t* e = sent[0].data();
    EXPECT_EQ(e[Frame::kCommand], 0x48);
    EXPECT_EQ(Frame::GetI32(e, 12), 2);
    EXPECT_EQ(Frame::GetI32(e, 16), 0);
    EXPECT_EQ(Frame::GetI32(e, 20), 3);
    EXPECT_EQ(e[32], 9);
    EXPECT_EQ(e[34], 7);
    EXPECT_EQ(sent[1][32], 1); // an addressed output takes one on/off byte
    EXPECT_EQ(sent[1][33], 0);
    EXPECT_EQ(sent[2][32], 0);
    const uint8_t* tx = sent[3].data();
    EXPECT_EQ(tx[Frame::kCommand], 0x49);
    // Text output shares the layout of 0x48, with channel and address 0 and the length at 20.
    EXPECT_EQ(Frame::GetI32(tx, 12), 0);
    EXPECT_EQ(Frame::GetI32(tx, 16), 0);
    EXPECT_EQ(Frame::GetI32(tx, 20), 2);
    EXPECT_EQ(tx[33], 8);
    const uint8_t* i2c = sent[4].data();
    EXPECT_EQ(i2c[Frame::kCommand], 0x4A);
    EXPECT_EQ(Frame::GetI32(i2c, 16), 0x50);
    EXPECT_EQ(Frame::GetI32(i2c, 24), 100);
    EXPECT_EQ(Frame::GetI32(i2c, 28), 4);
    EXPECT_EQ(i2c[32], 9);
    const uint8_t expectedCommand[3] = {0x4B, 0x4C, 0x4D};
    const int32_t expectedChannel[3] = {0, 2, 0};
    // The three reads share one layout: id at 8, channel at 12, address at 16. Byte 20 would be
    // the length of outgoing data and is 0, as they send none. Only CmdExtIn passes a channel on;
    // the other two use 0.
    for (int i = 0; i < 3; ++i) {
        const uint8_t* r = sent[5 + i].data();
        EXPECT_EQ(r[Frame::kCommand], expectedCommand[i]);
        EXPECT_EQ(Frame::GetI32(r, 8), 36 + i);
        EXPECT_EQ(Frame::GetI32(r, 12), expectedChannel[i]);
        EXPECT_EQ(Frame::GetI32(r, 16), 6 + (i == 2 ? 1 : 0));
        EXPECT_EQ(Frame::GetI32(r, 20), 0);
        EXPECT_EQ(Frame::GetI32(r, 24), 200 + i);
    }
}
