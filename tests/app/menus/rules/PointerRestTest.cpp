// When the framework's pointer poll is set back to its slow pace: once per
// rest of the pointer, never while something tracks it.
#include "app/menus/rules/PointerRest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One look at the pointer: where it is, whether something tracks it, and the answer expected.
struct Step {
    float x, y;
    bool tracking;
    bool settle; // what Look says
};

} // namespace

TEST(PointerRest, SettlesOncePerRestAndNeverWhileTracked)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Each look is judged against the one before. In the second case the pointer settles at (5,
    // 5), the move to (9, 5) arms it again, and the next still look settles once more. A tracked
    // look arms it too, so the first still look after tracking settles even if this spot had
    // settled before.
    const Case cases[] = {
        {"the first look only learns where the pointer is; the second, still, settles once",
         {{5, 5, false, false}, {5, 5, false, true}, {5, 5, false, false}, {5, 5, false, false}}},
        {"a move and a rest settle again, once",
         {{5, 5, false, false}, {5, 5, false, true}, {9, 5, false, false}, {9, 5, false, true}, {9, 5, false, false}}},
        {"a pointer that keeps moving never settles",
         {{1, 1, false, false}, {2, 1, false, false}, {3, 1, false, false}, {4, 1, false, false}}},
        {"while a menu or a held button tracks it, nothing settles, even at rest",
         {{5, 5, false, false}, {5, 5, true, false}, {5, 5, true, false}, {5, 5, false, true}}},
        {"tracking that ends where the pointer stood still settles once afterwards",
         {{5, 5, false, false}, {5, 5, false, true}, {5, 5, true, false}, {5, 5, false, true}, {5, 5, false, false}}},
        {"a sub-pixel move counts as a move",
         {{5, 5, false, false}, {5, 5, false, true}, {5.5f, 5, false, false}, {5.5f, 5, false, true}}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because Look remembers the last position and whether this rest
        // has already settled.
        MenuRules::PointerRest rest;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(rest.Look({s.x, s.y}, s.tracking), s.settle) << c.what << ", look " << i;
        }
    }
}
