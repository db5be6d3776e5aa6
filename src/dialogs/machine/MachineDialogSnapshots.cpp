// The machine dialogs as tools/ui-snapshot draws them: the target
// coordinates with a preset, a G-code dialog of eleven values (two columns)
// and the network parameters of a board that answers from memory.
#include "kit/snapshot/SnapshotPage.h"
#include "controllers/transport/ControllerDevice.h"
#include "dialogs/machine/ControllerParamsDialog.h"
#include "dialogs/machine/CoordDialog.h"
#include "dialogs/machine/GCodeDialog.h"
#include "interpreter/Interp.h"

#include <cstring>

namespace {

// A board that answers every request with its identify block.
class MemoryBoard : public FrameTransport {
public:
    uint8_t identify[Frame::kIdentifyBlockSize] = {};

    // Keeps a full copy of the request for Receive to answer from, so the caller must pass at
    // least Frame::kSize bytes whatever length says.
    int Send(const uint8_t* frame, int length, int) override
    {
        std::memcpy(last, frame, sizeof last);
        return length;
    }
    // Builds the reply from the last request: the first eight bytes are echoed, byte 0 is then
    // replaced by the done mark, and the identify block fills the payload.
    int Receive(uint8_t* reply, int capacity, int) override
    {
        uint8_t frame[Frame::kSize] = {};
        std::memcpy(frame, last, 8);
        frame[0] = Frame::kDone;
        std::memcpy(frame + Frame::kPayload, identify, sizeof identify);
        frame[Frame::kChecksum] = Frame::Checksum(frame);
        std::memcpy(reply, frame, static_cast<size_t>(std::min(capacity, Frame::kSize)));
        return Frame::kSize;
    }

private:
    uint8_t last[Frame::kSize] = {};
};

// Owns what the dialog talks to, at the dialog's size.
class NetworkFrame : public juce::Component {
public:
    NetworkFrame()
    {
        auto link = std::make_unique<MemoryBoard>();
        uint8_t* block = link->identify;
        // The IdentifyReply offsets count from the start of a frame, but the block holds the
        // payload alone, so the payload's position is taken off each of them.
        const int offset = -Frame::kPayload;
        block[IdentifyReply::kDhcp + offset] = 0;
        const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        std::memcpy(block + IdentifyReply::kMac + offset, mac, 6);
        Frame::PutU32(block, IdentifyReply::kAddress + offset, 0x0A00A8C0u); // 192.168.0.10
        // The lowest byte is the first octet, as in the address above, so this mask covers the
        // first three octets.
        Frame::PutU32(block, IdentifyReply::kNetmask + offset, 0x00FFFFFFu);
        Frame::PutI32(block, IdentifyReply::kPort + offset, 4357);
        device = DevNew(std::move(link), kTransportUdp, kSubTypeGeneric, 1234);
        access = std::make_unique<NetworkParams::DeviceOver>(device.get());
        dialog = std::make_unique<Form_ControllerParams>(*access);
        addAndMakeVisible(*dialog);
        setSize(dialog->getWidth(), dialog->getHeight());
    }
    void resized() override { dialog->setBounds(getLocalBounds()); }

private:
    // Each later member is built on the one before it. Destruction in reverse order removes the
    // dialog first and the device last.
    ControllerDevicePtr device;
    std::unique_ptr<NetworkParams::DeviceOver> access;
    std::unique_ptr<Form_ControllerParams> dialog;
};

// Eleven fields are one more than LayoutFor puts in a single column, so the sample shows both
// columns and the line between them.
std::shared_ptr<GCodeDialogSession> SampleRequest()
{
    auto session = std::make_shared<GCodeDialogSession>();
    session->request = std::make_unique<GCodeDialogRequest>();
    GCodeDialogRequest& request = *session->request;
    const char title[] = "Pocket";
    request.title.Assign(title, 6);
    request.nameTitle.Assign(title, 6);
    const char* const labels[] = {"Depth", "Width", "Length", "Corner radius", "Step down", "Step over",
                                  "Feed",  "Plunge", "Spindle", "Passes", "Safe height"};
    int index = 0;
    for (const char* label : labels) {
        GCodeDialogField& field = request.fields.emplace_back();
        std::strncpy(field.label, label, sizeof field.label - 1);
        BuildDialogParameterName(field.parameterName, title, label);
        // The first six fields step by 0.01 and the other five by 1; the defaults run from 5 to
        // 55.
        field.decimals = index < 6 ? 2 : 0;
        field.defaultValue = 5.0 * (index + 1);
        field.minimum = 0;
        field.maximum = 1000;
        ++index;
    }
    return session;
}

} // namespace

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeTargetCoordsDialog(const Context&)
{
    // With hasPreview left false, only sources 1 to 4 can be listed. The positions are zeroed
    // because ValuesOf returns nothing when an axis is unset.
    auto dialog = std::make_unique<Form_DlgCoord>("Move", theInterp, [] {
        CoordAnswer::Inputs inputs;
        inputs.machine = AxisVector{}.Zero();
        inputs.workOffset = AxisVector{}.Zero();
        return inputs;
    });
    dialog->SetValues({12.5, -3.25, 1.0, 90.0, 0, 0, 0, 0, 0});
    dialog->Tick(0).SetOptionState(0, true);
    dialog->Tick(1).SetOptionState(0, true);
    return dialog;
}

std::unique_ptr<juce::Component> MakeGCodeDialog(const Context&)
{
    // The dialog ends up holding the only reference to the record, and no interpreter waits on it
    // here.
    return std::make_unique<Form_DlgGCode>(SampleRequest());
}

std::unique_ptr<juce::Component> MakeNetworkDialog(const Context&)
{
    return std::make_unique<NetworkFrame>();
}

} // namespace UiSnapshot
