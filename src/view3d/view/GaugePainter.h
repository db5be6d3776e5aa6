#pragma once
// Paints the gauge strip (Scene::LayoutGauges) with JUCE's software renderer
// into an ARGB image, which the renderer then copies into its frame. Needs no
// display and no GL context: tests paint and inspect the image directly.
#include "view3d/scene/GaugeLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace View3D {

// Makes image kGaugeStripWidth x height (times scale, rounded) when it is not
// that size, clears it to transparent and paints the gauges, scaled by scale.
void PaintGaugeStrip(juce::Image& image, const std::vector<Scene::Gauge>& gauges, const Scene::GaugeColours& colours,
                     int height, float scale);

} // namespace View3D
