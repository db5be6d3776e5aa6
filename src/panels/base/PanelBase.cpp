/*
 * Turns machine state and settings into the titled value panels and the override panels built on
 * them, and turns clicks and slider drags back into settings. A tick enters at RefreshAll and
 * reaches the refresh of the feed and spindle panels, which hand what they read to SetValue and
 * SetOverride. User input takes the other way: a button or the end of a drag calls SetOverride,
 * which tells overrideListener, here the feed or spindle panel itself, and that one stores the
 * factor. Both ways meet in SetOverride, whose comparison with the current factor keeps them from
 * answering each other endlessly. Theme colours are looked up at the call, and refresh recolours a
 * panel only when the stored colour differs.
 */
#include "panels/base/PanelBase.h"

#include "kit/look/ButtonImage.h"
#include "kit/look/rules/ColorTables.h"
#include "interpreter/machine/MachineState.h"
#include "panels/base/rules/OverrideRules.h"
#include "panels/base/rules/ValueFormat.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Panels {

void RefreshList::Register(Refreshable* panel)
{
    // Null and a panel already in the list are ignored, so registering twice still gives one
    // refresh per tick.
    if (panel != nullptr && std::find(panels.begin(), panels.end(), panel) == panels.end())
        panels.push_back(panel);
}

void RefreshList::Unregister(Refreshable* panel)
{
    // Erase and remove keep the order of the remaining panels; a pointer that is not in the list
    // changes nothing.
    panels.erase(std::remove(panels.begin(), panels.end(), panel), panels.end());
}

namespace {

// The minimised state of each window asked during the refresh round under
// way (message thread only).
struct ShowingRound {
    int depth = 0;
    std::vector<std::pair<const juce::ComponentPeer*, bool>> minimised;
};

ShowingRound& Round()
{
    static ShowingRound round;
    return round;
}

// Marks a refresh round for as long as it lives. Rounds may nest: only the end of the outermost
// one empties the cache, so an inner RefreshAll neither loses the answers already collected nor
// asks again.
class RoundScope {
public:
    RoundScope() { ++Round().depth; }
    ~RoundScope()
    {
        if (--Round().depth == 0)
            Round().minimised.clear();
    }
    RoundScope(const RoundScope&) = delete;
    RoundScope& operator=(const RoundScope&) = delete;
};

// Answers from the round's cache when the window was asked before, else asks it and keeps the
// answer. Outside a round nothing is kept, since nothing would clear it and the answer would go
// stale.
bool Minimised(juce::ComponentPeer& peer)
{
    ShowingRound& round = Round();
    if (round.depth == 0)
        return peer.isMinimised();
    for (const auto& [asked, minimised] : round.minimised)
        if (asked == &peer)
            return minimised;
    const bool minimised = peer.isMinimised();
    round.minimised.emplace_back(&peer, minimised);
    return minimised;
}

} // namespace

bool IsShowing(const juce::Component& component)
{
    const juce::Component* top = &component;
    // A hidden component anywhere up the parent chain hides all below it. When the loop ends, top
    // is the outermost parent, whose peer is the window; without a peer the tree is not on the
    // desktop and counts as not showing.
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent()) {
        if (!c->isVisible())
            return false;
        top = c;
    }
    juce::ComponentPeer* peer = top->getPeer();
    return peer != nullptr && !Minimised(*peer);
}

void RefreshList::RefreshAll()
{
    const RoundScope round;
    // A copy: a refresh may rebuild a page and so change the list.
    const std::vector<Refreshable*> now = panels;
    // Walks the copy but looks each panel up in the live list first. A panel unregistered by an
    // earlier refresh of this round may be deleted already, so its pointer is compared, never
    // followed. One registered during the round is first refreshed in the next.
    for (Refreshable* panel : now)
        if (std::find(panels.begin(), panels.end(), panel) != panels.end())
            panel->refresh();
}

