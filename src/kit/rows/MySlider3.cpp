/*
 * Lays out three numeric fields as one row and passes ranges and values on to them. The row keeps
 * no values of its own; the fields hold them and report to the owner given to Init.
 */
#include "kit/rows/MySlider3.h"

MySlider3::MySlider3()
{
    AttachCaptionLeft(*this);
}

void MySlider3::Init(MyBaseComp::Listener* owner)
{
    // Clears the row's caption, so an owner's caption has to be set after Init.
    captionLabel.setText({}, juce::dontSendNotification);
    static const char* const kCaptions[3] = {"1:", "2:", "3:"};
    for (int i = 0; i < 3; ++i) {
        MySlider& field = fields[i];
        field.captionLabel.setText(kCaptions[i], juce::dontSendNotification);
        field.listener = owner;
        field.setBounds(kFieldX[i], 0, kFieldWidth, kFieldHeight);
        addAndMakeVisible(field);
    }
}

void MySlider3::SetRange(double min, double max, double interval, double step, double span, double defaultValue)
{
    for (MySlider& field : fields)
        field.SetRange(min, max, interval, step, span, defaultValue);
}

void MySlider3::SetValues(double first, double second, double third)
{
    fields[0].SetValue(first);
    fields[1].SetValue(second);
    fields[2].SetValue(third);
}

int MySlider3::IndexOf(const MyBaseComp* sender) const
{
    // Compares addresses, not values. The cast brings the field to the sender's base type first,
    // so both pointers refer to the same subobject.
    for (int i = 0; i < 3; ++i)
        if (sender == static_cast<const MyBaseComp*>(&fields[i]))
            return i;
    return -1;
}
