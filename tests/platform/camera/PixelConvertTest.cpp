// Captured buffers to RGB: YUYV against pixels worked out by hand from the
// BT.601 limited-range equations, JPEG frames made here with libjpeg, and
// short, damaged or foreign buffers that must fail without a crash.
#include "platform/camera/FormatChoice.h"
#include "platform/camera/PixelConvert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace Camera;

struct Rgb {
    int r, g, b;
};

Rgb PixelOf(const Frame& frame, int x, int y)
{
    const uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
    return {p[0], p[1], p[2]};
}

TEST(PixelConvert, YuyvKnownPixels)
{
    // Y U V and the RGB of R = 1.164(Y-16) + 1.596(V-128), G = 1.164(Y-16)
    // - 0.391(U-128) - 0.813(V-128), B = 1.164(Y-16) + 2.018(U-128),
    // rounded and clamped.
    struct Case {
        uint8_t y, u, v;
        Rgb rgb;
    };
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},     {235, 128, 128, {255, 255, 255}}, {126, 128, 128, {128, 128, 128}},
        {81, 90, 240, {255, 0, 0}},    {145, 54, 34, {0, 255, 1}},       {41, 240, 110, {0, 0, 255}},
        {0, 0, 0, {0, 135, 0}},        {255, 255, 255, {255, 125, 255}},
    };
    for (const Case& c : cases) {
        // Two pixels: the second has Y 16 (black under neutral chroma only).
        const uint8_t buffer[4] = {c.y, c.u, c.y, c.v};
        Frame frame;
        std::string error;
        ASSERT_TRUE(ConvertToRgb(kFourccYuyv, buffer, sizeof buffer, 2, 1, 0, frame, error)) << error;
        ASSERT_EQ(frame.width, 2);
        for (int x = 0; x < 2; ++x) {
            const Rgb got = PixelOf(frame, x, 0);
            EXPECT_EQ(got.r, c.rgb.r) << int(c.y) << " " << int(c.u) << " " << int(c.v);
            EXPECT_EQ(got.g, c.rgb.g) << int(c.y) << " " << int(c.u) << " " << int(c.v);
            EXPECT_EQ(got.b, c.rgb.b) << int(c.y) << " " << int(c.u) << " " << int(c.v);
        }
    }
}

TEST(PixelConvert, YuyvRowsWithPaddingAndTwoLumas)
{
    // 2 x 2 pixels, rows of 8 bytes (4 bytes padding): the pair shares U and
    // V, each pixel has its own Y.
    const uint8_t buffer[] = {16, 128, 235, 128, 9, 9, 9, 9, 235, 128, 16, 128, 9, 9, 9};
    Frame frame;
    std::string error;
    ASSERT_TRUE(ConvertToRgb(kFourccYuyv, buffer, sizeof buffer, 2, 2, 8, frame, error)) << error;
    EXPECT_EQ(PixelOf(frame, 0, 0).r, 0);
    EXPECT_EQ(PixelOf(frame, 1, 0).r, 255);
    EXPECT_EQ(PixelOf(frame, 0, 1).g, 255);
    EXPECT_EQ(PixelOf(frame, 1, 1).b, 0);
}

TEST(PixelConvert, PackedRgbAndBgr)
{
    const uint8_t buffer[] = {10, 20, 30, 40, 50, 60};
    Frame frame;
    std::string error;
    ASSERT_TRUE(ConvertToRgb(kFourccRgb24, buffer, sizeof buffer, 2, 1, 0, frame, error));
    EXPECT_EQ(PixelOf(frame, 1, 0).r, 40);
    ASSERT_TRUE(ConvertToRgb(kFourccBgr24, buffer, sizeof buffer, 2, 1, 0, frame, error));
    EXPECT_EQ(PixelOf(frame, 0, 0).r, 30);
    EXPECT_EQ(PixelOf(frame, 0, 0).b, 10);
    EXPECT_EQ(PixelOf(frame, 1, 0).g, 50);
}

