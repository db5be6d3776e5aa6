/*
 * Turns slider movement into a simulated tool position and passes it on. Each change takes a
 * snapshot of the loaded path, lets SimulatedPositionAt find the line and position, then updates
 * the listing, the shared position and the view in that order. The position is a single static
 * value, unset until something stores one.
 */
#include "view3d/sim/SimSlider.h"

#include "interpreter/LineList.h"
#include "view3d/sim/rules/SimWalk.h"
#include "settings/SettingsData.h"
#include "view3d/loader/GCodeLoader.h"

namespace Panels {

namespace {

AxisVector& Simulated()
{
    static AxisVector position = [] {
        AxisVector v{};
        v.SetUnset();
        return v;
    }();
    return position;
}

} // namespace

AxisVector GetSimPosition() { return Simulated(); }
void SetSimPosition(const AxisVector& position) { Simulated() = position; }

} // namespace Panels

Comp_Sim::Comp_Sim()
{
    setSize(100, 20);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange(0.0, 0.000001, 0.000001);
    slider.setValue(0.0, juce::dontSendNotification);
    slider.addListener(this);
    addAndMakeVisible(slider);
}

void Comp_Sim::resized()
{
    slider.setBounds(getLocalBounds());
}

void Comp_Sim::SetLoaded(bool loaded)
{
    slider.setRange(0.0, loaded ? 1.0 : 0.000001, 0.000001);
    // Without notification, so loading a program does not run sliderValueChanged and move the
    // listing.
    slider.setValue(0.0, juce::dontSendNotification);
}

void Comp_Sim::sliderValueChanged(juce::Slider*)
{
    PanelRules::SimResult result;
    result.position.SetUnset();
    GCode_Loader* loader = theGCodeLoader.load();
    // Held in a local for the whole callback, because ToolpathSimSource keeps only a reference to
    // the path.
    const ToolpathSnapshot path = loader != nullptr ? loader->Snapshot() : nullptr;
    if (path != nullptr && path->IsLoaded()) {
        PanelRules::SimInput in;
        in.fraction = slider.getValue();
        in.totalLength = path->Figures().totalLength;
        in.loopsCut = path->Figures().loopsCut;
        in.programLines = path->Figures().lineCount;
        in.displayOrigin = theSettings.displayAxisOrigin;
        result = PanelRules::SimulatedPositionAt(PanelRules::ToolpathSimSource(*path), in);
    }
    // Comes before the position is stored: should selecting the line set a simulated position too,
    // the interpolated one replaces it.
    if (result.line > 0 && showLine)
        showLine(result.line);
    // Runs without a loaded path as well; the unset result then clears the previous position.
    Panels::SetSimPosition(result.position);
    if (setSimPosition)
        setSimPosition(result.position);
    if (redraw)
        redraw();
}
