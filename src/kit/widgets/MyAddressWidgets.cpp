/*
 * Edits an address as a row of small text fields, one per byte. The shared template shows,
 * normalises and reads the fields through the conversion functions in its Format, and the IP and
 * MAC classes add the packing and the listener callback. The text is the only copy of the value,
 * so GetAddress parses it anew each time.
 */
#include "kit/widgets/MyAddressWidgets.h"

#include "kit/widgets/rules/AddressText.h"

template <int FieldCount>
MyAddressFields<FieldCount>::MyAddressFields(const Format& fieldFormat) : format(fieldFormat)
{
    AttachCaptionLeft(*this);
}

template <int FieldCount>
MyAddressFields<FieldCount>::~MyAddressFields()
{
    for (MyTextEditor& field : fields)
        field.juce::TextEditor::removeListener(this);
}

template <int FieldCount>
void MyAddressFields<FieldCount>::ShowBytes(uint64_t packed)
{
    for (int i = 0; i < FieldCount; ++i) {
        MyTextEditor& field = Field(i);
        field.captionLabel.setText({}, juce::dontSendNotification);
        // The false keeps the editor from sending a change message, so showing an address is not
        // reported as an edit.
        field.setText(format.textOf(AddressText::FieldByte(packed, i)), false);
        field.setBounds(format.pitch * i, 0, format.fieldWidth, MyBaseComp::kDefaultHeight);
        field.setInputRestrictions(format.maxLength, format.characters);
        addAndMakeVisible(field);
    }
    // ShowBytes runs again for each new address, but the listener is registered once. Until the
    // first call no edit is reported.
    if (!listening) {
        for (MyTextEditor& field : fields)
            field.juce::TextEditor::addListener(this);
        listening = true;
    }
}

template <int FieldCount>
void MyAddressFields<FieldCount>::ReadBytes(int (&bytes)[FieldCount]) const
{
    for (int i = 0; i < FieldCount; ++i)
        bytes[i] = format.valueOf(fields[static_cast<size_t>(i)].getText());
}

template <int FieldCount>
void MyAddressFields<FieldCount>::textEditorTextChanged(juce::TextEditor& editor)
{
    // Replaced silently, and only when it differs, so that the caret stays.
    const juce::String normalised = format.textOf(format.valueOf(editor.getText()));
    // A silent replacement also keeps this callback from being triggered again by its own setText.
    if (editor.getText() != normalised)
        editor.setText(normalised, false);
    // Comes after the normalising, so the owner receives the value of the text now shown.
    // ReportEdit relies on this null check and does not repeat it.
    if (listener != nullptr)
        ReportEdit();
}

// The template's members are defined in this source file, so each field count in use needs its
// instantiation here or linking fails.
template class MyAddressFields<AddressText::kIpFields>;
template class MyAddressFields<AddressText::kMacFields>;

MyIPComponent::MyIPComponent()
    : MyAddressFields({50, 45, AddressText::kIpFieldLength, AddressText::kIpCharacters, &AddressText::IpFieldValue,
                       &AddressText::IpFieldText})
{
}

void MyIPComponent::SetAddress(uint32_t address)
{
    ShowBytes(address);
}

uint32_t MyIPComponent::GetAddress() const
{
    int bytes[AddressText::kIpFields] = {};
    ReadBytes(bytes);
    return AddressText::PackIp(bytes);
}

void MyIPComponent::ReportEdit()
{
    // The callback takes an int: a packed address of 0x80000000 or more arrives negative and has
    // to be cast back to uint32_t.
    listener->myValueChanged(this, static_cast<int>(GetAddress()));
}

MyMACComponent::MyMACComponent()
    : MyAddressFields({40, 35, AddressText::kMacFieldLength, AddressText::kMacCharacters, &AddressText::MacFieldValue,
                       &AddressText::MacFieldText})
{
}

void MyMACComponent::SetAddress(uint64_t address)
{
    ShowBytes(address);
}

uint64_t MyMACComponent::GetAddress() const
{
    int bytes[AddressText::kMacFields] = {};
    ReadBytes(bytes);
    return AddressText::PackMac(bytes);
}

void MyMACComponent::ReportEdit()
{
    // Uses the 64-bit callback because the 48 bits of a MAC address do not fit an int.
    listener->myValue64Changed(this, static_cast<int64_t>(GetAddress()));
}
