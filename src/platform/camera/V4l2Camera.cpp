/*
 * Finds V4L2 capture nodes, opens one and streams it to a FrameSink. ListNodes fixes the order
 * that Open's index refers to; OpenNode negotiates a format through ChooseFormat, hands the
 * descriptor to a V4l2Device and has it map its buffers before Start can be called. After that a
 * capture thread repeats one cycle: wait, dequeue, convert, pass to the sink, queue again. Start
 * and Stop exclude each other through a mutex, and the thread is joined before the sink, the
 * mappings or the descriptors are released.
 */
#include "platform/camera/V4l2Camera.h"

#include "platform/camera/PixelConvert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Camera {

namespace {

// The longest single wait, and so the delay before Stop is noticed when no eventfd could be made.
constexpr int kPollSliceMs = 100;
constexpr unsigned kBufferCount = 4;

int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        // A signal can interrupt the call before it has done its work, so it is simply repeated;
        // callers never see EINTR from here.
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// The capabilities of the node itself (a driver with several nodes reports
// them per node).
uint32_t NodeCapabilities(const v4l2_capability& capability)
{
    // device_caps is filled in only when V4L2_CAP_DEVICE_CAPS is set; the plain capabilities field
    // describes the physical device as a whole and may name abilities that belong to another of
    // its nodes.
    return (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
}

bool CanCaptureAndStream(const v4l2_capability& capability)
{
    const uint32_t caps = NodeCapabilities(capability);
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0;
}

std::string CardName(const v4l2_capability& capability)
{
    const char* card = reinterpret_cast<const char*>(capability.card);
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    return std::string(card, strnlen(card, sizeof capability.card));
}

// The number N of a name video<N>, -1 for any other name.
int VideoNumber(const char* name)
{
    if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0')
        return -1;
    int number = 0;
    for (const char* c = name + 5; *c != '\0'; ++c) {
        // The bound is tested before multiplying, so number cannot pass 1000009 and int cannot
        // overflow. "video12" goes through 1 to 12, while "video1a" gives -1.
        if (*c < '0' || *c > '9' || number > 100000)
            return -1;
        number = number * 10 + (*c - '0');
    }
    return number;
}

// Owns a descriptor until it goes out of scope, which closes it on every early return in ListNodes
// and OpenNode. Copying is deleted because two owners would close the same number twice.
class FileHandle {
public:
    explicit FileHandle(int descriptor = -1) : fd(descriptor) {}
    ~FileHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd; }
    // Gives up ownership: the destructor then sees -1 and closes nothing, and the caller has to
    // close the result.
    int Release()
    {
        const int released = fd;
        fd = -1;
        return released;
    }

private:
    int fd;
};

std::vector<SizeOffer> ListOffers(int fd)
{
    std::vector<SizeOffer> offers;
    // The driver ends each list by failing the request for an index past its end. The fixed
    // bounds, 64 formats and 256 sizes, end the loops even if a driver never does that.
    for (uint32_t formatIndex = 0; formatIndex < 64; ++formatIndex) {
        v4l2_fmtdesc description{};
        description.index = formatIndex;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0)
            break;
        for (uint32_t sizeIndex = 0; sizeIndex < 256; ++sizeIndex) {
            v4l2_frmsizeenum size{};
            size.index = sizeIndex;
            size.pixel_format = description.pixelformat;
            // A format whose sizes cannot be enumerated adds no offers, so it cannot be chosen.
            if (Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            SizeOffer offer;
            offer.fourcc = description.pixelformat;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                offer.width = static_cast<int>(size.discrete.width);
                offer.height = static_cast<int>(size.discrete.height);
                offers.push_back(offer);
                continue;
            }
            offer.stepwise = true;
            offer.width = static_cast<int>(size.stepwise.min_width);
            offer.height = static_cast<int>(size.stepwise.min_height);
            // Drivers may report ranges up to the full 32 bits; capping at 1048576 before the cast
            // keeps the value a positive int.
            offer.maxWidth = static_cast<int>(std::min<uint32_t>(size.stepwise.max_width, 1u << 20));
            offer.maxHeight = static_cast<int>(std::min<uint32_t>(size.stepwise.max_height, 1u << 20));
            // The inner min caps the step in the same way and the outer max lifts 0 to 1, so a
            // driver reporting 0 is treated as continuous.
            offer.stepWidth = static_cast<int>(std::max<uint32_t>(std::min<uint32_t>(size.stepwise.step_width, 1u << 20), 1));
            offer.stepHeight =
                static_cast<int>(std::max<uint32_t>(std::min<uint32_t>(size.stepwise.step_height, 1u << 20), 1));
            offers.push_back(offer);
            break; // a stepwise range is the only entry
        }
    }
    return offers;
}

