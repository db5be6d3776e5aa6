#pragma once
// Paints the gauge strip (Scene::LayoutGauges) with JUCE's software renderer
// into an ARGB image, which the renderer then copies into its frame. Needs no
// display and no GL context: tests paint and inspect the image directly.
#include "view3d/scene/GaugeLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace View3D {

// A typeface of its own for painting off the message thread. The framework's
// typefaces fill their glyph tables as they draw, without a lock, so a
// typeface that the message thread draws with too (the default one of
// juce::Font) may be changed under the render thread's feet. Made on any
// thread; then used by one thread only.
juce::Typeface::Ptr MakeOwnTypeface();

// Makes image kGaugeStripWidth x height (times scale, rounded) when it is not
// that size, clears it to transparent and paints the gauges, scaled by scale,
// in typeface (null: the default one, message thread only).
void PaintGaugeStrip(juce::Image& image, const std::vector<Scene::Gauge>& gauges, const Scene::GaugeColours& colours,
                     int height, float scale, const juce::Typeface::Ptr& typeface = nullptr);

// The view's message box (why it draws nothing): a dark rounded box with the
// text in white, as the component paints it and as the frame copies it in
// from an image; typeface as above.
void PaintViewMessage(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text,
                      const juce::Typeface::Ptr& typeface = nullptr);
// The box's place in a view of width x height.
juce::Rectangle<int> ViewMessageBox(int width, int height);

} // namespace View3D
