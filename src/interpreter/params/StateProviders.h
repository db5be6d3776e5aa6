#pragma once
// Figures of the layers above the interpreter that system parameters read:
// the preview's counters and extents, the program listing's selected line and
// the program line stored with a record of the motion engine's command ring.
// Those layers register one function each once they exist; until then (and in
// the tests, the exporters and the syntax check) every figure reads as 0 and
// the selection as none.
//
// Registration may happen on any thread while an interpreter on another
// thread reads, so every provider is an atomic pointer. The providers read
// their own state without locks, one value at a time.
#include "core/AxisVector.h"

#include <cstdint>

namespace Interpreter::StateProviders {

struct PreviewFigures {
    int32_t linesRun = 0;        // lines run by the preview
    int32_t limitLine = 0;       // line at which a line or time limit stopped it; 0 none
    int32_t loopsCut = 0;        // loops cut by the loop limit
    AxisVector minAll{}, maxAll{};       // extents over all moves
    AxisVector minRapid{}, maxRapid{};   // over rapid moves
    AxisVector minFeed{}, maxFeed{};     // over feed moves
    double totalLength = 0.0;    // mm
    double totalTime = 0.0;      // s
    double progressFraction = 0.0; // 0 to 1 of the program done
    double estimatedTime = 0.0;  // s
};

struct ListingSelection {
    AxisVector position{};       // the selected line's position; unset components NaN
    int32_t line = -1;           // first selected row, -1 none
};

// Each fills the record handed in, which starts as constructed above.
using PreviewFiguresFn = void (*)(PreviewFigures& figures);
using ListingSelectionFn = void (*)(ListingSelection& selection);
// The program line stored with the ring record at ringIndex; -1 when the
// index is out of range.
using RingLineFn = int32_t (*)(int32_t ringIndex);

// Null removes a provider.
void SetPreviewFigures(PreviewFiguresFn provider);
void SetListingSelection(ListingSelectionFn provider);
void SetRingLine(RingLineFn provider);

// Zeros without a provider.
PreviewFigures GetPreviewFigures();
// No selection (line -1, position unset) without a provider.
ListingSelection GetListingSelection();
// 0 without a provider.
int32_t GetRingLine(int32_t ringIndex);

} // namespace Interpreter::StateProviders
