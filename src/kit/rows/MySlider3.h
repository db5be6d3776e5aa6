#pragma once
// A row of three numeric fields side by side (typically X, Y and Z of one
// value), with one caption for the row on the left and a short caption in
// front of each field. The Geometry, Home and Measure settings pages and the
// tool table dialog use it.
//
// Owners: construct the row as a member, Init(owner), set the row's caption
// (captionLabel), optionally replace the fields' captions, SetRange,
// SetValues, then add the row as a visible child. The row reports nothing
// itself: each field reports its own edits to the owner's
// mySliderValueChanged with the field as the sender (compare it with
// &First(), &Second(), &Third()); SetValues reports nothing.
#include "kit/widgets/MySlider.h"

class MySlider3 : public MyBaseComp, public juce::Component {
public:
    // Field bounds inside the row: 110 x 22 at x 24, 158 and 292.
    static constexpr int kFieldX[3] = {24, 158, 292};
    static constexpr int kFieldWidth = 110;
    static constexpr int kFieldHeight = 22;

    // Three fields with the kit's initial range (-100 .. 100, interval 0.1,
    // no default); the row's caption is attached to its left.
    MySlider3();
    ~MySlider3() override = default;

    // Empties the row's caption, gives the fields the captions "1:", "2:",
    // "3:", the owner as their listener (none for null), their bounds, and
    // makes them children of the row.
    void Init(MyBaseComp::Listener* owner);
    // The same six values for all three fields (MySliderBase::SetRange).
    void SetRange(double min, double max, double interval, double step, double span, double defaultValue);
    // Sets the three values without reports (snapped and clamped by the kit).
    void SetValues(double first, double second, double third);

    MySlider& First() { return fields[0]; }
    MySlider& Second() { return fields[1]; }
    MySlider& Third() { return fields[2]; }
    MySlider& Field(int index) { return fields[index]; }
    const MySlider& Field(int index) const { return fields[index]; }
    // 0, 1 or 2 for a sender that is one of the fields, else -1.
    int IndexOf(const MyBaseComp* sender) const;

private:
    MySlider fields[3];
};