// One open camera. It owns the descriptor passed to it, the eventfd and the mapped buffers. Start,
// Stop and the destructor belong to the controlling side; CaptureLoop and the methods it calls run
// on the capture thread. A sink must not call Stop from a callback on that thread, since Stop
// joins it.
class V4l2Device final : public Device {
public:
    struct Mapping {
        void* start = MAP_FAILED;
        std::size_t length = 0;
    };

    V4l2Device(int descriptor, std::string deviceName, const v4l2_pix_format& format)
        : fd(descriptor), wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), name(std::move(deviceName)),
          fourcc(format.pixelformat), width(static_cast<int>(format.width)),
          height(static_cast<int>(format.height)), bytesPerLine(static_cast<int>(format.bytesperline))
    {
    }

    ~V4l2Device() override
    {
        // First the thread has to end, because it reads the mappings and polls both descriptors
        // that are released below.
        Stop();
        for (Mapping& mapping : mappings)
            if (mapping.start != MAP_FAILED)
                ::munmap(mapping.start, mapping.length);
        if (wake >= 0)
            ::close(wake);
        ::close(fd);
    }

    // The buffers requested, mapped and queued; false with the reason.
    bool MapBuffers(std::string& error)
    {
        v4l2_requestbuffers request{};
        request.count = kBufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // The driver writes the number it really granted back into request.count, which may differ
        // from the four asked for.
        if (Ioctl(fd, VIDIOC_REQBUFS, &request) != 0) {
            error = name + " refuses memory-mapped streaming: " + ErrorText(errno);
            return false;
        }
        // With a single buffer the driver would have nothing to fill while that one is being
        // converted.
        if (request.count < 2) {
            error = name + " offers too few capture buffers";
            return false;
        }
        for (uint32_t index = 0; index < request.count; ++index) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = index;
            if (Ioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0) {
                error = name + ": a capture buffer cannot be queried: " + ErrorText(errno);
                return false;
            }
            Mapping mapping;
            mapping.length = buffer.length;
            // buffer.m.offset comes from VIDIOC_QUERYBUF and is a token that identifies the buffer
            // to mmap on this descriptor.
            mapping.start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
            if (mapping.start == MAP_FAILED) {
                error = name + ": a capture buffer cannot be mapped: " + ErrorText(errno);
                return false;
            }
            // Stored before queueing, so the destructor unmaps it even if VIDIOC_QBUF fails.
            // Entries are added in index order, which lets Deliver use the driver's buffer.index
            // as the position in mappings.
            mappings.push_back(mapping);
            if (Ioctl(fd, VIDIOC_QBUF, &buffer) != 0) {
                error = name + ": a capture buffer cannot be queued: " + ErrorText(errno);
                return false;
            }
        }
        return true;
    }

    void Start(std::shared_ptr<FrameSink> frameSink) override
    {
        const std::lock_guard<std::mutex> guard(control);
        // A capture thread that ended by itself after Lost is still joinable, so until Stop has
        // joined it a further Start does nothing.
        if (thread.joinable() || frameSink == nullptr)
            return;
        sink = std::move(frameSink);
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(fd, VIDIOC_STREAMON, &type) != 0) {
            // This report comes on the caller's thread with control held, so the sink must not
            // call Start or Stop in response.
            sink->CaptureProblem(name + " does not start streaming: " + ErrorText(errno), true);
            sink.reset();
            return;
        }
        streaming = true;
        stop.store(false);
        if (wake >= 0) {
            uint64_t pending = 0;
            // Reading resets the eventfd's counter to zero. A count left over would make every
            // poll return at once and turn the wait into a busy loop. The descriptor is
            // non-blocking, so reading an empty counter just fails.
            [[maybe_unused]] const ssize_t drained = ::read(wake, &pending, sizeof pending);
        }
        // Started last: the new thread reads sink and stop without taking control, so both must be
        // set by now.
        thread = std::thread([this] { CaptureLoop(); });
    }

    void Stop() override
    {
        const std::lock_guard<std::mutex> guard(control);
        // Set before the eventfd is written, so that a thread woken by the write finds the flag
        // already true.
        stop.store(true);
        if (thread.joinable()) {
            // Ends the capture thread's wait at once (the window waits for it
            // on the message thread); the wait's slice is the safety net.
            if (wake >= 0) {
                const uint64_t one = 1;
                [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
            }
            thread.join();
        }
        if (streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // Comes after the join, so the capture thread is no longer dequeuing when the stream
            // is turned off.
            Ioctl(fd, VIDIOC_STREAMOFF, &type);
            streaming = false;
        }
        // The capture thread uses sink without a lock; dropping it is allowed only here, after the
        // join. No callback from this device's thread arrives once Stop has returned.
        sink.reset();
    }

    std::string Description() const override
    {
        return name + " (" + FourccText(fourcc) + " " + std::to_string(width) + "x" + std::to_string(height) + ")";
    }

private:
    // Capture thread.
    void CaptureLoop()
    {
        while (!stop.load()) {
            pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            // Without an eventfd the count of 1 leaves the second entry out. The return value is 0
            // when the slice ran out, which only leads back to the test of stop.
            const int ready = ::poll(waits, wake >= 0 ? 2 : 1, kPollSliceMs);
            if (ready < 0) {
                if (IsRetryError(errno))
                    continue;
                Lost(errno);
                return;
            }
            const pollfd& wait = waits[0];
            // ready can be positive because of the eventfd alone, in which case the camera's
            // revents is 0 and there is no buffer to take.
            if (ready == 0 || stop.load() || wait.revents == 0)
                continue;
            // poll succeeded here, so errno says nothing about the device; ENODEV is supplied for
            // the message instead.
            if ((wait.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                Lost(ENODEV);
                return;
            }
            if (!TakeBuffer())
                return;
        }
    }

    // One buffer dequeued, converted and queued again; false when the
    // device has gone.
    bool TakeBuffer()
    {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(fd, VIDIOC_DQBUF, &buffer) != 0) {
            // The descriptor is non-blocking, so EAGAIN means that no filled buffer was ready
            // after all; returning true sends the loop back to poll.
            if (IsRetryError(errno))
                return true;
            Lost(errno);
            return false;
        }
        // The buffer goes back only after Deliver has finished, since the driver may overwrite it
        // once queued. Deliver reports bad frames without ending the loop, so those buffers return
        // too; otherwise the driver would soon run out of them.
        Deliver(buffer);
        if (Ioctl(fd, VIDIOC_QBUF, &buffer) != 0) {
            Lost(errno);
            return false;
        }
        return true;
    }

    void Deliver(const v4l2_buffer& buffer)
    {
        if (buffer.index >= mappings.size()) {
            sink->CaptureProblem(name + " returned an unknown buffer", false);
            return;
        }
        if ((buffer.flags & V4L2_BUF_FLAG_ERROR) != 0) {
            sink->CaptureProblem(name + " delivered a damaged frame", false);
            return;
        }
        const Mapping& mapping = mappings[buffer.index];
        // bytesused is the driver's figure for this frame; the mapping's length limits it so that
        // the conversion stays inside mapped memory.
        const std::size_t bytes = std::min<std::size_t>(buffer.bytesused, mapping.length);
        // A new Frame for each delivery holds its own copy of the pixels, so a sink can keep it
        // after the capture buffer has been reused.
        auto frame = std::make_shared<Frame>();
        std::string error;
        if (!ConvertToRgb(fourcc, static_cast<const uint8_t*>(mapping.start), bytes, width, height, bytesPerLine,
                          *frame, error)) {
            sink->CaptureProblem(name + ": " + error, false);
            return;
        }
        sink->FrameArrived(std::move(frame));
    }

    void Lost(int error)
    {
        sink->CaptureProblem(name + " stopped delivering pictures (" + ErrorText(error) + ")", true);
    }

    const int fd;
    const int wake; // eventfd that Stop writes to; -1 if none could be made
    const std::string name;
    const uint32_t fourcc;
    const int width;
    const int height;
    const int bytesPerLine;
    std::vector<Mapping> mappings;

    std::mutex control; // Start and Stop
    std::shared_ptr<FrameSink> sink; // read by the capture thread while it runs
    std::thread thread;
    std::atomic<bool> stop{false};
    bool streaming = false;
};

} // namespace

