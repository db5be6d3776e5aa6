#pragma once
// Small pictures for the toolbar picture tests, encoded by the same
// libraries that decode them (libpng, libjpeg, giflib), and the damage the
// tests do to them.
#include <cstdint>
#include <cstring>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace picturetest {

using Bytes = std::vector<uint8_t>;

// A width x height picture whose pixel (x, y) is (x, y, 128, 255) (mod 256).
inline Bytes Rgba(int width, int height)
{
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 128;
            p[3] = 255;
        }
    return pixels;
}

// The PNG of width x height straight RGBA pixels.
inline Bytes PngOf(const Bytes& pixels, int width, int height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

inline Bytes Png(int width, int height)
{
    return PngOf(Rgba(width, height), width, height);
}

// An opaque picture of pseudo-random colours: what compresses worst and
// decodes slowest (2048 x 2048 of it stays within a button picture's 16 MB).
inline Bytes NoisePng(int width, int height, uint32_t seed = 1)
{
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(seed >> 24);
    }
    return PngOf(pixels, width, height);
}

inline Bytes Jpeg(int width, int height, bool progressive = false)
{
    const Bytes pixels = Rgba(width, height);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(info.next_scanline) * width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

inline int GifWrite(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Colour 0 red, 1 green, 2 blue, 3 transparent (when transparent is set);
// pixel (x, y) has colour (x + y) % 4.
inline Bytes Gif(int width, int height, bool transparent, bool interlaced = false)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &GifWrite, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    if (transparent) {
        GraphicsControlBlock control {};
        control.TransparentColor = 3;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    auto putRow = [&](int y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
        EGifPutLine(gif, row.data(), width);
    };
    if (interlaced) {
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < height; y += step[pass])
                putRow(y);
    } else {
        for (int y = 0; y < height; ++y)
            putRow(y);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

inline void PutBigEndian(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A PNG whose header claims another size (its CRC made right again), the
// pixel data left as it was: what a decoder reads first decides.
inline Bytes PngClaiming(int width, int height)
{
    Bytes png = Png(4, 4);
    // Signature (8), length (4), "IHDR" (4), then width and height.
    PutBigEndian(png, 16, static_cast<uint32_t>(width));
    PutBigEndian(png, 20, static_cast<uint32_t>(height));
    const uLong crc = crc32(0, png.data() + 12, 4 + 13);
    PutBigEndian(png, 29, static_cast<uint32_t>(crc));
    return png;
}

inline Bytes JpegClaiming(int width, int height)
{
    Bytes jpeg = Jpeg(16, 16);
    // The frame header (SOF0, FF C0): length (2), precision (1), height (2), width (2).
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    return jpeg;
}

// The index of the first byte of the first chunk of this type ("IDAT").
inline size_t PngChunk(const Bytes& png, const char* type)
{
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8)
                                | png[at + 3];
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return at;
        at += 12 + length;
    }
    return std::string::npos;
}

} // namespace picturetest