juce::Colour TextColour() { return juce::Colour(paletteText.Active()); }
juce::Colour LightColour() { return juce::Colour(paletteLight.Active()); }
juce::Colour DarkColour() { return juce::Colour(paletteShadow.Active()); }
juce::Colour FrameLineColour() { return juce::Colour(paletteLight.Active()); }
juce::Colour PanelGradientColour() { return juce::Colour(palettePanel.Active()); }
juce::Colour TabColour() { return juce::Colour(paletteTab.Active()); }
juce::Colour ButtonColour() { return juce::Colour(palettePanelShade.Active()); }

void PaintPanelTabs(juce::TabbedComponent& tabs, juce::Colour& rememberedBase, juce::Graphics& g)
{
    // The tabs are recoloured only on a change of the tab colour, not at every paint; the caller
    // keeps rememberedBase from one paint to the next.
    if (TabColour() != rememberedBase) {
        rememberedBase = TabColour();
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            tabs.setTabBackgroundColour(i, rememberedBase);
        tabs.setColour(juce::TabbedComponent::backgroundColourId, rememberedBase);
        tabs.setColour(juce::TabbedComponent::outlineColourId, DarkColour());
    }
    // The qualified name bypasses virtual dispatch, so a subclass can call this function from its
    // own paint without recursing.
    tabs.juce::TabbedComponent::paint(g);
    g.setColour(DarkColour());
    g.drawRect(tabs.getLocalBounds(), 1);
}

juce::MemoryBlock PathData(const juce::Path& path)
{
    juce::MemoryOutputStream out;
    path.writePathToStream(out);
    // The block holds just the bytes written; its size is later passed on as the length of the
    // path data.
    return out.getMemoryBlock();
}

// The outline is scaled with its proportions kept, so a narrow letter fills the height but not the
// width. Text without an outline, such as a blank, gives an empty path, which has no extent to
// scale by.
juce::Path LetterPath(const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(juce::Font::getDefaultSansSerifFontName(), 26.0f, juce::Font::bold), text, 0, 0);
    juce::Path path;
    glyphs.createPath(path);
    // The letter itself fills the grid (a font's height also holds room
    // above and below its capitals).
    if (!path.isEmpty())
        path.applyTransform(path.getTransformToScaleToFit(0.0f, 0.0f, 20.0f, 26.0f, true));
    return path;
}

juce::Font ValueFont(float height)
{
    juce::Font font(juce::Font::getDefaultMonospacedFontName(), height, juce::Font::bold);
    font.setHorizontalScale(1.05f);
    return font;
}

void PaintPanelBackground(juce::Graphics& g, juce::Rectangle<int> r)
{
    // The last argument makes the gradient radial: it starts in the panel colour at the top left
    // corner and reaches the light colour at a distance of height - 1. On a panel 200 wide and 40
    // high, everything further than 39 pixels from that corner is plain light colour.
    g.setGradientFill(juce::ColourGradient(PanelGradientColour(), static_cast<float>(r.getX()),
                                           static_cast<float>(r.getY()), LightColour(), static_cast<float>(r.getX()),
                                           static_cast<float>(r.getY() + r.getHeight() - 1), true));
    g.fillRect(r.getX() + 1, r.getY() + 1, r.getWidth() - 1, r.getHeight() - 2);
}

void PaintPanelFrame(juce::Graphics& g, juce::Rectangle<int> r)
{
    // The light line lies just under the frame's top edge. It is drawn first because its leftmost
    // pixel falls on the frame's left edge, which then covers it.
    if (r.getWidth() - 2 > 0) {
        g.setColour(FrameLineColour());
        g.fillRect(r.getX() + 1, r.getY() + 2, r.getWidth() - 2, 1);
    }
    g.setColour(DarkColour());
    g.drawRect(r.getX() + 1, r.getY() + 1, r.getWidth() - 1, r.getHeight() - 2, 1);
}

void PaintRowSeparator(juce::Graphics& g, juce::Rectangle<int> r)
{
    // A dark row above a light one gives an engraved line. For an area whose bottom is 40 they are
    // rows 38 and 39, the last two inside it.
    g.setColour(DarkColour());
    g.fillRect(r.getX(), r.getBottom() - 2, r.getWidth(), 1);
    g.setColour(FrameLineColour());
    g.fillRect(r.getX(), r.getBottom() - 1, r.getWidth(), 1);
}

