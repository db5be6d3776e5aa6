/*
 * Takes a synchronous snapshot of the connected USB devices, identifying those that open and
 * describing the others, then sorts it by position.
 */
#include "controllers/usb/UsbDeviceList.h"
#include "controllers/usb/UsbBackend.h"

#include <algorithm>

void UsbDeviceList::Rebuild(uint16_t vidFilter, uint16_t pidFilter)
{
    Clear();
    UsbBackend& usb = GetUsbBackend();
    if (!usb.Init())
        return;
    {
        const UsbDeviceListing listing(usb);
        for (UsbDevice* device : listing.Devices()) {
            DeviceInfo record;
            {
                // The inner block ends the life of open before the next device is opened.
                const UsbOpenDevice open(usb, device);
                if (open.Get() != nullptr)
                    DeviceInfo::Identify(open.Get(), record);
                else
                    DeviceInfo::FromUsbDevice(device, record);
            }
            // With vidFilter 0 the pidFilter is ignored.
            if (vidFilter == 0 || (record.vid == vidFilter && record.pid == pidFilter))
                records.push_back(record);
        }
    }
    std::sort(records.begin(), records.end(),
              [](const DeviceInfo& a, const DeviceInfo& b) { return DeviceInfo::LessByPort(a, b) < 0; });
}
