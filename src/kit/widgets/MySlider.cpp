/*
 * Implements a number field with a text box and plus and minus buttons, changed by typing,
 * clicking, dragging, the wheel or the bound Value. These ways meet in SetValue, which constrains
 * the number, stores it in lastValue and currentValue, refreshes the text and tells the listeners
 * now, later or not at all. lastValue is the number last applied; comparing with it stops repeats,
 * including the echo when currentValue reports SetValue's own write. MySlider listens to itself
 * and passes the reports on to the kit's listener.
 */
#include "kit/widgets/MySlider.h"

#include "kit/look/KitJuce.h"
#include "kit/look/rules/LookSettings.h"

#include <cmath>

namespace MySliderDetail {

const juce::Colour kRejectedOutline{0xFFE02020u};
const juce::Colour kRejectedBackground{0xFFFFD6D6u};

} // namespace MySliderDetail

MySliderBase::MySliderBase() : expressionsEnabled(LookSettings::FieldsEvaluateExpressions())
{
    currentValue.addListener(this);
    RebuildParts();
}

MySliderBase::~MySliderBase()
{
    currentValue.removeListener(this);
    if (valueBox != nullptr)
        valueBox->removeListener(this);
    valueBox.reset();
    incrementButton.reset();
    decrementButton.reset();
    listeners.clear();
    // A report still queued by SetValue must not reach a destroyed slider.
    cancelPendingUpdate();
}

double MySliderBase::GetValue() const
{
    return static_cast<double>(currentValue.getValue());
}

void MySliderBase::SetValue(double value, int notification)
{
    // NaN is what GetValueFromText returns for unreadable text; it changes nothing here.
    if (std::isnan(value))
        return;
    value = SliderRules::Constrain(range, value);
    // Compared after constraining, so a request that lands on the value already applied sends no
    // report.
    if (value == lastValue)
        return;
    // Passing true discards the text being typed: the new value wins over an open editor.
    if (valueBox != nullptr && valueBox->isBeingEdited())
        valueBox->hideEditor(true);

    // Set before currentValue is written, so that the SetValue call made later by valueChanged
    // finds the same number and returns.
    lastValue = value;
    const juce::var held = currentValue.getValue();
    // The same number held as an int or as text is rewritten as a double; an equal double is left
    // alone and causes no change message.
    if (!held.isDouble() || static_cast<double>(held) != value)
        currentValue = value;
    SetTextRejected(false);
    UpdateText();
    repaint();

    if (notification == kNotifyNone)
        return;
    // A listener may delete the slider, so no member is touched after this call.
    if (notification == kNotifyNow)
        CallListeners();
    else
        triggerAsyncUpdate();
}

void MySliderBase::SetRange(double min, double max, double interval, double step, double span, double defaultValue)
{
    if (!SliderRules::ApplyRange(range, min, max, interval, step, span, defaultValue))
        return;
    SetValue(GetValue(), kNotifyNone);
    // Needed even when the value stays and SetValue returns early, since the new range may show
    // the same number with other decimals.
    UpdateText();
}

