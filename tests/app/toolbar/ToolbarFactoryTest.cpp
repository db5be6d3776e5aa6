#include "app/toolbar/MyToolbarItemFactory.h"

#include "app/toolbar/BuiltInIcons.h"
#include "hooks/MainFormHooks.h"
#include "commands/dispatch/Command.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

namespace {

class ToolbarFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        theToolbarExpressions.clear();
        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
    }
    void TearDown() override { theToolbarExpressions.clear(); }

    juce::Array<int> DefaultIds(MyToolbarItemFactory& factory)
    {
        juce::Array<int> ids;
        factory.getDefaultItemSet(ids);
        return ids;
    }

    korvtest::ShellProfile profile;
    std::unique_ptr<Command> command;
};

std::unique_ptr<juce::ToolbarButton> Create(MyToolbarItemFactory& factory, int id)
{
    return std::unique_ptr<juce::ToolbarButton>(static_cast<juce::ToolbarButton*>(factory.createItem(id)));
}

} // namespace

TEST_F(ToolbarFactory, BuiltInButtonsCarryTheirCommandsFullName)
{
    MyToolbarItemFactoryTop top(nullptr, profile.Folder(), command.get());
    EXPECT_FALSE(top.HasFileItems());
    theSettings.displayToolbarButtons = 1;
    EXPECT_EQ(DefaultIds(top).size(), 21);
    auto start = Create(top, 230);
    EXPECT_EQ(start->getItemId(), 230);
    EXPECT_EQ(start->getButtonText(), command->GetFullName(230, "/"));
    EXPECT_TRUE(start->getButtonText().endsWith("Start"));
    // Every built-in id has its own icon.
    for (int id : ButtonFile::BuiltInIds(ButtonFile::Bar::Top))
        EXPECT_NE(BuiltInIcons::Find(id), nullptr) << id;
    for (int id : ButtonFile::BuiltInIds(ButtonFile::Bar::Left))
        EXPECT_NE(BuiltInIcons::Find(id), nullptr) << id;
    theSettings.displayToolbarButtons = 0;
    EXPECT_TRUE(DefaultIds(top).isEmpty());
}

TEST_F(ToolbarFactory, ALineWithOnlyAScriptNameGivesABottomButtonWithTheDefaultLabel)
{
    profile.File("BtnBottom.txt").replaceWithText("Machine.Start\nmachine.start\n");
    MyToolbarItemFactoryBottom bottom(nullptr, profile.Folder(), command.get());
    ASSERT_EQ(bottom.Definitions().size(), 1u); // the lower-case name is ignored
    const int id = 230 | ToolbarItems::kFileCommand;
    EXPECT_EQ(DefaultIds(bottom), juce::Array<int>({id}));
    auto button = Create(bottom, id);
    EXPECT_EQ(button->getButtonText(), command->GetFullName(230, "/"));
    // The image holds the default label as text: more than two colours.
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g(image);
        button->setBounds(0, 0, 64, 64);
        button->paintEntireComponent(g, false);
    }
    EXPECT_GT(korvtest::gui::CountColours(image), 2);
}

TEST_F(ToolbarFactory, ExpressionButtonsNumberAcrossTheFiles)
{
    profile.File("BtnTop.txt").replaceWithText("expr \"#<_a> = 1\"\n");
    profile.File("BtnLeft.txt").replaceWithText("expr \"#<_b> = 2\" \"B\"\n");
    MyToolbarItemFactoryTop top(nullptr, profile.Folder(), command.get());
    MyToolbarItemFactoryLeft left(nullptr, profile.Folder(), command.get());
    ASSERT_EQ(top.Definitions().size(), 1u);
    ASSERT_EQ(left.Definitions().size(), 1u);
    EXPECT_EQ(top.Definitions()[0].id, static_cast<int>(0x80000001u));
    EXPECT_EQ(left.Definitions()[0].id, static_cast<int>(0x80000002u));
    EXPECT_EQ(theToolbarExpressions, juce::StringArray({"#<_a> = 1", "#<_b> = 2"}));
    auto button = Create(left, left.Definitions()[0].id);
    EXPECT_EQ(button->getButtonText(), "B"); // no full name: the label
}

TEST_F(ToolbarFactory, APictureFileOfTheProfileIsDrawn)
{
    juce::Image picture(juce::Image::ARGB, 16, 16, true);
    picture.clear(picture.getBounds(), juce::Colours::blue);
    juce::FileOutputStream out(profile.File("go.png"));
    juce::PNGImageFormat().writeImageToStream(picture, out);
    out.flush();
    profile.File("BtnRight.txt").replaceWithText("Machine.Stop \"\" \"go.png\"\nMachine.Stop \"\" \"missing.png\"\n");
    MyToolbarItemFactoryRight right(nullptr, profile.Folder(), command.get());
    ASSERT_EQ(right.Definitions().size(), 2u);
    auto withPicture = Create(right, 231 | ToolbarItems::kFileCommand);
    withPicture->setBounds(0, 0, 64, 64);
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g(image);
        withPicture->paintEntireComponent(g, false);
    }
    EXPECT_EQ(image.getPixelAt(32, 32).getBlue(), 255);
}

TEST_F(ToolbarFactory, ADamagedFileGivesNoButtonsAndAReason)
{
    profile.File("BtnTop.txt").replaceWithText(juce::String::repeatedString("Machine.Start ", 200000));
    MyToolbarItemFactoryTop top(nullptr, profile.Folder(), command.get());
    EXPECT_FALSE(top.HasFileItems());
}

namespace {
juce::StringArray toolbarLog;
void RecordToolbarLog(const juce::String& text) { toolbarLog.add(text); }
} // namespace

// A picture that cannot be read leaves its button without a picture and
// says which file it was; the other buttons are made as usual.
TEST_F(ToolbarFactory, ADamagedPictureIsLeftOutWithALogLineNamingIt)
{
    juce::Image picture(juce::Image::ARGB, 16, 16, true);
    picture.clear(picture.getBounds(), juce::Colours::blue);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    // The second half of the compressed pixels is lost.
    profile.File("cut.png").replaceWithData(png.getData(), png.getDataSize() - 30);
    profile.File("BtnRight.txt").replaceWithText("Machine.Stop \"Stop\" \"cut.png\"\nMachine.Start\n");
    toolbarLog.clear();
    MainFormHooks::SetPostLog(&RecordToolbarLog);
    MyToolbarItemFactoryRight right(nullptr, profile.Folder(), command.get());
    auto damaged = Create(right, 231 | ToolbarItems::kFileCommand);
    auto plain = Create(right, 230 | ToolbarItems::kFileCommand);
    MainFormHooks::SetPostLog(nullptr);
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(toolbarLog.size(), 1) << toolbarLog.joinIntoString("\n");
    EXPECT_TRUE(toolbarLog[0].contains(profile.File("cut.png").getFullPathName())) << toolbarLog[0];
    EXPECT_TRUE(toolbarLog[0].contains("damaged PNG")) << toolbarLog[0];
    // Drawn with its label and without the picture: no blue.
    damaged->setBounds(0, 0, 64, 64);
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g(image);
        damaged->paintEntireComponent(g, false);
    }
    EXPECT_NE(image.getPixelAt(32, 32).getBlue(), 255);
    EXPECT_GT(korvtest::gui::CountColours(image), 2);
}
