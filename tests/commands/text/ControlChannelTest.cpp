// The control socket as a client meets it: the command object's channel on
// a private socket, the program's line handling over the machine status,
// the interpreter and the command object with faked ports.
#include "commands/text/ControlChannel.h"
#include "commands/text/CommandLineHandover.h"

#include "ControlTestSupport.h"
#include "hooks/MainFormHooks.h"
#include "commands/dispatch/CommandFakes.h"
#include "commands/text/ProgramText.h"
#include "interpreter/machine/MachineState.h"
#include "platform/ProcessSpawn.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"
#include "settings/Profile.h"
#include "settings/SettingsIO.h"
#include "support/ControlShot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using controltest::Client;
using controltest::FakeShell;
using controltest::PumpPending;
using controltest::PumpUntil;

namespace {

std::mutex logLock;
std::vector<juce::String> logLines; // guarded by logLock

void RecordLog(const juce::String& text)
{
    const std::lock_guard<std::mutex> held(logLock);
    logLines.push_back(text);
}

bool LogContains(const juce::String& part)
{
    const std::lock_guard<std::mutex> held(logLock);
    for (const juce::String& line : logLines)
        if (line.contains(part))
            return true;
    return false;
}

class ControlChannel : public ::testing::Test {
protected:
    static constexpr int kReplyWaitMs = 60000;

    void SetUp() override
    {
        savedSettings = theSettings;
        LoadSettings();
        {
            const std::lock_guard<std::mutex> held(logLock);
            logLines.clear();
        }
        MainFormHooks::SetPostLog(&RecordLog);
        theInterp.Init(nullptr, nullptr, nullptr);
        theInterp.RegisterSystemParams();
        theMachineState = &machine;
        SetTextShellPort(&shell);

        MakeCommand();
    }

    void MakeCommand()
    {
        CommandSetup setup = rig.Setup(profile.dir());
        setup.makeTextChannel = [this]() -> std::unique_ptr<CommandTextChannel> {
            ControlSocketChannel::Options options;
            options.socketPath = socketPath;
            options.idleGraceMs = idleGraceMs;
            options.halfLineMs = halfLineMs;
            options.newcomerWaitMs = newcomerWaitMs;
            auto made = std::make_unique<ControlSocketChannel>(options);
            channel = made.get();
            return made;
        };
        command = std::make_unique<Command>(setup);
        command->SetPorts(rig.Ports());
        theCommand = command.get();
        ASSERT_TRUE(channel->IsListening());
    }

    // The command object and its channel made again: settings changed
    // meanwhile are seen by the new reader thread from its start (the
    // settings have no lock; the program changes them only on the message
    // thread, which the reader reads them beside).
    void RemakeCommand()
    {
        theCommand = nullptr;
        command.reset();
        MakeCommand();
    }

    void TearDown() override
    {
        theCommand = nullptr;
        command.reset();
        PumpPending(); // posted actions find no command now
        SetTextShellPort(nullptr);
        theMachineState = nullptr;
        MainFormHooks::SetPostLog(nullptr);
        theInterp.runtime.modal.units = 0;
        theSettings = savedSettings;
    }

    void Enable(int id) { command->GetEntry(id)->enabled = true; }

    // Sends lines, then asks "posmachinez" (with Z at a value no other test
    // uses), whose reply proves every line before it has been handled.
    std::string SendAndSync(Client& client, const std::string& bytes)
    {
        machine.machine[2] = 77.0;
        client.Send(bytes + "posmachinez\n");
        const std::string marker = "77.000000";
        std::string seen;
        // The reply is the event; the bound is only a safety net, generous
        // for a loaded machine, and running out of it is a failure of its own
        // rather than lines that seem to have done nothing.
        const bool replied = PumpUntil(
            [&] {
                seen += client.Available();
                return seen.size() >= marker.size() &&
                       seen.compare(seen.size() - marker.size(), marker.size(), marker) == 0;
            },
            kReplyWaitMs);
        EXPECT_TRUE(replied) << "no reply to the marker line; received: " << seen;
        PumpPending(); // the actions posted by those lines run
        return seen.substr(0, seen.size() >= marker.size() ? seen.size() - marker.size() : 0);
    }

    // As SendAndSync, but the message loop runs only once the marker came:
    // an action posted meanwhile (an e-stop refreshes the enabled states)
    // cannot change what the channel finds for the lines after it.
    void SendAndSyncHeld(Client& client, const std::string& bytes)
    {
        machine.machine[2] = 77.0;
        client.Send(bytes + "posmachinez\n");
        const std::string marker = "77.000000";
        std::string seen;
        const auto markerCame = [&marker](const std::string& text) {
            return text.size() >= marker.size() && text.compare(text.size() - marker.size(), marker.size(), marker) == 0;
        };
        EXPECT_EQ(client.Connection().ReadReplyEnd(kReplyWaitMs, 20, seen, markerCame),
                  Platform::ControlConnection::ReplyEnd::Answered);
        EXPECT_TRUE(markerCame(seen)) << "no reply to the marker line; received: " << seen;
        PumpPending(); // the actions posted by those lines run, in order
    }

    korvtest::TempDir profile;
    korvtest::TempDir sockets;
    std::string socketPath = sockets.file("control.sock").getFullPathName().toStdString();
    commandtest::CommandRig rig;
    FakeShell shell;
    MachineState machine;
    std::unique_ptr<Command> command;
    ControlSocketChannel* channel = nullptr;
    int idleGraceMs = ControlSocketChannel::kIdleGraceMs;
    int halfLineMs = ControlSocketChannel::kHalfLineMs;
    int newcomerWaitMs = ControlSocketChannel::kNewcomerWaitMs;
    SettingsData savedSettings{};
};

// Connections that have each been served once (so the channel has taken
// them), all asked the same query.
std::vector<std::unique_ptr<Client>> ServedClients(const std::string& socketPath, int count, MachineState& machine)
{
    std::vector<std::unique_ptr<Client>> clients;
    machine.machine[1] = 6.0;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<Client>(socketPath));
        EXPECT_TRUE(clients.back()->Connected());
        EXPECT_EQ(clients.back()->Ask("posmachiney", 8), "6.000000");
    }
    return clients;
}