double MySliderBase::GetValueFromText(const juce::String& text)
{
    const std::optional<double> value = SliderRules::ReadText(text, expressionsEnabled);
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

bool MySliderBase::BuildDefaultMenu(juce::PopupMenu& menu) const
{
    // A default of NaN, as MySlider's constructor passes, means there is none, and then no menu
    // opens.
    if (!std::isfinite(range.defaultValue))
        return false;
    menu.addItem(1, "Default: " + SliderRules::FormatValue(range.defaultValue, range.decimals), true);
    menu.addSeparator();
    return true;
}

void MySliderBase::setTooltip(const juce::String& newTooltip)
{
    juce::SettableTooltipClient::setTooltip(newTooltip);
    // With the mouse over the box, JUCE asks the box for the tooltip and not its parent.
    if (valueBox != nullptr)
        valueBox->setTooltip(newTooltip);
}

// Builds the text box and both buttons anew, in the constructor and after each change of look or
// colours, because the box holds copies of the colours found when it was made.
void MySliderBase::RebuildParts()
{
    // Read before the old box is replaced, so its text carries over; the first call has no box and
    // formats the value.
    const juce::String text =
        valueBox != nullptr ? valueBox->getText() : SliderRules::FormatValue(GetValue(), range.decimals);
    if (valueBox != nullptr)
        valueBox->removeListener(this);

    valueBox = std::make_unique<MySliderBaseLabelComp>();
    valueBox->setJustificationType(juce::Justification::centred);
    valueBox->setKeyboardType(juce::TextInputTarget::decimalKeyboard);
    const juce::Colour textColour = findColour(juce::TextEditor::textColourId);
    const juce::Colour background = findColour(juce::TextEditor::backgroundColourId);
    const juce::Colour outline = findColour(juce::TextEditor::outlineColourId);
    valueBox->setColour(juce::Label::textColourId, textColour);
    valueBox->setColour(juce::Label::backgroundColourId, background);
    valueBox->setColour(juce::Label::outlineColourId, outline);
    valueBox->setColour(juce::Label::textWhenEditingColourId, textColour);
    valueBox->setColour(juce::Label::backgroundWhenEditingColourId, background);
    valueBox->setColour(juce::Label::outlineWhenEditingColourId, outline);
    addAndMakeVisible(*valueBox);
    valueBox->setWantsKeyboardFocus(false);
    valueBox->setText(text, juce::dontSendNotification);
    valueBox->setTooltip(getTooltip());
    ApplyEditableRule();
    valueBox->addListener(this);
    // A new box starts with the normal colours; the kept flag brings the rejected ones back.
    SetTextRejected(textRejected);

    // Replacing a button deletes the old one along with its listener lists. The slider also
    // becomes each button's mouse listener, so a drag that starts on a button changes the value
    // too.
    for (auto* button : {&incrementButton, &decrementButton}) {
        *button = std::make_unique<juce::TextButton>(button == &incrementButton ? "+" : "-");
        addAndMakeVisible(**button);
        (*button)->setWantsKeyboardFocus(false);
        (*button)->addListener(this);
        (*button)->addMouseListener(this, false);
    }
    resized();
    repaint();
}

void MySliderBase::ApplyEditableRule()
{
    // The first argument opens the editor on a single click; the last one, false, makes loss of
    // focus apply the typed text instead of discarding it.
    if (valueBox != nullptr)
        valueBox->setEditable(isEnabled(), false, false);
}

void MySliderBase::UpdateText()
{
    if (valueBox == nullptr)
        return;
    const juce::String text = SliderRules::FormatValue(GetValue(), range.decimals);
    // Label::setText also closes an open editor and drops its content, so an equal text is not set
    // again.
    if (valueBox->getText() != text)
        valueBox->setText(text, juce::dontSendNotification);
}

void MySliderBase::CallListeners()
{
    // This report already carries the current value; a queued one would only repeat it.
    cancelPendingUpdate();
    // Ends the round if one of the listeners deletes the slider.
    juce::Component::BailOutChecker checker(this);
    listeners.callChecked(checker, [this](Listener& l) { l.sliderValueChanged(this); });
}

void MySliderBase::handleAsyncUpdate()
{
    CallListeners();
}

void MySliderBase::SetTextRejected(bool rejected)
{
    textRejected = rejected;
    if (valueBox == nullptr)
        return;
    valueBox->setColour(juce::Label::outlineColourId,
                        rejected ? MySliderDetail::kRejectedOutline : findColour(juce::TextEditor::outlineColourId));
    valueBox->setColour(juce::Label::backgroundColourId, rejected ? MySliderDetail::kRejectedBackground
                                                                  : findColour(juce::TextEditor::backgroundColourId));
}

void MySliderBase::buttonClicked(juce::Button* button)
{
    if (dragging || popupPress)
        return; // the click that ends a drag, or the one that opened the menu
    // Cleared here as well as in SetValue, which returns early when the value does not change, for
    // instance at the end of the range. The other edits do the same.
    SetTextRejected(false);
    const double step = button == incrementButton.get() ? range.step : -range.step;
    SetValue(GetValue() + step, kNotifyNow);
}

void MySliderBase::labelTextChanged(juce::Label* label)
{
    if (label != valueBox.get())
        return;
    const double typed = GetValueFromText(valueBox->getText());
    if (std::isnan(typed)) {
        // Unreadable text changes only the colours: the value stays, and UpdateText below puts its
        // number back into the box.
        SetTextRejected(true);
    } else {
        SetTextRejected(false);
        if (typed != GetValue()) {
            // Turns null if a listener deletes the slider during SetValue; UpdateText must not run
            // then.
            juce::Component::SafePointer<MySliderBase> self(this);
            SetValue(typed, kNotifyNow);
            if (self == nullptr)
                return;
        }
    }
    UpdateText();
}

void MySliderBase::valueChanged(juce::Value&)
{
    const double value = GetValue();
    // SetValue would ignore NaN and leave it in currentValue, so the last applied number is
    // written back here.
    if (std::isnan(value)) {
        currentValue = lastValue;
        return;
    }
    // Silent, so a change made through the Value does not reach the listeners. If constraining
    // turns 150 into 100 while lastValue is 100, SetValue returns early with 150 still in
    // currentValue, and the check below puts 100 back.
    SetValue(value, kNotifyNone);
    // A value the range does not hold goes back to the value applied.
    if (GetValue() != lastValue)
        currentValue = lastValue;
}

void MySliderBase::resized()
{
    const SliderRules::FieldLayout layout = SliderRules::Layout(getWidth(), getHeight());
    buttonsSideBySide = layout.sideBySide;
    if (valueBox != nullptr)
        valueBox->setBounds(ToJuceRect(layout.box));
    if (incrementButton == nullptr || decrementButton == nullptr)
        return;
    incrementButton->setBounds(ToJuceRect(layout.plus));
    decrementButton->setBounds(ToJuceRect(layout.minus));
    // The connected edges are where the buttons touch: minus stands left of plus, or plus above
    // minus.
    if (layout.sideBySide) {
        decrementButton->setConnectedEdges(juce::Button::ConnectedOnRight);
        incrementButton->setConnectedEdges(juce::Button::ConnectedOnLeft);
    } else {
        incrementButton->setConnectedEdges(juce::Button::ConnectedOnBottom);
        decrementButton->setConnectedEdges(juce::Button::ConnectedOnTop);
    }
}

// Takes presses on the slider itself and, as mouse listener, on the buttons. mouseIsDown is set
// only when a drag may follow, so mouseDrag ignores a press that opened the menu or met a disabled
// slider.
void MySliderBase::mouseDown(const juce::MouseEvent& e)
{
    mouseIsDown = false;
    dragging = false;
    // Kept even when the menu is disabled, so a popup click on a button does not step the value.
    popupPress = e.mods.isPopupMenu();
    // The event may come from a button, so its position is converted to the slider's own
    // coordinates.
    dragStart = lastMouse = e.getEventRelativeTo(this).position;
    if (!isEnabled())
        return;
    if (e.mods.isPopupMenu() && defaultMenuEnabled) {
        ShowDefaultMenu();
        return;
    }
    if (!range.Movable())
        return;
    mouseIsDown = true;
    SetTextRejected(false);
    if (valueBox != nullptr && valueBox->isBeingEdited())
        valueBox->hideEditor(true);
    valueOnMouseDown = valueWhileDragging = GetValue();
}

void MySliderBase::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !mouseIsDown || !range.Movable())
        return;
    const juce::Point<float> position = e.getEventRelativeTo(this).position;
    lastMouse = position;
    if (!dragging) {
        if (!SliderRules::DragStarted(dragStart.y, position.y, e.mouseWasDraggedSinceMouseDown()))
            return;
        dragStart = position; // no jump at the start
    }
    dragging = true;
    // y grows downwards: from y 40 to y 25 gives 15 and shows the plus button pressed. At exactly
    // 0 both buttons show pressed.
    const float deltaUp = dragStart.y - position.y;
    if (incrementButton != nullptr)
        incrementButton->setState(deltaUp >= 0 ? juce::Button::buttonDown : juce::Button::buttonNormal);
    if (decrementButton != nullptr)
        decrementButton->setState(deltaUp <= 0 ? juce::Button::buttonDown : juce::Button::buttonNormal);
    // Worked out from the value at the press and the whole distance, not from the previous drag
    // event, so rounding does not add up along the way.
    valueWhileDragging = SliderRules::DragValue(range, valueOnMouseDown, deltaUp);
    // Lets the drag go on past the edge of the screen; mouseUp turns this off again.
    e.source.enableUnboundedMouseMovement(true, true);
    SetValue(valueWhileDragging, kNotifyNow);
}

