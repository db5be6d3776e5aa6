// Feeds arbitrary bytes to the Excellon reader: the format detection always
// ends with a format the dialog can show, and the conversion with it writes
// a well-formed program or fails with a reason. Bytes refused as binary are
// converted again as text, so that the reader is explored whatever the input.
#include "ImportProgramCheck.h"
#include "converters/drill/NCDrill.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    NCDrillJob job;
    job.DetectFormat = true;
    job.UnitsMM = false;
    juce::String error;
    Check(ConvertNCDrillText(job, text, nullptr, error));
    Check(job.IntegerDigits >= 0 && job.IntegerDigits <= NCDrill::kMaxDigits);
    Check(job.DecimalDigits >= 0 && job.DecimalDigits <= NCDrill::kMaxDigits);
    job.DetectFormat = false;
    job.CutHeight = -1;
    const std::string asText = AsText(text);
    for (const std::string_view input : {text, std::string_view(asText)}) {
        if (input.data() == asText.data() && asText == text)
            break; // no control bytes: read once
        Interpreter::LineListCls program;
        if (ConvertNCDrillText(job, input, &program, error))
            CheckImportProgram(program);
        else
            Check(error.isNotEmpty());
    }
    return 0;
}