bool IsRetryError(int error)
{
    return error == EINTR || error == EAGAIN;
}

V4l2Backend::V4l2Backend(std::string deviceFolder) : folder(std::move(deviceFolder)) {}

std::vector<V4l2Backend::Node> V4l2Backend::ListNodes() const
{
    std::vector<std::pair<int, std::string>> candidates;
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            const int number = VideoNumber(entry->d_name);
            if (number >= 0)
                candidates.emplace_back(number, folder + "/" + entry->d_name);
        }
        ::closedir(directory);
    }
    // readdir gives no particular order. Sorting pairs compares the number first, so video2 comes
    // before video10, which sorting by name would reverse.
    std::sort(candidates.begin(), candidates.end());
    std::vector<Node> nodes;
    for (const auto& candidate : candidates) {
        FileHandle fd(::open(candidate.second.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() < 0)
            continue;
        v4l2_capability capability{};
        // Nodes that cannot be opened or queried, or that do not both capture and stream, are
        // passed over silently, so positions in the result are not the N of video<N>.
        if (Ioctl(fd.Get(), VIDIOC_QUERYCAP, &capability) != 0 || !CanCaptureAndStream(capability))
            continue;
        nodes.push_back({candidate.second, CardName(capability)});
    }
    return nodes;
}

std::vector<std::string> V4l2Backend::ListDevices()
{
    std::vector<std::string> names;
    for (const Node& node : ListNodes())
        names.push_back(node.name);
    return names;
}

