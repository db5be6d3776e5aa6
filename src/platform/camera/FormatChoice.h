#pragma once
// Which of the sizes a capture device offers the camera window opens it
// with: the convertible pixel format and frame size with the largest area
// whose width and height lie within the limits. Sizes come as the driver
// lists them: discrete sizes, or a stepwise (continuous: step 1) range.
#include "platform/camera/CameraBackend.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Camera {

struct SizeOffer {
    uint32_t fourcc = 0;
    bool stepwise = false;
    // Discrete: the size. Stepwise: the smallest size.
    int width = 0;
    int height = 0;
    // Stepwise only: the largest size and the steps.
    int maxWidth = 0;
    int maxHeight = 0;
    int stepWidth = 1;
    int stepHeight = 1;
};

struct FrameFormat {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
};

// The pixel formats this program turns into pictures: YUYV, Motion-JPEG
// (and JPEG), RGB24, BGR24.
bool IsConvertible(uint32_t fourcc);

// The largest convertible size within the limits; on equal areas the one
// offered first. None when no offer fits.
std::optional<FrameFormat> ChooseFormat(const std::vector<SizeOffer>& offers, const Limits& limits);

// The four characters of a pixel format ("YUYV"), printable characters only.
std::string FourccText(uint32_t fourcc);
constexpr uint32_t MakeFourcc(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8)
           | (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16)
           | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

inline constexpr uint32_t kFourccYuyv = MakeFourcc('Y', 'U', 'Y', 'V');
inline constexpr uint32_t kFourccMjpeg = MakeFourcc('M', 'J', 'P', 'G');
inline constexpr uint32_t kFourccJpeg = MakeFourcc('J', 'P', 'E', 'G');
inline constexpr uint32_t kFourccRgb24 = MakeFourcc('R', 'G', 'B', '3');
inline constexpr uint32_t kFourccBgr24 = MakeFourcc('B', 'G', 'R', '3');

} // namespace Camera
