/*
 * Finds boards over UDP from a background thread. Each round of run waits, sends one numbered
 * identify request, then reads replies until the line goes quiet, passing each record that
 * ParseReply accepts to the owning list. The sequence number ties replies to the current round, so
 * late answers to an earlier request are dropped. The settings and target must be in place before
 * the thread starts, since run reads them without a lock.
 */
#include "controllers/discovery/NetEnum.h"
#include "controllers/discovery/ControllerList.h"
#include "controllers/discovery/ControllerModels.h"
#include "controllers/transport/Frame.h"

#include <cstring>

namespace {

constexpr char kBroadcastAddress[] = "255.255.255.255";

// Reply fields besides the header.
constexpr int kSubType = 8;
constexpr int kSerial = 12;
constexpr int kVersion = 16;
constexpr int kDhcp = 20;
// The six MAC bytes lie at 21 to 26; byte 27 is not read before the address at 28.
constexpr int kMac = 21;
constexpr int kAddress = 28;
constexpr int kNetmask = 32;
constexpr int kPort = 36;

constexpr int kFirstSubType = 6; // 6..9: models 49..52
constexpr int kLastSubType = 9;
constexpr int kFirstModel = 49;

// Room for one byte more than a reply, so that a longer datagram is seen as such.
constexpr int kReceiveCapacity = 1024;

} // namespace

NetEnum::NetEnum(ControllerList& list) : juce::Thread("NetEnum"), owner(list) {}

NetEnum::~NetEnum()
{
    // The thread uses owner and this object's fields, so it has to end before they go away.
    stopThread(ControllerList::kDiscoveryStopWaitMs);
}

void NetEnum::SetTarget(const juce::String& host, int port)
{
    targetHost = host;
    targetPort = port;
}

void NetEnum::BuildRequest(uint8_t request[kRequestSize], uint8_t sequence)
{
    std::memset(request, 0, kRequestSize);
    request[0] = Frame::kRequestMark;
    request[Frame::kCommand] = 0x01;
    request[Frame::kParam2] = 0xFF;
    request[Frame::kSequence] = sequence;
    // Computed last, over the filled-in request; a field changed after this would no longer match
    // it.
    request[Frame::kChecksum] = Frame::Checksum(request);
}

bool NetEnum::ParseReply(const uint8_t* data, int length, uint8_t sequence, const juce::String& sender,
                         DeviceInfo& out)
{
    // The length is tested before any byte is read, so a failed read with a negative length, or a
    // short datagram, never reaches the field reads below.
    if (data == nullptr || length != kRequestSize || data[0] != Frame::kDone || data[Frame::kCommand] != 0x01
        || data[Frame::kSequence] != sequence || data[Frame::kChecksum] != Frame::Checksum(data))
        return false;
    const int32_t subType = Frame::GetI32(data, kSubType);
    if (subType < kFirstSubType || subType > kLastSubType)
        return false;
    const uint32_t ip = Frame::GetU32(data, kAddress);
    if (sender != FormatIPAddress(ip))
        return false;
    // Nothing is written to out until every check has passed; a refused reply leaves the caller's
    // record as it was.
    out.Reset();
    out.reachable = true;
    out.kind = kKindNetBoard;
    // Subtype 7, for example, gives 49 + (7 - 6) = 50, the "Korvander HALDEN3/4" row of the model
    // table.
    out.model = kFirstModel + (subType - kFirstSubType);
    out.serial = Frame::GetI32(data, kSerial);
    out.version = Frame::GetI32(data, kVersion);
    out.dhcp = data[kDhcp] != 0;
    // The bytes are ORed in, lowest first, so this counts on Reset having cleared mac.
    for (int i = 0; i < 6; ++i)
        out.mac |= static_cast<uint64_t>(data[kMac + i]) << (8 * i);
    out.ip = ip;
    out.netmask = Frame::GetU32(data, kNetmask);
    out.port = Frame::GetI32(data, kPort);
    out.ident = "IP:" + FormatIPAddress(ip) + ":" + juce::String(out.port) + " MAC:" + FormatMACAddress(out.mac);
    return true;
}

void NetEnum::run()
{
    juce::DatagramSocket socket(true);
    // Must come before the bind to have effect; it lets other sockets that also allow reuse share
    // the discovery port.
    socket.setEnablePortReuse(true);
    const bool bound = adapterIP != 0 ? socket.bindToPort(discoveryPort, FormatIPAddress(adapterIP))
                                      : socket.bindToPort(discoveryPort);
    if (!bound) {
        socket.shutdown();
        return;
    }
    const juce::String host = targetHost.isNotEmpty() ? targetHost : juce::String(kBroadcastAddress);
    const int port = targetHost.isNotEmpty() ? targetPort : discoveryPort;
    uint8_t request[kRequestSize];
    uint8_t reply[kReceiveCapacity];
    uint8_t sequence = 0;
    bool failed = false;
    while (!failed && !threadShouldExit()) {
        // The pause comes before the first request too. stopThread wakes it early, hence the exit
        // test right after.
        wait(kBroadcastPeriodMs);
        if (threadShouldExit())
            break;
        // The number wraps from 255 to 0, which does no harm as replies are only compared for
        // equality with the current one.
        BuildRequest(request, ++sequence);
        const int writable = socket.waitUntilReady(false, kWaitMs);
        if (writable < 0)
            break;
        // Not ready in time is no error: the round is given up and the next one sends a fresh
        // sequence number. Negative results end the thread.
        if (writable == 0)
            continue;
        const int sent = socket.write(host, port, request, kRequestSize);
        if (sent < 0)
            break;
        if (sent == 0)
            continue;
        // Replies until a wait of kWaitMs stays quiet.
        while (!threadShouldExit()) {
            // The wait starts anew after each datagram, so many boards can answer one request.
            // With no answers a round takes about 250 + 100 ms.
            const int readable = socket.waitUntilReady(true, kWaitMs);
            if (readable < 0)
                failed = true;
            if (readable <= 0)
                break;
            juce::String sender;
            int senderPort = 0;
            const int length = socket.read(reply, kReceiveCapacity, false, sender, senderPort);
            DeviceInfo info;
            if (ParseReply(reply, length, sequence, sender, info))
                owner.AddOrUpdate(info);
        }
    }
    socket.shutdown();
}
