/*
 * Shows a camera's live picture under the measuring overlay. Choosing a device closes the open one
 * and starts the new one on the shared frame box; a wake from the box only asks for a repaint.
 * Paint takes the box's current state and does the rest in order: it answers a pending colour
 * request, then draws picture, reticle and message. The zoom, slider and colour controls likewise
 * change a value and repaint.
 */
#include "dialogs/camera/Form_WebCam.h"

#include "kit/look/rules/ColorTables.h"
#include "dialogs/transform/rules/DialogText.h"
#include "interpreter/script/ScriptBindings.h"
#include "settings/SettingsData.h"

namespace {

// A request that no new frame would answer (the camera closed, the last
// frame kept) is looked at this often.
constexpr int kRequestPollMs = 40;

// Each item id is the zoom factor itself, so painting uses the selected id directly.
constexpr int kZoomIds[] = {1, 2, 4, 6, 8, 10};

juce::Rectangle<int> ToJuce(const CameraView::IntRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

juce::Rectangle<float> ToJuce(const CameraView::Rect& r)
{
    return {r.x, r.y, r.w, r.h};
}

// The time of the last wheel event handled, shared by every camera window:
// the same event reaching the window twice (once through a child) turns the
// circle once.
juce::Time& LastWheelTime()
{
    static juce::Time last;
    return last;
}

} // namespace

// Wakes the window from the capture thread: the box holds it through a
// shared pointer, so the capture side never holds a pointer to the window.
class Form_WebCam::Waker : public juce::AsyncUpdater {
public:
    std::function<void()> onUpdate; // message thread only
    void handleAsyncUpdate() override
    {
        // Empty once the window has been destroyed; a late update then does nothing.
        if (onUpdate)
            onUpdate();
    }
};

Form_WebCam::Form_WebCam(std::shared_ptr<Camera::Backend> cameraBackend)
    : backend(std::move(cameraBackend)), waker(std::make_shared<Waker>())
{
    setName("Camera");
    waker->onUpdate = [this] { repaint(); };
    // The function holds the waker by shared pointer, so a wake from the capture thread finds it
    // alive. Triggers that come before the message thread gets to run merge into one repaint.
    frames->SetWake([wake = waker] { wake->triggerAsyncUpdate(); });

    deviceChoice.clear(juce::dontSendNotification);
    deviceChoice.addItem("---", 1);
    deviceChoice.addSeparator();
    const std::vector<std::string> names = backend != nullptr ? backend->ListDevices() : std::vector<std::string>{};
    // Ids are the device index plus 2, as 1 belongs to "---". An unnamed device is left out
    // without shifting the others: index 2 keeps id 4.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty())
            deviceChoice.addItem(juce::String(names[i]), static_cast<int>(i) + 2);
    deviceChoice.setSelectedId(1, juce::dontSendNotification);
    deviceChoice.addListener(this);
    if (names.empty())
        frames->SetProblem(DialogText::Tr("DlgCamera/No camera found.").toStdString());
    // The first camera opens when the message loop delivers the change.
    deviceChoice.setSelectedId(2, juce::sendNotificationAsync);

    for (const int id : kZoomIds)
        zoomChoice.addItem(juce::String(id) + "x", id);
    zoomChoice.setSelectedId(1, juce::dontSendNotification);
    zoomChoice.onChange = [this] { repaint(); };

    overlayColour = static_cast<juce::uint32>(theSettings.colorCam);
    colourPicker.SetColour(overlayColour);
    colourPicker.captionLabel.setText({}, juce::dontSendNotification);
    colourPicker.listener = this;

    circleSlider.setSliderStyle(juce::Slider::LinearVertical);
    circleSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    circleSlider.setRange(CameraView::kCircleMin, CameraView::kCircleMax, 1);
    circleSlider.setValue(CameraView::ClampCircle(theSettings.displayCamSld), juce::dontSendNotification);
    // With its own wheel handling off, the slider passes wheel events up to this window, where
    // mouseWheelMove picks the step.
    circleSlider.setScrollWheelEnabled(false);
    circleSlider.onValueChange = [this] { repaint(); };

    addAndMakeVisible(deviceChoice);
    addAndMakeVisible(zoomChoice);
    addAndMakeVisible(colourPicker);
    addAndMakeVisible(circleSlider);
    setSize(640, 480);
    startTimer(kRequestPollMs);
}

Form_WebCam::~Form_WebCam()
{
    stopTimer();
    // The device is stopped first, while the box and the waker are still whole. Only then is the
    // wake removed, the callback that captures this window emptied and an update already queued
    // cancelled.
    CloseCamera();
    frames->SetWake(nullptr);
    waker->onUpdate = nullptr;
    waker->cancelPendingUpdate();
}

juce::String Form_WebCam::GetMessage() const
{
    return juce::String(frames->Get().problem);
}

// Leaves the frame box alone, so the last picture stays on view and can still be sampled.
void Form_WebCam::CloseCamera()
{
    if (camera == nullptr)
        return;
    camera->Stop();
    camera.reset();
    deviceChoice.setTooltip({});
}

// Expects the previous camera to be closed already. On failure camera stays null and the reason
// goes into the box, from where paint shows it.
void Form_WebCam::OpenCamera(int index)
{
    // The list is read again: a camera may have come or gone.
    const std::vector<std::string> names = backend->ListDevices();
    const juce::String chosen = deviceChoice.getText();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
        frames->SetProblem(DialogText::Tr("DlgCamera/The camera is no longer there:").toStdString() + " "
                           + chosen.toStdString());
        return;
    }
    std::string error;
    std::unique_ptr<Camera::Device> device = backend->Open(index, Camera::Limits{}, error);
    if (device == nullptr) {
        frames->SetProblem(error.empty() ? names[static_cast<std::size_t>(index)] + " did not open." : error);
        return;
    }
    // Cleared before Start, so that a message put into the box once capture runs is not wiped.
    frames->ClearProblem();
    camera = std::move(device);
    deviceChoice.setTooltip(juce::String(camera->Description()));
    camera->Start(frames);
}

