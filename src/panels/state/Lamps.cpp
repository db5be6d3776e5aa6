/*
 * Draws round lamps and level bars and combines them into rows that mirror the machine's status
 * words. A row creates its lamps by kind, and on each refresh, if it is showing, passes the
 * current machine state to ShowMachine, which sets every lamp and bar of the row. Without a valid
 * state they all take a neutral light colour. Lamp layout is computed by LayOutLamps, and the row
 * width it returns is later used to place the jog row's bar.
 */
#include "panels/state/Lamps.h"

#include "interpreter/machine/MachineState.h"
#include "panels/state/rules/LampRules.h"
#include "settings/SettingsData.h"
#include "settings/Translator.h"

namespace {

juce::Font LampFont(float height)
{
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}

const juce::Colour kOutline(0xB3000000u);

// Both ends of the vertical gradient get a paler tint and the full colour sits at 40 percent,
// which makes the shape look rounded. Blending over white keeps the tint opaque even though its
// alpha is halved.
void FillLampShape(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float top, float bottom)
{
    const juce::Colour end = juce::Colours::white.overlaidWith(colour.withMultipliedAlpha(0.5f));
    juce::ColourGradient gradient(end, 0.0f, top, end, 0.0f, bottom, false);
    gradient.addColour(0.4, juce::Colours::white.overlaidWith(colour));
    g.setGradientFill(gradient);
    g.fillPath(shape);
}

juce::String Translated(const char* key)
{
    return theTranslator != nullptr ? theTranslator->Translate(key) : juce::String(key).fromLastOccurrenceOf("/", false, false);
}

// The constructor and ShowMachine depend on these counts: the jog row renames lamps 8 to 10, and
// the output row recolours lamps up to index 5. Aux has none here because it uses its own separate
// lamps and bars.
int LampCount(IoRowKind kind)
{
    switch (kind) {
        case IoRowKind::Output:
        case IoRowKind::Input: return 8;
        case IoRowKind::Limit: return 9;
        case IoRowKind::Jog: return 11;
        case IoRowKind::Ctrl: return 14;
        case IoRowKind::Aux: return 0;
        default: return 32;
    }
}

// Relies on the extension kinds standing last in IoRowKind; a new kind added after them would
// count as an extension too.
bool IsExtension(IoRowKind kind)
{
    return kind >= IoRowKind::ExtIn1;
}

// Aux has no status word; ShowMachine handles that row and returns before asking for one.
uint32_t StatusWord(IoRowKind kind, const MachineState& m)
{
    switch (kind) {
        case IoRowKind::Output: return m.output;
        case IoRowKind::Input: return m.input;
        case IoRowKind::Limit: return m.limit;
        case IoRowKind::Jog: return m.jog;
        case IoRowKind::Ctrl: return m.ctrl;
        case IoRowKind::ExtIn1: return m.extin1;
        case IoRowKind::ExtIn2: return m.extin2;
        case IoRowKind::ExtOut1: return m.extout1;
        case IoRowKind::ExtOut2: return m.extout2;
        case IoRowKind::Aux: break;
    }
    return 0;
}

juce::Colour OnOff(bool on)
{
    return juce::Colour(on ? lampOnColour : lampOffColour);
}

} // namespace

// ---- Comp_LED

Comp_LED::Comp_LED() : font(LampFont(13.0f)) {}

void Comp_LED::SetColour(juce::Colour c)
{
    colour = c;
    repaint();
}

void Comp_LED::SetText(const juce::String& t)
{
    text = t;
    // Labels of two or more characters, such as "10" or "A2", get the smaller font to fit inside
    // the ball.
    font.setHeight(t.length() < 2 ? 13.0f : 10.0f);
    repaint();
}

void Comp_LED::paint(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    // All sizes follow the height, so the component should be about square: a height of 20 gives a
    // ball 13.2 across, 2.4 from the top and left.
    const float d = 0.66f * h;
    if (d <= 1.0f)
        return;
    const float e = 0.17f * h - 1.0f;
    juce::Path ball;
    ball.addEllipse(e, e, d, d);
    FillLampShape(g, ball, colour, e, e + d);
    g.setColour(kOutline);
    g.strokePath(ball, juce::PathStrokeType(1.0f));
    if (text.isNotEmpty()) {
        g.setFont(font);
        g.drawText(text, juce::Rectangle<float>(e, e + 0.5f, d, d), juce::Justification::centred, false);
    }
}

// ---- Comp_LEDBar

Comp_LEDBar::Comp_LEDBar() : font(LampFont(13.0f)) {}

void Comp_LEDBar::Set(juce::Colour back, juce::Colour fore, float newLevel)
{
    background = back;
    fill = fore;
    level = newLevel;
    repaint();
}

