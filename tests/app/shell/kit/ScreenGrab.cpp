/*
 * Copies a rectangle of an X display's root window into packed 0xRRGGBB pixels, writes such a
 * picture to disk, and finds where two of them differ. GrabScreen opens its own connection for
 * each call and reduces the server's pixel layout to 8 bits per channel, so the writer and the
 * comparison need no X types. Two failed grabs compare as having no difference, so Empty() has to
 * be checked first.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace korvtest::e2e {

namespace {

uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    // A zero mask would never leave this loop, hence the return above. Mask 0xf800 gives shift 11
    // and becomes 0x1f, which is also the channel's largest value.
    while ((mask & 1ul) == 0) {
        mask >>= 1;
        ++shift;
    }
    const unsigned long value = (pixel >> shift) & mask;
    // Stretches the channel to 0..255: with 5 bits, 31 becomes 255 and 16 becomes 131.
    return static_cast<uint32_t>(value * 255ul / mask);
}

} // namespace

ScreenPicture GrabScreen(const std::string& display, int x, int y, int w, int h)
{
    ScreenPicture picture;
    if (w <= 0 || h <= 0)
        return picture;
    std::unique_ptr<Display, int (*)(Display*)> server(XOpenDisplay(display.c_str()), XCloseDisplay);
    if (server == nullptr)
        return picture;
    XImage* image = XGetImage(server.get(), DefaultRootWindow(server.get()), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    picture.x = x;
    picture.y = y;
    picture.w = w;
    picture.h = h;
    picture.pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const unsigned long p = XGetPixel(image, px, py);
            picture.pixels.push_back(Channel(p, image->red_mask) << 16 | Channel(p, image->green_mask) << 8
                                     | Channel(p, image->blue_mask));
        }
    XDestroyImage(image);
    return picture;
}

bool ScreenPicture::WritePpm(const std::string& path) const
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (file == nullptr)
        return false;
    std::fprintf(file.get(), "P6\n%d %d\n255\n", w, h);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, file.get());
    }
    return true;
}

namespace {

bool Differ(uint32_t a, uint32_t b, int tolerance)
{
    // Channels are compared one by one, and a difference equal to the tolerance still passes.
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xffu) - static_cast<int>((b >> shift) & 0xffu)) > tolerance)
            return true;
    return false;
}

} // namespace

ScreenRect DifferingArea(const ScreenPicture& a, const ScreenPicture& b, int tolerance)
{
    ScreenRect area;
    if (a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h || a.pixels.size() != b.pixels.size())
        return area;
    // The edges start inside out, so the first differing pixel sets all four; right stays -1 if
    // there is none.
    int left = a.w, top = a.h, right = -1, bottom = -1;
    for (int py = 0; py < a.h; ++py)
        for (int px = 0; px < a.w; ++px)
            if (Differ(a.At(px, py), b.At(px, py), tolerance)) {
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
    if (right < 0)
        return area;
    // From picture to screen coordinates. Both edges are inclusive, so left 3 and right 5 make a
    // width of 3.
    area.x = a.x + left;
    area.y = a.y + top;
    area.w = right - left + 1;
    area.h = bottom - top + 1;
    return area;
}

} // namespace korvtest::e2e
