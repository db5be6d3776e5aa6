#pragma once
// An importer for the loader tests: its conversion writes the lines it was
// given, and the common converter frame commits them into theProgram as
// every importer does.
#include "converters/threads/ConverterThreads.h"

#include <string>
#include <vector>

namespace loadertest {

class TestImporter final : public ImportThread {
public:
    TestImporter() : ImportThread("TestImport") {}
    ~TestImporter() override { StopBeforeDestruction(); }

    // Starts an import of lines; false when it could not be started.
    bool Start(std::vector<std::string> lines)
    {
        return StartImportThread(*this, [this, &lines] { program = std::move(lines); });
    }
    bool WaitUntilDone(int timeoutMs) { return waitForThreadToExit(timeoutMs); }

private:
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override
    {
        for (const std::string& line : program) {
            if (staged.AddLine(static_cast<int>(line.size()), line.data()) <= 0) {
                error = "the test program could not be staged";
                return false;
            }
        }
        return true;
    }

    std::vector<std::string> program;
};

} // namespace loadertest