void Comp_LEDBar::paint(juce::Graphics& g)
{
    const float h = static_cast<float>(getHeight());
    const float b = 0.66f * h;
    if (b <= 1.0f)
        return;
    const float c = 0.66f * static_cast<float>(getWidth());
    const float e = 0.17f * h - 1.0f;
    const float r = b / 2.0f;
    juce::Path back;
    back.addRoundedRectangle(e, e, c, b, r);
    FillLampShape(g, back, background, e, e + b);
    // A bar that is not finite is drawn empty. At 40 by 20 the track is 26.4 by 13.2, so level 0.5
    // fills 13.2 of it.
    const float k = c * (std::isfinite(level) ? level : 0.0f);
    // Short fills also lose height, so they stay rounded within the track's curved end. At 40 by
    // 20 and level 0.1, k is 2.64 and l is 6.6, leaving a bar 6.6 high, centred by the l / 2
    // offset.
    const float l = std::max(0.7f * b - k, 0.0f);
    if (k > 0.0f) {
        juce::Path bar;
        bar.addRoundedRectangle(e, e + l / 2.0f, k, b - l, std::min(r, (b - l) / 2.0f));
        FillLampShape(g, bar, fill, e, e + b);
    }
    g.setColour(kOutline);
    g.strokePath(back, juce::PathStrokeType(1.0f));
    if (text.isNotEmpty()) {
        g.setFont(font);
        g.drawText(text, juce::Rectangle<float>(e, e + 0.5f, c, b), juce::Justification::centred, false);
    }
}

// ---- Comp_LEDArr

Comp_LEDArr::Comp_LEDArr(int count) : lampsShown(count)
{
    for (int i = 0; i < count; ++i) {
        auto lamp = std::make_unique<Comp_LED>();
        lamp->SetText(juce::String(i + 1));
        lamp->SetColour(Panels::LightColour());
        addAndMakeVisible(*lamp);
        lamps.push_back(std::move(lamp));
    }
    setInterceptsMouseClicks(false, true);
}

void Comp_LEDArr::resized()
{
    // Lamps beyond the places returned are hidden, not deleted, so Lamp(i) stays valid for every
    // index below Count().
    const PanelRules::LampLayout layout = PanelRules::LayOutLamps(getWidth(), std::min(lampsShown, Count()), lampsPerRow);
    rowWidth = layout.rowWidth;
    for (int i = 0; i < Count(); ++i) {
        Comp_LED& lamp = Lamp(i);
        const bool shown = i < static_cast<int>(layout.places.size());
        lamp.setVisible(shown);
        if (shown)
            lamp.setBounds(layout.places[static_cast<size_t>(i)].x, layout.places[static_cast<size_t>(i)].y,
                           PanelRules::kLampSize, PanelRules::kLampSize);
    }
}

// ---- Comp_ValueIO

Comp_ValueIO::Comp_ValueIO(IoRowKind rowKind) : kind(rowKind), lamps(LampCount(rowKind)), textColour(Panels::TextColour())
{
    caption.setFont(captionFont);
    caption.setJustificationType(juce::Justification::centredLeft);
    caption.setInterceptsMouseClicks(false, false);
    // Lamps and caption let clicks through, so a double click on them reaches the row's own
    // handler.
    lamps.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(lamps);
    addAndMakeVisible(caption);
    if (kind == IoRowKind::Jog) {
        lamps.Lamp(8).SetText("A2");
        lamps.Lamp(9).SetText("A1");
        lamps.Lamp(10).SetText("S");
        pot.SetText("POT");
        addAndMakeVisible(pot);
    }
    if (kind == IoRowKind::Ctrl)
        lamps.lampsPerRow = 8;
    // All 32 lamps exist from the start, but an extension row opens with 8 showing until it is
    // double-clicked.
    if (IsExtension(kind)) {
        lamps.lampsPerRow = 8;
        lamps.lampsShown = 8;
    }
    if (kind == IoRowKind::Aux) {
        auxError.SetText("E");
        aux1.SetText("1");
        aux3.SetText("3");
        aux2.SetText("Aux2");
        aux4.SetText("Aux4");
        for (juce::Component* c : {static_cast<juce::Component*>(&auxError), static_cast<juce::Component*>(&aux1),
                                   static_cast<juce::Component*>(&aux3), static_cast<juce::Component*>(&aux2),
                                   static_cast<juce::Component*>(&aux4)})
            addAndMakeVisible(c);
    }
    // Passes the theme's own colour, so followsThemeText stays true.
    SetTextColour(textColour);
    UpdateTexts();
}

void Comp_ValueIO::UpdateTexts()
{
    static const char* const keys[] = {"Wnd/IO/Output", "Wnd/IO/Input", "Wnd/IO/Limit", "Wnd/IO/Jog",
                                       "Wnd/IO/Ctrl", "Wnd/IO/Aux"};
    // The keys are indexed by the enum value, so their order must match the first six kinds. The
    // extension captions are built instead, for example "Ext1 Out:".
    const int k = static_cast<int>(kind);
    if (k < 6) {
        caption.setText(Translated(keys[k]) + ":", juce::dontSendNotification);
    } else {
        const bool in = kind == IoRowKind::ExtIn1 || kind == IoRowKind::ExtIn2;
        const int board = kind == IoRowKind::ExtIn1 || kind == IoRowKind::ExtOut1 ? 1 : 2;
        caption.setText("Ext" + juce::String(board) + (in ? " In:" : " Out:"), juce::dontSendNotification);
    }
}

