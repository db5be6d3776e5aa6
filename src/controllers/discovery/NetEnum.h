#pragma once
// Discovery of the maker's boards on the network: the thread "NetEnum"
// broadcasts the identify request every 250 ms and hands every valid reply
// to its controller list.
#include "controllers/usb/DeviceInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class ControllerList;

class NetEnum : public juce::Thread {
public:
    static constexpr int kRequestSize = 512;
    static constexpr int kBroadcastPeriodMs = 250;
    static constexpr int kWaitMs = 100;

    explicit NetEnum(ControllerList& owner);
    ~NetEnum() override;

    // Copied from the settings before the thread starts and only read by it:
    // the local address to bind to (0 any, first octet lowest) and the UDP
    // port bound locally and broadcast to.
    uint32_t adapterIP = 0;
    int32_t discoveryPort = 0;

    // Where the requests go: the broadcast address on discoveryPort unless a
    // host and port are set here (the tests answer on the loopback address).
    // Set while the thread is not running; an empty host restores the
    // broadcast.
    void SetTarget(const juce::String& host, int port);

    void run() override;

    // The identify request with the given sequence number.
    static void BuildRequest(uint8_t request[kRequestSize], uint8_t sequence);

    // The record of a reply to the request with this sequence number. False
    // for anything else: another length, status, command or sequence, a wrong
    // checksum, an unknown board subtype, or a sender other than the address
    // the reply claims (a board answers from its own address, so a reply
    // that claims another one is forged or relayed).
    static bool ParseReply(const uint8_t* data, int length, uint8_t sequence, const juce::String& sender,
                           DeviceInfo& out);

private:
    ControllerList& owner;
    juce::String targetHost;
    int targetPort = 0;
};