void SetDrawableButtonImages(juce::DrawableButton& button, int size, float scale, const juce::MemoryBlock& path,
                             juce::Colour colour, juce::Colour pressedColour)
{
    const int bytes = static_cast<int>(path.getSize());
    auto normal = DrawButtonImageSimple(size, scale, path.getData(), bytes, colour, false);
    auto over = DrawButtonImageSimple(size, scale, path.getData(), bytes, colour, false);
    auto down = DrawButtonImage(size, size, 0, 0, scale, 0.0f, juce::Image(), path.getData(), bytes, colour, true,
                                true, pressedColour, {});
    // The button makes its own copies of the three drawables, so the local ones may be destroyed
    // on return.
    button.setImages(normal.get(), over.get(), down.get());
}

} // namespace Panels

// ---- Comp_Base

Comp_Base::Comp_Base()
    : valueFont(Panels::ValueFont(static_cast<float>(theSettings.displayPositionSize > 0 ? theSettings.displayPositionSize
                                                                                          : 36))),
      captionFont(juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::plain),
      largeFont(Panels::ValueFont(36.0f))
{
}

// The height of the value row, the same sum that Comp_BasePanel::resized uses: a 36 pixel font
// gives 38. Change both together.
int Comp_Base::GetPreferredHeight()
{
    return static_cast<int>(valueFont.getHeight()) + 2;
}

// ---- Comp_DrawableButton

Comp_DrawableButton::Comp_DrawableButton()
    : juce::DrawableButton({}, juce::DrawableButton::ImageOnButtonBackgroundOriginalSize)
{
    setEdgeIndent(3);
}

void Comp_DrawableButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // The colour set is read at each paint, so a new set shows at once.
    getLookAndFeel().drawButtonBackground(g, *this, Panels::ButtonColour(), highlighted, down);
}

// ---- Comp_BasePanel

Comp_BasePanel::Comp_BasePanel()
    : markerValue(std::numeric_limits<double>::quiet_NaN()),
      titleColour(Panels::TextColour()),
      textColour(Panels::TextColour()),
      decimals(theSettings.displayNumberOfDecimals),
      value(std::numeric_limits<double>::quiet_NaN())
{
    valueLabel.setEditable(false);
    valueLabel.setFont(valueFont);
    valueLabel.setJustificationType(juce::Justification::bottomRight);
    valueLabel.setText("---", juce::dontSendNotification);
    // The label spans the panel and lies over the title button: it lets
    // clicks through, so the button takes its own and the panel gets the
    // rest (a right click, a double click).
    valueLabel.setInterceptsMouseClicks(false, false);
    // Names a test finds them by (the control socket's "ui" query).
    titleButton.setComponentID("title");
    valueLabel.setComponentID("value");
    titleButton.addListener(this);
    addAndMakeVisible(titleButton);
    addAndMakeVisible(valueLabel);
    // During construction a virtual call reaches only this class's version. The override panel
    // therefore calls its own again once its label, buttons and slider exist.
    SetTextColour(textColour);
}

Comp_BasePanel::~Comp_BasePanel() = default;

void Comp_BasePanel::RenderTitle()
{
    Panels::SetDrawableButtonImages(titleButton, iconSize, iconScale, iconPath, titleColour, titleColour);
}

// Any colour other than the current text colour ends the following of the theme for the title, and
// no method here turns it on again. When refresh passes the theme's own colour, the flag stays
// set.
void Comp_BasePanel::SetTitleColour(juce::Colour colour)
{
    if (colour != Panels::TextColour())
        followsThemeTitle = false;
    titleColour = colour;
    RenderTitle();
    repaint();
}

void Comp_BasePanel::SetTextColour(juce::Colour colour)
{
    if (colour != Panels::TextColour())
        followsThemeText = false;
    textColour = colour;
    valueLabel.setColour(juce::Label::textColourId, colour);
    valueLabel.setColour(juce::Label::textWhenEditingColourId, colour);
    // The label lies on top of the title button and the painted gradient, so its background and
    // outline must be transparent or it would hide them.
    for (auto id : {juce::Label::backgroundColourId, juce::Label::outlineColourId,
                    juce::Label::backgroundWhenEditingColourId, juce::Label::outlineWhenEditingColourId})
        valueLabel.setColour(id, juce::Colours::transparentBlack);
}

