/*
 * Builds the jog buttons, turns presses into engine calls and shows the jog speed in a panel.
 * Comp_Jog creates a control for each slot that needs one, lays them out from the settings and
 * listens to their buttons; a state change goes through JogActionFor, which decides between stop,
 * step and continuous motion. During a continuous jog with a timeout, a timer keeps the motion
 * alive while only the left mouse button is held. Comp_JogPanel opens that block in a call-out box
 * and edits the speed through Comp_Panel_Editor, whose text comes back as a change message.
 */
#include "panels/jog/JogPanel.h"

#include "kit/look/ButtonImage.h"
#include "commands/dispatch/Command.h"
#include "core/AxisVector.h"
#include "motion/engine/MotionEngine.h"
#include "panels/base/PanelEditor.h"
#include "panels/base/rules/ValueFormat.h"
#include "panels/jog/rules/JogRules.h"
#include "settings/SettingsData.h"

namespace {

// Forwards to the program's motion engine and looks the pointer up on every call, so panels can
// hold this object while no engine exists: starts then return false and the direction reads 0.
// Each call loads the pointer once, so the test and the use see the same value.
class ProgramJogEngine final : public JogEngine {
public:
    bool StartJog(int bits, double speed) override
    {
        MotionEngine* e = theMotionEngine.load();
        return e != nullptr && e->StartJog(bits, speed);
    }
    bool StartJogStep(int bits, double step, double speed) override
    {
        MotionEngine* e = theMotionEngine.load();
        return e != nullptr && e->StartJogStep(bits, step, speed);
    }
    int GetJogDir() override
    {
        MotionEngine* e = theMotionEngine.load();
        double speed = 0.0;
        // The engine also hands out a speed, which the panels do not need.
        return e != nullptr ? e->GetJogDir(speed) : 0;
    }
    void KeepJogAlive() override
    {
        if (MotionEngine* e = theMotionEngine.load())
            e->KeepJogAlive();
    }
};

// An arrow head in a 32 x 32 field. The smaller triangle lies inside the larger one, and the
// even-odd rule set at the end turns it into a hole, so only an outline is filled.
juce::Path Triangle(bool up)
{
    juce::Path p;
    if (up) {
        p.addTriangle(3.5f, 22.0f, 16.0f, 10.0f, 28.5f, 22.0f);
        p.addTriangle(9.0f, 20.0f, 23.0f, 20.0f, 16.0f, 13.5f);
    } else {
        p.addTriangle(3.5f, 10.0f, 28.5f, 10.0f, 16.0f, 22.0f);
        p.addTriangle(9.0f, 12.0f, 16.0f, 18.5f, 23.0f, 12.0f);
    }
    p.setUsingNonZeroWinding(false);
    return p;
}

// An open angle pointing up at angle 0. The line is stroked into a filled shape first and then
// turned about the centre (16, 16); kPi makes it point down.
juce::Path Chevron(float angle)
{
    juce::Path line;
    line.startNewSubPath(3.0f, 20.0f);
    line.lineTo(16.0f, 12.0f);
    line.lineTo(29.0f, 20.0f);
    juce::Path stroked;
    juce::PathStrokeType(2.0f).createStrokedPath(stroked, line);
    stroked.applyTransform(juce::AffineTransform::rotation(angle, 16.0f, 16.0f));
    return stroked;
}

// Takes the path by value, so the caller's one stays unturned and can be used again.
juce::Path Turned(juce::Path p, float angle)
{
    p.applyTransform(juce::AffineTransform::rotation(angle, 16.0f, 16.0f));
    return p;
}

juce::String Letter(int axis)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis)));
}

// One row of a control's button table. The row's position becomes the button's index, by which the
// control's resized finds it, so rows and layout must change together.
struct ButtonPlace {
    juce::String name;
    int bits;
    bool step;
    juce::Path icon;
    int width, height, dx, dy;
    float scale, rotation;
};

// Appends the buttons in table order. The vector owns them; the control only shows them as
// children.
void MakeButtons(Comp_JogButton& control, std::vector<std::unique_ptr<Comp_JogDrawableButton>>& buttons,
                 const std::vector<ButtonPlace>& places, juce::Button::Listener* listener)
{
    for (const ButtonPlace& s : places) {
        auto b = std::make_unique<Comp_JogDrawableButton>();
        b->setName(s.name);
        b->setButtonText(s.name);
        b->dirMask = s.bits;
        b->isStep = s.step;
        b->SetJogImages(s.icon, s.width, s.height, s.dx, s.dy, s.scale, s.rotation);
        b->addListener(listener);
        control.addAndMakeVisible(*b);
        buttons.push_back(std::move(b));
    }
}