std::unique_ptr<Device> V4l2Backend::Open(int index, const Limits& limits, std::string& error)
{
    // The folder is scanned again, so index counts the nodes usable at this moment, not those of
    // an earlier ListDevices call.
    const std::vector<Node> nodes = ListNodes();
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size()) {
        error = "The camera is no longer there.";
        return nullptr;
    }
    return OpenNode(nodes[static_cast<std::size_t>(index)], limits, error);
}

std::unique_ptr<Device> V4l2Backend::OpenNode(const Node& node, const Limits& limits, std::string& error)
{
    const std::string name = node.name.empty() ? node.path : node.name;
    FileHandle fd(::open(node.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = "Cannot open " + node.path + ": " + ErrorText(errno);
        return nullptr;
    }
    v4l2_capability capability{};
    // Checked again because OpenNode is public and can be given a path that did not come from
    // ListNodes.
    if (Ioctl(fd.Get(), VIDIOC_QUERYCAP, &capability) != 0 || !CanCaptureAndStream(capability)) {
        error = node.path + " is not a video capture device.";
        return nullptr;
    }
    const std::optional<FrameFormat> chosen = ChooseFormat(ListOffers(fd.Get()), limits);
    if (!chosen) {
        error = name + " offers no picture format and size this program can show.";
        return nullptr;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = chosen->fourcc;
    format.fmt.pix.width = static_cast<uint32_t>(chosen->width);
    format.fmt.pix.height = static_cast<uint32_t>(chosen->height);
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // VIDIOC_S_FMT may succeed with other values than those asked for and writes the real ones
    // back into format, so everything after this uses format rather than chosen.
    if (Ioctl(fd.Get(), VIDIOC_S_FMT, &format) != 0) {
        error = name + " refuses the format " + FourccText(chosen->fourcc) + ": " + ErrorText(errno);
        return nullptr;
    }
    // The driver may have chosen something else.
    if (!IsConvertible(format.fmt.pix.pixelformat) || format.fmt.pix.width == 0 || format.fmt.pix.height == 0
        || format.fmt.pix.width > static_cast<uint32_t>(kMaxDecodedSide)
        || format.fmt.pix.height > static_cast<uint32_t>(kMaxDecodedSide)) {
        error = name + " switched to the format " + FourccText(format.fmt.pix.pixelformat) + ", which cannot be shown.";
        return nullptr;
    }
    // Release passes the descriptor to the device, which closes it from now on. If MapBuffers
    // fails, destroying the device also unmaps the buffers mapped so far.
    auto device = std::make_unique<V4l2Device>(fd.Release(), name, format.fmt.pix);
    if (!device->MapBuffers(error))
        return nullptr;
    return device;
}

} // namespace Camera
