#pragma once
// The DXF import: ConvertDxf reads a DXF file and writes its program, the
// worker "Dxf2GCode" runs it for StartDxf2GCode.
#include "converters/options/ImportOptions.h"
#include "converters/threads/ConverterThreads.h"

#include <functional>
#include <string_view>
#include <vector>

// Called with the fraction read; false stops the conversion.
using CadProgress = std::function<bool(double fraction)>;

// Converts the DXF text into program ("%" first and last). False with the
// reason in error when the text is not a DXF file, is incomplete, or the
// program could not be written (options out of range, a refused step, a
// failed script). What the import left out goes to messages.
bool ConvertDxfText(std::string_view text, const ImportCADOptions& options, Interpreter::LineListCls& program,
                    juce::String& error, std::vector<juce::String>* messages = nullptr,
                    const CadProgress& progress = {});

// Reads options.FileName and converts it as ConvertDxfText does.
bool ConvertDxf(const ImportCADOptions& options, Interpreter::LineListCls& program, juce::String& error,
                std::vector<juce::String>* messages = nullptr, const CadProgress& progress = {});

// Loads a whole drawing file of at most maxBytes; false with the reason.
bool LoadDrawingFile(const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& bytes, juce::String& error);

class Dxf2GCodeThread final : public ImportThread {
public:
    Dxf2GCodeThread() : ImportThread("Dxf2GCode") {}
    ~Dxf2GCodeThread() override { StopBeforeDestruction(); }

    // Copied in by StartDxf2GCode before the thread starts.
    ImportCADOptions options;

private:
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override;
};

// Starts the import of options.FileName on the one Dxf2GCodeThread (built on
// first use) with a copy of the options; a running import is stopped first
// (at most 15000 ms). theProgram is replaced only when the import succeeds.
// True when the worker was started.
bool StartDxf2GCode(const ImportCADOptions& options);

// The thread object of StartDxf2GCode, for the tools and the tests.
Dxf2GCodeThread& TheDxf2GCodeThread();
