/*
 * Turns one captured buffer into packed RGB rows, three bytes a pixel. ConvertToRgb picks the
 * converter by pixel format. The uncompressed formats share ConvertRows, which checks the buffer
 * length before it sizes the output and then runs a small per-row function; JPEG data goes through
 * libjpeg into a temporary frame that replaces the caller's only on success. Either way a false
 * result comes with a message and an output frame that has not been touched.
 */
#include "platform/camera/PixelConvert.h"

#include "platform/camera/FormatChoice.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace Camera {

namespace {

// value / 256, clamped to 0 .. 255 (the fixed-point sums below).
uint8_t Clamp8(int value)
{
    if (value < 0)
        return 0;
    // 255 * 256 is 65280, the first sum whose shifted value is 255; larger sums would wrap in the
    // cast to eight bits.
    if (value >= 255 * 256)
        return 255;
    return static_cast<uint8_t>(value >> 8);
}

bool CheckSize(std::size_t bytes, int width, int height, int bytesPerLine, int packedRow, std::string& error)
{
    // Also catches a negative packedRow, which a negative width produces in ConvertRows.
    if (width <= 0 || height <= 0 || bytesPerLine < packedRow) {
        error = "the frame's size is not valid";
        return false;
    }
    // The last row needs only its pixels, not the padding after it: 640x480 YUYV with 1344 bytes
    // per line needs 1344 * 479 + 1280 = 645056 bytes.
    const std::size_t needed = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height - 1)
                               + static_cast<std::size_t>(packedRow);
    if (bytes < needed) {
        error = "the frame is short (" + std::to_string(bytes) + " of " + std::to_string(needed) + " bytes)";
        return false;
    }
    return true;
}

void Resize(Frame& out, int width, int height)
{
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
}

// ---- JPEG through libjpeg. Only plain C data lives in the frames between
// setjmp and the error handler's longjmp.

struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and OnJpegError
    // casts it to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    // libjpeg requires that error_exit does not return, so control goes back to the setjmp in
    // DecodeJpeg, with the message already stored in the struct.
    std::longjmp(error->jump, 1);
}

// A warning (corrupt data, data ending early) fails the frame too: libjpeg
// would otherwise fill what is missing with grey.
void OnJpegMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings; zero and above are trace messages, which are ignored.
    if (level < 0)
        OnJpegError(info);
}

using RowTarget = uint8_t* (*)(void* context, int width, int height);

// 0 when decoded; otherwise the message is in errorText.
int DecodeJpeg(const uint8_t* data, std::size_t bytes, RowTarget target, void* context, char* errorText,
               std::size_t errorSize)
{
    jpeg_decompress_struct info;
    JpegError error;
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to free if
    // jpeg_create_decompress itself fails.
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &OnJpegError;
    error.manager.emit_message = &OnJpegMessage;
    error.message[0] = '\0';
    // Set before the first libjpeg call that can fail, because the handlers jump here. setjmp
    // returns 0 on the direct pass and 1 after an error, from whatever depth it was raised.
    if (setjmp(error.jump) != 0) {
        std::snprintf(errorText, errorSize, "%s", error.message);
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    jpeg_read_header(&info, TRUE);
    // Has to come after jpeg_read_header, which sets a default colour space, and before
    // jpeg_start_decompress, which fixes the output layout.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Checked before target allocates anything, so a header cannot ask for more than 8192 * 8192 *
    // 3 = 201326592 bytes. Three components are what the row arithmetic below relies on.
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0
        || info.output_width > static_cast<JDIMENSION>(kMaxDecodedSide)
        || info.output_height > static_cast<JDIMENSION>(kMaxDecodedSide)) {
        std::snprintf(errorText, errorSize, "the picture's size %ux%u is not valid", info.output_width,
                      info.output_height);
        jpeg_destroy_decompress(&info);
        return 1;
    }
    const int width = static_cast<int>(info.output_width);
    uint8_t* rows = target(context, width, static_cast<int>(info.output_height));
    // jpeg_read_scanlines advances output_scanline, so each pass points row at the next packed
    // line of the target.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows + static_cast<std::size_t>(info.output_scanline) * static_cast<std::size_t>(width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

// The RowTarget for a Frame: context is the Frame to fill. The returned pointer is valid only
// until rgb is resized again, which does not happen during the decode.
uint8_t* FrameRows(void* context, int width, int height)
{
    Frame& frame = *static_cast<Frame*>(context);
    Resize(frame, width, height);
    return frame.rgb.data();
}

} // namespace

