// Reads arbitrary bytes as a toolbar button file and a picture it names:
// the bytes before the first NUL are the file's text, the rest the
// picture. Beyond not crashing: the definitions stay within their limit and
// kinds, every expression id names an expression read, and a decoded
// picture has the size its pixels fill and no side beyond the limit.
#include "FuzzCheck.h"

#include "app/toolbar/rules/ButtonFile.h"
#include "app/toolbar/rules/ButtonPicture.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t textSize = end != nullptr ? static_cast<std::size_t>(end - data) : size;

    // A few script names, so that command lines are found too.
    const ButtonFile::ScriptNameLookup lookup = [](const juce::String& name) {
        return name == "Machine.Start" ? 230 : name == "Machine.Stop" ? 231 : 0;
    };
    juce::StringArray expressions;
    // Decoded as the file reader decodes a file (UTF-8, UTF-16 with its
    // mark, else Windows-1252).
    const juce::String text = juce::String::createStringFromData(data, static_cast<int>(textSize));
    const ButtonFile::ReadResult read = ButtonFile::ParseText(text, lookup, expressions);
    Check(read.definitions.size() <= static_cast<std::size_t>(ButtonFile::kMaxDefinitions));
    for (const ToolbarItemDef& def : read.definitions) {
        if (def.id == 0)
            continue;
        const int expression = ToolbarItems::ExpressionIndexOf(def.id);
        if (expression >= 0)
            Check(expression < expressions.size());
        else
            Check(def.id == (230 | ToolbarItems::kFileCommand) || def.id == (231 | ToolbarItems::kFileCommand));
    }
    for (int id : ButtonFile::DefaultItemSet(ButtonFile::Bar::Top, true, read.definitions))
        Check(id != 0);

    if (end == nullptr)
        return 0;
    ButtonPicture::Picture picture;
    juce::String problem;
    const bool decoded = ButtonPicture::Decode(end + 1, size - textSize - 1, picture, problem);
    if (decoded) {
        Check(picture.width > 0 && picture.width <= ButtonPicture::kMaxSide);
        Check(picture.height > 0 && picture.height <= ButtonPicture::kMaxSide);
        Check(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
        Check(problem.isEmpty());
    } else {
        Check(problem.isNotEmpty() && picture.rgba.empty());
    }
    return 0;
}
