// The control socket: its private folder and mode, what it
// refuses to take over, and the peer check.
#include "platform/control/ControlSocket.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Platform::ConnectControlSocket;
using Platform::ControlConnection;
using Platform::ControlServer;

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool IsSocket(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A private folder with the socket's path inside it.
struct SocketFolder {
    korvtest::TempDir temp;
    std::string folder = temp.dir().getChildFile("korvander").getFullPathName().toStdString();
    std::string path = folder + "/control.sock";

    SocketFolder()
    {
        std::string error;
        EXPECT_TRUE(Platform::PrepareControlFolder(folder, error)) << error;
    }
};

// Reads what arrives within timeoutMs (until the peer closes or falls quiet).
std::string ReadReply(ControlConnection& connection, int timeoutMs = 2000)
{
    std::string text;
    char buffer[4096];
    if (!connection.WaitReadable(timeoutMs))
        return text;
    for (;;) {
        const long got = connection.Receive(buffer, sizeof buffer);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// A socket bound at path and closed again without removing it: what a
// program that ended without cleaning up leaves behind.
void LeaveStaleSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

} // namespace

TEST(ControlSocketFolder, IsMadePrivateAndOnlyAFolderOfThisUserIsTaken)
{
    korvtest::TempDir temp;
    const std::string folder = temp.dir().getChildFile("sock").getFullPathName().toStdString();
    std::string error;
    ASSERT_TRUE(Platform::PrepareControlFolder(folder, error)) << error;
    EXPECT_EQ(ModeOf(folder), 0700u);

    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(Platform::PrepareControlFolder(folder, error)) << error;
    EXPECT_EQ(ModeOf(folder), 0700u); // tightened

    const std::string link = temp.dir().getChildFile("link").getFullPathName().toStdString();
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    EXPECT_FALSE(Platform::PrepareControlFolder(link, error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;

    const juce::File file = temp.file("plain");
    ASSERT_TRUE(file.replaceWithText("x"));
    EXPECT_FALSE(Platform::PrepareControlFolder(file.getFullPathName().toStdString(), error));
    EXPECT_FALSE(Platform::PrepareControlFolder("relative", error));

    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(Platform::PrepareControlFolder(folder, error));
    EXPECT_NE(error.find("belongs to user 65534"), std::string::npos) << error;
    EXPECT_EQ(ModeOf(folder), 0700u); // left alone
}

TEST(ControlSocketServer, SocketIsPrivateAndGoesWithTheServer)
{
    SocketFolder place;
    std::string error;
    std::unique_ptr<ControlServer> server = ControlServer::Listen(place.path, error);
    ASSERT_NE(server, nullptr) << error;
    EXPECT_TRUE(IsSocket(place.path));
    EXPECT_EQ(ModeOf(place.path), 0600u);
    EXPECT_EQ(ModeOf(place.folder), 0700u);
    server.reset();
    EXPECT_FALSE(juce::File(place.path).exists());
}

TEST(ControlSocketServer, APathThatIsNotAStaleSocketOfOursIsNeverTakenOver)
{
    SocketFolder place;
    std::string error;
    const juce::File squat(place.path);

    ASSERT_TRUE(squat.replaceWithText("someone's file"));
    EXPECT_EQ(ControlServer::Listen(place.path, error), nullptr);
    EXPECT_NE(error.find("is not a socket of this user"), std::string::npos) << error;
    EXPECT_EQ(squat.loadFileAsString(), "someone's file");
    ASSERT_TRUE(squat.deleteFile());

    ASSERT_TRUE(juce::File(place.folder).getChildFile("elsewhere").createDirectory());
    ASSERT_EQ(::symlink((place.folder + "/elsewhere").c_str(), place.path.c_str()), 0);
    EXPECT_EQ(ControlServer::Listen(place.path, error), nullptr);
    EXPECT_TRUE(squat.isSymbolicLink());
    ASSERT_EQ(::unlink(place.path.c_str()), 0);

    std::unique_ptr<ControlServer> first = ControlServer::Listen(place.path, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(ControlServer::Listen(place.path, error), nullptr); // someone listens there
    EXPECT_NE(error.find("already listens"), std::string::npos) << error;
    EXPECT_TRUE(IsSocket(place.path)); // the first one's socket stays
    std::unique_ptr<ControlConnection> client = ConnectControlSocket(place.path, 1000, error);
    EXPECT_NE(client, nullptr) << error;
}

TEST(ControlSocketServer, AStaleSocketOfOursIsReplaced)
{
    SocketFolder place;
    LeaveStaleSocket(place.path);
    ASSERT_TRUE(IsSocket(place.path));
    std::string error;
    std::unique_ptr<ControlServer> server = ControlServer::Listen(place.path, error);
    ASSERT_NE(server, nullptr) << error;
    std::unique_ptr<ControlConnection> client = ConnectControlSocket(place.path, 1000, error);
    ASSERT_NE(client, nullptr) << error;
    EXPECT_EQ(client->PeerUid(), ::geteuid());
}

TEST(ControlSocketServer, AStaleSocketOfAnotherUserStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a socket of another user needs root to make";
    SocketFolder place;
    LeaveStaleSocket(place.path);
    ASSERT_EQ(::lchown(place.path.c_str(), kOtherUser, kOtherUser), 0);
    std::string error;
    EXPECT_EQ(ControlServer::Listen(place.path, error), nullptr);
    EXPECT_TRUE(IsSocket(place.path));
}

TEST(ControlSocketServer, AReplacedPathIsLeftToItsNewOwner)
{
    SocketFolder place;
    std::string error;
    std::unique_ptr<ControlServer> server = ControlServer::Listen(place.path, error);
    ASSERT_NE(server, nullptr) << error;
    ASSERT_EQ(::unlink(place.path.c_str()), 0);
    ASSERT_TRUE(juce::File(place.path).replaceWithText("new"));
    server.reset();
    EXPECT_TRUE(juce::File(place.path).existsAsFile());
}

TEST(ControlSocketServer, ConnectionsCarryBytesBothWaysAndNoticeTheClose)
{
    SocketFolder place;
    std::string error;
    std::unique_ptr<ControlServer> server = ControlServer::Listen(place.path, error);
    ASSERT_NE(server, nullptr) << error;
    EXPECT_EQ(server->Accept(error), nullptr); // nobody yet
    EXPECT_TRUE(error.empty());

    std::unique_ptr<ControlConnection> client = ConnectControlSocket(place.path, 1000, error);
    ASSERT_NE(client, nullptr) << error;
    std::vector<bool> ready;
    ASSERT_TRUE(Platform::WaitAnyReadable({server->Descriptor()}, 2000, ready));
    std::unique_ptr<ControlConnection> served = server->Accept(error);
    ASSERT_NE(served, nullptr) << error;
    EXPECT_EQ(served->PeerUid(), ::geteuid());

    ASSERT_TRUE(client->SendAll("posx\n", 5, 250));
    EXPECT_EQ(ReadReply(*served), "posx\n");
    ASSERT_TRUE(served->SendAll("1.000000", 8, 250));
    EXPECT_EQ(ReadReply(*client), "1.000000");
    client.reset();
    ASSERT_TRUE(served->WaitReadable(2000));
    char byte;
    EXPECT_EQ(served->Receive(&byte, 1), 0);
}

TEST(ControlSocketServer, AWriteToAClientThatDoesNotReadGivesUpInTime)
{
    SocketFolder place;
    std::string error;
    std::unique_ptr<ControlServer> server = ControlServer::Listen(place.path, error);
    ASSERT_NE(server, nullptr) << error;
    std::unique_ptr<ControlConnection> client = ConnectControlSocket(place.path, 1000, error);
    ASSERT_NE(client, nullptr);
    std::vector<bool> ready;
    ASSERT_TRUE(Platform::WaitAnyReadable({server->Descriptor()}, 2000, ready));
    std::unique_ptr<ControlConnection> served = server->Accept(error);
    ASSERT_NE(served, nullptr);
    const std::string flood(8 << 20, 'x'); // more than any socket buffer holds
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(served->SendAll(flood.data(), flood.size(), 100));
    // Bounded: a generous safety net, not a timing claim.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(ControlSocketClient, NobodyListeningIsAClearFailure)
{
    SocketFolder place;
    std::string error;
    EXPECT_EQ(ConnectControlSocket(place.path, 500, error), nullptr);
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
    LeaveStaleSocket(place.path);
    EXPECT_EQ(ConnectControlSocket(place.path, 500, error), nullptr);
    EXPECT_EQ(ConnectControlSocket(std::string(200, 'x'), 500, error), nullptr); // too long for a socket path
}

// A client process of another user: with the socket as made it cannot even
// reach it; with the folder and socket opened up to everyone (as a careless
// set-up might), the server itself refuses it by its uid.
TEST(ControlSocketServer, AClientOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a client as another user needs root";
    SocketFolder place;
    std::string error;
    std::unique_ptr<ControlServer> server = ControlServer::Listen(place.path, error);
    ASSERT_NE(server, nullptr) << error;
    // The temporary folder above must let the other user pass for the second case.
    ASSERT_EQ(::chmod(juce::File(place.folder).getParentDirectory().getFullPathName().toRawUTF8(), 0755), 0);

    // Exit code 0: connected, sent a line and saw the connection closed with
    // nothing read; 1: the connect itself was refused; 2: anything else.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", place.path.c_str());
    auto runAsOtherUser = [&]() -> int {
        // The child only makes system calls: the test program has threads.
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(1);
            // The server may have closed first: a failed send must not end
            // the child by SIGPIPE.
            if (::send(fd, "posx\n", 5, MSG_NOSIGNAL) != 5) {
            }
            char buffer[16];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            ::_exit(got <= 0 ? 0 : 2);
        }
        // Serve: the refusal closes the other user's connection.
        int status = 0;
        std::string refusal;
        for (int round = 0; round < 100; ++round) {
            std::vector<bool> ready;
            if (Platform::WaitAnyReadable({server->Descriptor()}, 100, ready)) {
                EXPECT_EQ(server->Accept(refusal), nullptr);
                if (!refusal.empty())
                    break;
            }
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
        }
        EXPECT_NE(refusal.find("user 65534 was refused"), std::string::npos) << refusal;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    };

    EXPECT_EQ(runAsOtherUser(), 1); // the private folder keeps it out

    ASSERT_EQ(::chmod(place.folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(place.path.c_str(), 0666), 0);
    EXPECT_EQ(runAsOtherUser(), 0); // reached the socket, refused by the server
}

namespace {

// A listener at path in a child process that becomes user (when not our
// own) before it listens; exits with 0 when no byte reached it within a
// while, 1 when one did, 2 on a failure of its own.
pid_t FakeListener(const std::string& path, uid_t user, int readyPipe)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The child only makes system calls: the test program has threads.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ::_exit(2);
    if (user != ::geteuid() && (::setgid(user) != 0 || ::setuid(user) != 0))
        ::_exit(2);
    // The peer's credentials a client sees are the listener's at listen().
    if (::listen(fd, 4) != 0)
        ::_exit(2);
    (void) !::write(readyPipe, "r", 1);
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 3000) <= 0)
        ::_exit(0); // nobody even connected
    const int client = ::accept(fd, nullptr, nullptr);
    char byte;
    pollfd data{client, POLLIN, 0};
    const bool got = ::poll(&data, 1, 3000) > 0 && ::read(client, &byte, 1) == 1;
    ::_exit(got ? 1 : 0);
}

int WaitExit(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

// The client's refusal, and whether the listener got nothing.
struct Contact {
    bool connected = false;
    std::string error;
    int listener = -1;
};

Contact TryToReach(const std::string& path, uid_t listenerUser)
{
    int pipe[2];
    Contact contact;
    if (::pipe(pipe) != 0)
        return contact;
    const pid_t pid = FakeListener(path, listenerUser, pipe[1]);
    char ready = 0;
    pollfd wait{pipe[0], POLLIN, 0};
    if (::poll(&wait, 1, 20000) > 0 && ::read(pipe[0], &ready, 1) == 1) {
        std::unique_ptr<ControlConnection> client = ConnectControlSocket(path, 1000, contact.error);
        contact.connected = client != nullptr;
        if (client != nullptr)
            client->SendAll("isestop\n", 8, 1000);
    }
    contact.listener = WaitExit(pid);
    ::close(pipe[0]);
    ::close(pipe[1]);
    return contact;
}

} // namespace

// The client sends nothing to a socket that could be another user's: a
// folder open to others or of another user, a socket of another user, a
// listener running as another user (each as a fake listener would set it
// up to catch lines meant for the program).
TEST(ControlSocketClient, SendsNothingWhereAnotherUserCouldListen)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders and listeners of another user need root to make";
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t listener;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder open to others", 0755, ::geteuid(), ::geteuid(), "open to other users"},
        {"a folder of another user", 0700, kOtherUser, ::geteuid(), "belongs to user 65534"},
        {"a listener of another user", 0700, ::geteuid(), kOtherUser, "runs as user 65534"},
    };
    for (const Case& c : cases) {
        SocketFolder place;
        // The other user's listener binds before it becomes that user: the
        // folder lets it pass to listen.
        ASSERT_EQ(::chmod(place.folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(place.folder.c_str(), c.folderOwner, c.folderOwner), 0);
        const Contact contact = TryToReach(place.path, c.listener);
        EXPECT_FALSE(contact.connected) << c.what;
        EXPECT_NE(contact.error.find(c.reason), std::string::npos) << c.what << ": " << contact.error;
        EXPECT_EQ(contact.listener, 0) << c.what << ": the listener got a line or failed";
    }
    // The same listener of our own user is reached and gets the line.
    SocketFolder place;
    const Contact own = TryToReach(place.path, ::geteuid());
    EXPECT_TRUE(own.connected) << own.error;
    EXPECT_EQ(own.listener, 1);
}

TEST(ControlSocketClient, ASocketOfAnotherUserIsNotConnectedTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a socket of another user needs root to make";
    SocketFolder place;
    std::string error;
    std::unique_ptr<ControlServer> server = ControlServer::Listen(place.path, error);
    ASSERT_NE(server, nullptr) << error;
    ASSERT_EQ(::lchown(place.path.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(ConnectControlSocket(place.path, 1000, error), nullptr);
    EXPECT_NE(error.find("not a socket of this user"), std::string::npos) << error;
    std::vector<bool> ready;
    EXPECT_FALSE(Platform::WaitAnyReadable({server->Descriptor()}, 200, ready)); // nobody knocked
}

// A raised wake descriptor ends a wait at once, from any thread, and stays
// raised until lowered; a descriptor of -1 in the list is left out.
TEST(WakeDescriptor, ARaisedWakeEndsTheWaitUntilLowered)
{
    Platform::WakeDescriptor wake;
    ASSERT_TRUE(wake.Valid());
    std::vector<bool> ready;
    EXPECT_FALSE(Platform::WaitAnyReadable({-1, wake.Descriptor()}, 0, ready));
    std::thread raiser([&] { wake.Raise(); });
    raiser.join();
    wake.Raise(); // twice is still raised once
    for (int look = 0; look < 2; ++look) {
        ASSERT_TRUE(Platform::WaitAnyReadable({-1, wake.Descriptor()}, 60000, ready)) << look;
        EXPECT_EQ(ready, (std::vector<bool>{false, true})) << look;
    }
    wake.Lower();
    EXPECT_FALSE(Platform::WaitAnyReadable({-1, wake.Descriptor()}, 0, ready));
}
