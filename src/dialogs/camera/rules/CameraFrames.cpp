/*
 * Carries frames and problem texts from the capture thread to the window through one mutex-guarded
 * State, and samples a colour from a frame for a waiting script request. The box methods share one
 * lock, so a reader gets a frame, number and problem that belong together. The sampling functions
 * keep no state: AnswerPendingRequest turns the requested point into a Sample, averages it and
 * hands the colour back, while SampleOutline gives the rectangles to draw around it.
 */
#include "dialogs/camera/rules/CameraFrames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CameraFrames {

void CameraFrameBox::FrameArrived(Camera::FramePtr frame)
{
    // SampleMean indexes rgb from width and height alone, so a frame with too few bytes has to
    // stop here. The product is taken in size_t because it could overflow an int.
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0
        || frame->rgb.size() < static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) * 3)
        return;
    // Locals are destroyed in reverse order, so old must be declared before the guard to outlive
    // it.
    Camera::FramePtr old;
    const std::lock_guard<std::mutex> guard(lock);
    old = std::move(state.frame); // released after the lock, below
    state.frame = std::move(frame);
    ++state.frameNumber;
    if (!state.stopped)
        state.problem.clear(); // a good frame ends a damaged frame's message
    if (wakeUp)
        wakeUp();
}

void CameraFrameBox::CaptureProblem(const std::string& message, bool stopped)
{
    const std::lock_guard<std::mutex> guard(lock);
    state.problem = message;
    // Once set, stopped survives later problems reported with false; ClearProblem resets it.
    state.stopped = state.stopped || stopped;
    if (wakeUp)
        wakeUp();
}

void CameraFrameBox::SetWake(std::function<void()> wake)
{
    // Waits for a wake call in progress, so the former function is no longer running once this
    // returns.
    const std::lock_guard<std::mutex> guard(lock);
    wakeUp = std::move(wake);
}

CameraFrameBox::State CameraFrameBox::Get() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return state;
}

void CameraFrameBox::SetProblem(const std::string& message)
{
    const std::lock_guard<std::mutex> guard(lock);
    state.problem = message;
    state.stopped = true;
}

void CameraFrameBox::ClearProblem()
{
    const std::lock_guard<std::mutex> guard(lock);
    state.problem.clear();
    state.stopped = false;
}

namespace {

int WholePart(double value)
{
    // The negated tests also catch NaN, which becomes the minimum; casting NaN or an out-of-range
    // double to int is undefined.
    if (!(value > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(value < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

} // namespace

Sample SampleAt(int x, int y, double unitPixels, int frameWidth, int frameHeight)
{
    Sample sample;
    // For x = 2, y = 2, 10.5 pixels per unit and a 640 x 480 frame: 320 + 21 = 341 and 240 - 21 =
    // 219.
    sample.centreX = WholePart(x * unitPixels + frameWidth * 0.5);
    sample.centreY = WholePart(frameHeight * 0.5 - y * unitPixels);
    return sample;
}

uint32_t SampleMean(const Camera::Frame& frame, const Sample& sample)
{
    uint64_t red = 0, green = 0, blue = 0, count = 0;
    for (int64_t k = -sample.halfHeight; k <= sample.halfHeight; ++k) {
        const int64_t y = sample.centreY + k;
        for (int64_t i = -sample.halfWidth; i <= sample.halfWidth; ++i) {
            // Counted before the bounds test, so outside positions darken the mean: a default
            // sample centred on (0, 0) of a white frame has 441 of its 1681 positions inside,
            // giving 255 * 441 / 1681 = 66 per channel.
            ++count;
            const int64_t x = sample.centreX + i;
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
                continue;
            const uint8_t* pixel = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)) * 3];
            red += pixel[0];
            green += pixel[1];
            blue += pixel[2];
        }
    }
    if (count == 0)
        return 0xff000000u;
    return 0xff000000u | static_cast<uint32_t>(red / count) << 16 | static_cast<uint32_t>(green / count) << 8
           | static_cast<uint32_t>(blue / count);
}

std::vector<Band> SampleOutline(const Sample& sample, int frameWidth, int frameHeight)
{
    const int64_t left = static_cast<int64_t>(sample.centreX) - sample.halfWidth;
    const int64_t right = static_cast<int64_t>(sample.centreX) + sample.halfWidth;
    const int64_t top = static_cast<int64_t>(sample.centreY) - sample.halfHeight;
    const int64_t bottom = static_cast<int64_t>(sample.centreY) + sample.halfHeight;
    struct Span {
        int64_t x0, y0, x1, y1; // inclusive
    };
    // The side bands start two rows in so that they do not cover the corners again: for centre
    // (100, 100) and halves of 20, the rows are 80-81, 119-120 and 82-118.
    const Span spans[4] = {
        {left, top, right, top + 1},
        {left, bottom - 1, right, bottom},
        {left, top + 2, left + 1, bottom - 2},
        {right - 1, top + 2, right, bottom - 2},
    };
    std::vector<Band> bands;
    for (const Span& span : spans) {
        const int64_t x0 = std::max<int64_t>(span.x0, 0);
        const int64_t y0 = std::max<int64_t>(span.y0, 0);
        const int64_t x1 = std::min<int64_t>(span.x1, frameWidth - 1);
        const int64_t y1 = std::min<int64_t>(span.y1, frameHeight - 1);
        if (x0 <= x1 && y0 <= y1)
            bands.push_back({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0 + 1),
                             static_cast<int>(y1 - y0 + 1)});
    }
    return bands;
}

std::optional<Sample> AnswerPendingRequest(Interpreter::ScriptColorRequest& request, const Camera::Frame& frame,
                                           double unitPixels)
{
    Interpreter::ScriptColorRequest::PendingPoint point;
    if (!request.GetPendingPoint(point))
        return std::nullopt;
    const Sample sample = SampleAt(point.x, point.y, unitPixels, frame.width, frame.height);
    if (!request.Answer(point, SampleMean(frame, sample)))
        return std::nullopt;
    return sample;
}

} // namespace CameraFrames
