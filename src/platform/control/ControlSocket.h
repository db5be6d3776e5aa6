#pragma once
// The control socket: a Unix-domain stream socket through which other
// programs of the same user send text lines to the running program and read
// its replies.
//
// Where it lives: "control.sock" in the user's runtime folder
// (RuntimeFolder.h: $XDG_RUNTIME_DIR/korvander, or a folder of this user in
// the temporary folder). The folder is the user's own with mode 0700 and the
// socket has mode 0600,
// so no other user reaches it; the server still checks every peer's uid
// (SO_PEERCRED) and refuses one that is not ours.
//
// A path that exists is never taken over unless it is a socket of ours that
// nobody listens on (a stale one left by a program that ended): a file, a
// folder, a link, another user's socket or a live socket make Listen fail
// with a message, and the path is left as it is.
//
// Every call is bounded: nothing here waits longer than the time it is given.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace Platform {

struct ControlSocketLocation {
    std::string folder; // absolute, no trailing '/'
    std::string path;   // folder + "/control.sock"
};

// The location for this user from the environment (see above), as a client
// finds it: nothing is made.
ControlSocketLocation DefaultControlSocketLocation();

// Whether path is a real folder (not a link) of this user that no other
// user may enter or change (no group or other bits); false with the reason
// in error otherwise. The program and its clients hold the socket's folder
// to this.
bool CheckPrivateFolder(const std::string& path, std::string& error);

// Makes folder ready to hold the socket: created with mode 0700 when missing
// (its parent must exist); an existing one must be a real folder (not a
// link) owned by this user, and its mode is tightened to 0700. False with
// the reason in error otherwise.
bool PrepareControlFolder(const std::string& folder, std::string& error);

// One connected stream socket (either end). Closed with the object.
class ControlConnection {
public:
    ~ControlConnection();
    ControlConnection(const ControlConnection&) = delete;
    ControlConnection& operator=(const ControlConnection&) = delete;

    int Descriptor() const { return fd; }
    // The peer's user id as the kernel reports it; -1 when unknown.
    uid_t PeerUid() const { return peerUid; }

    // Reads waiting bytes without blocking: the count read, 0 when the peer
    // closed its side, -1 when nothing is waiting, -2 on a failure.
    long Receive(void* buffer, size_t capacity);
    // Waits at most timeoutMs for bytes or the peer's close.
    bool WaitReadable(int timeoutMs);
    // Writes every byte within timeoutMs; false when the time ran out or the
    // peer is gone (part of the bytes may then have been written).
    bool SendAll(const void* data, size_t length, int timeoutMs);
    // Ends the writing side (the peer reads the end of the stream).
    void ShutdownWrite();
    // Reads a reply: waits at most timeoutMs for its first bytes, then takes
    // what follows until quietMs pass without more, or until complete (when
    // given) says the reply is whole. False when nothing came (the time ran
    // out or the peer closed first).
    bool ReadReply(int timeoutMs, int quietMs, std::string& reply,
                   const std::function<bool(const std::string&)>& complete = {});
    // How a ReadReply ended: with bytes, or why none came.
    enum class ReplyEnd { Answered, TimedOut, Closed, Failed };
    ReplyEnd ReadReplyEnd(int timeoutMs, int quietMs, std::string& reply,
                          const std::function<bool(const std::string&)>& complete = {});
    // The reason of the last failed Receive or SendAll ("Connection reset by
    // peer"); empty when none failed.
    const std::string& FailureText() const { return failure; }

private:
    friend class ControlServer;
    friend std::unique_ptr<ControlConnection> ConnectControlSocket(const std::string&, int, std::string&);
    ControlConnection(int descriptor, uid_t peer) : fd(descriptor), peerUid(peer) {}
    int fd;
    uid_t peerUid;
    std::string failure;
};

class ControlServer {
public:
    // Listens at path (its folder must be ready, PrepareControlFolder). Null
    // with the reason in error when the path is taken (see above) or the
    // socket cannot be made.
    static std::unique_ptr<ControlServer> Listen(const std::string& path, std::string& error);
    // Closes the socket and removes its path, as long as the path is still
    // the socket this server made.
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    int Descriptor() const { return fd; }
    const std::string& Path() const { return path; }

    // Takes one waiting connection without blocking. Null when none is
    // waiting, or when the peer is not of this user: that connection is
    // closed at once and refusal names it.
    std::unique_ptr<ControlConnection> Accept(std::string& refusal);

private:
    ControlServer(int descriptor, std::string socketPath, dev_t device, ino_t inode)
        : fd(descriptor), path(std::move(socketPath)), boundDevice(device), boundInode(inode)
    {
    }
    int fd;
    std::string path;
    dev_t boundDevice;
    ino_t boundInode;
};

// Connects to the socket at path within timeoutMs, as a client that trusts
// only a program of its own user: the socket's folder must pass
// CheckPrivateFolder, the socket must be this user's, and the peer the
// kernel reports (SO_PEERCRED) must run as this user. Null with the reason
// in error when one of these fails, nobody listens there or the path is not
// a socket; nothing has been sent then.
std::unique_ptr<ControlConnection> ConnectControlSocket(const std::string& path, int timeoutMs, std::string& error);

// Waits at most timeoutMs until one of the descriptors has something to read
// (or its peer closed); ready[i] tells which. False when none became ready.
// A descriptor of -1 is left out.
bool WaitAnyReadable(const std::vector<int>& descriptors, int timeoutMs, std::vector<bool>& ready);

// A descriptor that another thread makes readable to end a WaitAnyReadable
// at once (an eventfd): a thread that waits for its sockets sleeps until
// something arrives or it is asked to end, not in short slices. Raised stays
// raised until Lower. Without one (Valid false) the waiter has to wake in
// slices.
class WakeDescriptor {
public:
    WakeDescriptor();
    ~WakeDescriptor();
    WakeDescriptor(const WakeDescriptor&) = delete;
    WakeDescriptor& operator=(const WakeDescriptor&) = delete;

    bool Valid() const { return fd >= 0; }
    int Descriptor() const { return fd; }
    // Any thread.
    void Raise();
    void Lower();

private:
    int fd;
};

} // namespace Platform
