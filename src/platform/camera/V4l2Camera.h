#pragma once
// Cameras through Video4Linux2: the video-capture nodes of a device folder
// (/dev), opened with the largest convertible frame size within the limits,
// streamed through memory-mapped buffers on a capture thread of their own.
//
// The capture thread waits for a buffer with poll(), which Stop() ends at
// once through an eventfd (slices of 100 ms are the safety net), so Stop()
// returns within about one frame's conversion. A buffer that cannot be converted is
// reported and given back; a device that fails (unplugged: ENODEV, EIO,
// POLLERR) is reported once as stopped and the thread ends.
#include "platform/camera/CameraBackend.h"
#include "platform/camera/FormatChoice.h"

#include <string>
#include <vector>

namespace Camera {

class V4l2Backend : public Backend {
public:
    struct Node {
        std::string path; // "/dev/video0"
        std::string name; // the driver's card name
    };

    explicit V4l2Backend(std::string deviceFolder = "/dev");

    // The nodes named video<N> of the folder that capture video and stream,
    // in the order of N; an empty or missing folder has none.
    std::vector<Node> ListNodes() const;

    std::vector<std::string> ListDevices() override;
    std::unique_ptr<Device> Open(int index, const Limits& limits, std::string& error) override;

    // Opens the node at path (its name for messages).
    static std::unique_ptr<Device> OpenNode(const Node& node, const Limits& limits, std::string& error);

private:
    std::string folder;
};

// What a failed wait or dequeue means: try again (EINTR, EAGAIN) or the
// device has gone.
bool IsRetryError(int error);

} // namespace Camera
