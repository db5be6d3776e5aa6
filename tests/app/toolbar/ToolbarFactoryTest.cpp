/*
 * Writes button files and pictures into a temporary profile, builds toolbar factories over that
 * folder and checks the items, labels and painted pixels that come out. A line of a file becomes a
 * definition with an id, and the id is what a button is created from. Expression buttons are
 * numbered through the global theToolbarExpressions, so that list has to be empty when a test
 * starts and the order in which factories are built matters. Log lines are caught by a hook that
 * is installed just around the creation of the buttons and taken out again before anything is
 * asserted.
 */
#include "app/toolbar/MyToolbarItemFactory.h"

#include "app/toolbar/BuiltInIcons.h"
#include "app/toolbar/ToolbarPictures.h"
#include "hooks/MainFormHooks.h"
#include "commands/dispatch/Command.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

namespace {

// The profile is declared before the command, so the settings are at their test defaults before
// SetUp hands them over, and the command is destroyed before the settings are put back.
class ToolbarFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ids follow from positions in this global list: one entry left by another test would turn
        // the first id from 0x80000001 into 0x80000002.
        theToolbarExpressions.clear();
        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        // The command gets the address of the global settings record, the same one the tests
        // change.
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

// Takes ownership of the raw pointer that createItem hands out. The cast is unchecked, so the id
// must be one that yields a button, not a separator or spacer.
std::unique_ptr<juce::ToolbarButton> Create(MyToolbarItemFactory& factory, int id)
{
    return std::unique_ptr<juce::ToolbarButton>(static_cast<juce::ToolbarButton*>(factory.createItem(id)));
}

} // namespace

