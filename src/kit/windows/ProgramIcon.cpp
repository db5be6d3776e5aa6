#include "kit/windows/ProgramIcon.h"

#include "kit/look/MyLookAndFeel.h"
#include "kit/look/rules/ColourMaths.h"
#include "settings/SettingsData.h"

namespace ProgramIconDrawing {

// A gear with eight teeth around a hole, and a "K" across the hole, drawn
// upright in a 100 x 100 box; stored upside down, as the mirror at render
// time expects.
juce::Path BuildLogo()
{
    juce::Path gear;
    constexpr int teeth = 8;
    constexpr float outer = 48.0f, root = 40.0f;
    for (int i = 0; i < teeth * 4; ++i) {
        const float angle = juce::MathConstants<float>::twoPi * static_cast<float>(i) / (teeth * 4);
        const float radius = (i % 4 == 1 || i % 4 == 2) ? outer : root;
        const juce::Point<float> p(50.0f + radius * std::sin(angle), 50.0f - radius * std::cos(angle));
        if (i == 0)
            gear.startNewSubPath(p);
        else
            gear.lineTo(p);
    }
    gear.closeSubPath();
    // The hole: the same circle flipped about its centre line, so that it
    // winds the other way round and cuts the disc out of the gear.
    juce::Path hole;
    hole.addEllipse(22.0f, 22.0f, 56.0f, 56.0f);
    gear.addPath(hole, juce::AffineTransform::verticalFlip(100.0f));
    juce::Path k;
    k.startNewSubPath(40.0f, 30.0f);
    k.lineTo(40.0f, 70.0f);
    k.startNewSubPath(62.0f, 30.0f);
    k.lineTo(43.0f, 51.0f);
    k.lineTo(62.0f, 70.0f);
    juce::Path strokes;
    juce::PathStrokeType(7.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square).createStrokedPath(strokes, k);
    gear.addPath(strokes);
    gear.setUsingNonZeroWinding(true);
    gear.applyTransform(juce::AffineTransform::verticalFlip(100.0f));
    return gear;
}

} // namespace ProgramIconDrawing

const juce::MemoryBlock& LogoPathData()
{
    static const juce::MemoryBlock data = [] {
        juce::MemoryOutputStream out;
        ProgramIconDrawing::BuildLogo().writePathToStream(out);
        return out.getMemoryBlock();
    }();
    return data;
}

juce::Image RenderDrawableIcon(int size, juce::Colour colour)
{
    const int side = juce::jlimit(1, 4096, size);
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Path logo;
    logo.loadPathFromData(LogoPathData().getData(), LogoPathData().getSize());
    if (logo.isEmpty())
        return image;
    const float h = logo.getBounds().getHeight();
    juce::Path mirrored = logo;
    mirrored.applyTransform(juce::AffineTransform(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, -h / 2.0f));
    const juce::AffineTransform fit = mirrored.getTransformToScaleToFit(
        juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side)), true,
        juce::Justification::centred);
    juce::Graphics g(image);
    g.setColour(colour);
    g.fillPath(mirrored, fit);
    return image;
}

juce::Image TitleBarIcon()
{
    const juce::uint32 colour = ColourMaths::Contrasting(paletteTitle.Active(), 0.4f);
    return RenderDrawableIcon(static_cast<int>(theSettings.displayMenuSize * 0.75), juce::Colour(colour));
}
