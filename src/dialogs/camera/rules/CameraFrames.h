#pragma once
// What the camera window keeps of its camera: the latest frame, the last
// problem reported, and the colour sample it answers for the script
// function "GetColor".
//
// Threads: CameraFrameBox is the sink the capture thread delivers to and
// the window reads from; the window (message thread) and the device share
// it through a shared pointer. The capture thread only swaps the frame
// reference (or the problem text) under the box's lock and calls the wake
// function there; the window takes copies of the references under the same
// lock. The window clears the wake function before it goes, so nothing can
// call into it afterwards.
#include "interpreter/script/ScriptBindings.h"
#include "platform/camera/CameraBackend.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace CameraFrames {

class CameraFrameBox final : public Camera::FrameSink {
public:
    // Capture thread.
    void FrameArrived(Camera::FramePtr frame) override;
    void CaptureProblem(const std::string& message, bool stopped) override;

    // Message thread. The wake function runs on the capture thread, under
    // the box's lock: it must only post (an asynchronous update).
    void SetWake(std::function<void()> wake);

    struct State {
        Camera::FramePtr frame;  // the latest good frame, kept after its camera closed
        std::string problem;     // empty when none
        bool stopped = false;    // the problem ended the camera's delivery
        uint64_t frameNumber = 0; // counts the frames taken in
    };
    State Get() const;

    // The window's own messages (a camera that did not open, none found),
    // which also count as ending delivery; ClearProblem on a new camera.
    void SetProblem(const std::string& message);
    void ClearProblem();

private:
    mutable std::mutex lock;
    State state;
    std::function<void()> wakeUp;
};

// The colour sample in frame pixels: its centre and its half sizes.
struct Sample {
    int centreX = 0;
    int centreY = 0;
    int halfWidth = 20;
    int halfHeight = 20;
};

// The centre of a request at (x, y) units of length from the frame's centre
// (y up), with unitPixels frame pixels per unit: the whole parts of
// x * unitPixels + width / 2 and height / 2 - y * unitPixels.
Sample SampleAt(int x, int y, double unitPixels, int frameWidth, int frameHeight);

// The mean red, green and blue over the (2 halfWidth + 1) x (2 halfHeight + 1)
// positions of the sample, positions outside the frame counting as black,
// with alpha 255.
uint32_t SampleMean(const Camera::Frame& frame, const Sample& sample);

// The sample's outline: its two outermost rings of frame pixels, as up to
// four rectangles clipped to the frame (top, bottom, left, right).
struct Band {
    int x = 0, y = 0, w = 0, h = 0;
};
std::vector<Band> SampleOutline(const Sample& sample, int frameWidth, int frameHeight);

// Answers a pending request from frame, if there is one: the sample it
// took (to be outlined over the picture) when the answer was taken.
std::optional<Sample> AnswerPendingRequest(Interpreter::ScriptColorRequest& request, const Camera::Frame& frame,
                                           double unitPixels);

} // namespace CameraFrames
