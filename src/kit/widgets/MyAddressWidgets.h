#pragma once
// Address fields: an IPv4 address as four decimal fields and a 48-bit
// hardware address as six hexadecimal fields. Values are packed with the
// first field in the lowest byte (rules/AddressText.h), as the settings hold
// them. Each field accepts only its digits and length; every accepted edit
// is normalised at once (300 becomes 255, leading zeros go, an emptied
// field shows 0) and reported with the whole packed address.
#include "kit/widgets/MyWidgets.h"

#include <array>

// The row of byte fields both address widgets are.
template <int FieldCount>
class MyAddressFields : public MyBaseComp, public juce::Component, private juce::TextEditor::Listener {
public:
    MyTextEditor& Field(int index) { return fields[static_cast<size_t>(index)]; }

protected:
    struct Format {
        int pitch;           // x distance of the fields
        int fieldWidth;
        int maxLength;       // characters a field takes
        const char* characters;
        int (*valueOf)(const juce::String& text);
        juce::String (*textOf)(int value);
    };

    explicit MyAddressFields(const Format& format);
    ~MyAddressFields() override;

    // Shows the bytes of the packed value and lays the fields out; the first
    // call also starts listening to them. No report.
    void ShowBytes(uint64_t packed);
    void ReadBytes(int (&bytes)[FieldCount]) const;
    // Tells the listener about the address after an edit.
    virtual void ReportEdit() = 0;

private:
    void textEditorTextChanged(juce::TextEditor& editor) override;

    const Format format;
    std::array<MyTextEditor, FieldCount> fields;
    bool listening = false;
};

class MyIPComponent : public MyAddressFields<4> {
public:
    MyIPComponent();
    // Shows the address and lays the fields out; call once before showing the
    // widget. No report.
    void SetAddress(uint32_t address);
    uint32_t GetAddress() const;

private:
    void ReportEdit() override;
};

class MyMACComponent : public MyAddressFields<6> {
public:
    MyMACComponent();
    // As MyIPComponent::SetAddress; bits 48-63 are ignored.
    void SetAddress(uint64_t address);
    uint64_t GetAddress() const;

private:
    void ReportEdit() override;
};