int Comp_ValueIO::GetPreferredHeight()
{
    return PanelRules::IoRowPreferredHeight(std::min(lamps.lampsShown, lamps.Count()), lamps.lampsPerRow);
}

void Comp_ValueIO::paint(juce::Graphics& g)
{
    Panels::PaintRowSeparator(g, getLocalBounds());
}

void Comp_ValueIO::resized()
{
    // Must come before the jog bar is placed, since laying out the lamps updates rowWidth.
    lamps.setBounds(getLocalBounds());
    caption.setBounds(getLocalBounds());
    const int w = getWidth();
    if (kind == IoRowKind::Jog)
        pot.setBounds(w - lamps.rowWidth - 15, 5, 40, 20);
    if (kind == IoRowKind::Aux) {
        // The bounds overlap but the drawings do not: aux2 reaches from w - 84 to w - 44, past the
        // start of aux1 at w - 52, yet at this size a bar paints just its first 29 pixels or so.
        auxError.setBounds(w - 20, 5, 20, 20);
        aux1.setBounds(w - 52, 5, 20, 20);
        aux2.setBounds(w - 84, 5, 40, 20);
        aux3.setBounds(w - 100, 5, 20, 20);
        aux4.setBounds(w - 132, 5, 40, 20);
    }
}

void Comp_ValueIO::SetTextColour(juce::Colour colour)
{
    // Any colour other than the theme's pins the row to it, and refresh() then stops following the
    // theme. Passing the theme's colour later does not undo that.
    if (colour != Panels::TextColour())
        followsThemeText = false;
    textColour = colour;
    caption.setColour(juce::Label::textColourId, colour);
    caption.setColour(juce::Label::textWhenEditingColourId, colour);
}

void Comp_ValueIO::refresh()
{
    if (!Panels::IsShowing(*this))
        return;
    if (followsThemeText && Panels::TextColour() != textColour)
        SetTextColour(Panels::TextColour());
    ShowMachine(theMachineState.load());
}

// Accepts null; a state that is null or not marked valid shows neutral lamps and half-filled bars,
// so it cannot be mistaken for real on or off signals.
void Comp_ValueIO::ShowMachine(const MachineState* m)
{
    const bool valid = m != nullptr && m->isvalid;
    const juce::Colour light = Panels::LightColour();
    if (kind == IoRowKind::Aux) {
        if (valid) {
            auxError.SetColour(OnOff(m->error));
            aux1.SetColour(OnOff(m->aux1 != 0));
            aux3.SetColour(OnOff(m->aux3 != 0));
            aux2.Set(juce::Colour(lampOffColour), juce::Colour(lampOnColour), static_cast<float>(m->aux2) / 1023.0f);
            aux4.Set(juce::Colour(lampOffColour), juce::Colour(lampOnColour), static_cast<float>(m->aux4) / 1023.0f);
        } else {
            for (Comp_LED* lamp : {&auxError, &aux1, &aux3})
                lamp->SetColour(light);
            aux2.Set(light, light, 0.5f);
            aux4.Set(light, light, 0.5f);
        }
        return;
    }
    // The word is read once, so all lamps of the row come from the same value. Bit i drives lamp
    // i: a word of 5 lights the lamps labelled 1 and 3. The i < 32 test guards the shift, which is
    // undefined from 32 on.
    const uint32_t word = valid ? StatusWord(kind, *m) : 0u;
    for (int i = 0; i < lamps.Count(); ++i)
        lamps.Lamp(i).SetColour(valid ? OnOff(i < 32 && ((word >> i) & 1u) != 0) : light);
    // Has to follow the loop, because a non-zero frequency replaces the plain on or off colour of
    // its lamp.
    if (valid && kind == IoRowKind::Output) {
        if (m->output_freq1 != 0)
            lamps.Lamp(0).SetColour(juce::Colour(lampPwmColour));
        if (m->output_freq2 != 0)
            lamps.Lamp(1).SetColour(juce::Colour(lampPwmColour));
        if (m->output_freq3 != 0)
            lamps.Lamp(5).SetColour(juce::Colour(lampPwmColour));
    }
    if (kind == IoRowKind::Jog) {
        if (valid)
            pot.Set(juce::Colour(lampOffColour), juce::Colour(lampOnColour),
                    static_cast<float>(PanelRules::JogPotLevel(m->jogpot, theSettings.jogPotCenterR0,
                                                               theSettings.jogPotCenterR1, theSettings.jogPotCenter)));
        else
            pot.Set(light, light, 0.5f);
    }
}

void Comp_ValueIO::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!IsExtension(kind))
        return;
    // Switches between 8 lamps and all of them. The lamps are laid out directly because their
    // bounds may not change, and then JUCE would not call resized().
    lamps.lampsShown = lamps.lampsShown < lamps.Count() ? lamps.Count() : 8;
    lamps.resized();
    // The row's preferred height has changed, so up to four ancestors are laid out again, from the
    // nearest outwards, to make room for it.
    juce::Component* ancestor = getParentComponent();
    for (int level = 0; ancestor != nullptr && level < 4; ++level, ancestor = ancestor->getParentComponent())
        ancestor->resized();
}