// The icon data is stored before rendering because RenderTitle reads the members, and so that
// SetTitleColour can later draw the same icon in another colour.
void Comp_BasePanel::SetTitleIcon(int size, float scale, const juce::MemoryBlock& path, juce::Colour colour)
{
    iconSize = size;
    iconScale = scale;
    iconPath = path;
    titleColour = colour;
    RenderTitle();
    if (colour != Panels::TextColour())
        followsThemeTitle = false;
}

// Acts only on a change. The value starts as NaN, so the first call gets through whatever the
// number, 0.0 included. The listener runs after the value is stored but before the label changes:
// in its callback GetValue is new while GetValueText is still old.
void Comp_BasePanel::SetValue(double newValue)
{
    if (newValue == value)
        return; // a NaN never equals
    value = newValue;
    if (listener != nullptr)
        listener->panelValueChanged(this, newValue);
    valueLabel.setText(PanelRules::FormatPanelValue(newValue, decimals), juce::dontSendNotification);
}

void Comp_BasePanel::SetDecimals(int digits)
{
    decimals = digits;
    const double shown = value;
    // NaN makes the comparison in SetValue fail, so the same number is formatted again with the
    // new digits. The listener is told as well, although the number did not change.
    value = std::numeric_limits<double>::quiet_NaN();
    SetValue(shown);
}

void Comp_BasePanel::SetValueFontHeight(int height)
{
    if (height <= 0 || static_cast<float>(height) == valueFont.getHeight())
        return;
    valueFont.setHeight(static_cast<float>(height));
    // The label holds its own copy of the font, so changing valueFont alone would alter the layout
    // but not the text.
    valueLabel.setFont(valueFont);
    resized();
}

void Comp_BasePanel::mouseDown(const juce::MouseEvent& e)
{
    if (listener != nullptr)
        listener->panelMouseDown(this, e);
}

void Comp_BasePanel::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (listener != nullptr)
        listener->panelMouseDoubleClick(this, e);
}

void Comp_BasePanel::paint(juce::Graphics& g)
{
    Panels::PaintPanelBackground(g, getLocalBounds());
    Panels::PaintPanelFrame(g, getLocalBounds());
    // Written as a negated comparison so that NaN limits are rejected too, along with an empty,
    // reversed or tiny range that would make the division below meaningless.
    if (!markerShown || !(markerMax > markerMin + 0.0001) || !std::isfinite(markerValue))
        return;
    // The mark is 3 pixels wide, so its left edge runs over width - 3 and at markerMax it ends at
    // the panel's right edge. With a width of 203, limits 0 and 100 and a value of 25, p is 0.25 *
    // 200 = 50.
    const float p = static_cast<float>((markerValue - markerMin) / (markerMax - markerMin)) *
                    static_cast<float>(getWidth() - 3);
    if (!std::isfinite(p))
        return;
    g.setColour(titleColour);
    g.fillRect(p, static_cast<float>(getHeight() - 8), 3.0f, 5.0f);
}

void Comp_BasePanel::resized()
{
    // r is the height of the value row. The 38 pixel title button is centred on it: a font of 60
    // gives r = 62 and a top of 31 - 19 = 12.
    const int r = static_cast<int>(valueFont.getHeight()) + 2;
    titleButton.setBounds(3, r / 2 - 19, 38, 38);
    valueLabel.setBounds(0, 2, getWidth(), std::min(getHeight(), r));
}

void Comp_BasePanel::buttonClicked(juce::Button* button)
{
    if (button == &titleButton && listener != nullptr)
        listener->panelTitleClicked(this, button);
}

// Compares before setting, so the icons are not rendered anew on every tick. SetTextColour is
// virtual, so in an override panel this also recolours its buttons, percentage and slider.
void Comp_BasePanel::refresh()
{
    const juce::Colour theme = Panels::TextColour();
    if (followsThemeTitle && theme != titleColour)
        SetTitleColour(theme);
    if (followsThemeText && theme != textColour)
        SetTextColour(theme);
}

// ---- Comp_BasePanelOvrd

