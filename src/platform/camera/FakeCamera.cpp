/*
 * Plays a camera without hardware: frames and problems reach the sink when someone calls Deliver
 * or Fail, on that caller's thread. The backend wraps each fake it opens in an owning device for
 * the window and keeps its own watch on the fake to drive it. Sink calls are made with the
 * device's lock held, so once Stop returns none is still running; a sink must therefore not call
 * back into the same device, which would deadlock. Two helpers make pictures to deliver.
 */
#include "platform/camera/FakeCamera.h"

namespace Camera {

namespace {

// The window owns the device it opened; the backend keeps a weak watch on
// it through a shared pointer whose owner is the unique pointer it returns.
class OwnedFake final : public Device {
public:
    explicit OwnedFake(std::shared_ptr<FakeDevice> fake) : device(std::move(fake)) {}
    // The fake may outlive its owner while someone else holds it, so the sink is released here;
    // Deliver and Fail answer false from then on.
    ~OwnedFake() override { device->Stop(); }
    void Start(std::shared_ptr<FrameSink> sink) override { device->Start(std::move(sink)); }
    void Stop() override { device->Stop(); }
    std::string Description() const override { return device->Description(); }

private:
    std::shared_ptr<FakeDevice> device;
};

} // namespace

void FakeDevice::Start(std::shared_ptr<FrameSink> frameSink)
{
    const std::lock_guard<std::mutex> guard(lock);
    sink = std::move(frameSink);
    // The first frame arrives before Start returns, on the thread that called it.
    if (sink != nullptr && first != nullptr)
        sink->FrameArrived(first);
}

void FakeDevice::Stop()
{
    const std::lock_guard<std::mutex> guard(lock);
    sink.reset();
}

bool FakeDevice::Deliver(FramePtr frame)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (sink == nullptr)
        return false;
    sink->FrameArrived(std::move(frame));
    return true;
}

bool FakeDevice::Fail(const std::string& message, bool stopped)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (sink == nullptr)
        return false;
    sink->CaptureProblem(message, stopped);
    // A final problem ends the delivery as Stop would; after a passing one the sink stays for
    // further frames.
    if (stopped)
        sink.reset();
    return true;
}

bool FakeDevice::IsStarted() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return sink != nullptr;
}

std::unique_ptr<Device> FakeBackend::Open(int index, const Limits& limits, std::string& error)
{
    // Recorded ahead of the checks, so that failed attempts count as well.
    ++openCount;
    lastIndex = index;
    lastLimits = limits;
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
        error = "The camera is no longer there.";
        return nullptr;
    }
    if (const auto refusal = refusals.find(index); refusal != refusals.end()) {
        error = refusal->second;
        return nullptr;
    }
    auto device = std::make_shared<FakeDevice>(names[static_cast<std::size_t>(index)], firstFrame);
    // Reached only by a successful open; a refused one leaves last as it was.
    last = device;
    return std::make_unique<OwnedFake>(std::move(device));
}

FramePtr MakeFlatFrame(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    auto frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    // Widened before multiplying, so that a large picture does not overflow int; neither size may
    // be negative.
    frame->rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < frame->rgb.size(); i += 3) {
        frame->rgb[i] = red;
        frame->rgb[i + 1] = green;
        frame->rgb[i + 2] = blue;
    }
    return frame;
}

FramePtr MakeTestPattern(int width, int height)
{
    static const uint8_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                       {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
    auto frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    frame->rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel, row by row: at width 320, x = 1 and y = 2 start at byte (2 *
            // 320 + 1) * 3 = 1923.
            uint8_t* pixel = &frame->rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3];
            // White grid lines come first and so cross both halves, including row 0 and column 0.
            if (x % 40 == 0 || y % 40 == 0) {
                pixel[0] = pixel[1] = pixel[2] = 255;
            } else if (y < height / 2) {
                // Eight equal bars: at width 320, x = 100 gives 800 / 320 = 2, and the last column
                // gives 2552 / 320 = 7, so the index stays inside the table.
                const uint8_t* bar = bars[x * 8 / width];
                pixel[0] = bar[0];
                pixel[1] = bar[1];
                pixel[2] = bar[2];
            } else {
                // A grey ramp from left to right: at width 320, x = 150 gives 38250 / 319 = 119
                // and x = 319 gives 255.
                pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            }
        }
    }
    return frame;
}

} // namespace Camera
