#pragma once
// The common part of every widget of the kit: its preferred size, a caption
// and a second smaller label, and one listener that hears about user edits.
//
// A widget derives from MyBaseComp and from its JUCE class (MyBaseComp
// first, so that its labels outlive the widget's JUCE part). A dialog or
// page owns its widgets as members, writes their captions, sizes and
// ranges, lays them out in rows (width 0 means "the column's width") and
// implements MyBaseComp::Listener; it tells the senders apart by comparing
// the sender with the addresses of its members.
//
// Reports come only from user edits (and from the setters that say they
// notify); every other setter is silent. All of it runs on the message
// thread. Colours and fonts are taken from the active colour set when a
// widget is built; a widget shows another set when it is built again.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class MyBaseComp {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // MyMACComponent: the packed 48-bit address.
        virtual void myValue64Changed(MyBaseComp* sender, int64_t value) {}
        // MyRadioButton: the option clicked (or turned off by the click), its
        // state after the click and the number of options.
        virtual void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) {}
        // MyTextEditor, MyTextMulti: the text after the change.
        virtual void myTextChanged(MyBaseComp* sender, const juce::String& text) {}
        // MySlider: read the value with MySliderBase::GetValue.
        virtual void mySliderValueChanged(MyBaseComp* sender) {}
        // MyComboBox (selected id), MyIPComponent (packed address), MyColorPicker (ARGB).
        virtual void myValueChanged(MyBaseComp* sender, int value) {}
        // MyButton.
        virtual void myButtonClicked(MyBaseComp* sender) {}
    };

    static constexpr int kDefaultHeight = 22;

    int width = 0;               // preferred width; 0 = the owner's column width
    int height = kDefaultHeight; // preferred height
    int leftOffset = 0;          // page layouts: x after the caption column
    int spaceAbove = 0;          // page layouts: y moved before the row (negative: up onto an earlier row)
    juce::Label captionLabel;    // the caption, right-aligned, usually attached left of the widget
    juce::Label extraLabel;      // a second, smaller label (height 12), left-aligned
    Listener* listener = nullptr; // not owned; null = no reports

    MyBaseComp(const MyBaseComp&) = delete;
    MyBaseComp& operator=(const MyBaseComp&) = delete;

protected:
    MyBaseComp();
    // Not virtual: widgets are owned and deleted as themselves.
    ~MyBaseComp() = default;

    // Attaches the caption (and, when asked, the second label) to the left
    // side of the widget: it follows the widget, sits left of it with its
    // top and height and is as wide as its text.
    void AttachCaptionLeft(juce::Component& widget, bool extraToo = false);
};

// The text colour of the kit: the active set's text colour at alpha 230.
juce::Colour KitTextColour();
// The background of the kit's editors and combo boxes.
inline constexpr juce::uint32 kKitFieldBackground = 0xFFF5F5F5u;
