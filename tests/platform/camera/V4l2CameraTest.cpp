// The V4L2 backend without a camera: folders without capture nodes, nodes
// that are not capture devices, and what the capture loop's waits retry.
#include "platform/camera/V4l2Camera.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace Camera;

TEST(V4l2Camera, MissingOrEmptyFolderListsNoCamera)
{
    korvtest::TempDir dir;
    EXPECT_TRUE(V4l2Backend(dir.dir().getFullPathName().toStdString()).ListDevices().empty());
    // "none" is never created, so a missing folder must give the same empty list as an existing
    // empty one.
    EXPECT_TRUE(V4l2Backend(dir.file("none").getFullPathName().toStdString()).ListDevices().empty());
    std::string error;
    V4l2Backend backend(dir.dir().getFullPathName().toStdString());
    // With no devices listed, even index 0 is out of range: Open must return null and set this
    // exact text.
    EXPECT_EQ(backend.Open(0, Limits{}, error), nullptr);
    EXPECT_EQ(error, "The camera is no longer there.");
}

TEST(V4l2Camera, FilesNamedLikeNodesAreNotCameras)
{
    korvtest::TempDir dir;
    // video0 and video12 have the form of real node names, so the name alone can't rule them out;
    // being regular files must.
    for (const char* name : {"video0", "video12", "video", "videoX", "video1a", "media0"})
        ASSERT_TRUE(dir.file(name).replaceWithText("not a device"));
    V4l2Backend backend(dir.dir().getFullPathName().toStdString());
    EXPECT_TRUE(backend.ListNodes().empty());
    std::string error;
    EXPECT_EQ(backend.Open(0, Limits{}, error), nullptr);
}

TEST(V4l2Camera, OpeningANodeThatIsNoCaptureDeviceGivesAMessage)
{
    korvtest::TempDir dir;
    ASSERT_TRUE(dir.file("video0").replaceWithText("x"));
    struct Case {
        // Owns its text, since the temporary folder's paths are built at run time and a pointer
        // into them would dangle.
        std::string path;
        const char* expected;
    };
    // /dev/null opens but is no capture device, video0 is a regular file, and video7 doesn't
    // exist, so only that one fails at opening.
    const Case cases[] = {
        {"/dev/null", "/dev/null is not a video capture device."},
        {dir.file("video0").getFullPathName().toStdString(), "is not a video capture device."},
        {dir.file("video7").getFullPathName().toStdString(), "Cannot open "},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(V4l2Backend::OpenNode({c.path, "Camera"}, Limits{}, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(V4l2Camera, WaitsRetryOnlyInterruptsAndEmptyQueues)
{
    // A signal (EINTR) or a queue with nothing ready yet (EAGAIN) passes by itself; errors such as
    // ENODEV, a device that is gone, must end the wait.
    EXPECT_TRUE(IsRetryError(EINTR));
    EXPECT_TRUE(IsRetryError(EAGAIN));
    for (const int error : {ENODEV, EIO, EINVAL, EBADF, ENXIO})
        EXPECT_FALSE(IsRetryError(error)) << error;
}

} // namespace