// The calls the command rig saw until one of them is wanted (bounded).
bool RigSees(commandtest::CommandRig& rig, const std::string& wanted, commandtest::CallLog& seen)
{
    return PumpUntil(
        [&] {
            for (const auto& call : rig.Take())
                seen.push_back(call);
            return std::find(seen.begin(), seen.end(), wanted) != seen.end();
        },
        60000);
}

} // namespace

TEST_F(ControlChannel, PositionsAnswerInTheQueryForms)
{
    Client client(socketPath);
    ASSERT_TRUE(client.Connected());
    for (int axis = 0; axis < 9; ++axis)
        machine.machine[axis] = axis + 0.5;
    EXPECT_EQ(client.Ask("posx", 8), "0.500000");
    EXPECT_EQ(client.Ask("posmachinew", 8), "8.500000");
    const std::string nine = "X: 0.500000\nY: 1.500000\nZ: 2.500000\nA: 3.500000\nB: 4.500000\nC: 5.500000\n"
                             "U: 6.500000\nV: 7.500000\nW: 8.500000";
    EXPECT_EQ(client.Ask("posmachine", nine.size()), nine); // no line end after the last line
    EXPECT_EQ(client.Ask("pos", nine.size()), nine);        // no offsets: the same

    theSettings.units = 1;
    RemakeCommand();
    Client inches(socketPath);
    machine.machine[0] = 25.4;
    EXPECT_EQ(inches.Ask("posmachinex", 8), "1.000000");
    EXPECT_EQ(inches.Ask("posmachinea", 8), "3.500000");
}

TEST_F(ControlChannel, WordsAndTheEngineState)
{
    Client client(socketPath);
    machine.input = 0x5;
    machine.output = 0xA0000003u;
    EXPECT_EQ(client.Ask("input", 8), "00000005");
    EXPECT_EQ(client.Ask("output", 8), "A0000003");
    EXPECT_EQ(client.Ask("input3", 1), "1");
    EXPECT_EQ(client.Ask("isestop", 1), "0");
    EXPECT_EQ(client.Ask("line", 2), "-1"); // no engine
    EXPECT_EQ(client.Ask("linecount", 1), "0");
}

TEST_F(ControlChannel, ParametersAreSetAndReadOnTheMessageThread)
{
    Client client(socketPath);
    EXPECT_EQ(SendAndSync(client, "param 100=2.5\n"), "OK"); // a write is acknowledged
    EXPECT_EQ(theInterp.runtime.numbered[100], 2.5);
    EXPECT_EQ(client.Ask("param 100", 8), "2.500000");
    EXPECT_EQ(client.Ask("param 6000", 8), "0.000000");
    EXPECT_EQ(SendAndSync(client, "param 6000=1\nparam a=1=2\n"),
              "OKNot taken: a parameter line is \"param NAME\" or \"param NAME=VALUE\"");
    EXPECT_TRUE(std::isnan(theInterp.runtime.frames[0].locals.Get("a")));

    theInterp.runtime.workPosition.X = 50.8;
    theInterp.runtime.modal.units = 1; // G20
    EXPECT_EQ(client.Ask("param _x", 8), "2.000000");
    EXPECT_EQ(client.Ask("param no_such_name", 3), "nan");
}

TEST_F(ControlChannel, ParameterWritesThatWouldActOnARunningMachineAreRefused)
{
    Client client(socketPath);
    rig.machine.MakeReady();
    rig.machine.engineIdle = false; // a program runs
    theInterp.runtime.workPosition.Y = 3.0;
    SendAndSync(client, "param _y=9\nparam _coord_x_dlg=inf\nparam 100=4\n");
    EXPECT_EQ(theInterp.runtime.workPosition.Y, 3.0);
    EXPECT_EQ(theInterp.runtime.numbered[100], 4.0); // numbered values may change
    EXPECT_TRUE(LogContains("param _y: it is bound")) << "the refusal is logged";
    EXPECT_TRUE(LogContains("param _coord_x_dlg: a system parameter takes only finite numbers"));
}

TEST_F(ControlChannel, KeywordsAreCaseSensitiveAndUnknownLinesGetNoReply)
{
    Client client(socketPath);
    Enable(230);
    EXPECT_EQ(SendAndSync(client, "POSX\nStart\n start\nstart\r\nprofile start\n/start\nnonsense\n\n"), "");
    EXPECT_TRUE(rig.Take().empty()); // nothing started
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(ControlChannel, ActionsRunOnTheMessageThreadWhenTheirCommandIsEnabled)
{
    Client client(socketPath);
    rig.machine.MakeReady();
    rig.machine.engineIdle = false;
    SendAndSync(client, "start\nstop\nclose\nexit\ngcode G0\n");
    EXPECT_TRUE(rig.Take().empty());
    EXPECT_TRUE(shell.calls.empty());

    for (int id : {2, 154, 226, 230, 231, 232})
        Enable(id);
    SendAndSync(client, "start\nstop\nclose\nexit\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"Start()", "SetCtrlStopSoftBegin()", "CloseProgram()", "RequestQuit()"}));
    rig.machine.ctrl = 2; // paused: "pause" resumes
    SendAndSync(client, "pause\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetCtrlPauseEnd()"}));

    SendAndSync(client, "gcode \"G0 X1|G1 X2\\G1 Y3\"\nmdi G1 X5\nhide\nshow\n");
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"GCode(G0 X1\nG1 X2\nG1 Y3)", "Mdi(G1 X5)", "Hide()", "Show()"}));
}

