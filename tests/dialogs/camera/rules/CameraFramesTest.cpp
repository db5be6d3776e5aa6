// The camera window's frame box between a capture thread and the window,
// and the colour sample it answers "GetColor" with.
#include "dialogs/camera/rules/CameraFrames.h"

#include "platform/camera/FakeCamera.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace CameraFrames;

// A 200 x 100 frame whose red is x, green is y and blue 7.
Camera::FramePtr CoordinateFrame()
{
    auto frame = std::make_shared<Camera::Frame>();
    frame->width = 200;
    frame->height = 100;
    frame->rgb.resize(200 * 100 * 3);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            uint8_t* p = &frame->rgb[(static_cast<std::size_t>(y) * 200 + x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
        }
    return frame;
}

TEST(CameraFrames, SampleAtTheCentreIsThe41By41Mean)
{
    const Camera::FramePtr frame = CoordinateFrame();
    const Sample sample = SampleAt(0, 0, 10, frame->width, frame->height);
    EXPECT_EQ(sample.centreX, 100);
    EXPECT_EQ(sample.centreY, 50);
    // Red over x 80 .. 120, green over y 30 .. 70.
    EXPECT_EQ(SampleMean(*frame, sample), 0xff000000u | 100u << 16 | 50u << 8 | 7u);
}

TEST(CameraFrames, SamplePositionsInUnitsOfLengthWithYUp)
{
    struct Case {
        int x, y;
        double scale;
        int centreX, centreY;
    };
    const Case cases[] = {
        {3, 2, 10, 130, 30},   {-3, -2, 10, 70, 70}, {1, 1, 0.5, 100, 49},
        {-1, -1, 0.25, 99, 50}, {3000000, 0, 1000, 2147483647, 50},
    };
    for (const Case& c : cases) {
        const Sample sample = SampleAt(c.x, c.y, c.scale, 200, 100);
        EXPECT_EQ(sample.centreX, c.centreX) << c.x << " " << c.scale;
        EXPECT_EQ(sample.centreY, c.centreY) << c.y << " " << c.scale;
    }
}

TEST(CameraFrames, PositionsOutsideTheFrameCountAsBlack)
{
    const Camera::FramePtr white = Camera::MakeFlatFrame(200, 100, 255, 255, 255);
    // At the frame's corner: 21 x 21 of the 1681 positions are inside.
    const Sample corner = SampleAt(-100, 50, 1, 200, 100);
    EXPECT_EQ(corner.centreX, 0);
    EXPECT_EQ(corner.centreY, 0);
    const uint32_t level = 255u * 441u / 1681u;
    EXPECT_EQ(SampleMean(*white, corner), 0xff000000u | level << 16 | level << 8 | level);
    // Centred on the right edge: 20 of 41 columns are inside.
    const Sample edge = SampleAt(100, 0, 1, 200, 100);
    const uint32_t half = 255u * 20u / 41u;
    EXPECT_EQ(SampleMean(*white, edge) & 0xffu, half);
    // Entirely outside: black, still opaque.
    EXPECT_EQ(SampleMean(*white, SampleAt(10000, 0, 1, 200, 100)), 0xff000000u);
}

TEST(CameraFrames, OutlineIsTheTwoOuterRingsClippedToTheFrame)
{
    const Sample centre = SampleAt(0, 0, 1, 200, 100);
    const std::vector<Band> bands = SampleOutline(centre, 200, 100);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].x, 80);
    EXPECT_EQ(bands[0].y, 30);
    EXPECT_EQ(bands[0].w, 41);
    EXPECT_EQ(bands[0].h, 2);
    EXPECT_EQ(bands[1].y, 69);
    EXPECT_EQ(bands[2].x, 80);
    EXPECT_EQ(bands[2].y, 32);
    EXPECT_EQ(bands[2].w, 2);
    EXPECT_EQ(bands[2].h, 37);
    EXPECT_EQ(bands[3].x, 119);
    int pixels = 0;
    for (const Band& band : bands)
        pixels += band.w * band.h;
    EXPECT_EQ(pixels, 41 * 41 - 37 * 37);

    // At the corner only the bottom and right rings are inside.
    const std::vector<Band> corner = SampleOutline(SampleAt(-100, 50, 1, 200, 100), 200, 100);
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0].y, 19);
    EXPECT_EQ(corner[0].w, 21);
    EXPECT_EQ(corner[1].x, 19);
    EXPECT_EQ(corner[1].h, 19); // rows 0 .. 18, the bottom ring below
    EXPECT_TRUE(SampleOutline(SampleAt(10000, 0, 1, 200, 100), 200, 100).empty());
}

