// The interpreter object: construction, preparation from another interpreter,
// destruction, the error record and its display text.
//
// Interpreters are big (fixed arrays of frames, parameters and tables), so the
// tests build them on the heap.
#include "interpreter/Interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Interpreter::InterpCls;

namespace {

std::unique_ptr<InterpCls> MakeInterp()
{
    auto interp = std::make_unique<InterpCls>();
    interp->Init(nullptr, nullptr, nullptr);
    return interp;
}

} // namespace

TEST(Interp, ConstructsInitialisesAndDestroys)
{
    auto interp = MakeInterp();
    EXPECT_EQ(interp->runtime.top, 0);
    EXPECT_STREQ(interp->runtime.frames[0].name.CStr(), "MAIN");
    EXPECT_TRUE(std::isnan(interp->runtime.returnValue));
    EXPECT_EQ(interp->runtime.cycle.code, 800);
    EXPECT_EQ(interp->runtime.modal.motionMode, 800);
    EXPECT_EQ(interp->error.lineNumber, -1);
    EXPECT_TRUE(interp->GetErrorText().isEmpty());
}
