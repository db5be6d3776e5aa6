/*
 * The first three looks at an unmoved, untracked pointer give false, true and false, so each rest
 * is reported once.
 */
#include "app/menus/rules/PointerRest.h"

namespace MenuRules {

bool PointerRest::Look(Point pointer, bool tracking)
{
    const bool still = last.has_value() && *last == pointer;
    last = pointer;
    if (tracking || !still) {
        moved = true;
        return false;
    }
    const bool settle = moved;
    moved = false;
    return settle;
}

} // namespace MenuRules