TEST(PixelConvert, ShortOrForeignBuffersFailAndKeepTheFrame)
{
    const std::vector<uint8_t> buffer(639, 128);
    Frame frame;
    frame.width = 7;
    std::string error;
    struct Case {
        uint32_t fourcc;
        int width, height, bytesPerLine;
        const char* expected;
    };
    const Case cases[] = {
        {kFourccYuyv, 16, 20, 0, "short"},   // needs 640 bytes
        {kFourccYuyv, 15, 2, 0, "even"},     // odd width
        {kFourccYuyv, 16, 2, 16, "size"},    // rows shorter than the pixels
        {kFourccRgb24, 0, 10, 0, "size"},    // no width
        {kFourccBgr24, 100, 100, 0, "short"},
        {MakeFourcc('H', '2', '6', '4'), 16, 16, 0, "H264"},
        {kFourccMjpeg, 16, 16, 0, "not a JPEG"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(ConvertToRgb(c.fourcc, buffer.data(), buffer.size(), c.width, c.height, c.bytesPerLine, frame,
                                  error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(frame.width, 7);
    }
    EXPECT_FALSE(ConvertToRgb(kFourccYuyv, nullptr, 0, 2, 1, 0, frame, error));
}

// ---- JPEG

// A 32 x 16 picture of two halves, red left and blue right, as a JPEG of
// quality 95 without chroma subsampling.
std::vector<uint8_t> EncodeTwoHalves()
{
    const int width = 32, height = 16;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = x < width / 2 ? 220 : 20;
            p[1] = 30;
            p[2] = x < width / 2 ? 40 : 200;
        }
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[static_cast<std::size_t>(info.next_scanline) * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// The JPEG without its Huffman table segments (FF C4), as many cameras send
// their Motion-JPEG frames.
std::vector<uint8_t> WithoutHuffmanTables(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xff) {
        const uint8_t marker = jpeg[at + 1];
        const std::size_t length = (static_cast<std::size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3];
        if (marker == 0xda) {
            out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
            return out;
        }
        if (marker != 0xc4)
            out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    ADD_FAILURE() << "no scan found";
    return out;
}

void ExpectTwoHalves(const Frame& frame)
{
    ASSERT_EQ(frame.width, 32);
    ASSERT_EQ(frame.height, 16);
    const Rgb left = PixelOf(frame, 4, 8);
    const Rgb right = PixelOf(frame, 27, 8);
    EXPECT_NEAR(left.r, 220, 6);
    EXPECT_NEAR(left.g, 30, 6);
    EXPECT_NEAR(left.b, 40, 6);
    EXPECT_NEAR(right.r, 20, 6);
    EXPECT_NEAR(right.b, 200, 6);
}

TEST(PixelConvert, MotionJpegFrame)
{
    const std::vector<uint8_t> jpeg = EncodeTwoHalves();
    Frame frame;
    std::string error;
    ASSERT_TRUE(ConvertToRgb(kFourccMjpeg, jpeg.data(), jpeg.size(), 640, 480, 0, frame, error)) << error;
    ExpectTwoHalves(frame); // the picture's own size, not the format's
}

TEST(PixelConvert, MotionJpegWithoutHuffmanTablesUsesTheStandardOnes)
{
    const std::vector<uint8_t> jpeg = WithoutHuffmanTables(EncodeTwoHalves());
    Frame frame;
    std::string error;
    ASSERT_TRUE(ConvertToRgb(kFourccMjpeg, jpeg.data(), jpeg.size(), 32, 16, 0, frame, error)) << error;
    ExpectTwoHalves(frame);
}

TEST(PixelConvert, DamagedJpegFramesFail)
{
    const std::vector<uint8_t> jpeg = EncodeTwoHalves();
    Frame frame;
    frame.width = 3;
    std::string error;
    // Cut at several places: in the headers, in the scan.
    for (const std::size_t length : {std::size_t{2}, std::size_t{5}, std::size_t{40}, jpeg.size() / 2,
                                     jpeg.size() - 3}) {
        error.clear();
        EXPECT_FALSE(ConvertToRgb(kFourccMjpeg, jpeg.data(), length, 32, 16, 0, frame, error)) << length;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(frame.width, 3);
    }
    // Bytes of noise after the start marker, a thousand times.
    std::mt19937 random(44);
    for (int round = 0; round < 1000; ++round) {
        std::vector<uint8_t> noise(2 + random() % 600);
        for (uint8_t& byte : noise)
            byte = static_cast<uint8_t>(random());
        noise[0] = 0xff;
        noise[1] = 0xd8;
        ConvertToRgb(kFourccMjpeg, noise.data(), noise.size(), 32, 16, 0, frame, error);
    }
    // Flipped bytes in a real frame's scan: decoded or refused, never a crash.
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = jpeg;
        damaged[damaged.size() / 2 + random() % (damaged.size() / 2 - 2)] ^= static_cast<uint8_t>(1 + random() % 255);
        ConvertToRgb(kFourccMjpeg, damaged.data(), damaged.size(), 32, 16, 0, frame, error);
    }
}

} // namespace
