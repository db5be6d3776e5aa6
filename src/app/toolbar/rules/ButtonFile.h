#pragma once
// The toolbar button files of the profile ("BtnTop.txt", "BtnLeft.txt",
// "BtnBottom.txt", "BtnRight.txt") and the item ids of the four toolbars.
//
// A file is text, one button a line. Each line is split into tokens at
// every single space ('"' ... '"' is one token with its quotes; two spaces
// give an empty token; a tab is no separator). By the first token:
//   empty (empty line, leading space)   ignored
//   ";..."                              comment
//   "---..."                            separator
//   "expr..." EXPR [LABEL [PICTURE]]    expression button; without EXPR ignored
//   SCRIPTNAME [LABEL [PICTURE]]        command button of the command whose
//                                       script name it is (exact case), else
//                                       ignored
// Labels, pictures and expressions lose the double quotes at their ends.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct CommandEntry;

namespace ToolbarItems {

// Item id flags: a file's command button is id | kFileCommand, the n-th
// expression (from 1) kExpression | n, which is negative as an int.
inline constexpr int kFileCommand = 0x40000000;
inline constexpr int kExpression = static_cast<int>(0x80000000u);
inline constexpr int kKindMask = static_cast<int>(0xF0000000u);
inline constexpr int kCommandMask = 0x0FFFFFFF;

// The framework's own items.
inline constexpr int kSeparatorBar = -1;
inline constexpr int kSpacer = -2;
inline constexpr int kFlexibleSpacer = -3;

// The command of an item id (id & 0x0fffffff).
constexpr int CommandOf(int itemId) { return itemId & kCommandMask; }
// An item that came from a file (any of the top four bits set).
constexpr bool IsFileItem(int itemId) { return (itemId & kKindMask) != 0; }
// The index into theToolbarExpressions of an expression item, or -1.
constexpr int ExpressionIndexOf(int itemId) { return itemId < 0 ? (itemId & kCommandMask) - 1 : -1; }

} // namespace ToolbarItems

// One button a file defines.
struct ToolbarItemDef {
    int id = 0;         // 0: separator
    juce::String text1; // label; empty: the command's default label
    juce::String text2; // picture file in the profile folder; empty: none
};

// The expressions of every expression button of the four files, in the
// order read (top, left, bottom, right). Message thread only; emptied by the
// main window before the toolbars are built.
extern juce::StringArray theToolbarExpressions;

namespace ButtonFile {

// Files larger than this are not read (a message goes to the log).
inline constexpr int64_t kMaxFileBytes = int64_t(1) << 20;
// At most this many definitions are taken from one file; the rest of the
// file is left out with a message.
inline constexpr int kMaxDefinitions = 200;

// The command id whose script name this is, or 0 for none.
using ScriptNameLookup = std::function<int(const juce::String& scriptName)>;

// The lookup over a command table's rows 1 to 1204 in id order (rows that
// are null are skipped): the first row whose script name (exact case) is the
// name. The table must outlive the lookup.
ScriptNameLookup LookupIn(const std::vector<std::unique_ptr<CommandEntry>>& entries);

// The tokens of one line.
juce::StringArray SplitTokens(const juce::String& line);
// Every double quote removed from the start and the end.
juce::String Unquoted(const juce::String& token);

struct ReadResult {
    std::vector<ToolbarItemDef> definitions;
    juce::String problem; // why the file or part of it was not read; empty when all was
};

// The definitions of a file's text; expressions are appended to expressions.
ReadResult ParseText(const juce::String& text, const ScriptNameLookup& lookup, juce::StringArray& expressions);

// The definitions of a file: none for a missing file, a folder or an empty
// path; a file over kMaxFileBytes or one that cannot be read gives none and
// the reason.
ReadResult ReadFile(const juce::File& file, const ScriptNameLookup& lookup, juce::StringArray& expressions);

// The label a command button shows when its file gives neither label nor
// picture: the full name's part after its last '/', trailing blanks,
// underscores and full stops removed, underscores made blanks ("File/Open
// ..." gives "Open").
juce::String DefaultLabel(const juce::String& fullName);

// ---- The ids the toolbars offer and show.

enum class Bar { Top = 0, Left = 1, Bottom = 2, Right = 3 };

// The built-in buttons of a toolbar, in order (none for bottom and right).
const std::vector<int>& BuiltInIds(Bar bar);

// Every id the toolbar can show: the built-in ones, the framework's three,
// then every file definition that is not a separator.
std::vector<int> AllItemIds(Bar bar, const std::vector<ToolbarItemDef>& definitions);

// The ids shown, in order: with builtInButtons (displayToolbarButtons set)
// the built-in set with its separators (top and left only) and one more
// separator when the file gave anything; then the file's definitions (-1 for
// a separator).
std::vector<int> DefaultItemSet(Bar bar, bool builtInButtons, const std::vector<ToolbarItemDef>& definitions);

// Whether the toolbar is in use: top and left with the built-in buttons on
// or any file definition, bottom and right with file definitions only.
bool InUse(Bar bar, bool builtInButtons, const std::vector<ToolbarItemDef>& definitions);

// The file of each toolbar.
const char* FileName(Bar bar);

} // namespace ButtonFile
