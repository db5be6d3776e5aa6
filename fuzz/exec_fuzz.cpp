// Runs arbitrary bytes as a G-code program through the whole run cycle of a
// private interpreter: pre-pass, reset, program begin, line by line up to a
// limit, program end, with every record turned into its JSON text. Any
// interpreter error is a normal outcome; crashes, leaks, hangs and undefined
// behaviour are not.
#include "interpreter/Interp.h"
#include "interpreter/run/RecordJson.h"
#include "interpreter/record/MotionCmd.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int kLineLimit = 4000;   // lines executed per input
constexpr int kScanLimit = 100000; // pre-pass steps per input

struct Sink {
    std::size_t records = 0;
    std::size_t jsonBytes = 0;
    std::size_t segments = 0;
};

bool OnMotion(void* user, const MotionCmd::Data* record)
{
    auto* sink = static_cast<Sink*>(user);
    ++sink->records;
    sink->jsonBytes += Interpreter::RecordToJson(*record).size();
    return true;
}

bool OnSegment(void* user, int, const double*, int, double)
{
    ++static_cast<Sink*>(user)->segments;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto text = std::make_unique<Interpreter::LineListCls>();
    text->SetText(data, size);
    if (text->BuildLineIndex() <= 0)
        return 0;

    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(text.get(), nullptr, nullptr);
    Sink sink;
    interp->motionCallback = &OnMotion;
    interp->motionUser = &sink;
    interp->segmentCallback = &OnSegment;
    interp->segmentUser = &sink;
    interp->setup.loopLimit = 10;
    interp->setup.commentCommands = 1;
    interp->setup.runScripts = 0;
    interp->setup.showDialogs = 0;
    interp->setup.saveOnEnd = 0;

    int result = 0;
    for (int step = 0; result == 0 && step < kScanLimit; ++step)
        result = interp->ScanLine();
    if (result != 1) {
        interp->Reset();
        result = interp->exec.Cmd_Program_Begin();
        for (int line = 0; result == 0 && line < kLineLimit; ++line)
            result = interp->ProcessLine();
        if (result == 0)
            result = 2; // cut off, as the preview does
        interp->exec.Cmd_Program_End(result);
    }
    interp->GetErrorText();
    return 0;
}
