/*
 * Feeds sample pictures, whole and damaged, to the decoder and checks that they end either in RGBA
 * pixels or in a reason. Most tests go through DecodeBytes, which works on bytes in memory; the
 * later ones read real files, where the limit on file size and the shared budget come in. Size
 * limits are checked against the header, so samples that merely claim a size are enough to test
 * them. The budget is passed by reference and shrinks with each successful read, so the order of
 * the reads matters.
 */
#include "app/toolbar/rules/ButtonPicture.h"

#include "PictureSamples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using picturetest::Bytes;

namespace {

// The outcome of one decode: the picture counts if ok is set, otherwise problem holds the reason.
// The reason is kept as a std::string for find and for the test's output.
struct Decoded {
    bool ok = false;
    ButtonPicture::Picture picture;
    std::string problem;
};

Decoded DecodeBytes(const Bytes& bytes)
{
    Decoded d;
    juce::String problem;
    d.ok = ButtonPicture::Decode(bytes.data(), bytes.size(), d.picture, problem);
    d.problem = problem.toStdString();
    return d;
}

// Rows follow each other without padding, four bytes to a pixel: in a picture 10 wide, pixel (9,
// 6) starts at (6 x 10 + 9) x 4 = 276. Nothing is checked here, so a test must first make sure
// that the decode succeeded.
const uint8_t* Pixel(const ButtonPicture::Picture& p, int x, int y)
{
    return p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
}

} // namespace

TEST(ButtonPicture, PngJpegAndGifDecodeToTheirPixels)
{
    const Decoded png = DecodeBytes(picturetest::Png(10, 7));
    ASSERT_TRUE(png.ok) << png.problem;
    EXPECT_EQ(png.picture.width, 10);
    EXPECT_EQ(png.picture.height, 7);
    ASSERT_EQ(png.picture.rgba.size(), 10u * 7 * 4);
    // The sample stores x as red and y as green with a constant blue of 128, so swapped axes or
    // channels show up.
    EXPECT_EQ(Pixel(png.picture, 9, 6)[0], 9);
    EXPECT_EQ(Pixel(png.picture, 9, 6)[1], 6);
    EXPECT_EQ(Pixel(png.picture, 9, 6)[2], 128);
    EXPECT_EQ(Pixel(png.picture, 9, 6)[3], 255);

    for (const bool progressive : {false, true}) {
        const Decoded jpeg = DecodeBytes(picturetest::Jpeg(32, 16, progressive));
        ASSERT_TRUE(jpeg.ok) << jpeg.problem;
        EXPECT_EQ(jpeg.picture.width, 32);
        EXPECT_EQ(jpeg.picture.height, 16);
        const uint8_t* p = Pixel(jpeg.picture, 20, 10);
        // JPEG changes the values a little, so 20, 10 and 128 are met within 12. Alpha is exact
        // because the format has none and the decoder fills in 255.
        EXPECT_NEAR(p[0], 20, 12); // lossy
        EXPECT_NEAR(p[1], 10, 12);
        EXPECT_NEAR(p[2], 128, 12);
        EXPECT_EQ(p[3], 255);
    }

    // At 17 rows each of the four interlace passes has several rows to deliver: 0, 8, 16, then 4,
    // 12, then 2, 6, 10, 14, then the odd ones.
    for (const bool interlaced : {false, true}) {
        const Decoded gif = DecodeBytes(picturetest::Gif(9, 17, true, interlaced));
        ASSERT_TRUE(gif.ok) << gif.problem;
        EXPECT_EQ(gif.picture.width, 9);
        EXPECT_EQ(gif.picture.height, 17);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint8_t* p = Pixel(gif.picture, x, y);
                // Colours 0, 1 and 2 are pure red, green and blue, so the number is also the index
                // of the channel that must be 255. Pixel (1, 1) has colour 2, blue.
                const int colour = (x + y) % 4;
                if (colour == 3) {
                    EXPECT_EQ(p[3], 0) << x << "," << y; // the transparent colour
                } else {
                    EXPECT_EQ(p[colour], 255) << x << "," << y << (interlaced ? " interlaced" : "");
                    EXPECT_EQ(p[3], 255);
                }
            }
    }
}

