#include "app/toolbar/MyToolbarItemFactory.h"

#include "hooks/MainFormHooks.h"
#include "app/look/ButtonImage.h"
#include "app/look/MyLookAndFeel.h"
#include "app/toolbar/BuiltInIcons.h"
#include "app/toolbar/rules/ButtonPicture.h"
#include "commands/dispatch/Command.h"
#include "settings/SettingsData.h"

namespace ToolbarPictures {

const juce::Colour kOrange(0xffffa500);

juce::Image ImageOf(const ButtonPicture::Picture& picture)
{
    juce::Image image(juce::Image::ARGB, picture.width, picture.height, true);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    const uint8_t* source = picture.rgba.data();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x, source += 4)
            pixels.setPixelColour(x, y, juce::Colour(source[0], source[1], source[2], source[3]));
    return image;
}

juce::Image LoadPicture(const juce::File& profileFolder, const juce::String& name)
{
    if (name.isEmpty())
        return {};
    const juce::File file = profileFolder.getChildFile(name);
    if (!file.existsAsFile())
        return {};
    ButtonPicture::Picture picture;
    juce::String problem;
    if (!ButtonPicture::Read(file, picture, problem)) {
        MainFormHooks::PostLog("Toolbar picture " + file.getFullPathName() + " left out: " + problem);
        return {};
    }
    return ImageOf(picture);
}

std::unique_ptr<juce::Drawable> TextImage(const juce::Image& picture, const juce::String& label, bool toggled)
{
    return DrawButtonImage(MyToolbarItemFactory::kImageSize, MyToolbarItemFactory::kImageSize, 0, 0,
                           MyToolbarItemFactory::kImageScale, 0.0f, picture, nullptr, 0, PaletteColour(paletteText),
                           toggled, toggled, kOrange, label);
}

} // namespace ToolbarPictures

MyToolbarItemFactory::MyToolbarItemFactory(ButtonFile::Bar toolbar, juce::Button::Listener* buttonListener,
                                           const juce::File& folder, const Command* commands)
    : bar(toolbar), listener(buttonListener), profileFolder(folder), command(commands)
{
    LoadButtonFile(profileFolder.getChildFile(ButtonFile::FileName(bar)));
}

void MyToolbarItemFactory::LoadButtonFile(const juce::File& file)
{
    const ButtonFile::ScriptNameLookup lookup =
        command != nullptr ? ButtonFile::LookupIn(command->Entries()) : ButtonFile::ScriptNameLookup();
    ButtonFile::ReadResult read = ButtonFile::ReadFile(file, lookup, theToolbarExpressions);
    if (read.problem.isNotEmpty())
        MainFormHooks::PostLog(file.getFileName() + ": " + read.problem);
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
    if (def.text1.isEmpty() && def.text2.isEmpty())
        label = ButtonFile::DefaultLabel(fullName);
    const juce::Image picture = ToolbarPictures::LoadPicture(profileFolder, def.text2);
    auto* button = new juce::ToolbarButton(itemId, fullName.isNotEmpty() ? fullName : label,
                                           ToolbarPictures::TextImage(picture, label, false),
                                           ToolbarPictures::TextImage(picture, label, true));
    return button;
}

juce::ToolbarItemComponent* MyToolbarItemFactory::createItem(int itemId)
{
    const juce::String fullName =
        itemId >= 0 && command != nullptr ? command->GetFullName(ToolbarItems::CommandOf(itemId), "/") : juce::String();
    juce::ToolbarButton* button = nullptr;
    if (ToolbarItems::IsFileItem(itemId)) {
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
    if (listener != nullptr)
        button->addListener(listener);
    return button;
}
