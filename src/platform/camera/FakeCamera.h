#pragma once
// A camera backend of synthetic devices, for the tests and the window's
// snapshot: names given by the caller, devices that open or refuse, and
// frames (or problems) delivered by whoever drives them, from any thread, as
// a capture thread would.
#include "platform/camera/CameraBackend.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Camera {

class FakeDevice final : public Device {
public:
    FakeDevice(std::string deviceName, FramePtr firstFrame) : name(std::move(deviceName)), first(std::move(firstFrame))
    {
    }
    ~FakeDevice() override { Stop(); }

    // Start hands the first frame (if any) to the sink at once.
    void Start(std::shared_ptr<FrameSink> frameSink) override;
    void Stop() override;
    std::string Description() const override { return name; }

    // Test side, any thread: false when the device is not started.
    bool Deliver(FramePtr frame);
    bool Fail(const std::string& message, bool stopped);
    bool IsStarted() const;

private:
    const std::string name;
    const FramePtr first;
    mutable std::mutex lock; // held while the sink is called, so Stop waits for a delivery
    std::shared_ptr<FrameSink> sink;
};

class FakeBackend final : public Backend {
public:
    std::vector<std::string> names;
    // Indices that fail to open, with the reason.
    std::map<int, std::string> refusals;
    // Delivered by every device when it starts.
    FramePtr firstFrame;

    std::vector<std::string> ListDevices() override { return names; }
    std::unique_ptr<Device> Open(int index, const Limits& limits, std::string& error) override;

    // What the window asked for.
    int openCount = 0;
    int lastIndex = -1;
    Limits lastLimits;
    // The device opened last; the window owns it, the backend only watches
    // it (it is null once the window deleted it).
    std::shared_ptr<FakeDevice> LastDevice() const { return last.lock(); }

private:
    std::weak_ptr<FakeDevice> last;
};

// A synthetic picture: eight vertical colour bars over the top half, a grey
// ramp below, a white one-pixel grid every 40 pixels.
FramePtr MakeTestPattern(int width, int height);
// A picture of one colour.
FramePtr MakeFlatFrame(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

} // namespace Camera
