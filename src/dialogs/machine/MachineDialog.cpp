/*
 * Supplies the common parts the machine dialogs build themselves from: a title, separators, the
 * two buttons, the final size and the closing step. Clicks on the buttons arrive at the derived
 * class's buttonClicked, which ends the dialog by calling Close with a result.
 */
#include "dialogs/machine/MachineDialog.h"

#include "kit/look/rules/ColorTables.h"
#include "kit/windows/MyDocumentWindow.h"
#include "dialogs/transform/rules/DialogText.h"
#include "settings/SettingsData.h"

void MachineDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(paletteBackground.Active()));
}

void MachineDialog::AddTitle(const juce::String& text, int x, int width)
{
    title.setText(text, juce::dontSendNotification);
    title.setFont(juce::Font(20.0f, juce::Font::bold));
    title.setJustificationType(juce::Justification::centredLeft);
    title.setColour(juce::Label::textColourId, KitTextColour());
    title.setBounds(x, 0, width, 22);
    addAndMakeVisible(title);
}

void MachineDialog::AddSeparator(juce::Component& separator, juce::Rectangle<int> bounds)
{
    separator.setBounds(bounds);
    addAndMakeVisible(separator);
}

void MachineDialog::AddButtons(int okX, int y)
{
    okButton.setButtonText(DialogText::Tr("OK"));
    cancelButton.setButtonText(DialogText::Tr("Cancel"));
    okButton.setBounds(okX, y, 70, 26);
    cancelButton.setBounds(okX + 80, y, 70, 26);
    for (juce::TextButton* button : {&okButton, &cancelButton}) {
        button->addListener(this);
        addAndMakeVisible(*button);
    }
}

void MachineDialog::SetDialogSize(int width, int buttonY)
{
    // The button row is 26 high with 11 below it, so a buttonY of 396 gives 433 plus the title-bar
    // setting.
    setSize(width, buttonY + 26 + 11 + theSettings.displayMenuDlgSize);
}

void MachineDialog::Close(int result)
{
    // Recorded first because the window call below destroys this object.
    closeResult = result;
    if (MyDocumentWindow* window = FindDocumentWindow(this))
        window->CloseWithResult(result); // deletes this dialog: nothing may follow
}