std::unique_ptr<juce::Label> AxisLabel(Comp_JogButton& control, const juce::String& text, juce::Justification j)
{
    auto label = std::make_unique<juce::Label>(text, text);
    label->setJustificationType(j);
    label->setColour(juce::Label::textColourId, Panels::TextColour());
    label->setFont(juce::Font(12.0f, juce::Font::bold));
    control.addAndMakeVisible(*label);
    return label;
}

const float kPi = juce::MathConstants<float>::pi;

} // namespace

// One static object serves all callers, who must not delete it.
JogEngine* TheJogEngine()
{
    static ProgramJogEngine engine;
    return &engine;
}

Comp_JogDrawableButton::Comp_JogDrawableButton()
    : juce::DrawableButton({}, juce::DrawableButton::ImageOnButtonBackgroundOriginalSize)
{
    setEdgeIndent(3);
}

// Paints the background alone; the icon is a child drawable of the button and appears on top by
// itself.
void Comp_JogDrawableButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground(g, *this, Panels::ButtonColour(), highlighted, down);
}

// Renders the icon for the normal, hovered and pressed states, which differ only in the two flags.
// The button makes its own copies in setImages, so the local images may go at the end.
void Comp_JogDrawableButton::SetJogImages(const juce::Path& icon, int width, int height, int offsetX, int offsetY,
                                          float scale, float rotation)
{
    const juce::MemoryBlock data = Panels::PathData(icon);
    const juce::Colour text = Panels::TextColour();
    const int bytes = static_cast<int>(data.getSize());
    auto normal = DrawButtonImage(width, height, offsetX, offsetY, scale, rotation, juce::Image(), data.getData(), bytes,
                                              text, false, false, text, {});
    auto over = DrawButtonImage(width, height, offsetX, offsetY, scale, rotation, juce::Image(), data.getData(), bytes,
                                            text, true, false, text, {});
    auto down = DrawButtonImage(width, height, offsetX, offsetY, scale, rotation, juce::Image(), data.getData(), bytes,
                                            text, true, true, text, {});
    setImages(normal.get(), over.get(), down.get());
}

// The pointers stay owned by the control and become invalid when CreateButtons rebuilds it.
std::vector<Comp_JogDrawableButton*> Comp_JogButton::Buttons()
{
    std::vector<Comp_JogDrawableButton*> all;
    for (auto& b : buttons)
        all.push_back(b.get());
    return all;
}

// Makes the column for one axis from top to bottom: plus, plus step, minus step, minus. Each step
// button shares its direction bit with the continuous one and differs in the step flag.
void Comp_JogButtonV::Init(int axisIndex, juce::Button::Listener* listener)
{
    axis = axisIndex;
    const char l = GetAxisLetter(axis);
    const juce::String L = Letter(axis);
    const int plus = JogDirBit(l, 1), minus = JogDirBit(l, 0);
    MakeButtons(*this, buttons,
                {{L + "+", plus, false, Triangle(true), 40, 40, 0, -3, 1.2f, 0.0f},
                 {L + "+ Step", plus, true, Chevron(0.0f), 40, 20, 0, 0, 0.8f, 0.0f},
                 {L + "- Step", minus, true, Chevron(kPi), 40, 20, 0, 0, 0.8f, 0.0f},
                 {L + "-", minus, false, Triangle(false), 40, 40, 0, 3, 1.2f, 0.0f}},
                listener);
    labels.push_back(AxisLabel(*this, L, juce::Justification::centred));
}

void Comp_JogButtonV::resized()
{
    const int w = getWidth(), h = getHeight(), u = unit;
    // Every height is limited to what is left, so a low control squeezes the lower buttons instead
    // of running over. With a unit of 40 and a height of 90 the heights are 40, 20, 20 and 10, and
    // the label starts at 90.
    const int h1 = std::min(h, u);
    const int h2 = std::min(h - h1, u / 2);
    const int h3 = std::min(h - h1 - h2, u / 2);
    const int h4 = std::min(h - h1 - h2 - h3, u);
    buttons[0]->setBounds(0, 0, w, h1);
    buttons[1]->setBounds(0, h1, w, h2);
    buttons[2]->setBounds(0, h1 + h2, w, h3);
    buttons[3]->setBounds(0, h1 + h2 + h3, w, h4);
    labels[0]->setBounds(0, h1 + h2 + h3 + h4, w, 10);
}

