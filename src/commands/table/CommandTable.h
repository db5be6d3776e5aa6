#pragma once
// How the rows of the command table are built: the path and parent of every
// id, and the starting ticks of the commands that show a setting.
#include "commands/table/CommandEntry.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

struct SettingsData;

// What the slot rows and the starting ticks are built from.
struct CommandTableSources {
    juce::StringArray recentFiles;          // newest first
    std::vector<juce::String> languageNames; // entry 0 "English", then the language files
    const SettingsData* settings = nullptr;  // null: nothing starts ticked

    // theRecentFiles, theTranslator's list and theSettings.
    static CommandTableSources FromProgram();
};

// The fixed path of an id: the menu path of its row, the hidden path of a
// tool or user-defined slot, "/Not Implemented" for an id without a command.
// The recent-file and language slots depend on the lists (CreateCommand);
// here they give their unused-slot paths. Empty outside 0 .. 1204.
juce::String FixedCommandPath(int id);

// The id a command is grouped under (0 for top menus, the items directly
// under them and commands in no menu). -1 outside 0 .. 1204.
int CommandParentId(int id);

// The row of one id with its path, parent and starting tick; every binding
// empty. Null outside 0 .. 1204.
std::unique_ptr<CommandEntry> CreateCommand(int id, const CommandTableSources& sources);
