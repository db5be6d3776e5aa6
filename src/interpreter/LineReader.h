#pragma once
// The line reader: turns one program line into the interpreter's parsed line.
// It holds nothing but its interpreter; it reads into that interpreter's
// parsed line and uses its run-time state, call frames, parameters and setup.
namespace Interpreter {

class InterpCls;

class LineReaderCls {
public:
    explicit LineReaderCls(InterpCls* interpreter) : interp(interpreter) {}
    LineReaderCls(const LineReaderCls&) = delete;
    LineReaderCls& operator=(const LineReaderCls&) = delete;

    InterpCls* interp;
};

} // namespace Interpreter
