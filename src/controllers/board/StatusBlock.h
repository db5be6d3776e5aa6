#pragma once
// Offsets inside the status block and the extended status block as the
// device keeps them (the status block is reply bytes 8..211, the extended
// block reply bytes 8..499, so each offset here is the reply offset less 8).
namespace StatusBlock {

inline constexpr int kFreeSlots = 0;     // uint16
inline constexpr int kSourceIdx = 4;     // int32: id of the executing command
inline constexpr int kFlags = 8;         // bit 0 e-stop active, bit 1 event pending
inline constexpr int kMotor = 12;        // 9 x int32 steps
inline constexpr int kBacklash = 48;     // 9 x int16 steps
inline constexpr int kThc = 68;          // int32 steps
inline constexpr int kSpeed = 72;        // float
inline constexpr int kAccel = 76;        // float
inline constexpr int kSpindle = 80;      // float
inline constexpr int kOutput = 84;       // uint32
inline constexpr int kFreq = 88;         // 3 x uint32
inline constexpr int kDuty = 100;        // 3 x uint32
inline constexpr int kExtOut = 112;      // 2 x uint32
inline constexpr int kExtIn = 120;       // 2 x uint32
inline constexpr int kLimit = 128;       // uint16
inline constexpr int kInput = 130;       // uint16
inline constexpr int kJog = 132;         // uint16
inline constexpr int kJogPot = 134;      // uint16
inline constexpr int kCtrl = 136;        // uint32
inline constexpr int kAux2 = 140;        // uint16
inline constexpr int kAux4 = 142;        // uint16
inline constexpr int kSpindleIdxRpm = 144; // int32, x 100
inline constexpr int kSpindleIdxVal = 148; // uint32
inline constexpr int kSpindleRpm = 152;  // int32, x 100
inline constexpr int kSpindleDir = 156;  // int8
inline constexpr int kSpindleVal = 160;  // uint32
inline constexpr int kMpgRpm = 164;
inline constexpr int kMpgDir = 168;
inline constexpr int kMpgVal = 172;
inline constexpr int kEncRpm = 176;
inline constexpr int kEncDir = 180;
inline constexpr int kEncVal = 184;

inline constexpr unsigned kFlagEStop = 1u << 0;
inline constexpr unsigned kFlagEvent = 1u << 1;

} // namespace StatusBlock

namespace ExtendedBlock {

inline constexpr int kIndex = 4;     // int32
inline constexpr int kByteCount = 8; // uint16
inline constexpr int kItemSize = 10; // uint16
inline constexpr int kData = 12;     // the items
inline constexpr int kDataSize = 480;

inline constexpr int kLastParameterIndex = 100000; // 1..100000: numbered parameters from this number
inline constexpr int kProbeIndex = 100001;

} // namespace ExtendedBlock