TEST_F(ControlChannel, OpenTakesAnExistingFile)
{
    korvtest::TempDir files;
    const juce::File program = files.file("part 1.gcode");
    ASSERT_TRUE(program.replaceWithText("G0 X1\n"));
    Client client(socketPath);
    Enable(3);
    SendAndSync(client, "open " + files.dir().getFullPathName().toStdString() + "\nopen \""
                            + program.getFullPathName().toStdString() + "\"\n");
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Open(" + program.getFullPathName().toStdString() + ")"}));
}

TEST_F(ControlChannel, EStopEngagesAndOnlyEStopOffReleases)
{
    Client client(socketPath);
    rig.machine.MakeReady();
    SendAndSync(client, "estop\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetEmergencyStop(true)"}));
    rig.machine.ctrl = 9; // engaged, as the status shows it
    SendAndSync(client, "estop\nestop\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetEmergencyStop(true)", "SetEmergencyStop(true)"}));
    SendAndSync(client, "estop off\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetEmergencyStop(false)"}));

    rig.machine.ctrl = 0;
    rig.preview.loading = true; // a preview loads: it is stopped, and the machine still stops
    SendAndSync(client, "estop\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetEmergencyStop(true)", "RequestAbort()"}));
}

TEST_F(ControlChannel, GluedLinesEachRunOnceAndFragmentsWaitForTheirLineEnd)
{
    Client client(socketPath);
    Enable(226);
    SendAndSync(client, "gcode A\ngcode B\nmdi C\n");
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"GCode(A)", "GCode(B)", "Mdi(C)"}));
    shell.calls.clear();

    client.Send("md");
    client.Send("i D");
    PumpPending();
    EXPECT_TRUE(shell.calls.empty());
    SendAndSync(client, "\n");
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Mdi(D)"}));

    machine.machine[0] = 1.0;
    machine.machine[1] = 2.0;
    EXPECT_EQ(client.Ask("posx\nposy", 16), "1.0000002.000000"); // two replies
}

TEST_F(ControlChannel, AHalfLineAtTheEndOfAConnectionIsLost)
{
    Enable(230);
    {
        Client client(socketPath);
        client.Send("start");
    }
    Client next(socketPath);
    SendAndSync(next, "");
    EXPECT_TRUE(rig.Take().empty());
}

TEST_F(ControlChannel, ALineOver1023BytesIsDroppedWholeWithAReply)
{
    Client client(socketPath);
    const std::string reply = ControlSocketChannel::TooLongReply();
    // Its last part alone would be a command: nothing of it runs.
    EXPECT_EQ(client.Ask("mdi " + std::string(1100, 'x') + "estop", reply.size()), reply);
    EXPECT_EQ(SendAndSync(client, ""), "");
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(rig.Take().empty());

    const std::string longest = "mdi " + std::string(1019, 'y'); // 1023 bytes
    SendAndSync(client, longest + "\n");
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0], "Mdi(" + std::string(1019, 'y') + ")");
}

TEST_F(ControlChannel, EveryByteDecodesAsWindows1252)
{
    std::ifstream table(korvtest::dataDir().getChildFile("commands/text/cp1252.txt").getFullPathName().toStdString());
    ASSERT_TRUE(table.good());
    std::map<int, juce::juce_wchar> expected;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string byte, code;
        fields >> byte >> code;
        expected[std::stoi(byte, nullptr, 16)] = code == "-" ? '_' : static_cast<juce::juce_wchar>(std::stoi(code, nullptr, 16));
    }
    ASSERT_EQ(expected.size(), 256u);

    Client client(socketPath);
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\n')
            bytes += std::string("mdi <") + static_cast<char>(byte) + ">\n";
    SendAndSync(client, bytes);
    ASSERT_EQ(shell.calls.size(), 254u);
    size_t call = 0;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == '\n')
            continue;
        const juce::String decoded = juce::String::fromUTF8(shell.calls[call++].c_str());
        // "Mdi(<" + the character + ">)"
        ASSERT_EQ(decoded.length(), 8) << byte;
        EXPECT_EQ(decoded[5], expected[byte]) << "byte " << byte;
    }

    // An ASCII line stays as it is; a zero byte ends the text.
    shell.calls.clear();
    SendAndSync(client, std::string("mdi G0\0 X9\n", 11));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Mdi(G0)"}));
    // A UTF-8 'é' is two Windows-1252 characters.
    shell.calls.clear();
    SendAndSync(client, "mdi \xC3\xA9\n");
    EXPECT_EQ(juce::String::fromUTF8(shell.calls.at(0).c_str()), juce::String::fromUTF8("Mdi(\xC3\x83\xC2\xA9)"));
}

TEST_F(ControlChannel, BinaryGarbageRunsNothingAndTheChannelGoesOn)
{
    Enable(2);
    Enable(3);
    Enable(154);
    Enable(226);
    Enable(230);
    std::mt19937 random(1252);
    std::string garbage;
    for (int i = 0; i < 200000; ++i) {
        const char c = static_cast<char>(random() & 0xFF);
        garbage.push_back(c == '\n' && random() % 4 != 0 ? 'x' : c);
    }
    Client client(socketPath);
    SendAndSync(client, garbage + "\n");
    EXPECT_TRUE(rig.Take().empty());
    EXPECT_TRUE(shell.calls.empty());
    machine.machine[0] = 4.0;
    EXPECT_EQ(client.Ask("posmachinex", 8), "4.000000");
}

