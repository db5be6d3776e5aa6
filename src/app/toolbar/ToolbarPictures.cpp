/*
 * Loads the pictures named by button files, shrinks them and draws them into toolbar button
 * images. Get reads a file through ButtonPicture::Read, passes the pixels to ImageOf and remembers
 * the result by path; TextImage later draws that image with a label.
 */
#include "app/toolbar/ToolbarPictures.h"

#include "app/toolbar/MyToolbarItemFactory.h"
#include "hooks/MainFormHooks.h"
#include "kit/look/ButtonImage.h"
#include "kit/look/MyLookAndFeel.h"

#include <algorithm>

juce::Image ToolbarPictureStore::Get(const juce::File& profileFolder, const juce::String& name)
{
    if (name.isEmpty())
        return {};
    const juce::File file = profileFolder.getChildFile(name);
    const juce::String path = file.getFullPathName();
    if (const auto found = kept.find(path); found != kept.end())
        return found->second;
    // A missing file is not remembered, so it is looked for again on the next call, and it gets no
    // log line.
    if (!file.existsAsFile())
        return {};
    ButtonPicture::Picture picture;
    juce::String problem;
    juce::Image image;
    if (ButtonPicture::Read(file, picture, problem, budget))
        image = ToolbarPictures::ImageOf(picture, kKeptSide);
    else
        MainFormHooks::PostLog("Toolbar picture " + path + " left out: " + problem);
    // A failed read is stored too, as an invalid image, which stops it from being read and logged
    // again.
    kept.emplace(path, image);
    return image;
}

namespace ToolbarPictures {

const juce::Colour kOrange(0xffffa500);

juce::Image ImageOf(const ButtonPicture::Picture& picture, int maxSide)
{
    juce::Image image(juce::Image::ARGB, picture.width, picture.height, true);
    {
        // The inner scope ends the pixel access before the image is returned or rescaled.
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        const uint8_t* source = picture.rgba.data();
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x, source += 4)
                pixels.setPixelColour(x, y, juce::Colour(source[0], source[1], source[2], source[3]));
    }
    const int longer = std::max(picture.width, picture.height);
    if (longer <= maxSide)
        return image;
    const double scale = static_cast<double>(maxSide) / longer;
    // A very flat picture could round to 0: 1000 x 3 with maxSide 128 gives a height of 0.384,
    // which is raised to 1.
    const int width = std::max(1, juce::roundToInt(picture.width * scale));
    const int height = std::max(1, juce::roundToInt(picture.height * scale));
    return image.rescaled(width, height, juce::Graphics::highResamplingQuality);
}

std::unique_ptr<juce::Drawable> TextImage(const juce::Image& picture, const juce::String& label, bool toggled)
{
    return DrawButtonImage(MyToolbarItemFactory::kImageSize, MyToolbarItemFactory::kImageSize, 0, 0,
                           MyToolbarItemFactory::kImageScale, 0.0f, picture, nullptr, 0, PaletteColour(paletteText),
                           toggled, toggled, kOrange, label);
}

} // namespace ToolbarPictures
