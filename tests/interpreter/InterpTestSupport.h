#pragma once
// The plain interpreter of the interpreter tests. Interpreters are big (fixed
// arrays of frames, parameters and tables), so the tests build them on the
// heap.
#include "interpreter/Interp.h"

#include <memory>

namespace interptest {

// A new interpreter initialised with no program text and its own set-up and
// run-time state.
inline std::unique_ptr<Interpreter::InterpCls> NewInterp()
{
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(nullptr, nullptr, nullptr);
    return interp;
}

} // namespace interptest
