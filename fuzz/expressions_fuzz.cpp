// Reads arbitrary bytes as the profile's "Expressions.txt" and runs the
// interface tick's evaluation of it three times over the machine
// interpreter, as the program does. Beyond not crashing: the list the tick
// keeps stays within its bounds, and a line that fails is dropped, so the
// list only shrinks from tick to tick.
#include "FuzzCheck.h"

#include "app/refresh/rules/UiExpressionList.h"
#include "app/shell/rules/UiExpressions.h"
#include "interpreter/Interp.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const juce::String text = juce::String::createStringFromData(data, static_cast<int>(size));
    juce::String dropped;
    juce::StringArray lines = UiTick::BoundedExpressions(UiExpressions::ParseText(text), &dropped);
    Check(lines.size() <= UiTick::kMaxLines);
    for (const juce::String& line : lines)
        Check(line.length() <= UiTick::kMaxLineLength && line.isNotEmpty() && !line.startsWithChar(';'));
    for (int tick = 0; tick < 3; ++tick) {
        const int before = lines.size();
        const int removed = UiTick::EvaluateExpressions(lines, [](const juce::String& expression) {
            double value = 0;
            return EvaluateInterpExpressionText(expression, value);
        });
        Check(removed >= 0 && lines.size() == before - removed);
    }
    return 0;
}
