// The capture format choice over format lists as `v4l2-ctl --list-formats-ext`
// prints them for a device.
#include "platform/camera/FormatChoice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace {

using namespace Camera;

// The size offers of a listing in v4l2-ctl's layout: "[0]: 'YUYV' (...)"
// opens a format; "Size: Discrete WxH", "Size: Stepwise WxH - WxH with step
// S/S" and "Size: Continuous WxH - WxH" are its sizes; other lines (the
// intervals) are skipped.
std::vector<SizeOffer> ParseListing(const std::string& text)
{
    std::vector<SizeOffer> offers;
    std::istringstream lines(text);
    std::string line;
    // Carries over from line to line: each size belongs to the last format header read, and stays
    // at 0 if none came before it.
    uint32_t fourcc = 0;
    while (std::getline(lines, line)) {
        const std::size_t quote = line.find("]: '");
        // The marker takes four characters and the code the next four, hence the 8. In a line that
        // begins with a tab and [0]: 'YUYV', the marker is at 3 and the code at 7 to 10.
        if (quote != std::string::npos && line.size() >= quote + 8) {
            const std::string code = line.substr(quote + 4, 4);
            fourcc = MakeFourcc(code[0], code[1], code[2], code[3]);
            continue;
        }
        SizeOffer offer;
        offer.fourcc = fourcc;
        const char* size = std::strstr(line.c_str(), "Size: ");
        if (size == nullptr)
            continue;
        // The layouts are told apart by their word after "Size: ". A wrong one stops matching
        // there, before any number is stored, so offer reaches the next attempt unchanged.
        if (std::sscanf(size, "Size: Discrete %dx%d", &offer.width, &offer.height) == 2) {
            offers.push_back(offer);
        } else if (std::sscanf(size, "Size: Stepwise %dx%d - %dx%d with step %d/%d", &offer.width, &offer.height,
                               &offer.maxWidth, &offer.maxHeight, &offer.stepWidth, &offer.stepHeight)
                   == 6) {
            offer.stepwise = true;
            offers.push_back(offer);
        } else if (std::sscanf(size, "Size: Continuous %dx%d - %dx%d", &offer.width, &offer.height, &offer.maxWidth,
                               &offer.maxHeight)
                   == 4) {
            // A continuous range is also marked stepwise, but the listing names no step, so the
            // step fields keep the defaults of SizeOffer.
            offer.stepwise = true;
            offers.push_back(offer);
        } else {
            // Reports a mistyped listing without ending the test; otherwise the offer would
            // silently be absent and the choice could look right by chance.
            ADD_FAILURE() << "unread size line: " << line;
        }
    }
    return offers;
}

const char kUsbWebcam[] = R"(ioctl: VIDIOC_ENUM_FMT
	Type: Video Capture

	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 640x480
			Interval: Discrete 0.033s (30.000 fps)
		Size: Discrete 1280x720
			Interval: Discrete 0.100s (10.000 fps)
		Size: Discrete 320x240
			Interval: Discrete 0.033s (30.000 fps)
	[1]: 'MJPG' (Motion-JPEG, compressed)
		Size: Discrete 1280x720
			Interval: Discrete 0.033s (30.000 fps)
		Size: Discrete 800x600
			Interval: Discrete 0.033s (30.000 fps)
		Size: Discrete 640x480
			Interval: Discrete 0.033s (30.000 fps)
)";

// The order of the two formats matters here: their sizes tie, and the first one listed must win.
const char kSameSizes[] = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 640x480
	[1]: 'MJPG' (Motion-JPEG, compressed)
		Size: Discrete 640x480
)";

// Both sizes lie within the default limits, so only the formats can rule them out.
const char kOnlyForeign[] = R"(	[0]: 'H264' (H.264, compressed)
		Size: Discrete 1024x768
	[1]: 'NV12' (Y/UV 4:2:0)
		Size: Discrete 640x480
)";

const char kStepwise[] = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Stepwise 16x16 - 1920x1080 with step 8/8
)";