// All places taken by clients that are not idle long enough: the lines of
// newcomers (and newcomers that send nothing) are refused with a reply once
// they waited their while, each connection then ends in order (no reset),
// and the clients that have places keep them.
TEST_F(ControlChannel, AFloodOfConnectionsIsRefusedWithAReplyAndTheServedKeepTheirPlaces)
{
    idleGraceMs = 600000;
    newcomerWaitMs = 200;
    RemakeCommand();
    std::vector<std::unique_ptr<Client>> served = ServedClients(socketPath, 8, machine);
    const std::string refusal = std::string(ControlSocketChannel::RefusedReply()) + "\n";
    std::vector<std::unique_ptr<Client>> late;
    for (int i = 0; i < 32; ++i) {
        late.push_back(std::make_unique<Client>(socketPath));
        ASSERT_TRUE(late.back()->Connected());
        if (i % 2 == 0) {
            ASSERT_TRUE(late.back()->Send("posmachinex\n"));
        }
    }
    for (size_t i = 0; i < late.size(); ++i) {
        EXPECT_EQ(late[i]->ReadAtLeast(refusal.size()), refusal) << "newcomer " << i;
        EXPECT_TRUE(late[i]->WaitClosed());
        EXPECT_FALSE(late[i]->WasReset()) << "newcomer " << i;
    }
    EXPECT_TRUE(LogContains("connection(s) refused"));
    machine.machine[0] = 4.0;
    for (auto& client : served)
        EXPECT_EQ(client->Ask("posmachinex", 8), "4.000000");
    EXPECT_EQ(channel->ConnectionCount(), 8);
}

// A client idle past the grace that holds nothing unread makes room.
TEST_F(ControlChannel, AnIdleClientWithNothingUnreadMakesRoomForANewcomer)
{
    idleGraceMs = 0;
    RemakeCommand();
    std::vector<std::unique_ptr<Client>> served = ServedClients(socketPath, 8, machine);
    Client latest(socketPath);
    machine.machine[1] = 7.0;
    EXPECT_EQ(latest.Ask("posmachiney", 8), "7.000000");
    EXPECT_LE(channel->ConnectionCount(), 8);
    EXPECT_TRUE(served.front()->WaitClosed()); // the idlest
}

// A client that never reads sends "estop", then a crowd of idle connections
// arrives (one more than the places left, or far more): the e-stop is
// carried out in every trial whatever the crowd does to the places (with no
// grace the crowd may take every place that holds nothing).
TEST_F(ControlChannel, AnEStopLineIsCarriedOutWhateverConnectionsFollowIt)
{
    rig.machine.MakeReady();
    constexpr int kTrials = 10;
    for (const int grace : {0, ControlSocketChannel::kIdleGraceMs}) {
        idleGraceMs = grace;
        RemakeCommand();
        for (const int crowdSize : {9, 20}) {
            for (int trial = 0; trial < kTrials; ++trial) {
                Client stopper(socketPath);
                ASSERT_TRUE(stopper.Send("estop\n"));
                std::vector<std::unique_ptr<Client>> crowd;
                for (int i = 0; i < crowdSize; ++i)
                    crowd.push_back(std::make_unique<Client>(socketPath));
                commandtest::CallLog seen;
                EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen))
                    << "grace " << grace << ", crowd " << crowdSize << ", trial " << trial;
                EXPECT_EQ(std::count(seen.begin(), seen.end(), "SetEmergencyStop(true)"), 1);
            }
        }
    }
}

// Eight idle clients hold every place when a client that never reads sends
// "estop" and nine more connect: the e-stop is carried out, every newcomer
// that found no place is told so, and no client with a line waiting lost it.
TEST_F(ControlChannel, AFullChannelRefusesNewcomersWithAReplyAndStillCarriesOutAnEStop)
{
    rig.machine.MakeReady();
    idleGraceMs = 600000;
    newcomerWaitMs = 200;
    RemakeCommand();
    std::vector<std::unique_ptr<Client>> served = ServedClients(socketPath, 7, machine);
    Client stopper(socketPath);
    ASSERT_TRUE(stopper.Send("estop\n"));
    const std::string refusal = std::string(ControlSocketChannel::RefusedReply()) + "\n";
    std::vector<std::unique_ptr<Client>> late;
    for (int i = 0; i < 9; ++i) {
        late.push_back(std::make_unique<Client>(socketPath));
        ASSERT_TRUE(late.back()->Connected());
    }
    for (size_t i = 0; i < late.size(); ++i) {
        EXPECT_EQ(late[i]->ReadAtLeast(refusal.size()), refusal) << "newcomer " << i;
        EXPECT_TRUE(late[i]->WaitClosed());
    }
    commandtest::CallLog seen;
    EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen));
    EXPECT_EQ(channel->ConnectionCount(), 8);
}

// The first "estop" of a round goes before the lines that came with it,
// unless the same client's "estop off" comes before it.
TEST_F(ControlChannel, AnEStopGoesFirstUnlessItsClientReleasedBeforeIt)
{
    rig.machine.MakeReady();
    Enable(230);
    Client client(socketPath);
    SendAndSyncHeld(client, "start\nestop\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetEmergencyStop(true)", "Start()"}));
    rig.machine.ctrl = 9; // engaged
    SendAndSyncHeld(client, "estop off\nestop\n");
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetEmergencyStop(false)", "SetEmergencyStop(true)"}));
}

