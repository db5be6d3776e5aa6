/*
 * Holds one replaceable function per source of figures. A getter builds a record with its
 * defaults, lets the registered function overwrite it and returns it by value.
 */
#include "interpreter/params/StateProviders.h"

#include "core/FunctionHook.h"

namespace Interpreter::StateProviders {

namespace {

FunctionHook<PreviewFiguresFn> previewFigures;
FunctionHook<ListingSelectionFn> listingSelection;
FunctionHook<RingLineFn> ringLine;

} // namespace

void SetPreviewFigures(PreviewFiguresFn provider) { previewFigures.Set(provider); }
void SetListingSelection(ListingSelectionFn provider) { listingSelection.Set(provider); }
void SetRingLine(RingLineFn provider) { ringLine.Set(provider); }

PreviewFigures GetPreviewFigures()
{
    PreviewFigures figures;
    previewFigures.Call(figures);
    return figures;
}

ListingSelection GetListingSelection()
{
    ListingSelection selection;
    // Done before the call, so that without a provider the position reads as unset and not as the
    // zeros of its initialiser.
    selection.position.SetUnset();
    listingSelection.Call(selection);
    return selection;
}

int32_t GetRingLine(int32_t ringIndex)
{
    return ringLine.CallOr(int32_t{0}, ringIndex);
}

} // namespace Interpreter::StateProviders
