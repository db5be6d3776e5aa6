#pragma once
// The MDI line's port in the running program: the machine side for the
// connection, the engine's code runs and the command table theCommand for
// aliases; refusals show an asynchronous warning alert. Message thread.
#include "panels/mdi/rules/MdiRules.h"

class MdiMachinePort final : public MdiRules::Port {
public:
    bool IsConnected() override;
    bool IsFirmwareAccepted() override;
    bool CanRunCode() override;
    juce::String CheckGCode(const juce::String& text) override;
    bool RunCode(const juce::String& text) override;
    int FindAliasCommand(const juce::String& line) override;
    bool HasCommand(int id) override;
    bool RefreshAndIsEnabled(int id) override;
    void ExecuteCommand(int id) override;
    void Alert(const juce::String& title, const juce::String& message) override;
    juce::String Translate(const juce::String& text) override;
};
