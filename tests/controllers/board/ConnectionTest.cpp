// Connecting the board driver, the configuration upload, the poll and the
// raw transfer.
#include "BoardFixture.h"

#include "controllers/board/BoardDriver.h"

using boardtest::BoardTest;
using fakeboard::Bytes;
using fakeboard::FakeBoard;

namespace {

// The configuration frame of a sub-command among the board's received frames.
const Bytes* ConfigFrame(const fakeboard::BoardModel& board, int subCommand)
{
    for (const Bytes& frame : board.configs)
        if (frame[Frame::kParam2] == subCommand)
            return &frame;
    return nullptr;
}

} // namespace

TEST_F(BoardTest, ConnectsOverUdpAndReportsTheBoard)
{
    fakeboard::Identity identity;
    identity.subType = 7;
    identity.serial = 5150;
    FakeBoard fake(identity);
    ControllerKorvander driver;
    driver.SetTarget(5150, FakeBoard::Address(), fake.UdpPort());
    ASSERT_TRUE(driver.Connect());
    EXPECT_TRUE(driver.IsConnected());
    EXPECT_EQ(driver.Kind(), ControllerKorvander::kKindNetwork);
    EXPECT_EQ(driver.Model(), 50);
    EXPECT_EQ(driver.serial, 5150);
    EXPECT_EQ(driver.version, 20180612);
    EXPECT_EQ(driver.StepRate(), 100000);
    EXPECT_EQ(state->type, 258);
    EXPECT_EQ(state->serial, 5150);
    EXPECT_TRUE(state->versionOk);
    EXPECT_TRUE(state->isvalid);

    // identify, its status poll, information, twelve configuration
    // sub-commands, the closing spindle code, the first poll.
    std::vector<int> order;
    for (const fakeboard::Received& r : fake.Frames())
        order.push_back(r.frame[Frame::kCommand] == 0x02 ? 0x200 + r.frame[Frame::kParam2]
                                                          : r.frame[Frame::kCommand] * 0x100 + r.frame[Frame::kParam2]);
    const std::vector<int> expected = {0x100, 0x101, 0x102, 0x202, 0x203, 0x204, 0x205, 0x206, 0x207, 0x208,
                                       0x209, 0x20A, 0x20B, 0x20C, 0x20D, 0x4501, 0x101};
    EXPECT_EQ(order, expected);
}

TEST_F(BoardTest, TheFactoryConnectsANetworkBoardWhateverItsModel)
{
    FakeBoard fake;
    RegisterBoardDriver();
    state->Connect(kControllerKindNetworkBoard, 0, 123, FakeBoard::Address(), fake.UdpPort());
    EXPECT_TRUE(state->isinit);
    EXPECT_NE(state->GetDevice(), nullptr);
    EXPECT_TRUE(state->CmdSync(7));
    state->Disconnect();
    EXPECT_EQ(state->GetDevice(), nullptr);
    SetControllerCreator(DriverChoice::Board, nullptr);
}

TEST_F(BoardTest, ANetworkBoardWithoutAnAddressIsLookedForOnUsb)
{
    FakeBoard fake;
    ControllerKorvander driver;
    driver.SetTarget(123, 0, fake.UdpPort());
    EXPECT_FALSE(driver.Connect()); // no USB board on the test machine
    EXPECT_TRUE(fake.Frames().empty());
    EXPECT_FALSE(driver.IsConnected());
}

TEST_F(BoardTest, AGenericBoardDoesNotConnect)
{
    fakeboard::Identity identity;
    identity.subType = 5;
    EXPECT_FALSE(ConnectScripted(identity));
    EXPECT_FALSE(driver->IsConnected());
    EXPECT_EQ(driver->serial, 0);
}

