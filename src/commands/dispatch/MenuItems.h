#pragma once
// The slot items of the Machine and File menus that depend on lists outside
// the table: the tools of the tool table and the languages of the
// translator. The menu builder adds them under their submenus.
#include <juce_core/juce_core.h>

#include <vector>

namespace Interpreter {
class ToolTable;
}
class Translator;

// One tool of the tool-change and tool-select submenus. The item of tool n
// carries the commands of tool n and shows n.
struct ToolMenuItem {
    int tool;
    int changeId; // 278 + tool
    int selectId; // 579 + tool
    juce::String text; // "Tool: n, Dia: d.dd" and ", " with the description when there is one
};

// The defined tools (number above 0) that have commands, 1 .. 256, in order.
// Tools above 256 have none: their slot ids belong to other commands.
std::vector<ToolMenuItem> ToolMenuItems(const Interpreter::ToolTable& table);

// One language of the language submenu.
struct LanguageMenuItem {
    int index; // in the translator's list
    int id;    // 121 + index
    juce::String name;
};

// The first 32 languages of the translator's list (the ids 121 .. 152); the
// rest have no command.
std::vector<LanguageMenuItem> LanguageMenuItems(const Translator& translator);
