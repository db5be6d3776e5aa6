/*
 * Shows a packed address as a row of small text editors and packs their contents back into one
 * number. SetAddress fills and places the fields, then makes the widget their listener. After an
 * edit the changed field is normalised, and the address is read anew from all the fields and
 * reported. The texts are the only store of the value; the IP and the MAC widget differ in field
 * count, number base and the width of the reported value.
 */
#include "app/widgets/MyAddressWidgets.h"

#include "app/widgets/rules/AddressText.h"

namespace MyAddressDetail {

// One field: its own caption cleared, the text set silently, its place and
// its input restriction.
void SetUpField(juce::Component& owner, MyTextEditor& field, const juce::String& text, int index, int pitch,
                int fieldWidth, int maxLength, const char* characters)
{
    field.captionLabel.setText({}, juce::dontSendNotification);
    field.setText(text, false);
    // The pitch less the width is the gap: the IP widget's 50 and 45 leave 5 pixels, and its field
    // 2 covers x 100 to 145.
    field.setBounds(pitch * index, 0, fieldWidth, MyBaseComp::kDefaultHeight);
    field.setInputRestrictions(maxLength, characters);
    owner.addAndMakeVisible(field);
}

// Replaces a field's text silently, only when it differs (the caret stays).
void ShowNormalised(juce::TextEditor& field, const juce::String& text)
{
    // A set with notification would lead back into textEditorTextChanged.
    if (field.getText() != text)
        field.setText(text, false);
}

} // namespace MyAddressDetail

MyIPComponent::MyIPComponent()
{
    AttachCaptionLeft(*this);
}

MyIPComponent::~MyIPComponent()
{
    // Also right when SetAddress never ran: removing a listener that was not added does nothing.
    for (MyTextEditor& field : fields)
        field.juce::TextEditor::removeListener(this);
}

void MyIPComponent::SetAddress(uint32_t address)
{
    for (int i = 0; i < AddressText::kIpFields; ++i)
        MyAddressDetail::SetUpField(*this, Field(i), AddressText::IpFieldText(AddressText::FieldByte(address, i)),
                                    i, 50, 45, AddressText::kIpFieldLength, AddressText::kIpCharacters);
    // Done once; a later SetAddress only refreshes the fields.
    if (!listening) {
        for (MyTextEditor& field : fields)
            field.juce::TextEditor::addListener(this);
        listening = true;
    }
}

uint32_t MyIPComponent::GetAddress() const
{
    int bytes[AddressText::kIpFields] = {};
    for (int i = 0; i < AddressText::kIpFields; ++i)
        bytes[i] = AddressText::IpFieldValue(fields[static_cast<size_t>(i)].getText());
    // The fields 192, 168, 0 and 1 give 0x0100A8C0.
    return AddressText::PackIp(bytes);
}

void MyIPComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    MyAddressDetail::ShowNormalised(editor, AddressText::IpFieldText(AddressText::IpFieldValue(editor.getText())));
    // Normalising comes first, so the report matches what is shown. The cast makes the value
    // negative when the last field is 128 or more; a listener gets the address back by casting to
    // uint32_t.
    if (listener != nullptr)
        listener->myValueChanged(this, static_cast<int>(GetAddress()));
}

MyMACComponent::MyMACComponent()
{
    AttachCaptionLeft(*this);
}

MyMACComponent::~MyMACComponent()
{
    for (MyTextEditor& field : fields)
        field.juce::TextEditor::removeListener(this);
}

void MyMACComponent::SetAddress(uint64_t address)
{
    for (int i = 0; i < AddressText::kMacFields; ++i)
        MyAddressDetail::SetUpField(*this, Field(i), AddressText::MacFieldText(AddressText::FieldByte(address, i)),
                                    i, 40, 35, AddressText::kMacFieldLength, AddressText::kMacCharacters);
    if (!listening) {
        for (MyTextEditor& field : fields)
            field.juce::TextEditor::addListener(this);
        listening = true;
    }
}

uint64_t MyMACComponent::GetAddress() const
{
    int bytes[AddressText::kMacFields] = {};
    for (int i = 0; i < AddressText::kMacFields; ++i)
        bytes[i] = AddressText::MacFieldValue(fields[static_cast<size_t>(i)].getText());
    // The fields 01 02 03 04 05 06 give 0x060504030201.
    return AddressText::PackMac(bytes);
}

void MyMACComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    MyAddressDetail::ShowNormalised(editor, AddressText::MacFieldText(AddressText::MacFieldValue(editor.getText())));
    // Six bytes do not fit an int, hence the 64-bit report; with 48 bits used it is never
    // negative.
    if (listener != nullptr)
        listener->myValue64Changed(this, static_cast<int64_t>(GetAddress()));
}
