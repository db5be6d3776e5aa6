// Feeds arbitrary text to the "Usb.txt" reader and arbitrary reports to the
// value assembly of every slot it accepts. Nothing may read outside the
// report, whatever offsets the file gives. Inputs may grow to the 1 MB the
// reader accepts, so that single lines of any length are explored.
#include "controllers/hid/UsbTxt.h"
#include "core/Utf8.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// libFuzzer's default maximum input (4096 bytes) never reaches the lines
// that once stalled start-up; unless the command line names a -max_len,
// one that reaches the reader's own limit is added.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> arguments;
    static std::string maxLength = "-max_len=" + std::to_string(1 << 20);
    for (int i = 0; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0)
            return 0;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, maxLength.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::String text = StringFromUtf8OrCp1252(reinterpret_cast<const char*>(data), size);
    const std::vector<UsbTxtLine> lines = ParseUsbTxt(text);
    Check(lines.size() <= size);
    // The report is a copy of exactly its length, so that a read past it is seen.
    const size_t length = std::min<size_t>(size, 65);
    std::vector<uint8_t> report(data, data + length);
    for (const UsbTxtLine& line : lines) {
        if (line.kind != UsbTxtLine::Kind::Read)
            continue;
        const int32_t value = HidSlotValue(line.slot, report.data(), static_cast<int>(report.size()), 7);
        const bool filtered = line.slot.filterPos >= 0 && line.slot.filterPos < static_cast<int>(length)
            && report[static_cast<size_t>(line.slot.filterPos)] != line.slot.filterValue;
        Check(!filtered || value == 7);
    }
    return 0;
}
