// Reads arbitrary bytes as a captured camera buffer. The first byte picks
// the pixel format (YUYV, MJPEG, RGB24, BGR24), the next two the width and
// height in units of 8 pixels, the rest is the buffer. Beyond not crashing:
// a conversion either gives a whole frame (width x height x 3 bytes,
// within the size a JPEG may declare) or a message, and a failed one leaves
// the frame as it was.
#include "FuzzCheck.h"

#include "platform/camera/FormatChoice.h"
#include "platform/camera/PixelConvert.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint32_t formats[4] = {Camera::kFourccYuyv, Camera::kFourccMjpeg, Camera::kFourccRgb24,
                                      Camera::kFourccBgr24};
    const std::uint32_t fourcc = formats[data[0] % 4];
    const int width = (data[1] % 64) * 8;
    const int height = (data[2] % 64) * 8;
    Camera::Frame frame;
    frame.width = -1;
    std::string error;
    const bool converted = Camera::ConvertToRgb(fourcc, data + 3, size - 3, width, height, 0, frame, error);
    if (converted) {
        Check(error.empty());
        Check(frame.width > 0 && frame.height > 0);
        Check(frame.width <= Camera::kMaxDecodedSide && frame.height <= Camera::kMaxDecodedSide);
        Check(frame.rgb.size() == static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3);
    } else {
        Check(!error.empty());
        Check(frame.width == -1 && frame.rgb.empty());
    }
    return 0;
}
