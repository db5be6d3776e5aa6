#pragma once
// Requests outside the driver's command stream: restarting a board, sending
// it back to its first-generation bootloader, the memory check and the
// network parameters of a network board.
#include "controllers/transport/ControllerDevice.h"

#include <cstdint>

inline constexpr int kCmdNetworkParameters = 0x02; // with sub-command 1
inline constexpr int kCmdCheckMemory = 0xEE;
inline constexpr int kCmdRestart = 0xEF;
inline constexpr int kCmdBootloaderV2 = 0xF3;
inline constexpr int kRevertToV1 = 105;            // parameter 2 of 0xF3
inline constexpr int kRevertSerialOffset = 480;

// Restarts the board (0xEF without parameters).
int DevRestart(ControllerDevice* device);
// Restarts the board into its bootloader: 0xEF with the bootloader-entry
// guard the board requires in parameters 1 and 2.
int DevRestartIntoBootloader(ControllerDevice* device, uint8_t guard1, uint16_t guard2);
// Sends the board back to its first-generation bootloader (0xF3 with
// parameter 2 = 105, the serial at offset 480). Over USB the board restarts
// without answering, so the frame goes out without a reply awaited (the
// exchange then answers kDevNoReply); over the network it is an ordinary
// exchange.
int DevRevertToV1(ControllerDevice* device);
// The memory check (0xEE); the board's reply carries nothing of use.
int DevCheckMemory(ControllerDevice* device);

struct NetworkParameters {
    bool dhcp = false;
    uint8_t mac[6] = {};  // least significant byte first
    uint32_t address = 0; // first octet in the lowest byte
    uint32_t netmask = 0;
    int32_t port = 0;
};
// The network fields of an identify block (or of the reply to the network
// parameters, which repeats them at the same offsets).
NetworkParameters NetworkParametersOf(const uint8_t identifyBlock[Frame::kIdentifyBlockSize]);
// Sends new network parameters to a network board; on success its reply's
// network fields replace the device's identify block.
int DevSetNetworkParameters(ControllerDevice* device, const NetworkParameters& parameters);
