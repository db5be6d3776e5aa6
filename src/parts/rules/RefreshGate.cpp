/*
 * Admits one tick at a time and counts nested applies; only a caller that was let in may leave the
 * tick.
 */
#include "parts/rules/RefreshGate.h"

namespace UiTick {

bool RefreshGate::TryEnterTick()
{
    if (ticking || applying > 0)
        return false;
    ticking = true;
    return true;
}

void RefreshGate::LeaveTick()
{
    ticking = false;
}

void RefreshGate::EndApply()
{
    if (applying > 0)
        --applying;
}

} // namespace UiTick
