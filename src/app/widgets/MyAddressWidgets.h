#pragma once
// Address fields: an IPv4 address as four decimal fields and a 48-bit
// hardware address as six hexadecimal fields. Values are packed with the
// first field in the lowest byte (rules/AddressText.h), as the settings hold
// them. Each field accepts only its digits and length; every accepted edit
// is normalised at once (300 becomes 255, leading zeros go, an emptied
// field shows 0) and reported with the whole packed address.
#include "app/widgets/MyWidgets.h"

#include <array>

class MyIPComponent : public MyBaseComp, public juce::Component, private juce::TextEditor::Listener {
public:
    MyIPComponent();
    ~MyIPComponent() override;

    // Shows the address and lays the fields out; call once before showing the
    // widget. No report.
    void SetAddress(uint32_t address);
    uint32_t GetAddress() const;

    MyTextEditor& Field(int index) { return fields[static_cast<size_t>(index)]; }

private:
    void textEditorTextChanged(juce::TextEditor& editor) override;

    std::array<MyTextEditor, 4> fields;
    bool listening = false;
};

class MyMACComponent : public MyBaseComp, public juce::Component, private juce::TextEditor::Listener {
public:
    MyMACComponent();
    ~MyMACComponent() override;

    // As MyIPComponent::SetAddress; bits 48-63 are ignored.
    void SetAddress(uint64_t address);
    uint64_t GetAddress() const;

    MyTextEditor& Field(int index) { return fields[static_cast<size_t>(index)]; }

private:
    void textEditorTextChanged(juce::TextEditor& editor) override;

    std::array<MyTextEditor, 6> fields;
    bool listening = false;
};