TEST_F(ControlChannel, AClientThatTakesNoRepliesIsDisconnectedAndOthersAreServed)
{
    Client greedy(socketPath);
    std::string flood;
    for (int i = 0; i < 40000; ++i)
        flood += "posmachine\n";
    // Written without reading a single reply: the server's replies back up.
    const bool allSent = greedy.Connection().SendAll(flood.data(), flood.size(), 10000);
    (void)allSent; // the server may close the connection before all of it went
    EXPECT_TRUE(PumpUntil([&] { return LogContains("did not take its reply in time"); }, 20000));
    Client polite(socketPath);
    machine.machine[0] = 3.0;
    EXPECT_EQ(polite.Ask("posmachinex", 8), "3.000000");
}

// ---- What no client or crowd of clients can keep out -------------------------

namespace {

using korvtest::OneShot;
using korvtest::Shot;

// A client on a thread of its own that keeps one connection and asks
// "posmachinex" again and again, a short pause between, until stopped.
class SteadyPoller {
public:
    SteadyPoller(const std::string& path, std::string expected)
        : answer(std::move(expected)), thread([this, path] { Run(path); })
    {
    }
    ~SteadyPoller() { Stop(); }
    void Stop()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    int Answers() const { return answers.load(); }
    int Wrong() const { return wrong.load(); }

private:
    void Run(const std::string& path)
    {
        std::string error;
        const auto connection = Platform::ConnectControlSocket(path, 30000, error);
        if (connection == nullptr) {
            ++wrong;
            return;
        }
        while (!stop) {
            std::string reply;
            if (!connection->SendAll("posmachinex\n", 12, 30000)
                || connection->ReadReplyEnd(60000, 20, reply) != Platform::ControlConnection::ReplyEnd::Answered
                || reply != answer) {
                ++wrong;
                return;
            }
            ++answers;
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the pace of a poller, not a wait
        }
    }

    const std::string answer;
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::atomic<int> wrong{0};
    std::thread thread;
};

} // namespace

// Eight clients each stopped in the middle of a line hold every place: an
// "estop" of a newcomer is carried out at once and acknowledged; with a
// short limit on half lines the holders are told and closed in order, their
// complete lines carried out first, and a newcomer's query gets its place.
TEST_F(ControlChannel, HalfLinesNeverKeepAnEStopOutAndHoldNoPlaceForLong)
{
    rig.machine.MakeReady();
    machine.machine[0] = 77.0;
    halfLineMs = 600000;
    newcomerWaitMs = 300;
    RemakeCommand();
    {
        std::vector<std::unique_ptr<Client>> holders;
        for (int i = 0; i < 8; ++i) {
            holders.push_back(std::make_unique<Client>(socketPath));
            ASSERT_TRUE(holders.back()->Send("es"));
        }
        ASSERT_TRUE(PumpUntil([&] { return channel->ConnectionCount() == 8; }));
        Client stopper(socketPath);
        EXPECT_EQ(stopper.Ask("estop", 2), kTakenReply);
        commandtest::CallLog seen;
        EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen));
        Client asker(socketPath); // its query needs a place: none comes
        const std::string refusal = std::string(ControlSocketChannel::RefusedReply()) + "\n";
        EXPECT_EQ(asker.Ask("posmachinex", refusal.size()), refusal);
        EXPECT_TRUE(asker.WaitClosed());
        EXPECT_FALSE(asker.WasReset());
    }

    halfLineMs = 300;
    newcomerWaitMs = 60000;
    RemakeCommand();
    std::vector<std::unique_ptr<Client>> holders;
    for (int i = 0; i < 8; ++i) {
        holders.push_back(std::make_unique<Client>(socketPath));
        ASSERT_TRUE(holders.back()->Send(i == 0 ? "mdi A\nes" : "es"));
    }
    Client asker(socketPath);
    EXPECT_EQ(asker.Ask("posmachinex", 9), "77.000000");
    const std::string told = std::string(ControlSocketChannel::HalfLineReply()) + "\n";
    EXPECT_EQ(holders[0]->ReadAtLeast(2 + told.size()), kTakenReply + told);
    for (size_t i = 0; i < holders.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(holders[i]->ReadAtLeast(told.size()), told) << "holder " << i;
        }
        EXPECT_TRUE(holders[i]->WaitClosed());
        EXPECT_FALSE(holders[i]->WasReset()) << "holder " << i;
    }
    PumpPending();
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Mdi(A)"}));
    EXPECT_TRUE(LogContains("did not finish a line within 300 ms"));
}

// Eight clients that poll steadily are never idle long enough to make room:
// they keep their places and every answer, a newcomer's "estop" is still
// carried out, and a newcomer's query is refused with the text.
TEST_F(ControlChannel, SteadyPollersKeepTheirPlacesAndAnEStopStillRuns)
{
    rig.machine.MakeReady();
    machine.machine[0] = 77.0;
    newcomerWaitMs = 300;
    RemakeCommand();
    std::vector<std::unique_ptr<SteadyPoller>> pollers;
    for (int i = 0; i < 8; ++i)
        pollers.push_back(std::make_unique<SteadyPoller>(socketPath, "77.000000"));
    ASSERT_TRUE(PumpUntil([&] {
        return channel->ConnectionCount() == 8
               && std::all_of(pollers.begin(), pollers.end(), [](const auto& p) { return p->Answers() > 0; });
    }));

    Client stopper(socketPath);
    EXPECT_EQ(stopper.Ask("estop", 2), kTakenReply);
    commandtest::CallLog seen;
    EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen));
    Client asker(socketPath);
    const std::string refusal = std::string(ControlSocketChannel::RefusedReply()) + "\n";
    EXPECT_EQ(asker.Ask("posmachinex", refusal.size()), refusal);
    EXPECT_TRUE(asker.WaitClosed());
    EXPECT_FALSE(asker.WasReset());
    // An "estop" behind a line that needs a place goes ahead of it.
    Client behind(socketPath);
    EXPECT_EQ(behind.Ask("posmachinex\nestop", 2 + refusal.size()), kTakenReply + refusal);
    seen.clear();
    EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen));

    for (auto& poller : pollers) {
        poller->Stop();
        EXPECT_EQ(poller->Wrong(), 0);
    }
}

