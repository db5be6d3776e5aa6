#pragma once
// The camera offset dialog: the two points that place the camera beside the
// spindle (cameraOffset1, cameraOffset2: X and Y of the offset, Z the
// machine height it was measured at), shown from the live settings and
// written back only by OK. Cancel and the window's close button write
// nothing. The dialog is the content of the modal MyDocumentWindow that
// ShowCameraOffsetDialog (CameraParts.h) opens.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Form_DlgWebCamOffset : public juce::Component, public MyBaseComp::Listener, public juce::Button::Listener {
public:
    Form_DlgWebCamOffset();
    ~Form_DlgWebCamOffset() override;

    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;

    // The result its window was closed with; -1 before (or outside a window,
    // where it is only recorded).
    int GetCloseResult() const { return closeResult; }

    juce::Label title;
    MySeparatorH separator1;
    MyLabel point1Label;
    MySlider point1[3];
    MyLabel point2Label;
    MySlider point2[3];
    MySeparatorH separator2;
    juce::TextButton okButton;
    juce::TextButton cancelButton;

private:
    void Close(int result);
    int closeResult = -1;
};