namespace {

// Five bars standing on y = 28, with heights of 4, 8, 12, 16 and 20 when rising and the reverse
// when falling. The tallest reaches up to y = 8, which leaves room for the arrow along y = 4; the
// arrow points the way the setting moves.
juce::MemoryBlock BarsIcon(bool rising)
{
    juce::Path p;
    for (int i = 0; i < 5; ++i) {
        const float h = rising ? 4.0f + 4.0f * i : 20.0f - 4.0f * i;
        p.addRectangle(2.0f + 6.0f * i, 28.0f - h, 4.0f, h);
    }
    p.addArrow({rising ? 4.0f : 26.0f, 4.0f, rising ? 26.0f : 4.0f, 4.0f}, 2.0f, 6.0f, 5.0f);
    return Panels::PathData(p);
}

juce::MemoryBlock ResetIcon()
{
    juce::Path p;
    for (int i = 0; i < 7; ++i)
        p.addRectangle(1.0f + 4.3f * i, 16.0f, 3.0f, 12.0f);
    p.addArrow({2.0f, 6.0f, 30.0f, 6.0f}, 2.0f, 7.0f, 6.0f);
    return Panels::PathData(p);
}

} // namespace

Comp_BasePanelOvrd::Comp_BasePanelOvrd()
{
    percentLabel.setFont(largeFont);
    percentLabel.setJustificationType(juce::Justification::centredRight);
    percentLabel.setText("100.0%", juce::dontSendNotification);
    // Like the value label it lies over the buttons and lets clicks through.
    percentLabel.setInterceptsMouseClicks(false, false);
    for (juce::Button* b : {static_cast<juce::Button*>(&decreaseButton), static_cast<juce::Button*>(&increaseButton),
                            static_cast<juce::Button*>(&resetButton)}) {
        b->addListener(this);
        addAndMakeVisible(b);
    }
    slider.setSliderStyle(juce::Slider::LinearBar);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The range comes before the value because the slider clamps a value to the range it has at
    // that moment.
    slider.setRange(PanelRules::kOverrideMinPercent, PanelRules::kOverrideMaxPercent, 0.1);
    slider.setValue(100.0, juce::dontSendNotification);
    for (auto id : {juce::Slider::backgroundColourId, juce::Slider::textBoxBackgroundColourId,
                    juce::Slider::textBoxHighlightColourId, juce::Slider::textBoxOutlineColourId})
        slider.setColour(id, juce::Colours::transparentBlack);
    slider.addListener(this);
    percentLabel.setComponentID("percent");
    decreaseButton.setComponentID("decrease");
    increaseButton.setComponentID("increase");
    resetButton.setComponentID("reset");
    slider.setComponentID("slider");
    addAndMakeVisible(percentLabel);
    addAndMakeVisible(slider);
    // This call reaches the override version, which also draws the three button images for the
    // first time.
    SetTextColour(textColour);
}

void Comp_BasePanelOvrd::RenderButtons()
{
    const juce::Colour c = textColour;
    Panels::SetDrawableButtonImages(decreaseButton, 28, 0.7f, BarsIcon(false), c, c);
    Panels::SetDrawableButtonImages(increaseButton, 28, 0.7f, BarsIcon(true), c, c);
    Panels::SetDrawableButtonImages(resetButton, 28, 0.7f, ResetIcon(), c, c);
}

// An equal factor returns at once, so a tick that brings back the stored setting costs nothing.
// Otherwise the listener is told first, then the display follows: 0.85 shows as 85.0% and puts the
// slider at 85. The slider is set without notification, so it does not call back.
void Comp_BasePanelOvrd::SetOverride(double newFactor)
{
    if (newFactor == factor)
        return;
    factor = newFactor;
    if (overrideListener != nullptr) {
        overrideListener->panelOverrideChanged(this, newFactor);
    }
    percentLabel.setText(juce::String(factor * 100.0, 1) + "%", juce::dontSendNotification);
    slider.setValue(factor * 100.0, juce::dontSendNotification);
}

