/*
 * Builds the rows of two menus from lists that change at run time, pairing each row with its
 * command ids from CommandId. Both functions return fresh vectors and keep no state, so a menu has
 * to be rebuilt after its list changes.
 */
#include "commands/dispatch/MenuItems.h"

#include "commands/table/CommandIds.h"
#include "interpreter/tables/ToolTable.h"
#include "settings/Translator.h"

std::vector<ToolMenuItem> ToolMenuItems(const Interpreter::ToolTable& table)
{
    std::vector<ToolMenuItem> items;
    for (int tool = 1; tool <= CommandId::kMaxToolCommand; ++tool) {
        const Interpreter::ToolRecord* record = table.Get(tool);
        // Skipped tools leave no gap row, so a row's position is not its tool number; use the tool
        // field.
        if (record == nullptr || record->number <= 0)
            continue;
        juce::String text = "Tool: " + juce::String(tool) + ", Dia: " + juce::String(record->D, 2);
        const juce::String description = record->GetComment();
        if (description.isNotEmpty())
            text << ", " << description;
        items.push_back({tool, CommandId::ToolChangeCommand(tool), CommandId::ToolSelectCommand(tool), text});
    }
    return items;
}

std::vector<LanguageMenuItem> LanguageMenuItems(const Translator& translator)
{
    std::vector<LanguageMenuItem> items;
    const std::vector<LanguageEntry> languages = translator.GetLanguages();
    for (int index = 0; index < static_cast<int>(languages.size()); ++index) {
        const int id = CommandId::LanguageCommand(index);
        // LanguageCommand gives 0 once the ids run out, which ends the list.
        if (id == 0)
            break;
        items.push_back({index, id, languages[static_cast<size_t>(index)].name});
    }
    return items;
}
