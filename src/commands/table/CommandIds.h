#pragma once
// Command ids that more than one part of the command layer names, and the
// id ranges of the slot commands.
#include "hooks/CommandHooks.h"

namespace CommandId {

inline constexpr int kCount = 1205; // ids 0 .. 1204
inline constexpr int kFirst = 0;
inline constexpr int kLast = kCount - 1;

// A range of slot commands: slot n (from 0) is id first + n.
struct Range {
    int first;
    int last;
    constexpr bool Contains(int id) const { return id >= first && id <= last; }
    constexpr int Size() const { return last - first + 1; }
};

inline constexpr Range kRecentFiles{6, 105};       // recent programs 1 .. 100
inline constexpr Range kLanguages{121, 152};       // the first 32 languages of the translator's list
inline constexpr Range kToolChange{279, 534};      // tools 1 .. 256
inline constexpr Range kToolSelect{580, 835};      // tools 1 .. 256
inline constexpr Range kUserDefined{1022, 1121};   // user-defined scripts 1 .. 100
inline constexpr Range kJog{1146, 1197};           // continuous and step jogs
inline constexpr Range kJogWithPins{kFirstJogCommand, kLastJogCommand};
inline constexpr Range kOutputs{268, 275};         // outputs 1 .. 8

inline constexpr int kFileRecentFiles = 5;
inline constexpr int kFileLanguage = 120;
inline constexpr int kFileOpenLastFile = 4;
inline constexpr int kEmergencyStop = kCommandEmergencyStop;
inline constexpr int kMachineStart = kCommandMachineStart;
inline constexpr int kMachineStop = 231;
inline constexpr int kMachinePause = 232;
inline constexpr int kToolChangeMenu = 278;
inline constexpr int kToolSelectMenu = 579;
inline constexpr int kMachineHome = 1006;
inline constexpr int kUserDefinedMenu = 1021;

// The largest tool number that has a tool-change and a tool-select command.
inline constexpr int kMaxToolCommand = kToolChange.Size();
// The most languages the language menu holds.
inline constexpr int kMaxLanguages = kLanguages.Size();

constexpr bool IsValid(int id) { return id >= kFirst && id <= kLast; }

// The tool-change and tool-select commands of a tool number, 0 for a tool
// without one (0 or less, above 256): the item of tool n carries n, shows n
// and runs the change or select of n.
constexpr int ToolChangeCommand(int tool) { return tool >= 1 && tool <= kMaxToolCommand ? kToolChange.first - 1 + tool : 0; }
constexpr int ToolSelectCommand(int tool) { return tool >= 1 && tool <= kMaxToolCommand ? kToolSelect.first - 1 + tool : 0; }

// The command of language index i of the translator's list (0 = English),
// 0 beyond the 32 reserved ids.
constexpr int LanguageCommand(int index) { return index >= 0 && index < kMaxLanguages ? kLanguages.first + index : 0; }

// The command of a toolbar item id: the upper four bits are the item's kind
// flags. Negative ids (separators, spacers, expression items) name none: -1.
constexpr int OfToolbarItem(int itemId) { return itemId < 0 ? -1 : (itemId & 0x0FFFFFFF); }

} // namespace CommandId
