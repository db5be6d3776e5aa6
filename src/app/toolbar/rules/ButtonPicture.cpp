/*
 * Turns the bytes of a picture file into straight RGBA, picking the decoder by the leading bytes
 * and not by the file's extension. Read loads the bytes within a budget and passes them to Decode,
 * which hands them to libpng, libjpeg or giflib. On each of the three paths SizeAllowed judges the
 * header's size before Allocate makes the pixel buffer, so a small file that claims a huge picture
 * costs no pixel memory. On failure the result is false, out is an empty Picture and problem holds
 * the reason. The budget is shared by successive Read calls, so the order of the calls decides
 * which pictures still fit.
 */
#include "app/toolbar/rules/ButtonPicture.h"

#include "core/FileRead.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <csetjmp>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace ButtonPicture {

namespace {

// Gives false back so that a caller can store the reason and leave in one return statement.
bool Fail(juce::String& problem, const juce::String& reason)
{
    problem = reason;
    return false;
}

bool StartsWith(const uint8_t* bytes, size_t size, const char* magic, size_t length)
{
    // The length is tested first, so memcmp reads nothing past the end of a short or empty input.
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

// The size check every format makes from its header, before any pixel.
bool SizeAllowed(long width, long height, int64_t maxPixels, juce::String& problem)
{
    if (width <= 0 || height <= 0)
        return Fail(problem, "the picture has no pixels");
    // Must stand before the product below: with both sides at most 2048 the product is at most
    // 4194304.
    if (width > kMaxSide || height > kMaxSide)
        return Fail(problem, "the picture is " + juce::String(width) + " x " + juce::String(height)
                                 + " pixels, more than " + juce::String(kMaxSide) + " x " + juce::String(kMaxSide)
                                 + " (a button shows 64 x 64)");
    // A picture that uses up the remainder exactly still passes. With 4096 pixels left, 64 x 64 is
    // accepted and 64 x 65 (4160) is refused.
    if (int64_t(width) * height > maxPixels)
        return Fail(problem, "its " + juce::String(width) + " x " + juce::String(height)
                                 + " pixels are more than the toolbar pictures have left of their "
                                 + juce::String(kMaxTotalPixels) + " pixels together");
    return true;
}

void Allocate(Picture& out, int width, int height)
{
    out.width = width;
    out.height = height;
    // Four bytes a pixel, so 64 x 64 gives 16384 bytes. The zeros mean fully transparent, which
    // ReadGifImage relies on for the pixels it leaves out.
    out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

// ---- PNG: libpng's simplified reader, which handles its errors itself.

bool DecodePng(const uint8_t* bytes, size_t size, int64_t maxPixels, Picture& out, juce::String& problem)
{
    png_image image;
    // libpng's simplified reader wants a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0)
        return Fail(problem, "damaged PNG (" + juce::String(image.message) + ")");
    // Only the header has been read here. The finishing call is never reached on refusal, so the
    // reader's state has to be freed by hand.
    if (!SizeAllowed(static_cast<long>(image.width), static_cast<long>(image.height), maxPixels, problem)) {
        png_image_free(&image);
        return false;
    }
    // Set after the header is read, because that step stores the file's own format here. Asking
    // for RGBA makes libpng convert palette, grey and 16-bit pictures to the four bytes a pixel
    // that Allocate provides.
    image.format = PNG_FORMAT_RGBA;
    Allocate(out, static_cast<int>(image.width), static_cast<int>(image.height));
    if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
        // The text lies inside image, so it is copied before the structure is released.
        const juce::String message(image.message);
        png_image_free(&image);
        out = {};
        return Fail(problem, "damaged PNG (" + message + ")");
    }
    return true;
}

// ---- JPEG: libjpeg, whose fatal errors jump back here.

struct JpegErrors {
    // Has to stay the first member: libjpeg knows only the address of this manager, and the error
    // handler casts that address back to the whole JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. libjpeg does not expect this
// function to return, so it jumps. The message is written first, into the JpegErrors of
// DecodeJpeg's frame, which outlives the jump.
[[noreturn]] void JpegFatal(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->back, 1);
}

// Drops warnings and trace messages, which libjpeg would otherwise print. They do not stop a
// decode; fatal errors go through JpegFatal.
void JpegQuiet(j_common_ptr, int) {}

void JpegProgress(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(errors->back, 1);
    }
}

// No object with a destructor lives in this frame past the setjmp: the
// jump back skips only libjpeg's own frames.
bool DecodeJpegPixels(jpeg_decompress_struct& info, JpegErrors& errors, const uint8_t* bytes, size_t size,
                      int64_t maxPixels, Picture& out, juce::String& problem, bool& sizeRefused)
{
    // Gives 0 when called directly and 1 when JpegFatal jumps back. It comes before the first
    // libjpeg call because a jump needs a filled buffer. Cleaning up is left to DecodeJpeg.
    if (setjmp(errors.back) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    // TRUE makes a stream that holds tables but no image an error.
    jpeg_read_header(&info, TRUE);
    if (!SizeAllowed(static_cast<long>(info.image_width), static_cast<long>(info.image_height), maxPixels, problem)) {
        // Tells DecodeJpeg that problem already holds the reason from SizeAllowed, so that it is
        // not replaced by a "damaged JPEG" text with an empty message.
        sizeRefused = true;
        return false;
    }
    // Takes effect only between reading the header and starting the decompression. The alpha bytes
    // come out opaque.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    Allocate(out, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline as it delivers rows, so the target is worked out anew
        // each time. At a width of 64, row 10 starts at byte 10 * 64 * 4 = 2560.
        JSAMPROW row = out.rgba.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool DecodeJpeg(const uint8_t* bytes, size_t size, int64_t maxPixels, Picture& out, juce::String& problem)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    std::memset(&info, 0, sizeof info);
    std::memset(&errors, 0, sizeof errors);
    // The error manager must be in place before jpeg_create_decompress, which can already fail.
    // The standard one is filled in first, then two of its handlers are replaced.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegFatal;
    errors.manager.emit_message = &JpegQuiet;
    jpeg_progress_mgr progress {};
    progress.progress_monitor = &JpegProgress;
    info.progress = &progress;
    bool sizeRefused = false;
    const bool decoded = DecodeJpegPixels(info, errors, bytes, size, maxPixels, out, problem, sizeRefused);
    // Reached after success, a refused size and a jump alike, so libjpeg's memory is released in
    // one place.
    jpeg_destroy_decompress(&info);
    if (decoded)
        return true;
    out = {};
    if (sizeRefused)
        return false;
    return Fail(problem, "damaged JPEG (" + juce::String(errors.message) + ")");
}

// ---- GIF: giflib, the first image of the file.

struct GifSource {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

int GifRead(GifFileType* gif, GifByteType* into, int wanted)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    // Never hands out more than is left. At the end of the data the count is short or 0, which
    // giflib takes as a read error.
    const size_t count = std::min(static_cast<size_t>(wanted > 0 ? wanted : 0), source->size - source->at);
    std::memcpy(into, source->bytes + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

juce::String GifProblem(int code)
{
    const char* text = GifErrorString(code);
    return "damaged GIF (" + juce::String(text != nullptr ? text : "unknown error") + ")";
}

// Skips an extension's blocks; the transparent index of a graphics control
// extension is noted.
bool ReadGifExtension(GifFileType* gif, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    // The first byte of a block is its length and the data follows, hence block[0] and block + 1.
    // A block of the wrong length is not converted and leaves the index as it was.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control {};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
    }
    // giflib gives a null block at the end of the extension. Reading up to it puts the stream at
    // the next record.
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

bool ReadGifImage(GifFileType* gif, int transparent, int64_t maxPixels, Picture& out, juce::String& problem)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return Fail(problem, GifProblem(gif->Error));
    const GifImageDesc& desc = gif->Image;
    // An image has a size of its own apart from the logical screen that DecodeGif checked, so it
    // is checked too.
    if (!SizeAllowed(desc.Width, desc.Height, maxPixels, problem))
        return false;
    // The image's own colour table goes before the one for the whole file.
    const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr)
        return Fail(problem, "damaged GIF (no colour table)");
    const int width = desc.Width, height = desc.Height;
    std::vector<GifPixelType> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Interlaced rows come in four passes.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    // Rows arrive in pass order and are stored at their real place. For a height of 10 the passes
    // give rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = desc.Interlace ? kStart[pass] : 0; y < height; y += desc.Interlace ? kStep[pass] : 1)
            if (DGifGetLine(gif, indices.data() + static_cast<size_t>(y) * width, width) == GIF_ERROR)
                return Fail(problem, GifProblem(gif->Error));
    Allocate(out, width, height);
    for (size_t i = 0; i < indices.size(); ++i) {
        const int index = indices[i];
        // Without a transparent colour the value is -1, which no index equals. The second test
        // keeps the lookup inside a short table: with 4 colours, index 5 is skipped.
        if (index == transparent || index >= colours->ColorCount)
            continue; // stays transparent
        const GifColorType& colour = colours->Colors[index];
        uint8_t* pixel = out.rgba.data() + i * 4;
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = 0xff;
    }
    return true;
}

bool DecodeGif(const uint8_t* bytes, size_t size, int64_t maxPixels, Picture& out, juce::String& problem)
{
    GifSource source {bytes, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, &GifRead, &error);
    if (gif == nullptr)
        return Fail(problem, GifProblem(error));
    bool read = false;
    bool done = false;
    int transparent = NO_TRANSPARENT_COLOR;
    // Ends the loop instead of returning, so that the file is still closed below.
    if (!SizeAllowed(gif->SWidth, gif->SHeight, maxPixels, problem))
        done = true;
    // Extensions are passed over until an image turns up; a graphics control extension comes
    // before its image, so its transparent index is known by then. The first image ends the loop
    // and later frames are not read.
    while (!done) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            problem = GifProblem(gif->Error);
            break;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            read = ReadGifImage(gif, transparent, maxPixels, out, problem);
            done = true;
        } else if (record == EXTENSION_RECORD_TYPE) {
            if (!ReadGifExtension(gif, transparent)) {
                problem = GifProblem(gif->Error);
                done = true;
            }
        } else {
            problem = "damaged GIF (no image in it)";
            done = true;
        }
    }
    DGifCloseFile(gif, &error);
    if (!read)
        out = {};
    return read;
}

} // namespace