void Comp_BasePanelOvrd::SetControlsVisible(bool shown)
{
    controlsShown = shown;
    for (juce::Component* c : {static_cast<juce::Component*>(&percentLabel), static_cast<juce::Component*>(&slider),
                               static_cast<juce::Component*>(&decreaseButton),
                               static_cast<juce::Component*>(&increaseButton),
                               static_cast<juce::Component*>(&resetButton)})
        c->setVisible(shown);
    // The preferred height has changed, so the parent and the ancestor four levels up are laid out
    // again, while the two between are not called directly. resized is called outright because
    // their own bounds need not change. Before the panel has a parent, as in the constructors, the
    // loop does nothing.
    juce::Component* ancestor = getParentComponent();
    for (int level = 1; ancestor != nullptr && level <= 4; ++level, ancestor = ancestor->getParentComponent())
        if (level == 1 || level == 4)
            ancestor->resized();
}

int Comp_BasePanelOvrd::GetPreferredHeight()
{
    // With a 30 pixel font this is 65 with the controls and 32 without. The percentage label ends
    // at 30 + 2 + 2 + 30 = 64, so it just fits.
    return static_cast<int>(valueFont.getHeight()) + (controlsShown ? 35 : 2);
}

void Comp_BasePanelOvrd::SetTextColour(juce::Colour colour)
{
    // The base version must run first: it stores textColour, which RenderButtons reads.
    Comp_BasePanel::SetTextColour(colour);
    percentLabel.setColour(juce::Label::textColourId, colour);
    percentLabel.setColour(juce::Label::textWhenEditingColourId, colour);
    RenderButtons();
    for (auto id : {juce::Slider::thumbColourId, juce::Slider::trackColourId, juce::Slider::textBoxTextColourId})
        slider.setColour(id, colour);
}

void Comp_BasePanelOvrd::resized()
{
    Comp_BasePanel::resized();
    if (!controlsShown)
        return;
    const int r = static_cast<int>(valueFont.getHeight()) + 2;
    const int f = std::min(getHeight(), r);
    const int w = getWidth();
    percentLabel.setBounds(0, f + 2, w, 30);
    resetButton.setBounds(6, f, 28, 28);
    decreaseButton.setBounds(37, f, 28, 28);
    // From a width of 234 on, the button stands 170 pixels from the right edge; below that it
    // stays at 63, next to the decrease button.
    increaseButton.setBounds(w > 233 ? w - 170 : 63, f, 28, 28);
    if (w <= 250)
        slider.setBounds({});
    else
        slider.setBounds(std::min(w - 170, 68), f + std::min(getHeight() - f, 4), w - 238, 20);
}

void Comp_BasePanelOvrd::buttonClicked(juce::Button* button)
{
    using PanelRules::OverrideButton;
    if (button == &titleButton) {
        // The toggle comes before the base call, so a listener told of the title click already
        // sees the new state.
        SetControlsVisible(!controlsShown);
        Comp_BasePanel::buttonClicked(button);
        return;
    }
    OverrideButton which = OverrideButton::Reset;
    if (button == &decreaseButton)
        which = OverrideButton::Decrease;
    else if (button == &increaseButton)
        which = OverrideButton::Increase;
    else if (button != &resetButton)
        return;
    // The result goes through the slider, which clamps it to the range and rounds it to steps of
    // 0.1. The factor is then read back from there, so that the two agree: 105.0 becomes 1.05.
    slider.setValue(PanelRules::OverrideAfterClick(which, slider.getValue()), juce::dontSendNotification);
    SetOverride(slider.getValue() / 100.0);
}

// While dragging, only the text follows. The factor stays as it was until sliderDragEnded, so
// ticks in between find it equal to the setting and do not pull the slider back.
void Comp_BasePanelOvrd::sliderValueChanged(juce::Slider*)
{
    percentLabel.setText(juce::String(slider.getValue(), 1) + "%", juce::dontSendNotification);
}

void Comp_BasePanelOvrd::sliderDragEnded(juce::Slider*)
{
    SetOverride(slider.getValue() / 100.0);
}

// ---- Feed and spindle