// Crowds of connections that send nothing (fewer than the newcomers the
// channel keeps, and more): an "estop" that comes after them is carried
// out, a query is answered or refused with the text, and every silent
// newcomer is sent away in order.
TEST_F(ControlChannel, SilentConnectionsNeverKeepAnEStopOut)
{
    rig.machine.MakeReady();
    machine.machine[0] = 77.0;
    newcomerWaitMs = 300;
    for (const int crowdSize : {50, 100}) {
        RemakeCommand();
        std::vector<std::unique_ptr<Client>> silent;
        for (int i = 0; i < crowdSize; ++i) {
            silent.push_back(std::make_unique<Client>(socketPath));
            ASSERT_TRUE(silent.back()->Connected());
        }
        const Shot stop = OneShot(socketPath, "estop");
        EXPECT_EQ(stop.end, "answered") << crowdSize;
        EXPECT_EQ(stop.reply, kTakenReply) << crowdSize;
        commandtest::CallLog seen;
        EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen)) << crowdSize;
        const Shot ask = OneShot(socketPath, "posmachinex");
        EXPECT_EQ(ask.end, "answered") << crowdSize;
        EXPECT_TRUE(ask.reply == "77.000000" || ask.reply == std::string(ControlSocketChannel::RefusedReply()) + "\n")
            << ask.reply;
        for (size_t i = 8; i < silent.size(); ++i) { // the first eight have places
            EXPECT_TRUE(silent[i]->WaitClosed()) << crowdSize << ", connection " << i;
            EXPECT_FALSE(silent[i]->WasReset()) << crowdSize << ", connection " << i;
        }
    }
}

// 200 clients connect at once, each sends one line and reads its reply; one
// of them sends "estop". Every client reads text (an answer or the
// refusal), none meets a reset or silence, and the e-stop is carried out.
TEST_F(ControlChannel, AFloodOfOneShotClientsAllReadTextAndAnEStopAmongThemRuns)
{
    rig.machine.MakeReady();
    machine.machine[0] = 77.0;
    constexpr int kClients = 200;
    constexpr int kStopper = 100;
    std::vector<Shot> shots(kClients);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            shots[static_cast<size_t>(i)] = OneShot(socketPath, i == kStopper ? "estop" : "posmachinex");
            ++finished;
        });
    commandtest::CallLog seen;
    EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen));
    EXPECT_TRUE(PumpUntil([&] { return finished.load() == kClients; }, 180000));
    for (auto& thread : threads)
        thread.join();
    const std::string refusal = std::string(ControlSocketChannel::RefusedReply()) + "\n";
    int answered = 0;
    for (int i = 0; i < kClients; ++i) {
        const Shot& shot = shots[static_cast<size_t>(i)];
        EXPECT_EQ(shot.end, "answered") << "client " << i;
        if (i == kStopper)
            EXPECT_EQ(shot.reply, kTakenReply);
        else if (shot.reply == "77.000000")
            ++answered;
        else
            EXPECT_EQ(shot.reply, refusal) << "client " << i;
    }
    std::cout << "[ figures  ] " << answered << " of " << kClients - 1 << " queries answered, the rest refused\n";
}

TEST(ControlChannelStart, ASquattedPathIsRefusedWithAMessageAndTheProgramGoesOn)
{
    korvtest::TempDir sockets;
    const juce::File squat = sockets.file("control.sock");
    ASSERT_TRUE(squat.replaceWithText("not a socket"));
    juce::String logged;
    ControlSocketChannel::Options options;
    options.socketPath = squat.getFullPathName().toStdString();
    options.log = [&](const juce::String& text) { logged = text; };
    ControlSocketChannel channel(options);
    channel.Start();
    EXPECT_FALSE(channel.IsListening());
    EXPECT_TRUE(logged.contains("Control socket not opened")) << logged;
    EXPECT_TRUE(logged.contains("runs without it")) << logged;
    EXPECT_EQ(squat.loadFileAsString(), "not a socket");
    channel.Stop(500); // harmless without a thread
}

// While nothing arrives the thread sleeps in one long wait, not in slices;
// stopping it wakes it at once, also after a restart.
TEST(ControlChannelStart, AnIdleChannelSleepsUntilItIsStopped)
{
    korvtest::TempDir sockets;
    juce::StringArray logged;
    ControlSocketChannel::Options options;
    options.socketPath = sockets.file("control.sock").getFullPathName().toStdString();
    options.log = [&](const juce::String& text) { logged.add(text); };
    ControlSocketChannel channel(options);
    for (int start = 0; start < 2; ++start) {
        channel.Start();
        ASSERT_TRUE(channel.IsListening());
        // Well inside the thread's own wait: only the wake ends it in time.
        channel.Stop(ControlSocketChannel::kIdleWaitMs / 2);
        EXPECT_FALSE(channel.IsListening()) << start;
        EXPECT_TRUE(logged.isEmpty()) << logged.joinIntoString("\n").toStdString();
    }
}

