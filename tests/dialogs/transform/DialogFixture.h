#pragma once
// What the program dialog tests share: a fake host (machine, preview,
// listing and clipboard) whose preview is the transformed output of a small
// program run through a private interpreter prepared from theInterp, the
// messages the dialogs show, and the settings and theInterp put back after
// each test.
#include "dialogs/transform/rules/ProgramDialogHost.h"
#include "dialogs/transform/rules/ProgramRun.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dialogtest {

class FakeHost : public ProgramDialogHost {
public:
    bool busy = false;
    bool refuseChanges = false;
    bool previewLoaded = true;
    int changeScopes = 0;
    int restarts = 0;
    int programChanges = 0;
    AxisVector machine = AxisVector{}.SetUnset();
    AxisVector line = AxisVector{}.SetUnset();
    bool hasExtents = false;
    AxisVector extentMin{}, extentMax{};
    bool extentsOfPreview = false; // the extents are those of the last preview run
    juce::String clipboard;
    juce::File nextFile;       // what the next file choice answers
    std::vector<bool> choices; // one entry per chooser opened: true for save
    std::string program = kSquareProgram;
    std::vector<PathPoint> preview; // the output of the last preview run

    bool IsInterpreterBusy() override { return busy; }
    bool RunProgramChange(const std::function<void()>& change) override
    {
        if (refuseChanges)
            return false;
        ++changeScopes;
        change();
        return true;
    }
    bool IsPreviewLoaded() override { return previewLoaded; }
    void RestartPreview() override
    {
        ++restarts;
        preview = TransformedPath(program, theInterp);
    }
    void ProgramChanged() override { ++programChanges; }
    AxisVector GetMachinePosition() override { return machine; }
    AxisVector GetSelectedLinePosition() override { return line; }
    bool GetFeedExtents(AxisVector& minimum, AxisVector& maximum) override
    {
        if (extentsOfPreview) {
            PathExtents(preview, minimum, maximum);
            return !preview.empty();
        }
        minimum = extentMin;
        maximum = extentMax;
        return hasExtents;
    }
    void CopyTextToClipboard(const juce::String& text) override { clipboard = text; }
    void ChoosePointFile(bool save, std::function<void(const juce::File&)> done) override
    {
        choices.push_back(save);
        done(nextFile);
    }
};

inline std::vector<juce::String>& ShownMessages()
{
    static std::vector<juce::String> shown;
    return shown;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        theSettings.displayAutoReload1 = 1;
        theSettings.displayDialogOptionApply = 0;
        theSettings.units = 0;
        theInterp.transformation.Reset();
        theInterp.runtime.modal.transformationEnabled = 1;
        theInterp.runtime.modal.warpEnabled = 1;
        ShownMessages().clear();
        MainFormHooks::SetShowMessage(&Record);
        host.RestartPreview();
        original = host.preview;
        host.restarts = 0;
    }

    void TearDown() override
    {
        MainFormHooks::SetShowMessage(nullptr);
        theInterp.transformation.Reset();
        theSettings = *saved;
    }

    static void Record(const juce::String& title, const juce::String& text)
    {
        ShownMessages().push_back(title + ": " + text);
    }

    // Clicks a button as the user does (through the message loop).
    static void Click(juce::Button& button)
    {
        button.triggerClick();
        korvtest::gui::DrainMessages();
    }

    FakeHost host;
    std::vector<PathPoint> original; // the untransformed output
    std::unique_ptr<SettingsData> saved;
};

} // namespace dialogtest