// Serves the axes a and a + 1, so a must not be the last axis. Buttons 0 to 3 belong to the first
// axis, 4 to 7 to the second, and 8 to 11 are the diagonals.
void Comp_JogButtonXY::Init(int a, juce::Button::Listener* listener)
{
    axis = a;
    const char la = GetAxisLetter(a), lb = GetAxisLetter(a + 1);
    const juce::String A = Letter(a), B = Letter(a + 1);
    const int am = JogDirBit(la, 0), ap = JogDirBit(la, 1), bm = JogDirBit(lb, 0), bp = JogDirBit(lb, 1);
    const juce::Path up = Triangle(true), down = Triangle(false);
    // A diagonal joins the bits of both axes with |, so one press moves both. Its arrow is the up
    // or down triangle turned by 45 degrees when the image is drawn.
    MakeButtons(*this, buttons,
                {{A + "-", am, false, Turned(up, -kPi / 2), 27, 40, -3, 0, 1.2f, 0.0f},
                 {A + "- Step", am, true, Chevron(-kPi / 2), 20, 20, 0, 0, 0.8f, 0.0f},
                 {A + "+ Step", ap, true, Chevron(kPi / 2), 20, 20, 0, 0, 0.8f, 0.0f},
                 {A + "+", ap, false, Turned(up, kPi / 2), 27, 40, 3, 0, 1.2f, 0.0f},
                 {B + "+", bp, false, up, 40, 27, 0, -3, 1.2f, 0.0f},
                 {B + "+ Step", bp, true, Chevron(0.0f), 20, 20, 0, 0, 0.8f, 0.0f},
                 {B + "- Step", bm, true, Chevron(kPi), 20, 20, 0, 0, 0.8f, 0.0f},
                 {B + "-", bm, false, down, 40, 27, 0, 3, 1.2f, 0.0f},
                 {A + "-" + B + "+", am | bp, false, up, 40, 40, -1, -1, 1.2f, -kPi / 4},
                 {A + "+" + B + "+", ap | bp, false, up, 40, 40, 1, -1, 1.2f, kPi / 4},
                 {A + "-" + B + "-", am | bm, false, down, 40, 40, -1, 1, 1.2f, kPi / 4},
                 {A + "+" + B + "-", ap | bm, false, down, 40, 40, 1, 1, 1.2f, -kPi / 4}},
                listener);
    labels.push_back(AxisLabel(*this, A, juce::Justification::centredLeft));
    labels.push_back(AxisLabel(*this, B, juce::Justification::centred));
}

void Comp_JogButtonXY::resized()
{
    // The cross is a grid of 3 x 3 cells of u pixels, shifted right by 6, with the diagonals in
    // the corners. With u = 60, c is 40 and d is 20: the left arrow is 40 wide at x = 6, its step
    // button starts at 46, and their counterparts stand at 146 and 116.
    const int u = unit, c = 2 * u / 3, d = u - c;
    buttons[8]->setBounds(6, 0, u, u);
    buttons[9]->setBounds(2 * u + 6, 0, u, u);
    buttons[10]->setBounds(6, 2 * u, u, u);
    buttons[11]->setBounds(2 * u + 6, 2 * u, u, u);
    buttons[0]->setBounds(6, u, c, u);
    buttons[3]->setBounds(3 * u - c + 6, u, c, u);
    buttons[1]->setBounds(c + 6, 5 * u / 4, u / 2, u / 2);
    buttons[2]->setBounds(3 * u - c - u / 2 + 6, 5 * u / 4, u / 2, u / 2);
    buttons[4]->setBounds(u + 6, 0, u, c);
    buttons[7]->setBounds(u + 6, 3 * u - c, u, c);
    buttons[5]->setBounds(5 * u / 4 + 6, c, u / 2, u / 2);
    // Since d = u - c, this equals 3 * u - c - u / 2, the mirror of the upper step button: 110 for
    // u = 60, ending where the lower arrow begins at 140.
    buttons[6]->setBounds(5 * u / 4 + 6, 2 * u + d - u / 2, u / 2, u / 2);
    labels[0]->setBounds(-6, u + u / 2 - 5, 24, 10);
    labels[1]->setBounds(u + u / 2 - 6, 3 * u, 24, 10);
}

// ---- Comp_Jog

Comp_Jog::Comp_Jog(JogEngine* jogEngine) : engine(jogEngine)
{
    CreateButtons();
}

Comp_Jog::~Comp_Jog()
{
    // Stopped first, so no timer callback comes while the controls are taken down.
    stopTimer();
    for (auto& control : axisControls)
        control.reset();
}

