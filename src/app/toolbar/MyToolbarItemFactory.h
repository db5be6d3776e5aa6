#pragma once
// The item factories of the main layout's four toolbars. Each reads its
// button file from the profile folder when it is made; the top and left ones
// also offer the built-in machine and view buttons. Every button a factory
// makes gets the factory's listener (the main layout), which runs it.
#include "app/toolbar/rules/ButtonFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Command;
class ToolbarPictureStore;

class MyToolbarItemFactory : public juce::ToolbarItemFactory {
public:
    // The icon images are 64 x 64, drawn at this scale.
    static constexpr int kImageSize = 64;
    static constexpr float kImageScale = 1.8f;

    // Reads the bar's button file in profileFolder; command gives the script
    // names and the buttons' names (null: no command buttons, no names).
    // The four factories of a layout share one picture store (null: one of
    // its own).
    MyToolbarItemFactory(ButtonFile::Bar bar, juce::Button::Listener* listener, const juce::File& profileFolder,
                         const Command* command, std::shared_ptr<ToolbarPictureStore> pictures = nullptr);

    void getAllToolbarItemIds(juce::Array<int>& ids) override;
    void getDefaultItemSet(juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem(int itemId) override;

    // Appends the definitions of one file (its expressions go to
    // theToolbarExpressions); a problem goes to the log.
    void LoadButtonFile(const juce::File& file);

    const std::vector<ToolbarItemDef>& Definitions() const { return definitions; }
    bool HasFileItems() const { return !definitions.empty(); }
    ButtonFile::Bar GetBar() const { return bar; }

    // A built-in icon image: the icon at kImageScale, orange as second
    // colour, framed and filled when toggled.
    static std::unique_ptr<juce::Drawable> CreateIcon(float scale, const juce::MemoryBlock& icon, juce::Colour colour,
                                                      bool toggled);

private:
    // The first definition with this id, or an empty one.
    ToolbarItemDef DefinitionOf(int itemId) const;
    juce::ToolbarItemComponent* CreateFileItem(int itemId, const juce::String& fullName);

    ButtonFile::Bar bar;
    juce::Button::Listener* listener;
    juce::File profileFolder;
    const Command* command;
    std::shared_ptr<ToolbarPictureStore> pictures;
    std::vector<ToolbarItemDef> definitions;
};

// The four factories; each reads its own file of the active profile.
class MyToolbarItemFactoryTop : public MyToolbarItemFactory {
public:
    MyToolbarItemFactoryTop(juce::Button::Listener* listener, const juce::File& profileFolder, const Command* command,
                         std::shared_ptr<ToolbarPictureStore> pictures = nullptr)
        : MyToolbarItemFactory(ButtonFile::Bar::Top, listener, profileFolder, command, std::move(pictures)) {}
};
class MyToolbarItemFactoryLeft : public MyToolbarItemFactory {
public:
    MyToolbarItemFactoryLeft(juce::Button::Listener* listener, const juce::File& profileFolder, const Command* command,
                         std::shared_ptr<ToolbarPictureStore> pictures = nullptr)
        : MyToolbarItemFactory(ButtonFile::Bar::Left, listener, profileFolder, command, std::move(pictures)) {}
};
class MyToolbarItemFactoryBottom : public MyToolbarItemFactory {
public:
    MyToolbarItemFactoryBottom(juce::Button::Listener* listener, const juce::File& profileFolder, const Command* command,
                         std::shared_ptr<ToolbarPictureStore> pictures = nullptr)
        : MyToolbarItemFactory(ButtonFile::Bar::Bottom, listener, profileFolder, command, std::move(pictures)) {}
};
class MyToolbarItemFactoryRight : public MyToolbarItemFactory {
public:
    MyToolbarItemFactoryRight(juce::Button::Listener* listener, const juce::File& profileFolder, const Command* command,
                         std::shared_ptr<ToolbarPictureStore> pictures = nullptr)
        : MyToolbarItemFactory(ButtonFile::Bar::Right, listener, profileFolder, command, std::move(pictures)) {}
};
