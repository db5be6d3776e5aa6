/*
 * Holds three replaceable callbacks in atomics: a setter swaps one in, and the matching getter
 * calls it or returns a default while none is set.
 */
#include "interpreter/StateProviders.h"

#include <atomic>

namespace Interpreter::StateProviders {

namespace {

std::atomic<PreviewFiguresFn> previewFigures{nullptr};
std::atomic<ListingSelectionFn> listingSelection{nullptr};
std::atomic<RingLineFn> ringLine{nullptr};

} // namespace

void SetPreviewFigures(PreviewFiguresFn provider)
{
    previewFigures.store(provider);
}

void SetListingSelection(ListingSelectionFn provider)
{
    listingSelection.store(provider);
}

void SetRingLine(RingLineFn provider)
{
    ringLine.store(provider);
}

PreviewFigures GetPreviewFigures()
{
    PreviewFigures figures;
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // it.
    if (const PreviewFiguresFn provider = previewFigures.load())
        provider(figures);
    return figures;
}

ListingSelection GetListingSelection()
{
    ListingSelection selection;
    // Done before the call, so the position stays unset unless a provider fills it.
    selection.position.SetUnset();
    if (const ListingSelectionFn provider = listingSelection.load())
        provider(selection);
    return selection;
}

int32_t GetRingLine(int32_t ringIndex)
{
    const RingLineFn provider = ringLine.load();
    // Without a provider, any index gives 0.
    return provider != nullptr ? provider(ringIndex) : 0;
}

} // namespace Interpreter::StateProviders
