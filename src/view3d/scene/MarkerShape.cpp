/*
 * Works out a marker's shaft radii, label text and label size. SetLabel and SetTool replace the
 * same size and label, so the later call wins, and both measure the label against the far radius
 * from ShaftFor.
 */
#include "view3d/scene/MarkerShape.h"

#include <algorithm>

namespace Scene {

uint32_t MarkerLabelColour(uint32_t argb)
{
    const double r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    return 0.3 * r + 0.59 * g + 0.11 * b > 128.0 ? 0xff000000u : 0xffffffffu;
}

ShaftRadii ShaftFor(float size, float handleSize)
{
    // Written as a negation so that a NaN size also gets the cone.
    if (!(size >= 0.01f))
        return {0.5f, 3.0f * handleSize};
    return {size / 2.0f, size / 2.0f};
}

MarkerShape::MarkerShape(float handleSize, std::string text) : handle(handleSize), label(std::move(text))
{
    labelSize = Shaft().far;
}

bool MarkerShape::SetLabel(const std::string& text, float newSize)
{
    if (newSize == size && text == label)
        return false;
    size = newSize;
    // Forgets the tool, so the next SetTool with a real number rebuilds even at an equal diameter.
    toolShown = -1;
    label = text;
    const float far = Shaft().far;
    const std::size_t n = label.size();
    labelSize = n >= 1 ? far / static_cast<float>(n) : far;
    labelSize = std::min(labelSize, 3.0f * handle);
    return true;
}

bool MarkerShape::SetTool(int number, float diameter)
{
    if (diameter == size && number == toolShown)
        return false;
    size = diameter;
    toolShown = number;
    label = std::to_string(number);
    const float far = Shaft().far;
    const std::size_t n = label.size();
    // Two digits still get the full radius; with diameter 6, tool 12 gives 3 and tool 123 gives 3
    // / 2 = 1.5, before the cap.
    labelSize = n >= 3 ? far / static_cast<float>(n - 1) : far;
    labelSize = std::min(labelSize, 3.0f * handle);
    return true;
}

} // namespace Scene