bool Decode(const void* data, size_t size, Picture& out, juce::String& problem, int64_t maxPixels)
{
    // Cleared first, so that neither an earlier picture nor an earlier reason survives a new call.
    out = {};
    problem.clear();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8))
        return DecodePng(bytes, size, maxPixels, out, problem);
    if (StartsWith(bytes, size, "\xff\xd8\xff", 3))
        return DecodeJpeg(bytes, size, maxPixels, out, problem);
    if (StartsWith(bytes, size, "GIF87a", 6) || StartsWith(bytes, size, "GIF89a", 6))
        return DecodeGif(bytes, size, maxPixels, out, problem);
    return Fail(problem, "not a PNG, JPEG or GIF picture");
}

bool Read(const juce::File& file, Picture& out, juce::String& problem)
{
    // A throwaway budget as large as the limits of a single picture, so it refuses nothing that
    // those limits would allow.
    Budget unlimited {kMaxFileBytes, int64_t(kMaxSide) * kMaxSide};
    return Read(file, out, problem, unlimited);
}

bool Read(const juce::File& file, Picture& out, juce::String& problem, Budget& budget)
{
    out = {};
    const int64_t size = file.getSize();
    // Only a file within the single-file limit is refused in the budget's name. With 10 MiB left,
    // a 12 MiB file is refused here, while a 20 MiB file goes on to ReadAll and its failure is
    // described with kMaxFileBytes.
    if (size > budget.bytesLeft && size <= kMaxFileBytes)
        return Fail(problem, "its " + juce::String(size) + " bytes are more than the toolbar pictures have left of "
                                 "their " + juce::String(kMaxTotalFileBytes) + " bytes together");
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    const int64_t limit = std::min(kMaxFileBytes, budget.bytesLeft);
    if (!FileRead::ReadAll(file, limit, bytes, &failure))
        return Fail(problem, FileRead::Describe(failure, kMaxFileBytes));
    // Taken before decoding, so a damaged picture still uses up its bytes. Pixels are taken only
    // after success: a 64 x 64 picture costs 4096 of them.
    budget.bytesLeft -= static_cast<int64_t>(bytes.getSize());
    if (!Decode(bytes.getData(), bytes.getSize(), out, problem, budget.pixelsLeft))
        return false;
    budget.pixelsLeft -= int64_t(out.width) * out.height;
    return true;
}

} // namespace ButtonPicture
