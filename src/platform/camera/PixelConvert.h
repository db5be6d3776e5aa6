#pragma once
// Captured buffers turned into RGB frames. A buffer that is too short for
// its size, or a JPEG that is damaged (libjpeg reports an error or even a
// warning, such as data ending early), gives false with the reason; the
// frame is then left as it was.
#include "platform/camera/CameraBackend.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Camera {

// One buffer of the given pixel format. width and height are the format's
// (a JPEG carries its own and must not exceed kMaxDecodedSide); bytesPerLine
// is the driver's row length for the uncompressed formats (0: packed).
bool ConvertToRgb(uint32_t fourcc, const uint8_t* data, std::size_t bytes, int width, int height, int bytesPerLine,
                  Frame& out, std::string& error);

// YUYV (4:2:2, Y0 U Y1 V per two pixels), BT.601 with limited range.
bool YuyvToRgb(const uint8_t* data, std::size_t bytes, int width, int height, int bytesPerLine, Frame& out,
               std::string& error);
// A Motion-JPEG frame; frames without Huffman tables use the standard ones.
bool JpegToRgb(const uint8_t* data, std::size_t bytes, Frame& out, std::string& error);
// Packed 24-bit pixels, red first (RGB24) or blue first (BGR24).
bool Packed24ToRgb(const uint8_t* data, std::size_t bytes, int width, int height, int bytesPerLine, bool blueFirst,
                   Frame& out, std::string& error);

// The largest width or height a JPEG frame may declare.
inline constexpr int kMaxDecodedSide = 8192;

} // namespace Camera
