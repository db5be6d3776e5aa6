#pragma once
// The pictures that toolbar button files name, as the buttons draw them.
// Each file is read and decoded once and kept small (a button draws it 58
// pixels square); the four toolbars of one layout share one store, and so
// one budget of bytes read and pixels decoded (ButtonPicture::Budget): eight
// hundred buttons each naming a picture of the largest size do not hold the
// start up. A picture left out (missing pixels, damaged, too large, past the
// budget) is named in the log once, with the reason.
#include "app/toolbar/rules/ButtonPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class ToolbarPictureStore {
public:
    // A kept picture is at most this many pixels on a side.
    static constexpr int kKeptSide = 128;

    // The picture of name in profileFolder; invalid for an empty name, a
    // missing file and a picture left out. Message thread.
    juce::Image Get(const juce::File& profileFolder, const juce::String& name);

    const ButtonPicture::Budget& Left() const { return budget; }

private:
    ButtonPicture::Budget budget;
    std::map<juce::String, juce::Image> kept; // by full path; an invalid image: left out
};

namespace ToolbarPictures {

// The highlight colour of every button image.
extern const juce::Colour kOrange;

// A decoded picture as an image, scaled down to fit maxSide when larger.
juce::Image ImageOf(const ButtonPicture::Picture& picture, int maxSide);

// The normal or toggled image of a file button: the picture (when valid)
// and the label.
std::unique_ptr<juce::Drawable> TextImage(const juce::Image& picture, const juce::String& label, bool toggled);

} // namespace ToolbarPictures