TEST(CameraFrames, ATimedOutRequestIsNotAnsweredForTheNextPoint)
{
    Interpreter::ScriptColorRequest request;
    const Camera::FramePtr frame = CoordinateFrame();
    // No camera looks: the request times out and is withdrawn.
    EXPECT_EQ(request.Request(-5, 0, 1), 0u);
    EXPECT_FALSE(AnswerPendingRequest(request, *frame, 10));
    // The next one, at other coordinates, is answered for its own point.
    std::atomic<uint32_t> answer{0};
    std::thread script([&] { answer = request.Request(5, -2, 60000); });
    ASSERT_TRUE(korvtest::WaitFor([&] { return request.IsPending(); }));
    const std::optional<Sample> sample = AnswerPendingRequest(request, *frame, 10);
    script.join();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->centreX, 150);
    EXPECT_EQ(sample->centreY, 70);
    EXPECT_EQ(answer.load(), 0xff000000u | 150u << 16 | 70u << 8 | 7u);
    EXPECT_FALSE(AnswerPendingRequest(request, *frame, 10)); // answered once
}

TEST(CameraFrames, BoxTakesFramesFromACaptureThreadAndWakesItsReader)
{
    auto box = std::make_shared<CameraFrameBox>();
    std::atomic<int> wakes{0};
    box->SetWake([&] { ++wakes; });
    Camera::FakeBackend backend;
    backend.names = {"Fake"};
    std::string error;
    std::unique_ptr<Camera::Device> device = backend.Open(0, Camera::Limits{}, error);
    ASSERT_NE(device, nullptr);
    device->Start(box);
    std::shared_ptr<Camera::FakeDevice> fake = backend.LastDevice();
    constexpr int kFrames = 300;
    std::thread capture([&] {
        for (int i = 0; i < kFrames; ++i) {
            fake->Deliver(Camera::MakeFlatFrame(8, 4, static_cast<uint8_t>(i), 0, 0));
            if (i % 50 == 0)
                fake->Fail("a damaged frame", false);
        }
    });
    // The reader looks while frames arrive: every frame it sees is whole.
    uint64_t seen = 0;
    while (seen < kFrames) {
        const CameraFrameBox::State state = box->Get();
        if (state.frame != nullptr) {
            EXPECT_EQ(state.frame->rgb.size(), 8u * 4u * 3u);
            EXPECT_EQ(state.frame->rgb[0], state.frame->rgb[93]);
        }
        seen = state.frameNumber;
    }
    capture.join();
    const CameraFrameBox::State last = box->Get();
    EXPECT_EQ(last.frame->rgb[0], static_cast<uint8_t>(kFrames - 1));
    EXPECT_TRUE(last.problem.empty()); // the good frames after it cleared the message
    EXPECT_EQ(wakes.load(), kFrames + kFrames / 50);

    // Stopped and without its wake function, nothing reaches the reader.
    device->Stop();
    box->SetWake(nullptr);
    EXPECT_FALSE(fake->Deliver(Camera::MakeFlatFrame(8, 4, 1, 1, 1)));
    EXPECT_EQ(box->Get().frameNumber, static_cast<uint64_t>(kFrames));
}

TEST(CameraFrames, AStoppedCameraKeepsItsMessageAndTheLastFrame)
{
    auto box = std::make_shared<CameraFrameBox>();
    box->FrameArrived(Camera::MakeFlatFrame(4, 4, 9, 9, 9));
    box->CaptureProblem("Fake stopped delivering pictures", true);
    box->FrameArrived(nullptr); // ignored
    auto broken = std::make_shared<Camera::Frame>();
    broken->width = 100;
    broken->height = 100; // no pixels
    box->FrameArrived(broken);
    const CameraFrameBox::State state = box->Get();
    EXPECT_EQ(state.problem, "Fake stopped delivering pictures");
    EXPECT_TRUE(state.stopped);
    ASSERT_NE(state.frame, nullptr);
    EXPECT_EQ(state.frame->width, 4);
    box->ClearProblem();
    EXPECT_TRUE(box->Get().problem.empty());
}

} // namespace
