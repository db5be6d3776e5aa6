/*
 * Picks the one pixel format and size to ask a capture device for. ChooseFormat passes each offer
 * to Candidate, which reduces it to at most one concrete size: it drops formats IsConvertible
 * rejects, tests a discrete size as it stands, and cuts a stepwise range down to its largest size
 * within the limits. The candidate with the largest area wins, and an empty result means that
 * nothing fits. No state is kept between calls.
 */
#include "platform/camera/FormatChoice.h"

#include <cstdint>

namespace Camera {

namespace {

// The largest value of min + k x step that is at most high and at least
// low; -1 when there is none.
int LargestOnGrid(int minimum, int maximum, int step, int low, int high)
{
    // A step of 0 would divide by zero below.
    if (step < 1)
        step = 1;
    const int64_t top = maximum < high ? maximum : high;
    if (top < minimum)
        return -1;
    // Integer division rounds down to whole steps: minimum 160, step 16 and top 1000 give 160 + 52
    // * 16 = 992.
    const int64_t value = minimum + (top - minimum) / step * step;
    return value >= low ? static_cast<int>(value) : -1;
}

bool Fits(int width, int height, const Limits& limits)
{
    return width >= limits.minWidth && width <= limits.maxWidth && height >= limits.minHeight
           && height <= limits.maxHeight;
}

std::optional<FrameFormat> Candidate(const SizeOffer& offer, const Limits& limits)
{
    if (!IsConvertible(offer.fourcc))
        return std::nullopt;
    if (!offer.stepwise) {
        if (!Fits(offer.width, offer.height, limits))
            return std::nullopt;
        return FrameFormat{offer.fourcc, offer.width, offer.height};
    }
    const int width = LargestOnGrid(offer.width, offer.maxWidth, offer.stepWidth, limits.minWidth, limits.maxWidth);
    const int height =
        LargestOnGrid(offer.height, offer.maxHeight, offer.stepHeight, limits.minHeight, limits.maxHeight);
    if (width < 0 || height < 0)
        return std::nullopt;
    return FrameFormat{offer.fourcc, width, height};
}

} // namespace

bool IsConvertible(uint32_t fourcc)
{
    return fourcc == kFourccYuyv || fourcc == kFourccMjpeg || fourcc == kFourccJpeg || fourcc == kFourccRgb24
           || fourcc == kFourccBgr24;
}

std::optional<FrameFormat> ChooseFormat(const std::vector<SizeOffer>& offers, const Limits& limits)
{
    std::optional<FrameFormat> best;
    int64_t bestArea = -1;
    for (const SizeOffer& offer : offers) {
        const std::optional<FrameFormat> candidate = Candidate(offer, limits);
        if (!candidate)
            continue;
        const int64_t area = static_cast<int64_t>(candidate->width) * candidate->height;
        // Strictly greater, so the earlier offer keeps a tie; 1280x720 (921600) replaces 640x480
        // (307200).
        if (area > bestArea) {
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

std::string FourccText(uint32_t fourcc)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The first character sits in the lowest byte, as MakeFourcc packs it.
        const char c = static_cast<char>((fourcc >> (8 * i)) & 0xff);
        text += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return text;
}

} // namespace Camera
