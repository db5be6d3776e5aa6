#pragma once
// What a position marker of the 3D view looks like, as plain numbers: the
// shaft (a cylinder of the tool's diameter, or a cone widening upwards when
// there is no diameter), the label over it (a free text or the tool number)
// with its size, and the label colour that stands out against the marker.
// The GL marker (view3d/view/PositionMarker) rebuilds its objects only when
// SetLabel or SetTool says the shape changed.
#include <cstdint>
#include <string>

namespace Scene {

// Black over a light marker (0.3 red + 0.59 green + 0.11 blue above 128),
// white over a dark one.
uint32_t MarkerLabelColour(uint32_t markerArgb);

struct ShaftRadii {
    float base = 0, far = 0;
};
// Below a size of 0.01: from 0.5 up to 3 x handle; else both size / 2.
ShaftRadii ShaftFor(float size, float handleSize);

class MarkerShape {
public:
    // handleSize: displayHandleSize (the shaft is 10 x handle long, the
    // label at most 3 x handle high). The first shape is size 0 with label.
    MarkerShape(float handleSize, std::string label);

    // A free text as label; false (nothing to rebuild) when the text and the
    // size are the ones shown.
    bool SetLabel(const std::string& text, float size);
    // The tool number as label and the diameter as size; false when both
    // are the ones shown.
    bool SetTool(int number, float diameter);

    float Handle() const { return handle; }
    float Size() const { return size; }
    ShaftRadii Shaft() const { return ShaftFor(size, handle); }
    const std::string& Label() const { return label; }
    float LabelSize() const { return labelSize; }
    int ToolShown() const { return toolShown; }
    // Where the label and the shaft start above the tip.
    float LabelHeight() const { return 10.0f * handle + 2.0f + 0.03f; }
    float ShaftLength() const { return 10.0f * handle; }

private:
    float handle;
    float size = 0;
    std::string label;
    float labelSize = 0;
    int toolShown = -1;
};

} // namespace Scene
