// "Parameters.txt": the persistent system parameters of theInterp, one per
// line ("name value" and CR LF). The G92 offsets and the two home positions
// come first, each group followed by an empty line; then every other
// persistent entry, sorted by name so that saves of the same state give the
// same bytes.
#include "interpreter/Interp.h"

#include "core/NumberText.h"
#include "interpreter/tables/TableText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Interpreter {

namespace {

constexpr char kAxisNameLetters[] = "xyzabcuvw";

struct FixedGroup {
    const char* prefix;
    AxisVector ModalState::*field;
    int32_t firstId;
};

// The 27 values written first, with the system ids they are registered under.
constexpr FixedGroup kFixedGroups[] = {
    {"_workoff_", &ModalState::workOffsets, 83},
    {"_home1_", &ModalState::home1, 150},
    {"_home2_", &ModalState::home2, 159},
};

bool IsFixedId(int32_t systemId)
{
    for (const FixedGroup& group : kFixedGroups) {
        if (systemId >= group.firstId && systemId < group.firstId + kAxisCount)
            return true;
    }
    return false;
}

bool IsFixedName(const std::string& key)
{
    for (const FixedGroup& group : kFixedGroups) {
        const std::string prefix = group.prefix;
        if (key.size() == prefix.size() + 1 && key.compare(0, prefix.size(), prefix) == 0 &&
            std::string_view(kAxisNameLetters).find(key.back()) != std::string_view::npos)
            return true;
    }
    return false;
}

void AppendLine(std::string& out, const std::string& name, double value)
{
    char number[kNumberTextSize];
    SPrintNumber(number, value);
    out += name;
    out += ' ';
    out += number;
    out += "\r\n";
}

} // namespace

int InterpCls::LoadParameters(const juce::String& path)
{
    parameterFilePath = TableText::CutPath(path);
    juce::MemoryBlock block;
    if (!TableText::ReadTableFile(parameterFilePath, block))
        return -1;
    ReadParameters(block.getData(), block.getSize());
    return 0;
}

void InterpCls::ReadParameters(const void* data, std::size_t size)
{
    if (data == nullptr)
        return;
    NamedParamMap& map = runtime.systemParams;
    TableText::SkippedLines skipped(parameterFilePath, "Parameters.txt");
    TableText::ForEachLinePiece(static_cast<const char*>(data), size, [&](std::string_view line, bool endsLine) {
        skipped.Next(endsLine);
        if (line.empty() || line[0] == '\n' || line[0] == '\r' || line[0] == ';')
            return;
        const auto words = TableText::SplitAtBlanks(TableText::StripLineEnd(line));
        if (words.empty())
            return;
        double value = 0.0;
        if (words.size() < 2 || !TableText::ReadNumberRun(words[1], value)) {
            skipped.Skip();
            return;
        }
        const auto existing = map.GetEntries().find(NamedParamMap::KeyOf(words[0]));
        if (existing != map.GetEntries().end()) {
            existing->second.value = value;
            if (existing->second.boundValue != nullptr)
                *existing->second.boundValue = value;
            return;
        }
        map.Set(words[0], value, kSystemIdUnknown, nullptr, kUnitUnknown, true);
    });
}

std::string InterpCls::ParametersText()
{
    std::string out;
    for (const FixedGroup& group : kFixedGroups) {
        const AxisVector& values = runtime.modal.*group.field;
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const double value = values.GetAxis(axis);
            if (std::isfinite(value))
                AppendLine(out, std::string(group.prefix) + kAxisNameLetters[axis], value);
        }
        out += "\r\n";
    }

    std::vector<const std::pair<const std::string, NamedParam>*> rest;
    for (const auto& entry : runtime.systemParams.GetEntries()) {
        // The fixed values are written above from the modal state; a name of
        // theirs loaded before the registration must not appear twice.
        if (entry.second.persistent && !IsFixedId(entry.second.systemId) && !IsFixedName(entry.first))
            rest.push_back(&entry);
    }
    std::sort(rest.begin(), rest.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* entry : rest) {
        const NamedParam& param = entry->second;
        const double value = param.systemId > 0 ? utils.GetLookupParam(param.systemId) : param.value;
        AppendLine(out, entry->first, value);
    }
    return out;
}

bool InterpCls::SaveParameters()
{
    return TableText::SaveTableFile(parameterFilePath, ParametersText());
}

} // namespace Interpreter
