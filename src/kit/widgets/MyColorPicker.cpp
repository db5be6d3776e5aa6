/*
 * Keeps a colour as the background of a read-only text editor and lets the user change it through
 * a selector opened from the star button. A press creates the selector with the current colour and
 * hands it to a call-out box; its change messages come back through changeListenerCallback into
 * the swatch and then to the listener. The safe pointer turns null when the box deletes the
 * selector, which the callback and the destructor rely on.
 */
#include "kit/widgets/MyColorPicker.h"

namespace MyColorPickerDetail {

juce::DrawablePath StarImage(juce::Colour fill)
{
    juce::Path shape;
    shape.addStar({0.0f, 0.0f}, 5, 20.0f, 50.0f, 0.2f);
    juce::DrawablePath image;
    image.setPath(shape);
    image.setFill(fill);
    image.setStrokeFill(juce::Colours::black);
    image.setStrokeType(juce::PathStrokeType(5.0f));
    return image;
}

} // namespace MyColorPickerDetail

MyColorPicker::MyColorPicker() : star({}, juce::DrawableButton::ImageOnButtonBackground)
{
    AttachCaptionLeft(*this);
    swatch.setReadOnly(true);
    swatch.setMultiLine(false);
    swatch.setCaretVisible(false);
    swatch.setScrollbarsShown(false);
    swatch.setBounds(0, 0, 150, 22);
    addAndMakeVisible(swatch);

    const juce::DrawablePath normal = MyColorPickerDetail::StarImage(juce::Colour(0xFFD3D3D3u));
    const juce::DrawablePath over = MyColorPickerDetail::StarImage(juce::Colour(0xFF555555u));
    star.setImages(&normal, &over);
    star.setBounds(160, 0, 30, 22);
    star.addListener(this);
    addAndMakeVisible(star);
}

MyColorPicker::~MyColorPicker()
{
    star.removeListener(this);
    // The call-out box owns the selector and can outlive this widget, so the registration must go
    // first.
    if (juce::ColourSelector* open = selector.getComponent())
        open->removeChangeListener(this);
}

void MyColorPicker::SetColour(juce::uint32 argb)
{
    swatch.setColour(juce::TextEditor::backgroundColourId, juce::Colour(argb));
}

void MyColorPicker::SetColourAndRefresh(juce::Colour colour)
{
    SetColour(colour.getARGB());
    repaint();
}

juce::Colour MyColorPicker::GetColour() const
{
    return swatch.findColour(juce::TextEditor::backgroundColourId);
}

void MyColorPicker::resized()
{
    swatch.setBounds(0, 0, std::max(0, getWidth() - 35), getHeight());
    // Leaves a gap of 5: at width 190 the swatch ends at 155 and the star starts at 160.
    star.setBounds(getWidth() - 30, 0, 30, getHeight());
}

void MyColorPicker::buttonClicked(juce::Button*)
{
    auto chooser = std::make_unique<juce::ColourSelector>(juce::ColourSelector::showAlphaChannel
                                                          | juce::ColourSelector::showColourAtTop
                                                          | juce::ColourSelector::showSliders
                                                          | juce::ColourSelector::showColourspace);
    chooser->setSize(250, 300);
    chooser->setColour(juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    // Set silently and before the listener is added, so opening the selector reports nothing.
    chooser->setCurrentColour(GetColour(), juce::dontSendNotification);
    chooser->addChangeListener(this);
    // Taken before the move below gives the selector away.
    selector = chooser.get();
    juce::CallOutBox::launchAsynchronously(std::move(chooser), star.getScreenBounds(), nullptr);
}

void MyColorPicker::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    juce::ColourSelector* open = selector.getComponent();
    if (open == nullptr || source != open)
        return;
    const juce::Colour colour = open->getCurrentColour();
    SetColourAndRefresh(colour);
    // An opaque colour has its top bit set and arrives as a negative int: 0xFFFF0000 becomes
    // -65536.
    if (listener != nullptr)
        listener->myValueChanged(this, static_cast<int>(colour.getARGB()));
}