namespace {

juce::MemoryBlock FeedIcon()
{
    juce::Path p;
    p.addArrow({2.0f, 26.0f, 30.0f, 6.0f}, 4.0f, 12.0f, 10.0f);
    return Panels::PathData(p);
}

juce::MemoryBlock SpindleIcon()
{
    juce::Path p;
    // The ring runs from 0.3 to 5.9 radians, clockwise from the top, which leaves a gap of about
    // 0.68 radians there. The bar passes through it, centred on x = 16.
    p.addPieSegment(2.0f, 2.0f, 28.0f, 28.0f, 0.3f, 5.9f, 0.6f);
    p.addRectangle(14.0f, 0.0f, 4.0f, 32.0f);
    return Panels::PathData(p);
}

// Must run before the caller sets overrideListener, so that showing the stored factor is not
// reported as a change. A stored factor of 1.0 makes SetOverride return early, which is fine
// because the constructor already shows 100.0%.
void SetUpOverridePanel(Comp_BasePanelOvrd& panel, int fontSize, const juce::MemoryBlock& icon, double stored)
{
    panel.valueFont.setHeight(static_cast<float>(fontSize > 0 ? fontSize : 30));
    panel.valueLabel.setFont(panel.valueFont);
    panel.SetTitleIcon(38, 1.1f, icon, Panels::TextColour());
    // One digit fewer than the position displays, but not below zero: 3 gives 2, and 0 stays 0.
    panel.SetDecimals(std::max(theSettings.displayNumberOfDecimals - 1, 0));
    panel.SetControlsVisible(PanelRules::OverrideControlsShownFor(stored));
    panel.SetValue(0.0);
    panel.SetOverride(stored);
}

} // namespace

Comp_FeedPanel::Comp_FeedPanel()
{
    setComponentID("feed");
    SetUpOverridePanel(*this, theSettings.displaySpeedSize, FeedIcon(), theSettings.speedFeedOverride);
    overrideListener = this;
}

void Comp_FeedPanel::refresh()
{
    // A panel that is not on the screen does no work; it catches up with value, override and theme
    // on the first tick after it shows again.
    if (!Panels::IsShowing(*this))
        return;
    Comp_BasePanel::refresh();
    const MachineState* machine = theMachineState.load();
    // Without a machine state the feed reads as zero, whereas the spindle panel keeps its last
    // value.
    const double speed = machine != nullptr ? static_cast<double>(machine->speed) : 0.0;
    SetValue(PanelRules::FeedPanelValue(speed, theSettings.units));
    // Brings in a factor that was changed elsewhere. The listener then writes the same number back
    // to the setting, which alters nothing.
    SetOverride(theSettings.speedFeedOverride);
}

void Comp_FeedPanel::panelOverrideChanged(Comp_BasePanelOvrd*, double newFactor)
{
    theSettings.speedFeedOverride = newFactor;
}

Comp_SpindlePanel::Comp_SpindlePanel()
{
    setComponentID("spindle");
    SetUpOverridePanel(*this, theSettings.displaySpindleSize, SpindleIcon(), theSettings.speedSpindleOverride);
    overrideListener = this;
}

void Comp_SpindlePanel::refresh()
{
    if (!Panels::IsShowing(*this))
        return;
    Comp_BasePanel::refresh();
    // The direction is narrowed to a signed byte before it is widened, so that a stored 255 counts
    // as -1.
    if (const MachineState* m = theMachineState.load())
        SetValue(PanelRules::SpindlePanelValue(theSettings.displaySpindleRPM, m->spindleidx_rpm,
                                               static_cast<double>(static_cast<int8_t>(m->spindle_dir)),
                                               m->spindle_rpm, m->spindle));
    SetOverride(theSettings.speedSpindleOverride);
}

void Comp_SpindlePanel::panelOverrideChanged(Comp_BasePanelOvrd*, double newFactor)
{
    // When refresh brings in a setting changed elsewhere, the new factor already equals it and
    // nothing is queued. Only a change made on this panel gets past here.
    if (newFactor == theSettings.speedSpindleOverride)
        return;
    theSettings.speedSpindleOverride = newFactor;
    // Calling an empty std::function throws, so a panel whose owner set no callback just stores
    // the factor.
    if (queueSpindleSpeedUpdate)
        queueSpindleSpeedUpdate();
}
