#pragma once
// A reader for documents of the form <root><key>text</key>...</root>, the
// shape of every settings file. It checks well-formedness (matching tags,
// quoted attributes, known entities, nothing but comments and processing
// instructions around the root), keeps each child of the root as a pair of
// its name and all text inside it, and ignores text directly in the root and
// attributes. It does not recurse, so deep nesting cannot exhaust the stack,
// and it refuses document type declarations rather than expanding entities.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlPairsDocument
{
    std::string rootName;
    std::vector<std::pair<std::string, std::string>> children; // UTF-8 name and text
};

// Reads UTF-8 text (already checked to be valid UTF-8). False with a reason
// in error when the text is not a well-formed document.
bool ReadXmlPairs(const std::string& text, XmlPairsDocument& out, std::string& error);

// The same, handing each child of the root to child as it ends (so that a
// reader of millions of children keeps only its own copy). When the text
// turns out not to be well-formed, child has seen the children before the
// fault: the caller takes them only when the result is true.
using XmlChildFn = std::function<void(std::string&& name, std::string&& value)>;
bool ReadXmlPairs(std::string_view text, std::string& rootName, const XmlChildFn& child, std::string& error);
