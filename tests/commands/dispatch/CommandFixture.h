#pragma once
// A command object over fakes in a temporary profile, with the settings at
// their defaults (restored afterwards) and the command as theCommand.
#include "CommandFakes.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace commandtest {

class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings = theSettings;
        LoadSettings(); // the defaults: no settings store is open
        theInterp.transformation.Reset();
        command = std::make_unique<Command>(rig.Setup(profile.dir()));
        command->SetPorts(rig.Ports());
        theCommand = command.get();
        hookCalls().clear();
        command->SetHook(&RecordHook);
        messages().clear();
        MainFormHooks::SetShowMessage(&RecordMessage);
    }

    void TearDown() override
    {
        MainFormHooks::SetShowMessage(nullptr);
        theCommand = nullptr;
        command.reset();
        theInterp.transformation.Reset();
        theProgram.Clear();
        theSettings = savedSettings;
    }

    static std::vector<int>& hookCalls()
    {
        static std::vector<int> calls;
        return calls;
    }
    static std::vector<juce::String>& messages()
    {
        static std::vector<juce::String> shown;
        return shown;
    }

    // Runs one id and returns the calls the fakes saw.
    CallLog Run(int id, const CommandValue* value = nullptr, int flags = 0)
    {
        rig.Take();
        command->Execute(id, value, flags);
        return rig.Take();
    }

    korvtest::TempDir profile;
    CommandRig rig;
    std::unique_ptr<Command> command;
    SettingsData savedSettings{};

private:
    static void RecordHook(int id) { hookCalls().push_back(id); }
    static void RecordMessage(const juce::String& title, const juce::String& text)
    {
        messages().push_back(title + ": " + text);
    }
};

} // namespace commandtest
