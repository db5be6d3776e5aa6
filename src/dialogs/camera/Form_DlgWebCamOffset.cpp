/*
 * Builds two groups of three axis fields from the stored offsets and writes them back on OK. The
 * constructor places everything from top to bottom with a running y. Both buttons end in Close,
 * which records the result and then asks the window to close; that deletes the dialog, so the
 * settings have to be stored first.
 */
#include "dialogs/camera/Form_DlgWebCamOffset.h"

#include "kit/look/rules/ColorTables.h"
#include "kit/windows/MyDocumentWindow.h"
#include "core/AxisVector.h"
#include "dialogs/transform/frame/ProgramDialog.h"
#include "dialogs/transform/rules/DialogText.h"
#include "settings/SettingsData.h"

#include <limits>

namespace {

constexpr int kColumnX = 80;
constexpr int kFieldWidth = 150;
constexpr int kRowGap = 33; // a 22-high row and a gap of 11
constexpr int kWidth = 260;
constexpr int kButtonsY = 326;

// Prepares one field for an axis index of 0 to 2, which also picks the letter of its caption. The
// caller adds the field to the dialog.
void SetUpField(MySlider& field, int axis, int y, double value, MyBaseComp::Listener* listener)
{
    field.width = kFieldWidth;
    field.captionLabel.setText(juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis))) + ":",
                               juce::dontSendNotification);
    field.SetRange(-100000, 100000, 0.0001, 1, 100, std::numeric_limits<double>::quiet_NaN());
    field.SetValue(value);
    field.listener = listener;
    field.setBounds(kColumnX, y, kFieldWidth, field.height);
}

} // namespace

Form_DlgWebCamOffset::Form_DlgWebCamOffset()
{
    setName("Camera Offset");
    setComponentID("Camera Offset");

    title.setText(DialogText::Tr("DlgCameraOffset/Camera Offset"), juce::dontSendNotification);
    title.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::bold));
    title.setJustificationType(juce::Justification::centredLeft);
    title.setColour(juce::Label::textColourId, KitTextColour());
    title.setBounds(kColumnX, 0, 180, 22);
    addAndMakeVisible(title);

    separator1.setBounds(kColumnX, 33, kFieldWidth, separator1.height);
    addAndMakeVisible(separator1);

    int y = 39;
    // Holds references and pointers to the members, so one loop fills both groups and they cannot
    // drift apart in layout.
    const struct {
        MyLabel& label;
        MySlider* fields;
        const double* values;
        const char* key;
    } points[2] = {{point1Label, point1, theSettings.cameraOffset1, "DlgCameraOffset/Point 1"},
                   {point2Label, point2, theSettings.cameraOffset2, "DlgCameraOffset/Point 2"}};
    for (const auto& point : points) {
        point.label.SetText(DialogText::Caption(point.key));
        point.label.setBounds(kColumnX, y, 180, 22);
        addAndMakeVisible(point.label);
        y += kRowGap;
        // The first label is at 39 with fields at 72, 105 and 138; the second is at 171 with
        // fields at 204, 237 and 270. y ends at 303.
        for (int axis = 0; axis < 3; ++axis, y += kRowGap) {
            SetUpField(point.fields[axis], axis, y, point.values[axis], this);
            addAndMakeVisible(point.fields[axis]);
        }
    }
    separator2.setBounds(kColumnX, y + 11, kFieldWidth, separator2.height); // 314
    addAndMakeVisible(separator2);

    okButton.setButtonText(DialogText::Tr("OK"));
    okButton.setBounds(kColumnX, kButtonsY, 70, 26);
    okButton.addListener(this);
    addAndMakeVisible(okButton);
    cancelButton.setButtonText(DialogText::Tr("Cancel"));
    // 160 + 70 ends at 230, flush with the right edge of the fields at 80 + 150.
    cancelButton.setBounds(160, kButtonsY, 70, 26);
    cancelButton.addListener(this);
    addAndMakeVisible(cancelButton);

    // 326 + 26 + 11 makes 363, to which the size from the settings is added.
    setSize(kWidth, kButtonsY + 26 + 11 + theSettings.displayMenuDlgSize);
}

Form_DlgWebCamOffset::~Form_DlgWebCamOffset()
{
    okButton.removeListener(this);
    cancelButton.removeListener(this);
}

void Form_DlgWebCamOffset::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(paletteBackground.Active()));
}

void Form_DlgWebCamOffset::buttonClicked(juce::Button* button)
{
    if (button == &okButton) {
        // Both points are stored together, axis by axis, before Close, since the fields are gone
        // afterwards.
        for (int axis = 0; axis < 3; ++axis) {
            theSettings.cameraOffset1[axis] = ShownValue(point1[axis]);
            theSettings.cameraOffset2[axis] = ShownValue(point2[axis]);
        }
        Close(MyDocumentWindow::kOk);
    } else if (button == &cancelButton) {
        Close(MyDocumentWindow::kCancel);
    }
}

void Form_DlgWebCamOffset::Close(int result)
{
    // Recorded before the window is asked to close, because this object may not be touched after
    // that.
    closeResult = result;
    if (MyDocumentWindow* window = dynamic_cast<MyDocumentWindow*>(getParentComponent()))
        window->CloseWithResult(result); // deletes this dialog: nothing may follow
}