// Can be called again after a settings change: the old controls are removed before new ones are
// built.
void Comp_Jog::CreateButtons()
{
    for (auto& control : axisControls) {
        if (control != nullptr)
            removeChildComponent(control.get());
        control.reset();
    }
    // The cross flags are kept as members so that resized lays out the kind of controls built
    // here, even if the settings change before the next rebuild.
    crossXY = theSettings.displayJogCrossXY != 0;
    crossUV = theSettings.displayJogCrossUV != 0;
    for (int a = 0; a < 9; ++a) {
        // Slots without a control stay null, so code that walks axisControls has to test for it.
        if (!PanelRules::JogSlotHasControl(a, crossXY, crossUV))
            continue;
        std::unique_ptr<Comp_JogButton> control;
        if (PanelRules::JogSlotIsCross(a, crossXY, crossUV))
            control = std::make_unique<Comp_JogButtonXY>();
        else
            control = std::make_unique<Comp_JogButtonV>();
        // Init has to come before the control gets its bounds, because the control's resized
        // indexes buttons and labels that Init creates.
        control->Init(a, this);
        addAndMakeVisible(*control);
        axisControls[static_cast<size_t>(a)] = std::move(control);
    }
    // New controls have no bounds yet, and an unchanged block size would not trigger a layout by
    // itself.
    resized();
}

void Comp_Jog::resized()
{
    PanelRules::JogLayoutInput in;
    in.width = getWidth();
    in.height = getHeight();
    in.positionRows = theSettings.displayNumberOfPosRows;
    for (size_t i = 0; i < 9; ++i)
        in.axisOrder[i] = theSettings.displayAxisOrder[i];
    in.crossXY = crossXY;
    in.crossUV = crossUV;
    const PanelRules::JogLayout layout = PanelRules::LayOutJogBlock(in);
    for (size_t a = 0; a < 9; ++a) {
        Comp_JogButton* control = axisControls[a].get();
        if (control == nullptr)
            continue;
        const PanelRules::JogControlPlace& place = layout.controls[a];
        control->order = place.order;
        // The unit is set before the bounds, because the control sizes its buttons from it when
        // the bounds change.
        control->SetUnit(layout.unit);
        // A negative order means the axis has no place in the layout: its control is hidden but
        // kept.
        control->setVisible(place.order >= 0);
        if (place.order >= 0)
            control->setBounds(place.x, place.y, place.width, place.height);
    }
    // setSize leads back into resized, and the test ends that loop once the width matches the
    // block.
    if (getWidth() != layout.blockWidth)
        setSize(layout.blockWidth, getHeight());
}

// Only reports the click; motion starts and stops in buttonStateChanged, which sees press and
// release separately.
void Comp_Jog::buttonClicked(juce::Button*)
{
    sendChangeMessage();
}

void Comp_Jog::buttonStateChanged(juce::Button* button)
{
    auto* jog = dynamic_cast<Comp_JogDrawableButton*>(button);
    if (jog == nullptr || engine == nullptr)
        return;
    // Any state but down counts as released, hovering included.
    const bool pressed = button->getState() == juce::Button::buttonDown;
    const PanelRules::JogButtonAction action =
        PanelRules::JogActionFor(engine->GetJogDir(), pressed, jog->isStep, jog->dirMask);
    // The stop comes before the starts, so running motion ends first. StartJog with no direction
    // bits is the stop call.
    if (action.stop) {
        engine->StartJog(0, 0.0);
        stopTimer();
    }
    // The engine keeps its step latch until the step has run; a press
    // while it runs is refused there.
    if (action.startStep)
        engine->StartJogStep(jog->dirMask, theSettings.jogStep, theSettings.jogSpeed);
    if (action.startContinuous) {
        engine->StartJog(jog->dirMask, theSettings.jogSpeed);
        // Ticks at a quarter of the timeout to leave several chances within it: 200 gives 50 ms,
        // and 3 / 4 = 0 is raised to 1. With a timeout of 0 no timer runs.
        if (theSettings.jogTimeout != 0)
            startTimer(std::max(theSettings.jogTimeout / 4, 1));
    }
    sendChangeMessage();
}

void Comp_Jog::KeepAlive(bool leftOnly)
{
    // The timer ends itself once the engine is gone or reports no direction, so motion that ended
    // elsewhere needs no extra call here.
    if (engine == nullptr || engine->GetJogDir() == 0) {
        stopTimer();
        return;
    }
    // With another button pressed or the left one released, the refresh is skipped but the timer
    // goes on, so it can resume on a later tick.
    if (leftOnly)
        engine->KeepJogAlive();
}

void Comp_Jog::timerCallback()
{
    // Asks for the real mouse state now, not the one left by the last event, so a release that
    // this window never received still counts.
    const juce::ModifierKeys mouse = juce::ModifierKeys::getCurrentModifiersRealtime();
    KeepAlive(mouse.isLeftButtonDown() && !mouse.isRightButtonDown() && !mouse.isMiddleButtonDown());
}