TEST_F(ToolbarFactory, BuiltInButtonsCarryTheirCommandsFullName)
{
    // The profile folder is still empty here, so there is no button file to take items from.
    MyToolbarItemFactoryTop top(nullptr, profile.Folder(), command.get());
    EXPECT_FALSE(top.HasFileItems());
    // Set after the factory was built and still effective: the default set is worked out when it
    // is asked for, which is why the same factory gives 21 items now and none after the setting
    // goes back to 0.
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
    // The flag keeps a button from a file apart from the built-in button of the same command: 230
    // is 0xE6, and with the flag 0x40000000 the id becomes 0x400000E6.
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

// The expression's place in the shared list, counted from 1, goes into the low bits of the id,
// with the top bit set as the mark of an expression.
TEST_F(ToolbarFactory, ExpressionButtonsNumberAcrossTheFiles)
{
    profile.File("BtnTop.txt").replaceWithText("expr \"#<_a> = 1\"\n");
    profile.File("BtnLeft.txt").replaceWithText("expr \"#<_b> = 2\" \"B\"\n");
    // Top is built before Left, so its expression takes number 1 and Left's takes number 2.
    // Swapping these two lines would swap the ids.
    MyToolbarItemFactoryTop top(nullptr, profile.Folder(), command.get());
    MyToolbarItemFactoryLeft left(nullptr, profile.Folder(), command.get());
    ASSERT_EQ(top.Definitions().size(), 1u);
    ASSERT_EQ(left.Definitions().size(), 1u);
    // The cast is needed because 0x80000001 does not fit a positive int; as an id it is a negative
    // number.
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
    // The stream stays open until the test ends, so without the flush the factory could find an
    // incomplete file.
    out.flush();
    // The empty quotes hold the place of the label, so that the file name is read as the picture.
    // Both lines have the same command and therefore the same id.
    profile.File("BtnRight.txt").replaceWithText("Machine.Stop \"\" \"go.png\"\nMachine.Stop \"\" \"missing.png\"\n");
    MyToolbarItemFactoryRight right(nullptr, profile.Folder(), command.get());
    // A picture that does not exist does not cost the line its definition.
    ASSERT_EQ(right.Definitions().size(), 2u);
    // Two definitions share this id; the blue pixel below shows that the button comes from the
    // first one, with go.png.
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
    // One single line of 14 x 200000 = 2.8 million characters.
    profile.File("BtnTop.txt").replaceWithText(juce::String::repeatedString("Machine.Start ", 200000));
    MyToolbarItemFactoryTop top(nullptr, profile.Folder(), command.get());
    EXPECT_FALSE(top.HasFileItems());
}

namespace {
// The hook is a plain function without state of its own, so the lines collect in this global list,
// which a test clears before it installs the hook.
juce::StringArray toolbarLog;
void RecordToolbarLog(const juce::String& text) { toolbarLog.add(text); }
} // namespace

// A picture that cannot be read leaves its button without a picture and
// says which file it was; the other buttons are made as usual.
TEST_F(ToolbarFactory, ADamagedPictureIsLeftOutWithALogLineNamingIt)
{
    juce::Image picture(juce::Image::ARGB, 16, 16, true);
    picture.clear(picture.getBounds(), juce::Colours::blue);
    // Written to memory first so that the end can be cut off: the last 30 bytes hold the 12-byte
    // end chunk and the tail of what comes before it. The signature and the header stay whole, so
    // the file still counts as a PNG.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    // The second half of the compressed pixels is lost.
    profile.File("cut.png").replaceWithData(png.getData(), png.getDataSize() - 30);
    profile.File("BtnRight.txt").replaceWithText("Machine.Stop \"Stop\" \"cut.png\"\nMachine.Start\n");
    toolbarLog.clear();
    // Installed before the factory is built, so a line is caught whether the picture is read then
    // or when its button is created.
    MainFormHooks::SetPostLog(&RecordToolbarLog);
    MyToolbarItemFactoryRight right(nullptr, profile.Folder(), command.get());
    auto damaged = Create(right, 231 | ToolbarItems::kFileCommand);
    auto plain = Create(right, 230 | ToolbarItems::kFileCommand);
    // Taken out before the assertions, because a failing ASSERT leaves the test at once and the
    // hook would stay in place for the tests after it.
    MainFormHooks::SetPostLog(nullptr);
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(plain, nullptr);
    // The button without a picture must not add a line of its own.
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

// The four toolbars of a layout share one picture store: a file named by
// many buttons is read once, and pictures past the budget of all of them
// together are left out, each named once in the log; their buttons keep
// their labels.
TEST_F(ToolbarFactory, ThePicturesOfAllFourToolbarsShareOneBudgetAndEachFileIsReadOnce)
{
    juce::Image largest(juce::Image::RGB, ButtonPicture::kMaxSide, ButtonPicture::kMaxSide, false);
    largest.clear(largest.getBounds(), juce::Colours::blue);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(largest, png);
    // 4 x 2048 x 2048 pixels divided by 2048 x 2048 gives 4. The files below are laid out by hand
    // for that number, hence the assertion.
    const int fitting = static_cast<int>(ButtonPicture::kMaxTotalPixels / (int64_t(ButtonPicture::kMaxSide) * ButtonPicture::kMaxSide));
    ASSERT_EQ(fitting, 4);
    // Five copies under different names: four use up the budget exactly and the fifth is one too
    // many.
    for (int i = 1; i <= fitting + 1; ++i)
        ASSERT_TRUE(profile.File("big" + juce::String(i) + ".png").replaceWithData(png.getData(), png.getDataSize()));
    profile.File("BtnTop.txt").replaceWithText("expr \"1\" \"\" \"big1.png\"\nexpr \"2\" \"\" \"big2.png\"\n");
    profile.File("BtnLeft.txt").replaceWithText("expr \"3\" \"\" \"big3.png\"\n");
    profile.File("BtnBottom.txt").replaceWithText("expr \"4\" \"\" \"big4.png\"\nexpr \"5\" \"Five\" \"big5.png\"\n");
    juce::String right;
    // Fills the right toolbar to its limit with one and the same picture. Counted per button, it
    // would overrun the budget many times over.
    for (int i = 0; i < ButtonFile::kMaxDefinitions; ++i)
        right << "expr \"6\" \"\" \"big1.png\"\n";
    profile.File("BtnRight.txt").replaceWithText(right);

    // One store passed to all four factories is what makes them share pictures and budget.
    const auto pictures = std::make_shared<ToolbarPictureStore>();
    MyToolbarItemFactoryTop top(nullptr, profile.Folder(), command.get(), pictures);
    MyToolbarItemFactoryLeft left(nullptr, profile.Folder(), command.get(), pictures);
    MyToolbarItemFactoryBottom bottom(nullptr, profile.Folder(), command.get(), pictures);
    MyToolbarItemFactoryRight rightBar(nullptr, profile.Folder(), command.get(), pictures);
    toolbarLog.clear();
    MainFormHooks::SetPostLog(&RecordToolbarLog);
    std::vector<std::unique_ptr<juce::ToolbarButton>> buttons;
    // The order decides who goes without: big1 to big4 come first and big5 finds nothing left. The
    // casts give the list one element type, which pointers to four different classes would not.
    for (MyToolbarItemFactory* factory : {static_cast<MyToolbarItemFactory*>(&top), static_cast<MyToolbarItemFactory*>(&left),
                                          static_cast<MyToolbarItemFactory*>(&bottom), static_cast<MyToolbarItemFactory*>(&rightBar)})
        for (const ToolbarItemDef& def : factory->Definitions())
            buttons.push_back(Create(*factory, def.id));
    MainFormHooks::SetPostLog(nullptr);
    // Two from the top, one from the left and two from the bottom make 5; the rest are the right
    // toolbar's.
    ASSERT_EQ(buttons.size(), 5u + ButtonFile::kMaxDefinitions);

    ASSERT_EQ(toolbarLog.size(), 1) << toolbarLog.joinIntoString("\n");
    EXPECT_TRUE(toolbarLog[0].contains(profile.File("big5.png").getFullPathName())) << toolbarLog[0];
    EXPECT_TRUE(toolbarLog[0].contains("more than the toolbar pictures have left")) << toolbarLog[0];
    EXPECT_EQ(pictures->Left().pixelsLeft, 0); // big1 counted once, however many buttons name it
    // Paints the button into a clear image and looks at the centre, where a blue picture shows and
    // a mere label does not.
    const auto centreBlue = [](juce::ToolbarButton& button) {
        button.setBounds(0, 0, 64, 64);
        juce::Image image(juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g(image);
            button.paintEntireComponent(g, false);
        }
        return image.getPixelAt(32, 32).getBlue() == 255;
    };
    // By creation order, 0 is big1 of the top toolbar, 3 and 4 are big4 and big5 of the bottom
    // one, and the last is a big1 of the right one.
    EXPECT_TRUE(centreBlue(*buttons[0]));
    EXPECT_TRUE(centreBlue(*buttons[3]));
    EXPECT_FALSE(centreBlue(*buttons[4])); // big5: its label only
    EXPECT_TRUE(centreBlue(*buttons.back()));
}
