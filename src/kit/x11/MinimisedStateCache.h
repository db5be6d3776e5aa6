#pragma once
// The framework asks the X server whether a window is minimised (its
// WM_STATE property) each time it tests whether a component is showing: in
// every setBounds and repaint of a visible component, in a window's layout,
// and in the panels' refresh. Each ask is a round trip that holds the
// display's lock (which the 3D view's render thread needs for its frames)
// until the server answers; a layout or a refresh makes dozens, and on a
// loaded machine, where the server answers late, the message thread waits
// for each in turn.
//
// The cache stands in front of the framework's X calls and answers such an
// ask from the server's last answer for that window for kHoldMs; other
// property reads go through. A window minimised or restored is seen at most
// that late (the server's expose events repaint a restored window anyway).
//
// Any thread (the framework's X calls are made on the message thread).
#include <cstdint>

namespace MinimisedStateCache {

inline constexpr int kHoldMs = 250;

// Puts the cache in front of the framework's property reads, once per
// process; false without an X display.
bool Install();

struct Counts {
    int64_t fromCache = 0;  // asks answered by the cache
    int64_t fromServer = 0; // asks passed to the server
};
Counts GetCounts();
// Drops every answer kept (for tests).
void Forget();

} // namespace MinimisedStateCache
