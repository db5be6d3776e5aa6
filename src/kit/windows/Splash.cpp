/*
 * Paints a splash window and logs when it is shown and when it goes. The logo is rendered once at
 * construction and reused by each paint. After Show the framework owns the lifetime and deletes
 * the object, so the caller must not delete it too. MakeSplash never calls Show, which leaves the
 * deletion to the unique_ptr it returns.
 */
#include "kit/windows/Splash.h"

#include "hooks/MainFormHooks.h"
#include "kit/windows/ProgramIcon.h"
#include "kit/windows/rules/SplashTexts.h"
#include "interpreter/machine/MachineState.h"

namespace SplashColours {
const juce::Colour kBlue(64, 64, 107);
const juce::Colour kGrey(52, 49, 47);
} // namespace SplashColours

Splash::Splash()
    : juce::SplashScreen(SplashTexts::kApplicationName, kWidth, kHeight, false),
      logo(RenderDrawableIcon(135, SplashColours::kBlue))
{
}

Splash::~Splash()
{
    MainFormHooks::PostLog("Splash closed");
}

void Splash::Show(double seconds)
{
    deleteAfterDelay(juce::RelativeTime::seconds(seconds), true);
    MainFormHooks::PostLog("Splash shown");
}

void Splash::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    if (!g.getClipBounds().isEmpty())
        g.drawImageAt(logo, 10, 0);

    const juce::String name = SplashTexts::kApplicationName;
    juce::AttributedString title;
    // The name at height 60, narrowed where the face is too wide for the room.
    juce::Font font(juce::Font::getDefaultSansSerifFontName(), 60.0f, juce::Font::bold);
    // The room is what the logo's 140 pixels and a margin of 8 leave: 400 - 140 - 8 = 252. A name
    // 315 wide is scaled by 252 / 315 = 0.8, in width only, so its height stays 60.
    const float room = static_cast<float>(getWidth() - 140 - 8);
    const float width = font.getStringWidthFloat(name);
    if (width > room)
        font.setHorizontalScale(room / width);
    // Both parts take the same narrowed font, because the width was measured over the whole name.
    title.append(name.substring(0, SplashTexts::kNameSplit), font, SplashColours::kBlue);
    title.append(name.substring(SplashTexts::kNameSplit), font, SplashColours::kGrey);
    title.setJustification(juce::Justification::topLeft);
    title.setWordWrap(juce::AttributedString::none);
    title.draw(g, juce::Rectangle<float>(140.0f, 45.0f, static_cast<float>(getWidth() - 140), 60.0f));

    g.setColour(juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
    g.setFont(juce::Font(16.0f));
    g.drawText(SplashTexts::SoftwareLine(SplashTexts::kApplicationVersion), 15, 130, 200, 20,
               juce::Justification::centredLeft);
    // Loaded once into a local, so the test and the two reads use the same pointer; while it is
    // null the line is left out.
    if (const MachineState* machine = theMachineState.load())
        g.drawText(SplashTexts::HardwareLine(machine->type, machine->version), 15, 150, 200, 20,
                   juce::Justification::centredLeft);
}

// ---- "splash" for tools/ui-snapshot

#include "kit/snapshot/SnapshotPage.h"

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeSplash(const Context&)
{
    return std::make_unique<Splash>();
}

} // namespace UiSnapshot