// The size comes from the header, before any pixel is decoded: a few bytes
// claiming 20000 x 20000 pixels are refused at once, naming the size.
TEST(ButtonPicture, APictureFarLargerThanAButtonIsRefusedByItsHeader)
{
    // Two cases are one pixel over the limit of 2048 on one side, the others far over it on both.
    const struct {
        const char* what;
        Bytes bytes;
        const char* size;
    } cases[] = {
        {"png", picturetest::PngClaiming(20000, 20000), "20000 x 20000"},
        {"png wide", picturetest::PngClaiming(ButtonPicture::kMaxSide + 1, 1), "2049 x 1"},
        {"jpeg", picturetest::JpegClaiming(20000, 20000), "20000 x 20000"},
        {"gif", picturetest::Gif(ButtonPicture::kMaxSide + 1, 2, false), "2049 x 2"},
    };
    for (const auto& c : cases) {
        const Decoded d = DecodeBytes(c.bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_NE(d.problem.find(c.size), std::string::npos) << c.what << ": " << d.problem;
        // A refused picture must not leave a buffer behind.
        EXPECT_TRUE(d.picture.rgba.empty()) << c.what;
    }
    // Exactly at the limit. The sample need not decode; what counts is that its size is not the
    // reason given.
    const Decoded largest = DecodeBytes(picturetest::PngClaiming(ButtonPicture::kMaxSide, 1));
    EXPECT_EQ(largest.problem.find("pixels, more than"), std::string::npos) << largest.problem;
}

// What libpng, libjpeg and giflib call an error ends the decoding with a
// reason, whatever the damage; nothing aborts.
TEST(ButtonPicture, DamagedPicturesAreRefusedWithTheDecodersReason)
{
    const Bytes png = picturetest::Png(40, 30);
    const size_t idat = picturetest::PngChunk(png, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    Bytes badCrc = png;
    badCrc[idat + 8] ^= 0x55; // the CRC no longer fits
    Bytes badData = png;
    // Overwrites up to 20 bytes of the compressed data; the second condition keeps the loop inside
    // a short sample.
    for (size_t i = idat + 10; i < idat + 30 && i < badData.size(); ++i)
        badData[i] = 0xA5;
    Bytes noEnd(png.begin(), png.begin() + static_cast<long>(idat + 20));
    Bytes badHeader = png;
    // Byte 24 follows the 8-byte signature, the chunk's length and type (4 + 4) and width and
    // height (4 + 4).
    badHeader[24] = 3; // bit depth 3 does not exist
    const Bytes gif = picturetest::Gif(20, 20, false);
    Bytes gifCut(gif.begin(), gif.begin() + static_cast<long>(gif.size() / 2));
    // Keeps the 6-byte signature, the 7-byte screen descriptor and the table of 4 colours at 3
    // bytes each. With the closing semicolon this is a GIF that ends properly but holds no image.
    Bytes gifNoImage(gif.begin(), gif.begin() + 13 + 12);
    gifNoImage.push_back(';');
    const Bytes jpeg = picturetest::Jpeg(16, 16);
    // Four bytes are enough to be recognised as a JPEG, so the reason must speak of damage and not
    // of an unknown format.
    Bytes jpegHeaderOnly(jpeg.begin(), jpeg.begin() + 4);

    // The first bytes choose the decoder: a bare PNG signature already counts as a damaged PNG,
    // while empty input and plain text match no format.
    const struct {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"png crc", badCrc, "damaged PNG"},
        {"png data", badData, "damaged PNG"},
        {"png cut", noEnd, "damaged PNG"},
        {"png header", badHeader, "damaged PNG"},
        {"png signature only", Bytes(png.begin(), png.begin() + 8), "damaged PNG"},
        {"gif cut", gifCut, "damaged GIF"},
        {"gif no image", gifNoImage, "damaged GIF"},
        {"jpeg header only", jpegHeaderOnly, "damaged JPEG"},
        {"empty", {}, "not a PNG, JPEG or GIF"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a PNG, JPEG or GIF"},
    };
    for (const auto& c : cases) {
        const Decoded d = DecodeBytes(c.bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_NE(d.problem.find(c.reason), std::string::npos) << c.what << ": " << d.problem;
    }
}

// Every cut and every flipped byte of each format either decodes to a
// picture of the claimed size or gives a reason.
TEST(ButtonPicture, AnyCutOrFlippedByteEndsInAPictureOrAReason)
{
    for (const Bytes& sample : {picturetest::Png(12, 9), picturetest::Jpeg(24, 8, true), picturetest::Gif(11, 6, true)}) {
        // Starts at 0, so the empty input is included.
        for (size_t cut = 0; cut < sample.size(); cut += 3) {
            const Decoded d = DecodeBytes(Bytes(sample.begin(), sample.begin() + static_cast<long>(cut)));
            // A cut may still leave a usable picture, so both outcomes pass. The buffer must then
            // fit the size the picture itself reports, or code that walks its rows would read past
            // the end.
            EXPECT_TRUE(d.ok ? d.picture.rgba.size() == size_t(d.picture.width) * d.picture.height * 4
                             : !d.problem.empty());
        }
        for (size_t at = 0; at < sample.size(); ++at) {
            Bytes flipped = sample;
            // Inverts all eight bits of one byte. In a header this can change the claimed size,
            // which is why the check uses the decoded width and height, not the sample's.
            flipped[at] ^= 0xFF;
            const Decoded d = DecodeBytes(flipped);
            EXPECT_TRUE(d.ok ? d.picture.rgba.size() == size_t(d.picture.width) * d.picture.height * 4
                             : !d.problem.empty());
        }
    }
}

TEST(ButtonPicture, FilesAreReadUpToTheirLimit)
{
    korvtest::TempDir folder;
    ButtonPicture::Picture picture;
    juce::String problem;
    const Bytes png = picturetest::Png(3, 3);
    const juce::File good = folder.file("good.png");
    ASSERT_TRUE(good.replaceWithData(png.data(), png.size()));
    EXPECT_TRUE(ButtonPicture::Read(good, picture, problem)) << problem;
    EXPECT_EQ(picture.width, 3);

    const juce::File huge = folder.file("huge.png");
    {
        // A valid PNG with zeros behind it, over the limit by just the length of the PNG. The
        // inner block closes the stream, so the whole file is on disk before it is read.
        juce::FileOutputStream out(huge);
        out.write(png.data(), png.size());
        out.writeRepeatedByte(0, static_cast<size_t>(ButtonPicture::kMaxFileBytes));
    }
    EXPECT_FALSE(ButtonPicture::Read(huge, picture, problem));
    EXPECT_TRUE(problem.contains("too large")) << problem;
    // A missing file and a folder are refused with false as well.
    EXPECT_FALSE(ButtonPicture::Read(folder.file("missing.png"), picture, problem));
    EXPECT_FALSE(ButtonPicture::Read(folder.dir(), picture, problem));
}

// The pictures of the toolbars share one budget: each read takes its bytes
// and pixels from it, and a picture past what is left is refused, by its
// file size before it is read, or by its header before a pixel is decoded,
// with a reason that names the budget. What is refused costs nothing.
TEST(ButtonPicture, PicturesPastTheirSharedBudgetAreRefusedBeforeTheyAreDecoded)
{
    korvtest::TempDir folder;
    const Bytes png = picturetest::Png(100, 50);
    const juce::File file = folder.file("a.png");
    ASSERT_TRUE(file.replaceWithData(png.data(), png.size()));
    ButtonPicture::Picture picture;
    juce::String problem;

    ButtonPicture::Budget budget;
    EXPECT_EQ(budget.pixelsLeft, 4 * 2048 * 2048);
    ASSERT_TRUE(ButtonPicture::Read(file, picture, problem, budget)) << problem;
    // The picture has 100 x 50 = 5000 pixels, and the bytes taken are those of the file, not of
    // the decoded picture.
    EXPECT_EQ(budget.pixelsLeft, ButtonPicture::kMaxTotalPixels - 5000);
    EXPECT_EQ(budget.bytesLeft, ButtonPicture::kMaxTotalFileBytes - static_cast<int64_t>(png.size()));

    // The bytes come first, then the pixels: 4999 is one pixel short.
    ButtonPicture::Budget fewPixels{ButtonPicture::kMaxTotalFileBytes, 4999};
    EXPECT_FALSE(ButtonPicture::Read(file, picture, problem, fewPixels));
    EXPECT_TRUE(problem.contains("100 x 50 pixels are more than the toolbar pictures have left")) << problem;
    // The picture still held the pixels of the successful read above; a refusal has to empty it.
    EXPECT_TRUE(picture.rgba.empty());
    EXPECT_EQ(fewPixels.pixelsLeft, 4999);

    // One byte less than the file needs, with pixels to spare, so only the file size can be the
    // reason.
    ButtonPicture::Budget fewBytes{static_cast<int64_t>(png.size()) - 1, ButtonPicture::kMaxTotalPixels};
    EXPECT_FALSE(ButtonPicture::Read(file, picture, problem, fewBytes));
    EXPECT_TRUE(problem.contains("bytes are more than the toolbar pictures have left")) << problem;
    EXPECT_EQ(fewBytes.bytesLeft, static_cast<int64_t>(png.size()) - 1);
    EXPECT_EQ(fewBytes.pixelsLeft, ButtonPicture::kMaxTotalPixels);

    // The header's size counts for every format.
    for (const Bytes& bytes : {picturetest::Jpeg(32, 16), picturetest::Gif(9, 17, false)}) {
        const Decoded whole = DecodeBytes(bytes);
        ASSERT_TRUE(whole.ok) << whole.problem;
        // The last argument is the number of pixels still allowed, here one fewer than needed: 511
        // for the 32 x 16 JPEG and 152 for the 9 x 17 GIF.
        EXPECT_FALSE(ButtonPicture::Decode(bytes.data(), bytes.size(), picture, problem,
                                           int64_t(whole.picture.width) * whole.picture.height - 1));
        EXPECT_TRUE(problem.contains("more than the toolbar pictures have left")) << problem;
    }
}
