#pragma once
// Every USB device present, or those of one family, described and sorted by
// bus and port path. Rebuilding talks to each device synchronously.
#include "controllers/usb/DeviceInfo.h"

#include <cstdint>
#include <vector>

class UsbDeviceList {
public:
    ~UsbDeviceList() { Clear(); }

    // Empties the list and fills it with the devices present now: every one
    // with vidFilter 0, else those with both ids. A device that opens is
    // identified, any other described from its descriptor.
    void Rebuild(uint16_t vidFilter, uint16_t pidFilter);
    void Clear() { records.clear(); }

    int GetCount() const { return static_cast<int>(records.size()); }
    const DeviceInfo& operator[](int index) const { return records[static_cast<size_t>(index)]; }
    const std::vector<DeviceInfo>& Records() const { return records; }

private:
    std::vector<DeviceInfo> records;
};