TEST(ControlChannelStart, TheDefaultPlaceIsAPrivateFolderWithAPrivateSocket)
{
    korvtest::TempDir runtime;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.dir().getFullPathName().toRawUTF8(), 1);
    {
        ControlSocketChannel channel({});
        channel.Start();
        ASSERT_TRUE(channel.IsListening());
        const std::string folder = runtime.dir().getChildFile("korvander").getFullPathName().toStdString();
        EXPECT_EQ(channel.SocketPath(), folder + "/control.sock");
        struct stat info;
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        ASSERT_EQ(::lstat(channel.SocketPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        channel.Stop(500);
        EXPECT_FALSE(juce::File(channel.SocketPath()).exists()); // removed when it stops
    }
    if (old != nullptr)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// ---- A later start's command line ------------------------------------------

namespace {

// Captures what is written to standard output (file descriptor 1).
class StdoutCapture {
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        saved = ::dup(1);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~StdoutCapture() { Restore(); }
    juce::String Path() const { return file.getFullPathName(); }
    std::string Take()
    {
        Restore();
        return file.loadFileAsString().toStdString();
    }
    // Standard output back; what a child started meanwhile writes still
    // goes to the file.
    void Restore()
    {
        if (saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        saved = -1;
    }

private:
    korvtest::TempDir folder;
    juce::File file = folder.file("stdout.txt");
    int saved = -1;
};

} // namespace

TEST_F(ControlChannel, ALaterStartHandsItsFileOverAndTheRunningProgramOpensIt)
{
    korvtest::TempDir files;
    const juce::File program = files.file("part two.gcode");
    ASSERT_TRUE(program.replaceWithText("G0 X1\n"));
    Enable(3);
    // Named relative to the later start's own folder.
    const juce::File before = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(files.dir().setAsCurrentWorkingDirectory());
    juce::String error;
    const bool handed = SendCommandLineToRunningInstance(socketPath, {"part two.gcode"}, &error);
    before.setAsCurrentWorkingDirectory();
    ASSERT_TRUE(handed) << error;
    EXPECT_TRUE(PumpUntil([&] { return !shell.calls.empty(); }));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Open(" + program.getFullPathName().toStdString() + ")"}));
}

TEST_F(ControlChannel, AHandedOverLineGoesToTheProtocolWithAnswersOnStandardOutputOnly)
{
    Client watcher(socketPath);
    machine.machine[0] = 8.25;
    StdoutCapture out;
    juce::String error;
    ASSERT_TRUE(SendCommandLineToRunningInstance(socketPath, {"posmachinex"}, &error)) << error;
    EXPECT_TRUE(PumpUntil([&] { return juce::File(out.Path()).loadFileAsString().contains("8.250000"); }));
    // The watcher's own query is the only reply on the socket.
    EXPECT_EQ(SendAndSync(watcher, ""), "");
    EXPECT_NE(out.Take().find("8.250000\n"), std::string::npos);
}

TEST(CommandLineHandover, NobodyListeningMeansThisStartRunsTheProgram)
{
    korvtest::TempDir sockets;
    juce::String error;
    EXPECT_FALSE(SendCommandLineToRunningInstance(sockets.file("control.sock").getFullPathName().toStdString(),
                                                  {"x.gcode"}, &error));
    EXPECT_TRUE(error.contains("cannot connect")) << error;
    EXPECT_FALSE(SendCommandLineToRunningInstance(sockets.file("control.sock").getFullPathName().toStdString(),
                                                  {juce::String::repeatedString("y", 1100)}, &error));
    EXPECT_TRUE(error.contains("too long")) << error;
}

TEST(CommandLineHandover, ArgumentsAreQuotedSoTheyComeApartAgain)
{
    const juce::StringArray cases[] = {
        {"file.gcode"},
        {"/tmp/with blank.gcode"},
        {"a\"b", "c\\\"d", "tail\\", "back\\slash"},
        {"", "two  blanks", "\ttab"},
        {"/P", "Mill", "start"},
    };
    for (const juce::StringArray& arguments : cases) {
        juce::StringArray split = SplitCommandLine("program " + JoinCommandLine(arguments));
        split.remove(0);
        EXPECT_EQ(split, arguments) << JoinCommandLine(arguments);
    }
    EXPECT_EQ(JoinCommandLine({"/tmp/with blank.gcode"}), "\"/tmp/with blank.gcode\"");
}

TEST(CommandLineHandover, TheMarkOnlyOpensAHandOverLine)
{
    juce::String text;
    EXPECT_TRUE(ReadHandOverLine(HandOverLine(juce::String::fromUTF8("caf\xC3\xA9 start")), text));
    EXPECT_EQ(text, juce::String::fromUTF8("caf\xC3\xA9 start")); // UTF-8, not Windows-1252
    EXPECT_FALSE(ReadHandOverLine("commandline start", text));
    EXPECT_FALSE(ReadHandOverLine("\x01" "command", text));
    EXPECT_FALSE(ReadHandOverLine("", text));
}

TEST_F(ControlChannel, CommandLinesFollowTheStartRules)
{
    korvtest::TempDir files;
    const juce::File program = files.file("p.gcode");
    ASSERT_TRUE(program.replaceWithText("G0\n"));
    const juce::String quoted = "\"" + program.getFullPathName() + "\"";

    HandleCommandLine(quoted); // "File/Open ..." disabled: nothing
    PumpPending();
    EXPECT_TRUE(shell.calls.empty());
    Enable(3);
    HandleCommandLine(quoted);
    PumpPending();
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Open(" + program.getFullPathName().toStdString() + ")"}));
    shell.calls.clear();

    Enable(230);
    HandleCommandLine("/home/u/Mill.settings start"); // the text after ".settings" and one more character
    PumpPending();
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"Start()"}));
    HandleCommandLine("\"/home/u/Mill.SETTINGS\" start"); // " start" with its blank: no keyword
    HandleCommandLine("x.settings");                      // empty text
    HandleCommandLine(files.dir().getFullPathName());     // a folder: text, which matches nothing
    HandleCommandLine("HIDE");
    PumpPending();
    EXPECT_TRUE(rig.Take().empty());
    EXPECT_TRUE(shell.calls.empty());
    HandleCommandLine("hide");
    PumpPending();
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Hide()"}));
}

