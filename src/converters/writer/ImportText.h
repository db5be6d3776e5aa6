#pragma once
// Text helpers of the importers: how a value of the file is shown in a
// message, and whether a file is text at all.
#include <juce_core/juce_core.h>

#include <string_view>

namespace ImportText {

// Most characters of a value of the file that a message shows.
inline constexpr size_t kMaxShownValue = 40;

// The bytes as a message shows them: UTF-8 when valid, else Windows-1252;
// control characters as '?'; cut to kMaxShownValue characters and "...",
// so a huge value never fills a message.
juce::String ShownValue(std::string_view bytes);

// True when the bytes hold control characters that no text file of a
// drawing holds (NUL and the other C0 codes but tab, line ends, form feed,
// ETX, backspace, shift out/in, escape and the DOS end-of-file mark) in more
// than one of every hundred bytes; NULs and end-of-file marks at the end,
// which some tools pad files with, do not count.
bool LooksBinary(std::string_view bytes);

// The next line of text from pos, without its line end ("\n", "\r\n" or a
// lone "\r"); pos moves past the line end. False at the end of the text.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line);

} // namespace ImportText
