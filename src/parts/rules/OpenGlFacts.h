#pragma once
// The 3D view's OpenGL description as the diagnostic reports show it. The
// view's part installs the provider while the view lives; the reports ask it
// on the thread that builds them. The provider is swapped and copied under a
// lock and called outside it.
#include <juce_core/juce_core.h>

#include <functional>

namespace Reports {

// Empty texts before the view made its context (or without a view).
struct OpenGlFacts {
    juce::String vendor, renderer, version, extensions;
    bool bindBuffer = false;
};
// Installed by the 3D view's part; none: the empty description.
void SetOpenGlFacts(std::function<OpenGlFacts()> provider);
// A copy of the installed provider; empty when none is installed.
std::function<OpenGlFacts()> OpenGlFactsProvider();

} // namespace Reports