// ---- The protocol's client tool ----------------------------------------------

namespace {

// control-send run to its end: its exit status and what it wrote where.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun RunControlSend(const std::vector<std::string>& arguments)
{
    korvtest::TempDir folder;
    const std::string outPath = folder.file("out.txt").getFullPathName().toStdString();
    const std::string errPath = folder.file("err.txt").getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{"control-send"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ToolRun run;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, KORV_CONTROL_SEND, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "not started";
        return run;
    }
    int status = 0;
    // The tool may wait for answers that need the message thread: keep it running.
    if (!PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = juce::File(outPath).loadFileAsString().toStdString();
    run.err = juce::File(errPath).loadFileAsString().toStdString();
    return run;
}

// A program stand-in on the socket that takes one connection and answers
// nothing: it keeps still, hangs up once the line has come (the client
// reads the end of the stream), or hangs up leaving the line unread (the
// client meets a reset).
class MuteServer {
public:
    enum class Mode { KeepsStill, HangsUp, HangsUpUnread };

    MuteServer(const std::string& path, Mode mode) : mode(mode)
    {
        std::string error;
        server = Platform::ControlServer::Listen(path, error);
        EXPECT_NE(server, nullptr) << error;
        if (server != nullptr)
            thread = std::thread([this] { Run(); });
    }
    ~MuteServer()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

private:
    void Run()
    {
        std::unique_ptr<Platform::ControlConnection> connection;
        std::vector<bool> ready;
        std::string refusal;
        while (!stop && connection == nullptr) {
            Platform::WaitAnyReadable({server->Descriptor()}, 50, ready);
            connection = server->Accept(refusal);
        }
        while (!stop && connection != nullptr && !connection->WaitReadable(50)) {
        }
        if (mode == Mode::HangsUp) {
            char buffer[256];
            while (connection != nullptr && connection->Receive(buffer, sizeof buffer) > 0) {
            }
        }
        if (mode != Mode::KeepsStill)
            connection.reset();
        while (!stop)
            Platform::WaitAnyReadable({server->Descriptor()}, 50, ready);
    }

    const Mode mode;
    std::unique_ptr<Platform::ControlServer> server;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

TEST_F(ControlChannel, ControlSendPrintsOneReplyPerAnsweredLine)
{
    machine.machine[0] = 1.25;
    machine.input = 0x5;
    Enable(226);
    const ToolRun run = RunControlSend({"--socket", socketPath, "--timeout", "5000", "posx", "param 100=3",
                                        "param 100", "POSX", "gcode G0 X1|G1 X2", "input",
                                        "mdi " + std::string(1100, 'z')});
    EXPECT_EQ(run.out, "1.250000\n3.000000\n00000005\n");
    // Two lines were not taken: the unknown one is not even sent.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("\"POSX\" is not a line the program knows; not sent"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("was not taken: " + std::string(ControlSocketChannel::TooLongReply())), std::string::npos)
        << run.err;
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"GCode(G0 X1\nG1 X2)"}));

    const ToolRun taken = RunControlSend({"--socket", socketPath, "estop", "param 101=1", "posx"});
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(taken.out, "1.250000\n");
    EXPECT_EQ(taken.err, "");
    const ToolRun disabled = RunControlSend({"--socket", socketPath, "start", "posx"});
    EXPECT_EQ(disabled.exitCode, 1);
    EXPECT_EQ(disabled.err, "control-send: \"start\" was not taken: Not taken: \"start\" is disabled now\n");
    EXPECT_EQ(disabled.out, "1.250000\n"); // the next line still went
}

// Every place taken: the tool's query is refused, and it says so instead of
// printing the refusal as the answer; its "estop" is taken all the same.
TEST_F(ControlChannel, ControlSendSaysWhenItsLineIsRefused)
{
    rig.machine.MakeReady();
    idleGraceMs = 600000;
    newcomerWaitMs = 200;
    RemakeCommand();
    std::vector<std::unique_ptr<Client>> served = ServedClients(socketPath, 8, machine);
    const ToolRun refused = RunControlSend({"--socket", socketPath, "isestop", "posx"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "control-send: \"isestop\" was refused: " + std::string(ControlSocketChannel::RefusedReply())
                               + "\n");
    const ToolRun stop = RunControlSend({"--socket", socketPath, "estop"});
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    commandtest::CallLog seen;
    EXPECT_TRUE(RigSees(rig, "SetEmergencyStop(true)", seen));
}

TEST(ControlSend, SaysWhenTheProgramDoesNotAnswerHangsUpOrResets)
{
    struct Case {
        MuteServer::Mode mode;
        std::string told;
    };
    const Case cases[] = {
        {MuteServer::Mode::KeepsStill, "control-send: \"isestop\" got no answer within 300 ms\n"},
        {MuteServer::Mode::HangsUp, "control-send: \"isestop\" got no answer: the program closed the connection\n"},
        {MuteServer::Mode::HangsUpUnread,
         "control-send: \"isestop\" got no answer: the connection was reset (Connection reset by peer)\n"},
    };
    for (const Case& c : cases) {
        korvtest::TempDir sockets;
        const std::string path = sockets.file("control.sock").getFullPathName().toStdString();
        MuteServer server(path, c.mode);
        const ToolRun run = RunControlSend({"--socket", path, "--timeout", "300", "isestop", "estop"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.told); // and the run ends there: "estop" is not sent into the void
    }
}
