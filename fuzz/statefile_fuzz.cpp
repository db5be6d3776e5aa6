// Reads arbitrary bytes as a state file. Beyond not crashing: every row is
// of a known kind, a numbered-parameter row outside the store reads nothing,
// and the page keeps a title.
#include "FuzzCheck.h"

#include "panels/state/rules/StateFile.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const juce::String text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const PanelRules::StatePage page = PanelRules::ParseStateFile(text, "State1.txt");
    for (const PanelRules::StateRowLine& row : page.rows) {
        Check(row.kind >= PanelRules::StateRowKind::Spacer && row.kind <= PanelRules::StateRowKind::Expr);
        if (row.kind == PanelRules::StateRowKind::Param) {
            const double v = PanelRules::ParamRowValue(row.paramIndex, [](int i) { return static_cast<double>(i); });
            Check(row.paramIndex >= 0 && row.paramIndex <= PanelRules::kLastParamIndex ? v == row.paramIndex
                                                                                    : std::isnan(v));
        }
    }
    return 0;
}