void MySliderBase::mouseUp(const juce::MouseEvent& e)
{
    // dragging stays set until the next mouseDown, so buttonClicked sees it whether the click
    // comes before or after this call.
    if (!dragging)
        return;
    if (incrementButton != nullptr)
        incrementButton->setState(juce::Button::buttonNormal);
    if (decrementButton != nullptr)
        decrementButton->setState(juce::Button::buttonNormal);
    e.source.enableUnboundedMouseMovement(false);
}

void MySliderBase::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel over a button arrives twice: from the button and as its mouse listener.
    if (e.eventTime == lastWheelTime)
        return;
    lastWheelTime = e.eventTime;
    if (!isEnabled()) {
        // Pass it on; a button under the mouse has passed it on itself.
        if (e.originalComponent == this)
            juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    if (!range.Movable() || e.mods.isAnyMouseButtonDown())
        return;
    if (valueBox != nullptr && valueBox->isBeingEdited()) {
        juce::Component::SafePointer<MySliderBase> self(this);
        // Passing false applies the typed text through labelTextChanged, so the wheel starts from
        // that number. Listeners run on the way and may delete the slider, hence the safe pointer.
        valueBox->hideEditor(false);
        if (self == nullptr)
            return;
    }
    const int direction = SliderRules::WheelDirection(wheel.deltaX, wheel.deltaY, wheel.isReversed);
    if (direction == 0)
        return;
    SetTextRejected(false);
    const double increment =
        SliderRules::WheelIncrement(range, e.mods.isShiftDown(), e.mods.isCtrlDown(), e.mods.isAltDown());
    SetValue(GetValue() + direction * increment, kNotifyNow);
}