void Form_WebCam::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &deviceChoice)
        return;
    CloseCamera();
    const int id = deviceChoice.getSelectedId();
    // With no camera listed, the id 2 selected by the constructor matches no item and reads back
    // as 0. Neither branch runs then, and the "No camera found." message stays.
    if (id > 1 && backend != nullptr)
        OpenCamera(id - 2);
    else if (id == 1)
        frames->ClearProblem();
    resized();
    repaint();
}

void Form_WebCam::myValueChanged(MyBaseComp* sender, int argb)
{
    if (sender != &colourPicker)
        return;
    // Stored at once, so the next camera window starts with this colour.
    theSettings.colorCam = argb;
    overlayColour = static_cast<juce::uint32>(argb);
    repaint();
}

void Form_WebCam::timerCallback()
{
    // Requests are answered inside paint, so a repaint is enough. Without a frame there is nothing
    // to sample and the request stays pending.
    if (Interpreter::theScriptColorRequest.IsPending() && frames->Get().frame != nullptr)
        repaint();
}

void Form_WebCam::resized()
{
    const CameraView::Controls controls = CameraView::LayoutControls(getWidth(), getHeight());
    deviceChoice.setBounds(ToJuce(controls.device));
    zoomChoice.setBounds(ToJuce(controls.zoom));
    colourPicker.setBounds(ToJuce(controls.colour));
    circleSlider.setBounds(ToJuce(controls.slider));
}

void Form_WebCam::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (event.eventTime == LastWheelTime())
        return;
    LastWheelTime() = event.eventTime;
    const bool fine = event.mods.isShiftDown() || event.mods.isCtrlDown();
    const int step = CameraView::WheelStep(wheel.deltaY, fine);
    // The slider limits the sum to its range, and the synchronous notification runs onValueChange,
    // which repaints.
    circleSlider.setValue(circleSlider.getValue() + step, juce::sendNotificationSync);
}

// The returned reference is to the cached image, which the next new frame replaces. Frames are
// told apart by pointer, not by their pixels.
const juce::Image& Form_WebCam::ImageOf(const Camera::FramePtr& frame)
{
    if (frame == imageFrame)
        return image;
    juce::Image converted(juce::Image::RGB, frame->width, frame->height, false);
    {
        // The inner block ends the write access before the image is stored and drawn.
        juce::Image::BitmapData data(converted, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < frame->height; ++y) {
            // Rows are packed without padding: at a width of 640, row 2 starts at byte 3840.
            // setARGB puts the three colours into the order the platform's RGB images use.
            const uint8_t* source = &frame->rgb[static_cast<std::size_t>(y) * frame->width * 3];
            for (int x = 0; x < frame->width; ++x, source += 3)
                reinterpret_cast<juce::PixelRGB*>(data.getPixelPointer(x, y))->setARGB(255, source[0], source[1],
                                                                                        source[2]);
        }
    }
    image = converted;
    imageFrame = frame;
    return image;
}

