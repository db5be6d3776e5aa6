/*
 * Turns a profile's button file and the built-in ids into the buttons of one toolbar. The
 * constructor loads the file into definitions; after that the toolbar asks for the possible ids,
 * the default ids, and one component per id through createItem. The id decides whether a button is
 * a file item, a built-in icon or plain text. File pictures come from a store that several
 * factories can share.
 */
#include "app/toolbar/MyToolbarItemFactory.h"

#include "hooks/MainFormHooks.h"
#include "kit/look/ButtonImage.h"
#include "kit/look/MyLookAndFeel.h"
#include "app/toolbar/BuiltInIcons.h"
#include "app/toolbar/ToolbarPictures.h"
#include "commands/dispatch/Command.h"
#include "settings/SettingsData.h"


MyToolbarItemFactory::MyToolbarItemFactory(ButtonFile::Bar toolbar, juce::Button::Listener* buttonListener,
                                           const juce::File& folder, const Command* commands,
                                           std::shared_ptr<ToolbarPictureStore> pictureStore)
    : bar(toolbar), listener(buttonListener), profileFolder(folder), command(commands),
      pictures(pictureStore != nullptr ? std::move(pictureStore) : std::make_shared<ToolbarPictureStore>())
{
    // Needs bar, profileFolder and command already set. command and listener are kept as plain
    // pointers and used again in createItem, so both must live as long as buttons are made.
    LoadButtonFile(profileFolder.getChildFile(ButtonFile::FileName(bar)));
}

void MyToolbarItemFactory::LoadButtonFile(const juce::File& file)
{
    const ButtonFile::ScriptNameLookup lookup =
        command != nullptr ? ButtonFile::LookupIn(command->Entries()) : ButtonFile::ScriptNameLookup();
    ButtonFile::ReadResult read = ButtonFile::ReadFile(file, lookup, theToolbarExpressions);
    if (read.problem.isNotEmpty())
        MainFormHooks::PostLog(file.getFileName() + ": " + read.problem);
    // Adds to what is there, so a second file extends the first. A file cut off at the limit logs
    // a problem and still keeps the definitions read before it.
    definitions.insert(definitions.end(), read.definitions.begin(), read.definitions.end());
}

void MyToolbarItemFactory::getAllToolbarItemIds(juce::Array<int>& ids)
{
    for (int id : ButtonFile::AllItemIds(bar, definitions))
        ids.add(id);
}

void MyToolbarItemFactory::getDefaultItemSet(juce::Array<int>& ids)
{
    for (int id : ButtonFile::DefaultItemSet(bar, theSettings.displayToolbarButtons != 0, definitions))
        ids.add(id);
}

ToolbarItemDef MyToolbarItemFactory::DefinitionOf(int itemId) const
{
    // Ids repeat when a file names one command twice; both buttons then take their label and
    // picture from the first of those lines.
    for (const ToolbarItemDef& def : definitions)
        if (def.id == itemId)
            return def;
    return {};
}

std::unique_ptr<juce::Drawable> MyToolbarItemFactory::CreateIcon(float scale, const juce::MemoryBlock& icon,
                                                                 juce::Colour colour, bool toggled)
{
    return DrawButtonImage(kImageSize, kImageSize, 0, 0, scale, 0.0f, {}, icon.getData(),
                           static_cast<int>(icon.getSize()), colour, toggled, toggled, ToolbarPictures::kOrange, {});
}

juce::ToolbarItemComponent* MyToolbarItemFactory::CreateFileItem(int itemId, const juce::String& fullName)
{
    const ToolbarItemDef def = DefinitionOf(itemId);
    juce::String label = def.text1;
    // A line with a picture but no text stays without a label; the command's name fills in when
    // the line gives neither.
    if (def.text1.isEmpty() && def.text2.isEmpty())
        label = ButtonFile::DefaultLabel(fullName);
    const juce::Image picture = pictures->Get(profileFolder, def.text2);
    auto* button = new juce::ToolbarButton(itemId, fullName.isNotEmpty() ? fullName : label,
                                           ToolbarPictures::TextImage(picture, label, false),
                                           ToolbarPictures::TextImage(picture, label, true));
    return button;
}

juce::ToolbarItemComponent* MyToolbarItemFactory::createItem(int itemId)
{
    // Negative ids have no command to look up.
    const juce::String fullName =
        itemId >= 0 && command != nullptr ? command->GetFullName(ToolbarItems::CommandOf(itemId), "/") : juce::String();
    juce::ToolbarButton* button = nullptr;
    if (ToolbarItems::IsFileItem(itemId)) {
        // The cast is valid because CreateFileItem makes nothing but a ToolbarButton.
        button = static_cast<juce::ToolbarButton*>(CreateFileItem(itemId, fullName));
    } else if (const juce::MemoryBlock* icon = BuiltInIcons::Find(itemId)) {
        const juce::Colour colour = BuiltInIcons::ColourOf(itemId, PaletteColour(paletteText));
        button = new juce::ToolbarButton(itemId, fullName, CreateIcon(kImageScale, *icon, colour, false),
                                         CreateIcon(kImageScale, *icon, colour, true));
    } else {
        const juce::String label = ButtonFile::DefaultLabel(fullName);
        button = new juce::ToolbarButton(itemId, fullName, ToolbarPictures::TextImage({}, label, false),
                                         ToolbarPictures::TextImage({}, label, true));
    }
    // The button does not own its listener; the caller owns the returned button.
    if (listener != nullptr)
        button->addListener(listener);
    return button;
}