void MySliderBase::ShowDefaultMenu()
{
    juce::PopupMenu menu;
    if (!BuildDefaultMenu(menu))
        return;
    menu.setLookAndFeel(&getLookAndFeel());
    // The menu only shows the default; choosing it changes nothing.
    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition());
}

void MySliderBase::lookAndFeelChanged()
{
    RebuildParts();
}

void MySliderBase::colourChanged()
{
    RebuildParts();
}

void MySliderBase::enablementChanged()
{
    // Takes single-click editing away from the box while the slider is disabled and gives it back
    // afterwards.
    ApplyEditableRule();
    repaint();
}

void MySliderBase::focusOfChildComponentChanged(FocusChangeType)
{
    repaint();
}

MySlider::MySlider()
{
    AttachCaptionLeft(*this, true);
    addListener(this);
    SetDefaultMenuEnabled(true);
    // Starts at -100 to 100 with an interval of 0.1 and no default, so the menu enabled above has
    // nothing to show until a range with a default is set.
    MySliderBase::SetRange(-100.0, 100.0, 0.1, 0.0, 0.0, std::numeric_limits<double>::quiet_NaN());
}

MySlider::~MySlider()
{
    removeListener(this);
}

void MySlider::SetValue(double value)
{
    // This setter has no notification argument: values set from code through it send no report.
    MySliderBase::SetValue(value, kNotifyNone);
}

void MySlider::SetRange(double min, double max, double interval, double step, double span, double defaultValue)
{
    MySliderBase::SetRange(min, max, interval, step, span, defaultValue);
}

void MySlider::sliderValueChanged(MySliderBase*)
{
    // Runs inside CallListeners, after the value has been stored and shown, so the kit's listener
    // can read it with GetValue.
    if (listener != nullptr)
        listener->mySliderValueChanged(this);
}