// ---- Comp_JogPanel

namespace {

juce::MemoryBlock JogIcon()
{
    juce::Path p;
    p.addArrow({16.0f, 16.0f, 16.0f, 1.0f}, 3.0f, 9.0f, 7.0f);
    p.addArrow({16.0f, 16.0f, 16.0f, 31.0f}, 3.0f, 9.0f, 7.0f);
    p.addArrow({16.0f, 16.0f, 1.0f, 16.0f}, 3.0f, 9.0f, 7.0f);
    p.addArrow({16.0f, 16.0f, 31.0f, 16.0f}, 3.0f, 9.0f, 7.0f);
    return Panels::PathData(p);
}

// Travels with the editor and comes back in ApplyEditorText, which rejects any other id.
constexpr int kSetJogSpeed = 1198;

} // namespace

Comp_JogPanel::Comp_JogPanel(JogEngine* jogEngine) : engine(jogEngine)
{
    setComponentID("jog");
    // A size that is not positive falls back to 42.
    valueFont.setHeight(static_cast<float>(theSettings.displayJogSize > 0 ? theSettings.displayJogSize : 42));
    valueLabel.setFont(valueFont);
    SetTitleIcon(42, 1.0f, JogIcon(), Panels::TextColour());
    // Speeds show one decimal less than the setting, never below 0: 4 gives 3. ShowJogSpeedEditor
    // uses the same rule, so the editor opens with the panel's digits.
    SetDecimals(std::max(theSettings.displayNumberOfDecimals - 1, 0));
    SetValue(0.0);
    // The panel is its own listener, which brings title clicks and double clicks to the methods
    // below.
    listener = this;
}

void Comp_JogPanel::refresh()
{
    Comp_BasePanel::refresh();
    SetValue(PanelRules::JogPanelValue(theSettings.jogSpeed, theSettings.units));
}

void Comp_JogPanel::panelTitleClicked(Comp_BasePanel*, juce::Button*)
{
    // A running jog is stopped whatever displayJogPanel says; only opening the block depends on
    // it.
    if (engine != nullptr && engine->GetJogDir() != 0)
        engine->StartJog(0, 0.0);
    if (theSettings.displayJogPanel != 1)
        return;
    auto jog = std::make_unique<Comp_Jog>(engine);
    jog->setName("Jog");
    jog->addChangeListener(this);
    // The 500 is just a starting width: resized replaces it by the width of the block before the
    // call-out box takes the component over.
    jog->setSize(500, 120);
    jog->resized();
    juce::CallOutBox::launchAsynchronously(std::move(jog), getScreenBounds(), nullptr);
}

void Comp_JogPanel::panelMouseDoubleClick(Comp_BasePanel*, const juce::MouseEvent&)
{
    ShowJogSpeedEditor(GetValue());
}

void Comp_JogPanel::ShowJogSpeedEditor(double shown)
{
    // Slot -1 gives a title without an axis letter.
    auto editor = std::make_unique<Comp_Panel_Editor>(
        -1, kSetJogSpeed, PanelRules::FormatPanelValue(shown, std::max(theSettings.displayNumberOfDecimals - 1, 0)));
    editor->addChangeListener(this);
    LaunchPanelEditor(std::move(editor), *this);
}

// Returns true only when the id matches, the text gives a speed and the command accepts it.
bool Comp_JogPanel::ApplyEditorText(const juce::String& text, int commandId)
{
    if (commandId != kSetJogSpeed)
        return false;
    const std::optional<double> speed = PanelRules::JogSpeedFromEditor(text, theSettings.units);
    if (!speed)
        return false; // refused: the old speed stays
    double s = *speed;
    // Shows the new speed at once, converted back to display units. The next refresh reads
    // theSettings.jogSpeed again, so a value the command did not store does not stay on the panel.
    SetValue(PanelRules::JogPanelValue(s, theSettings.units));
    CommandValue value;
    value.value = s;
    if (Command* command = theCommand.load())
        return command->Execute(kSetJogSpeed, &value);
    return false;
}

void Comp_JogPanel::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The jog block reports to this listener too; its messages fail the cast and are ignored.
    auto* editor = dynamic_cast<Comp_Panel_Editor*>(source);
    if (editor == nullptr)
        return;
    // The text is read before the dismissal, since the box owns the editor. The box closes even
    // when the text was refused.
    ApplyEditorText(editor->GetText(), editor->GetCommandId());
    DismissPanelEditor(*editor);
}