const char kOddGrid[] = R"(	[0]: 'RGB3' (24-bit RGB 8-8-8)
		Size: Stepwise 100x100 - 2000x2000 with step 10/10
)";

const char kContinuous[] = R"(	[0]: 'BGR3' (24-bit BGR 8-8-8)
		Size: Continuous 1x1 - 700x500
)";

// Each size breaks one minimum only: 120 is under 128 wide, and 60 is under 64 high.
const char kTooSmall[] = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Discrete 120x90
		Size: Discrete 176x60
)";

const char kTooTall[] = R"(	[0]: 'MJPG' (Motion-JPEG, compressed)
		Size: Discrete 1024x1024
		Size: Discrete 160x120
)";

const char kGridAboveLimits[] = R"(	[0]: 'YUYV' (YUYV 4:2:2)
		Size: Stepwise 1280x720 - 1920x1080 with step 8/8
)";

TEST(FormatChoice, LargestConvertibleSizeWithinTheLimits)
{
    struct Case {
        const char* name;
        const char* listing;
        bool found;
        uint32_t fourcc;
        int width;
        int height;
    };
    // The largest area within 1024x768 wins: 800x600 has 480000 pixels against 307200 for 640x480.
    // On a grid, each side is the minimum plus whole steps: from 100 by 10, the width reaches 1020
    // as 1030 is over 1024, and the height 760 as 770 is over 768. From 16 by 8 both limits are
    // met exactly, with 126 and 94 steps.
    const Case cases[] = {
        {"webcam: MJPG 800x600 beats YUYV 640x480, 1280 is too wide", kUsbWebcam, true, kFourccMjpeg, 800, 600},
        {"equal areas: the first offered", kSameSizes, true, kFourccYuyv, 640, 480},
        {"no format this program converts", kOnlyForeign, false, 0, 0, 0},
        {"stepwise 8/8 from 16: 1024x768", kStepwise, true, kFourccYuyv, 1024, 768},
        {"stepwise 10/10 from 100: the grid below the limits", kOddGrid, true, kFourccRgb24, 1020, 760},
        {"continuous up to 700x500", kContinuous, true, kFourccBgr24, 700, 500},
        {"below 128 wide or 64 high", kTooSmall, false, 0, 0, 0},
        {"over 768 high: the small one", kTooTall, true, kFourccMjpeg, 160, 120},
        {"a range that starts above the limits", kGridAboveLimits, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<FrameFormat> chosen = ChooseFormat(ParseListing(c.listing), Limits{});
        // An ASSERT, because the checks below dereference chosen; a mismatch ends the test and
        // leaves the remaining cases unrun.
        ASSERT_EQ(chosen.has_value(), c.found) << c.name;
        if (!c.found)
            continue;
        // Compared as text so that a failure prints readable codes instead of two integers.
        EXPECT_EQ(FourccText(chosen->fourcc), FourccText(c.fourcc)) << c.name;
        EXPECT_EQ(chosen->width, c.width) << c.name;
        EXPECT_EQ(chosen->height, c.height) << c.name;
    }
}

TEST(FormatChoice, OtherLimitsAndEmptyList)
{
    Limits small;
    small.maxWidth = 640;
    small.maxHeight = 480;
    // With these limits 800x600 drops out and 640x480 is offered by both formats, so YUYV wins as
    // the first listed.
    const std::optional<FrameFormat> chosen = ChooseFormat(ParseListing(kUsbWebcam), small);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->fourcc, kFourccYuyv);
    EXPECT_EQ(chosen->width, 640);
    EXPECT_FALSE(ChooseFormat({}, Limits{}));
}

TEST(FormatChoice, FourccText)
{
    EXPECT_EQ(FourccText(kFourccYuyv), "YUYV");
    EXPECT_EQ(FourccText(kFourccMjpeg), "MJPG");
    // A byte that does not print, be it a control character or one above ASCII, becomes a question
    // mark, so the text keeps its four characters.
    EXPECT_EQ(FourccText(MakeFourcc('A', '\n', 'B', '\x90')), "A?B?");
}

} // namespace
