#pragma once
// A camera as the camera window sees it: a list of device names, a device
// opened by its index within size limits, and frames delivered on the
// device's own thread to a sink the device shares with its reader.
//
// Threads and ownership: the window owns the device (message thread); the
// device owns its capture thread; the sink is shared (std::shared_ptr) by
// the window and the device, so neither hands the other a pointer to
// something it may delete. After Device::Stop returns, the sink hears no
// more from the device; Stop is bounded (the capture thread looks at its
// stop flag at least every 100 ms and is woken at once by Stop).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Camera {

// One picture: 8-bit red, green, blue per pixel, rows top to bottom without
// padding (width x height x 3 bytes).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
using FramePtr = std::shared_ptr<const Frame>;

// Where a device delivers; called on the device's capture thread.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void FrameArrived(FramePtr frame) = 0;
    // A problem to show the user. stopped: the device delivers nothing more
    // (it went away or failed); otherwise only this frame was lost.
    virtual void CaptureProblem(const std::string& message, bool stopped) = 0;
};

// The frame sizes a device may be opened with: the capture format with the
// largest area within these bounds.
struct Limits {
    int minWidth = 128;
    int maxWidth = 1024;
    int minHeight = 64;
    int maxHeight = 768;
};

class Device {
public:
    virtual ~Device() = default; // stops first
    // Starts delivering frames to sink on the device's thread.
    virtual void Start(std::shared_ptr<FrameSink> sink) = 0;
    // Stops delivering; nothing reaches the sink after this returns.
    virtual void Stop() = 0;
    // The device's name and the format it delivers, for messages.
    virtual std::string Description() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The names of the cameras there are now, in a stable order.
    virtual std::vector<std::string> ListDevices() = 0;
    // The camera of that index in ListDevices' order, or null with the
    // reason in error.
    virtual std::unique_ptr<Device> Open(int index, const Limits& limits, std::string& error) = 0;
};

} // namespace Camera