namespace {

// Checks the buffer for rows of width pixels of bytesPerPixel bytes,
// bytesPerLine apart (0: packed), sizes the frame and converts each row with
// convertRow(source row, target row).
template <typename RowConverter>
bool ConvertRows(const uint8_t* data, std::size_t bytes, int width, int height, int bytesPerLine, int bytesPerPixel,
                 Frame& out, std::string& error, RowConverter convertRow)
{
    const int packedRow = width * bytesPerPixel;
    if (bytesPerLine == 0)
        bytesPerLine = packedRow;
    // Runs before Resize, so a refused buffer leaves out unchanged.
    if (!CheckSize(bytes, width, height, bytesPerLine, packedRow, error))
        return false;
    Resize(out, width, height);
    for (int row = 0; row < height; ++row)
        convertRow(data + static_cast<std::size_t>(row) * static_cast<std::size_t>(bytesPerLine),
                   out.rgb.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 3);
    return true;
}

} // namespace

bool YuyvToRgb(const uint8_t* data, std::size_t bytes, int width, int height, int bytesPerLine, Frame& out,
               std::string& error)
{
    // Two pixels share one U and one V byte, and the loop below works in pairs; an odd width would
    // leave the last pixel of each row unwritten.
    if (width % 2 != 0) {
        error = "a YUYV frame must have an even width";
        return false;
    }
    return ConvertRows(data, bytes, width, height, bytesPerLine, 2, out, error,
                       [width](const uint8_t* source, uint8_t* target) {
                           for (int pair = 0; pair < width / 2; ++pair, source += 4) {
                               // U and V are stored with an offset of 128, so a grey pixel has d =
                               // e = 0 and gets three equal channels.
                               const int d = source[1] - 128;
                               const int e = source[3] - 128;
                               for (int half = 0; half < 2; ++half) {
                                   // Coefficients are scaled by 256 and the 128 rounds to nearest.
                                   // half selects Y0 (byte 0) or Y1 (byte 2). Y = 16 gives 128,
                                   // which becomes 0; Y = 235 gives 298 * 219 + 128 = 65390, which
                                   // Clamp8 caps at 255.
                                   const int c = 298 * (source[half * 2] - 16) + 128;
                                   *target++ = Clamp8(c + 409 * e);
                                   *target++ = Clamp8(c - 100 * d - 208 * e);
                                   *target++ = Clamp8(c + 516 * d);
                               }
                           }
                       });
}

bool Packed24ToRgb(const uint8_t* data, std::size_t bytes, int width, int height, int bytesPerLine, bool blueFirst,
                   Frame& out, std::string& error)
{
    return ConvertRows(data, bytes, width, height, bytesPerLine, 3, out, error,
                       [width, blueFirst](const uint8_t* source, uint8_t* target) {
                           if (!blueFirst) {
                               // The source is already in the order of the target, so a whole row
                               // is copied without its padding.
                               std::memcpy(target, source, static_cast<std::size_t>(width) * 3);
                               return;
                           }
                           for (int x = 0; x < width; ++x, source += 3) {
                               *target++ = source[2];
                               *target++ = source[1];
                               *target++ = source[0];
                           }
                       });
}

bool JpegToRgb(const uint8_t* data, std::size_t bytes, Frame& out, std::string& error)
{
    // ff d8 is the marker that starts a JPEG stream; other data is turned away before libjpeg is
    // set up.
    if (data == nullptr || bytes < 4 || data[0] != 0xff || data[1] != 0xd8) {
        error = "the frame is not a JPEG picture";
        return false;
    }
    // Decoding can fail after some rows have been written, so it fills a local frame, which is
    // moved to out only once complete.
    Frame decoded;
    char text[JMSG_LENGTH_MAX + 64];
    if (DecodeJpeg(data, bytes, &FrameRows, &decoded, text, sizeof text) != 0) {
        error = std::string("the JPEG frame is damaged: ") + text;
        return false;
    }
    out = std::move(decoded);
    return true;
}

bool ConvertToRgb(uint32_t fourcc, const uint8_t* data, std::size_t bytes, int width, int height, int bytesPerLine,
                  Frame& out, std::string& error)
{
    if (data == nullptr) {
        error = "the frame is empty";
        return false;
    }
    switch (fourcc) {
    case kFourccYuyv: return YuyvToRgb(data, bytes, width, height, bytesPerLine, out, error);
    case kFourccMjpeg:
    // The driver's width, height and bytesPerLine are not used here: the picture takes the size
    // its own header states.
    case kFourccJpeg: return JpegToRgb(data, bytes, out, error);
    case kFourccRgb24: return Packed24ToRgb(data, bytes, width, height, bytesPerLine, false, out, error);
    case kFourccBgr24: return Packed24ToRgb(data, bytes, width, height, bytesPerLine, true, out, error);
    default: error = "the pixel format " + FourccText(fourcc) + " cannot be shown"; return false;
    }
}

} // namespace Camera