void Form_WebCam::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(paletteBackground.Active()));
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    // One copy serves the whole paint, so picture, sample and message belong together even if the
    // capture thread delivers meanwhile.
    const CameraFrames::CameraFrameBox::State state = frames->Get();
    // Gives the reticle and the message a place when there is no frame yet.
    CameraView::Fit fit = CameraView::FitPicture(getWidth(), getHeight(), 0, 0);
    if (state.frame != nullptr) {
        fit = CameraView::FitPicture(getWidth(), getHeight(), state.frame->width, state.frame->height);
        // The sample is taken from the frame's own pixels, so zoom and overlay do not affect it.
        // The frame is remembered with it so that the outline vanishes when another frame is
        // painted.
        if (std::optional<CameraFrames::Sample> sample =
                CameraFrames::AnswerPendingRequest(Interpreter::theScriptColorRequest, *state.frame, theSettings.displayCamScale)) {
            outline = sample;
            outlineFrame = state.frame;
        }
        PaintPicture(g, state.frame, fit);
    }
    // Must come before PaintReticle, which reads the circle size from the settings and not from
    // the slider.
    theSettings.displayCamSld = circleSlider.getValue();
    PaintReticle(g, fit);
    if (!state.problem.empty())
        PaintMessage(g, juce::String(state.problem), fit);
}

void Form_WebCam::PaintPicture(juce::Graphics& g, const Camera::FramePtr& frame, const CameraView::Fit& fit)
{
    // The id is 0 when nothing is selected; the picture is then drawn unzoomed.
    const int zoom = std::max(1, zoomChoice.getSelectedId());
    const CameraView::Placement placement = CameraView::PlacePicture(fit, frame->width, frame->height, zoom);
    const juce::Rectangle<float> target = ToJuce(placement.target);
    // Leaving here also saves converting a frame that would not be seen.
    if (g.getClipBounds().isEmpty() || target.isEmpty() || placement.part.w <= 0 || placement.part.h <= 0)
        return;
    const juce::Image& picture = ImageOf(frame);
    g.drawImage(picture.getClippedImage(ToJuce(placement.part)), target, juce::RectanglePlacement::centred);
    // The last sample's outline belongs to the picture it was taken from: it
    // is drawn over that frame (zoomed with it), never into its pixels.
    if (outline && outlineFrame == frame) {
        // Undoes the clipping on leaving the block; otherwise the reticle and the message would be
        // cut to the picture too.
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(target.getSmallestIntegerContainer());
        g.setColour(juce::Colour(overlayColour));
        for (const CameraFrames::Band& band : CameraFrames::SampleOutline(*outline, frame->width, frame->height))
            g.fillRect(ToJuce(placement.FrameToWindow({band.x, band.y, band.w, band.h})));
    }
}

void Form_WebCam::PaintReticle(juce::Graphics& g, const CameraView::Fit& fit)
{
    const CameraView::Reticle reticle = CameraView::MakeReticle(fit, theSettings.displayCamSld, theSettings.displayCamScale);
    g.setColour(juce::Colour(overlayColour));
    // drawEllipse takes the left and top edge and the size: a centre at 320 with radius 100 starts
    // at 220 and is 200 wide.
    g.drawEllipse(reticle.cx - reticle.radius, reticle.cy - reticle.radius, reticle.radius * 2, reticle.radius * 2, 1.0f);
    for (const CameraView::Rect& mark : reticle.marks)
        g.fillRect(ToJuce(mark));
}

void Form_WebCam::PaintMessage(juce::Graphics& g, const juce::String& message, const CameraView::Fit& fit)
{
    const juce::Font font(15.0f);
    const int left = 30;
    // Stays at 0 in a window narrower than 40, where the difference would be negative.
    const int width = juce::jmax(0, getWidth() - left - 10);
    // A text 100 wide gets a box of 116, 8 on either side; in a window 640 wide the box stops at
    // 600 and the text is fitted into it.
    const juce::Rectangle<int> box(left, static_cast<int>(fit.y) + 8, juce::jmin(width, font.getStringWidth(message) + 16),
                                   24);
    g.setColour(juce::Colour(0xc0000000u));
    g.fillRoundedRectangle(box.toFloat(), 3.0f);
    g.setColour(juce::Colour(0xfff0f0f0u));
    g.setFont(font);
    g.drawFittedText(message, box.reduced(8, 0), juce::Justification::centredLeft, 1);
}
