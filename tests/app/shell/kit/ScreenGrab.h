#pragma once
// A picture of part of an X display, read from the X server itself: what a
// user sees there, whatever the program believes it drew.
#include <cstdint>
#include <string>
#include <vector>

namespace korvtest::e2e {

struct ScreenPicture {
    int x = 0, y = 0, w = 0, h = 0; // screen coordinates of the grab
    std::vector<uint32_t> pixels;   // 0xRRGGBB, row by row

    bool Empty() const { return pixels.empty(); }
    uint32_t At(int px, int py) const { return pixels[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)]; }
    // Writes a binary PPM (for a failure's look).
    bool WritePpm(const std::string& path) const;
};

// The region of the display named (":12"); empty when the display or the
// region cannot be read.
ScreenPicture GrabScreen(const std::string& display, int x, int y, int w, int h);

// The smallest screen rectangle that holds every pixel in which two grabs of
// the same region differ by more than the tolerance in a colour channel (the
// same drawing repainted in other pieces may round its edges' smoothing
// differently); w = 0: none, or the grabs do not cover the same region.
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};
ScreenRect DifferingArea(const ScreenPicture& a, const ScreenPicture& b, int tolerance = 8);

} // namespace korvtest::e2e
