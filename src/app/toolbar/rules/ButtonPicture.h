#pragma once
// The pictures that toolbar button files name: PNG (libpng), JPEG (libjpeg)
// and GIF (giflib, its first image) decoded into straight RGBA. The size is
// read from the picture's header first, and a picture far larger than a
// button can show (over kMaxSide pixels on a side) is refused before any
// pixel is decoded. A damaged picture is refused with the decoder's reason;
// nothing here aborts or crashes on any bytes.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ButtonPicture {

// A button image is 64 x 64 pixels; a picture a few dozen times that on a
// side is only ever scaled down, and decoding it costs more than it shows.
inline constexpr int kMaxSide = 2048;
inline constexpr int64_t kMaxFileBytes = int64_t(16) << 20;
// A progressive JPEG of few bytes can carry thousands of scans, each a
// pass over the whole image.
inline constexpr int kMaxJpegScans = 256;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes, rows top down, not premultiplied
};

// What the pictures of all four toolbars may cost together: bytes read and
// pixels decoded. Each picture stays within the limits above, but eight
// hundred buttons may each name one; past the budget a picture is left out
// before it is read or decoded, so the start does not wait for them.
inline constexpr int64_t kMaxTotalFileBytes = int64_t(64) << 20;
inline constexpr int64_t kMaxTotalPixels = int64_t(4) * kMaxSide * kMaxSide;

struct Budget {
    int64_t bytesLeft = kMaxTotalFileBytes;
    int64_t pixelsLeft = kMaxTotalPixels;
};

// Decodes the bytes of a picture file; false with the reason in problem. A
// picture of more than maxPixels pixels is refused by its header.
bool Decode(const void* data, size_t size, Picture& out, juce::String& problem,
            int64_t maxPixels = int64_t(kMaxSide) * kMaxSide);

// Reads and decodes a picture file (at most kMaxFileBytes).
bool Read(const juce::File& file, Picture& out, juce::String& problem);
// The same within what is left of budget, which it then takes: a file
// larger than the bytes left or a picture of more pixels than are left is
// refused with a reason that names the budget.
bool Read(const juce::File& file, Picture& out, juce::String& problem, Budget& budget);

} // namespace ButtonPicture
