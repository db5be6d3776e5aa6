#pragma once
// A board with both bootloader generations for the firmware-update tests:
// answers the frames of the update through the transport interface, checks
// and decrypts every block it is sent, and can be told to misbehave.
#include "controllers/firmware/FirmwarePackage.h"
#include "controllers/firmware/FirmwareUpdate.h"
#include "controllers/transport/FrameTransport.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace fakeflash {

using Bytes = std::vector<uint8_t>;

// A package with a first-generation image, two segments and three keys.
Bytes MakePackage(bool withV1 = true);
// The package file's bytes with the END section's CRC set right.
void SealPackage(Bytes& package);

enum class Mode {
    Firmware,     // runs its firmware (sub-type 6)
    BootloaderV2, // waits in its second-generation bootloader
    BootloaderV1, // waits in its first-generation bootloader (sub-type 4)
    Gone,         // not on the bus
};

struct Block {
    int command;      // 0xF2 or 0xF3
    uint32_t address;
    Bytes payload;
    uint8_t flags;
};

class Board {
public:
    explicit Board(const FirmwarePackage& package, Mode mode = Mode::Firmware);

    // The open function of the update's environment.
    ControllerDevicePtr Open(const FirmwareBoardPlace& place, int& subType);

    // The reply to one request frame; empty when there is none.
    Bytes Handle(const uint8_t* request, int length);

    Mode mode;
    int32_t serial = 123;
    int32_t version = 20180612;
    int32_t versionBoot = 20170101;
    uint8_t bus = 1;
    uint64_t portPath = 0x0302;

    // Misbehaviour.
    bool comesBackAfterBootloaderSwitch = true;
    bool opens = true;           // a board present that cannot be opened
    int rejectBlock = -1;        // this block (counted from 0) is not accepted
    bool confirmWrongSerial = false;

    // What it saw.
    std::vector<Bytes> requests;
    std::vector<int> warmups;    // byte 4 of the second generation's warm-up requests
    std::vector<Block> blocks;
    int opensTried = 0;
    int guardRestarts = 0;
    int plainRestarts = 0;
    std::vector<FirmwareBoardPlace> places;

private:
    Bytes Reply(const uint8_t* request, int size) const;
    Bytes Identify(const uint8_t* request) const;
    Bytes HandleV1(const uint8_t* request);
    Bytes HandleV2(const uint8_t* request);
    bool Decrypt(const uint8_t* request, const uint8_t* keyReply, const FirmwareReplyLayout& layout, int command);

    FirmwarePackage package;
    Bytes queryV1;   // the key reply of the first generation
    Bytes confirmV2; // the key reply of the second generation
    size_t receivedV1 = 0;
    size_t receivedV2 = 0;
    int blockCount = 0;
};

// The link a device of the board talks over.
class Link : public FrameTransport {
public:
    explicit Link(Board& board) : board(board) {}
    int Send(const uint8_t* frame, int length, int timeoutMs) override;
    int Receive(uint8_t* reply, int capacity, int timeoutMs) override;

private:
    Board& board;
    Bytes pending;
};

} // namespace fakeflash