TEST_F(BoardTest, ADuplicateAnswerToTheInformationRequestFailsTheConnect)
{
    board = std::make_unique<fakeboard::BoardModel>();
    auto owned = std::make_unique<fakeboard::ScriptedLink>(board.get());
    // identify and its poll answer, then the information request gets a duplicate
    owned->script = {fakeboard::Receive::Deliver, fakeboard::Receive::Deliver, fakeboard::Receive::Duplicate};
    driver = std::make_unique<ControllerKorvander>(&boardtest::TestClock);
    EXPECT_FALSE(driver->ConnectWith(DevOpenOver(std::move(owned), kTransportUsb, 6, 123)));
    EXPECT_FALSE(driver->IsConnected());
}

TEST_F(BoardTest, AFailingUploadStepFailsTheConnect)
{
    board = std::make_unique<fakeboard::BoardModel>();
    auto owned = std::make_unique<fakeboard::ScriptedLink>(board.get());
    fakeboard::ScriptedLink* raw = owned.get();
    ControllerDevicePtr device = DevOpenOver(std::move(owned), kTransportUsb, 6, 123);
    ASSERT_NE(device, nullptr);
    raw->script.assign(2, fakeboard::Receive::Deliver); // information, sub-command 2
    raw->script.insert(raw->script.end(), 4 * 12, fakeboard::Receive::TimeOut); // sub-command 3 lost
    driver = std::make_unique<ControllerKorvander>(&boardtest::TestClock);
    EXPECT_FALSE(driver->ConnectWith(std::move(device)));
    EXPECT_FALSE(driver->IsConnected());
}

TEST_F(BoardTest, UploadCarriesTheSettings)
{
    theSettings.cycleTime = 0.001;
    theSettings.motorStepWidth = 12;
    theSettings.thcAxis = -1;
    theSettings.thcRangeMin = 5;
    theSettings.driverCurrent = 1.65;
    ASSERT_TRUE(ConnectScripted());
    const Bytes* motor = ConfigFrame(*board, 2);
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(Frame::GetI32(motor->data(), 8), 204000);
    EXPECT_EQ(Frame::GetU16(motor->data(), 12), 2448);
    const Bytes* thc = ConfigFrame(*board, 12);
    ASSERT_NE(thc, nullptr);
    EXPECT_EQ((*thc)[11], 0xFF);
    EXPECT_EQ(Frame::GetI32(thc->data(), 12), 0);
    EXPECT_EQ(Frame::GetI32(thc->data(), 16), 0);
    const Bytes* stepper = ConfigFrame(*board, 13);
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(Frame::GetU16(stepper->data(), 12), 256);
    EXPECT_EQ(ConfigFrame(*board, 8)->at(8), 0);
}

TEST_F(BoardTest, TorchHeightRangeRoundsHalvesToEven)
{
    theSettings.thcAxis = 2;
    theSettings.motorStepsPerUnit[2] = 1;
    theSettings.thcRangeMin = 2.5;
    theSettings.thcRangeMax = 3.5;
    ASSERT_TRUE(ConnectScripted());
    const Bytes* thc = ConfigFrame(*board, 12);
    ASSERT_NE(thc, nullptr);
    EXPECT_EQ((*thc)[11], 2);
    EXPECT_EQ(Frame::GetI32(thc->data(), 12), 2);
    EXPECT_EQ(Frame::GetI32(thc->data(), 16), 4);
}

TEST_F(BoardTest, ACycleAboveHalfASecondIsRefused)
{
    ASSERT_TRUE(ConnectScripted());
    theSettings.cycleTime = 0.6;
    EXPECT_FALSE(driver->SendMotorConfig());
    EXPECT_FALSE(driver->IsConnected());
}

TEST_F(BoardTest, UpdatePollsOnlyWhenTheStatusIsOlderThanTheAge)
{
    ASSERT_TRUE(ConnectScripted());
    boardtest::testNow += 50;
    EXPECT_FALSE(driver->Update(100));
    boardtest::testNow += 51;
    EXPECT_TRUE(driver->Update(100));
    EXPECT_FALSE(driver->Update(100));
    EXPECT_EQ(SentOf(0x01).size(), 1u);
    EXPECT_FALSE(driver->Update(0)); // the clock has not moved
    boardtest::testNow += 1;
    EXPECT_TRUE(driver->Update(0));
}

