// Machine/Controller/Firmware Update through the dispatcher.
#include "OperationsRig.h"

#include "controllers/firmware/FirmwareUpdate.h"
#include "support/MessageLoop.h"

namespace opstest {
namespace {

// Drives the firmware update command with a package that is named by the settings, chosen by the
// user or missing. The base rig calls Adjust while it builds the operations object; there the
// fixture puts in a start function that only records the file, unless fake is false.
class FirmwareCommand : public OperationsRig {
protected:
    void Adjust(ProgramOperationsSetup& setup) override
    {
        // Reads the member at each call, so a test can change the package between two runs of the
        // command.
        setup.firmwarePackage = [this] { return package; };
        if (fake)
            setup.startFirmwareUpdate = [this](const juce::File& file) {
                started.push_back(file);
                return true;
            };
    }
    bool fake = true;
    juce::File package;
    std::vector<juce::File> started;
};

TEST_F(FirmwareCommand, StartsWithThePackageOfTheSettingsOrTheOneChosen)
{
    package = Write("board.fw", "x");
    command->Execute(1126);
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(package, started[0]);
    EXPECT_EQ(0, chooser.shown);

    package = juce::File(); // none named: the user chooses
    const juce::File chosen = Write("chosen.fw", "x");
    chooser.answer = juce::URL(chosen);
    command->Execute(1126);
    ASSERT_EQ(2u, started.size());
    EXPECT_EQ(chosen, started[1]);

    package = profile.dir().getChildFile("gone.fw"); // named but missing: chosen too
    chooser.answer = juce::URL(); // cancelled: nothing starts
    command->Execute(1126);
    EXPECT_EQ(2u, started.size());
    EXPECT_EQ(2, chooser.shown);
}

class RealFirmwareCommand : public FirmwareCommand {
protected:
    void Adjust(ProgramOperationsSetup& setup) override
    {
        // Has to come before the base call, which tests fake to decide whether the real start
        // stays in place.
        fake = false;
        FirmwareCommand::Adjust(setup);
    }
};

TEST_F(RealFirmwareCommand, AnUnusablePackageEndsTheUpdateWithItsMessage)
{
    package = Write("junk.fw", "this is not a firmware package");
    command->Execute(1126);
    ASSERT_TRUE(korvtest::PumpUntil([] { return !FirmwareUpdateRunning(); }, 30000));
    ASSERT_EQ(1u, messages().size());
    EXPECT_TRUE(messages()[0].startsWith("Firmware: ")) << messages()[0];
    // The prefix "Firmware: " is 10 characters long, so more than 12 means that a reason follows
    // it.
    EXPECT_GT(messages()[0].length(), 12) << messages()[0];
}

} // namespace
} // namespace opstest
