// Feeds arbitrary bytes to the line reader and the subroutine pre-pass of a
// heap-allocated interpreter, prepared afresh for every input (one object is
// reused: building the large object costs more than reading the lines). The first byte chooses the options (machine
// run, optional lines, dialogs, lines from a script, inch mode, the call
// frame), the rest is split into lines at '\n'; each line is handed over in a
// heap buffer of exactly its bytes, unterminated when it fills 512, so that
// any read past a line is caught.
#include "interpreter/reader/DialogRequest.h"
#include "interpreter/Interp.h"

#include "FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

void Prepare(Interpreter::InterpCls& interp, uint8_t options)
{
    interp.runtime.systemParams.Clear();
    interp.Init(nullptr, nullptr, nullptr);
    interp.setup.machinePositions = options & 1;
    interp.setup.optionalBlock = (options >> 1) & 1;
    interp.setup.showDialogs = (options >> 2) & 1;
    interp.runtime.modal.units = (options >> 4) & 1;
    Interpreter::RuntimeState& runtime = interp.runtime;
    for (int i = 0; i < 40; ++i)
        runtime.numbered[i] = i * 1.5;
    runtime.numbered[40] = std::numeric_limits<double>::quiet_NaN();
    runtime.numbered[41] = 1e300;
    runtime.frames[0].locals.Set("a", 2.0);
    runtime.systemParams.Set("_len", 25.4, Interpreter::kSystemIdPlain, nullptr, Interpreter::kUnitLength);
    runtime.systemParams.Set("_nan", std::numeric_limits<double>::quiet_NaN());
    switch ((options >> 5) & 3) {
    case 1:
        runtime.top = 1;
        runtime.frames[1].name.Assign("SUB");
        runtime.frames[1].locals.Set("b", 3.0);
        break;
    case 2:
        runtime.top = -1;
        runtime.skipName.Assign("SUB");
        break;
    case 3:
        runtime.skipName.Assign("#100");
        break;
    default:
        break;
    }
}

void CheckLine(const Interpreter::InterpCls& interp, int result)
{
    const Interpreter::ParsedLine& line = interp.parsedLine;
    Check(result == 0 || result == 1 || result == 2 || result == -1);
    Check(line.pos >= 0 && line.pos <= Interpreter::kLineTextSize);
    Check(line.itemCount >= 0);
    Check(line.comment.length == 0 || std::strlen(line.comment.text) <= static_cast<std::size_t>(line.comment.length));
    Check(std::strlen(interp.error.message) < sizeof interp.error.message);
    for (const auto& entry : line.namedAssignments.GetEntries())
        Check(entry.first.size() <= Interpreter::kMaxParamNameLength);
    for (const auto& record : const_cast<Interpreter::InterpCls&>(interp).runtime.subs.GetRecords())
        Check(std::strlen(record->name) < sizeof record->name);
    Interpreter::DescribeParsedLine(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool openerInstalled = [] {
        // Answers every dialog at once, so that the dialog path is taken without waiting.
        SetGCodeDialogOpener([](const std::shared_ptr<GCodeDialogSession>& session) {
            for (GCodeDialogField& field : session->request->fields)
                field.value = field.maximum;
            session->accepted = (session->request->fields.size() % 2) == 0;
            session->closed.signal();
        });
        return true;
    }();
    (void)openerInstalled;
    if (size == 0)
        return 0;

    static const auto interp = std::make_unique<Interpreter::InterpCls>();
    const uint8_t options = data[0];
    Prepare(*interp, options);
    const bool fromScript = (options >> 3) & 1;
    const bool prePass = (options >> 7) & 1;

    std::size_t start = 1;
    while (start <= size) {
        std::size_t end = start;
        while (end < size && data[end] != '\n')
            ++end;
        const std::size_t length = end - start;
        const std::size_t bytes = std::min<std::size_t>(length + 1, Interpreter::kLineTextSize);
        std::unique_ptr<char[]> line(new char[bytes]);
        std::memcpy(line.get(), data + start, std::min(length, bytes));
        if (length < bytes)
            line[length] = '\0';

        interp->error.Clear();
        const int result = prePass ? interp->reader.ReadSubs(line.get()) : interp->reader.ReadLine(line.get(), fromScript);
        CheckLine(*interp, result);
        ++interp->runtime.frames[0].lineCounter;
        if (prePass && result == -1)
            break;
        start = end + 1;
    }
    return 0;
}