// The wait for a free slot of a full buffer is bounded, but the board frees
// its buffer in its own time: time the host lost between two looks is not
// the board's. A slot the board freed meanwhile is seen by the next poll and
// the command goes out; only a status asked for after the limit that still
// shows a full buffer refuses it.
TEST_F(BoardTest, TheBufferWaitGivesUpOnlyOnAStatusAskedAfterItsLimit)
{
    ASSERT_TRUE(ConnectScripted());
    board->freeze = true;
    for (int i = 0; i < 127; ++i)
        board->queue.push_back(fakeboard::Bytes(512, 0));
    int64_t freeFrom = 0;
    // At freeFrom the board has run the command at the head of its queue.
    bool freed = false;
    board->patchStatus = [&](uint8_t* reply) {
        if (freeFrom != 0 && !freed && boardtest::testNow >= freeFrom) {
            board->queue.pop_front();
            freed = true;
            Frame::PutU16(reply, 8, static_cast<uint16_t>(board->FreeSlots()));
        }
    };
    driver->PollStatus();
    ASSERT_EQ(state->bufferavail, 0);
    // Every look at the clock finds 30 ms gone; the board has a slot free
    // 80 ms on, after the wait's limit of 50 ms.
    freeFrom = boardtest::testNow + 80;
    boardtest::testStep = 30;
    EXPECT_TRUE(driver->CmdSync(1));
    EXPECT_EQ(SentOf(0xF0).size(), 1u);
    // A board that frees nothing: refused once a status asked after the
    // limit still shows the buffer full, the connection kept.
    freeFrom = 0;
    driver->PollStatus();
    EXPECT_FALSE(driver->CmdSync(2));
    EXPECT_TRUE(driver->IsConnected());
    EXPECT_EQ(SentOf(0xF0).size(), 1u);
}

TEST_F(BoardTest, AFailedPollDisconnectsAndResetsTheStatus)
{
    ASSERT_TRUE(ConnectScripted());
    EXPECT_TRUE(state->isvalid);
    link->failSends = 4;
    driver->PollStatus();
    EXPECT_FALSE(driver->IsConnected());
    EXPECT_FALSE(state->isvalid);
    EXPECT_EQ(state->sourceidx, -1);
    EXPECT_TRUE(std::isnan(state->motor[0]));
}

TEST_F(BoardTest, TransferSendsTheCallersFrame)
{
    ASSERT_TRUE(ConnectScripted());
    uint8_t request[512] = {0xBB, 0x01, 0, 0, 1};
    uint8_t reply[512] = {};
    EXPECT_TRUE(driver->Transfer(request, reply));
    EXPECT_EQ(reply[0], Frame::kDone);
    EXPECT_EQ(reply[Frame::kSequence], link->sent.back()[Frame::kSequence]);
    EXPECT_TRUE(driver->Transfer(request, nullptr));
    EXPECT_EQ(link->sent.size(), 2u);
    EXPECT_FALSE(driver->Transfer(nullptr, reply));
    link->failSends = 4;
    EXPECT_FALSE(driver->Transfer(request, reply));
    EXPECT_FALSE(driver->IsConnected());
    EXPECT_FALSE(driver->Transfer(request, reply));
}

TEST_F(BoardTest, DisconnectForgetsTheBoard)
{
    ASSERT_TRUE(ConnectScripted());
    driver->Disconnect();
    EXPECT_FALSE(driver->IsConnected());
    EXPECT_EQ(driver->GetDevice(), nullptr);
    EXPECT_EQ(driver->serial, 0);
    EXPECT_EQ(driver->version, 0);
    EXPECT_EQ(driver->versionExpected, 20180612);
    EXPECT_EQ(driver->Kind(), 0);
    EXPECT_EQ(driver->Model(), 0);
    EXPECT_FALSE(state->isvalid);
    driver->Disconnect(); // safe when not connected
    EXPECT_FALSE(driver->CmdSync(1));
    EXPECT_FALSE(driver->Update(0));
}
