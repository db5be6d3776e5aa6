#pragma once
// Profile files that once held the program's start up, for the end-to-end
// test that the start stays short and names what it left out, and for the
// start-up bench: a settings value of tens of megabytes, four toolbars of
// the most buttons a file may give, each naming a picture of its own of the
// largest size (links to one picture of noise, so that they cost no disk),
// and a "Kinematics.txt" that never ends.
#include "app/toolbar/rules/PictureSamples.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace korvtest::startup {

inline constexpr int kButtonsPerToolbar = 200;
inline constexpr int kPictureSide = 2048;
inline constexpr size_t kLargeValueBytes = size_t(60) << 20;

// A settings element whose text is bytes long.
inline std::string LargeValueElement(const std::string& key, size_t bytes = kLargeValueBytes)
{
    return "<" + key + ">" + std::string(bytes, 'v') + "</" + key + ">";
}

// The picture files the button files name, by their names in the profile.
inline juce::String PictureName(int toolbar, int button)
{
    return "picture-" + juce::String(toolbar) + "-" + juce::String(button) + ".png";
}

// "BtnTop.txt" to "BtnRight.txt", each of kButtonsPerToolbar expression
// buttons naming a picture of its own. False when a file cannot be made.
inline bool WriteCrowdedToolbars(const juce::File& profile)
{
    const picturetest::Bytes png = picturetest::NoisePng(kPictureSide, kPictureSide);
    const juce::File original = profile.getChildFile("picture.png");
    if (!original.replaceWithData(png.data(), png.size()))
        return false;
    const char* const files[] = {"BtnTop.txt", "BtnLeft.txt", "BtnBottom.txt", "BtnRight.txt"};
    for (int toolbar = 0; toolbar < 4; ++toolbar) {
        juce::String text;
        for (int button = 0; button < kButtonsPerToolbar; ++button) {
            const juce::String name = PictureName(toolbar, button);
            const juce::File link = profile.getChildFile(name);
            if (::link(original.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) != 0)
                return false;
            text << "expr \"" << button << "\" \"\" \"" << name << "\"\n";
        }
        if (!profile.getChildFile(files[toolbar]).replaceWithText(text))
            return false;
    }
    return true;
}

inline bool WriteEndlessKinematics(const juce::File& profile)
{
    return profile.getChildFile("Kinematics.txt").replaceWithText("var turns = 0;\nwhile (true) { turns++; }\n");
}

} // namespace korvtest::startup
