// The USB backend over libusb, on one context of its own that lives as long
// as the program. Devices and handles are libusb's own pointers.
#include "controllers/usb/UsbBackend.h"
#include "platform/usb/UsbHotplug.h"

#include <libusb.h>

#include <atomic>
#include <mutex>

namespace {

// Puts libusb behind the backend interface, with opaque device and handle pointers that are
// libusb's own, merely cast in both directions. One context is made on first need by Init, which
// listing and hot-plug call themselves, and the other calls work on devices and handles obtained
// from it. Listed devices carry a reference that the caller gives back. At the end of the file an
// atomic pointer chooses between this implementation and one installed from outside.
libusb_device* Raw(UsbDevice* device) { return reinterpret_cast<libusb_device*>(device); }
libusb_device_handle* Raw(UsbHandle* handle) { return reinterpret_cast<libusb_device_handle*>(handle); }
UsbDevice* Wrap(libusb_device* device) { return reinterpret_cast<UsbDevice*>(device); }
UsbHandle* Wrap(libusb_device_handle* handle) { return reinterpret_cast<UsbHandle*>(handle); }

class LibusbBackend : public UsbBackend {
public:
    // Hot-plug is stopped first because its thread was started on this context, which must not be
    // ended while still in use.
    ~LibusbBackend() override
    {
        hotplug.Stop();
        if (context != nullptr)
            libusb_exit(context);
    }

    // May be called any number of times and from several threads: the lock lets just one of them
    // make the context, and later calls find it and return true. After a failure context stays
    // null, so the next call tries again.
    bool Init() override
    {
        const std::lock_guard<std::mutex> held(initLock);
        if (context != nullptr)
            return true;
        libusb_context* made = nullptr;
        if (libusb_init(&made) != LIBUSB_SUCCESS)
            return false;
        libusb_set_option(made, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_NONE);
        context = made;
        return true;
    }

    std::vector<UsbDevice*> ListDevices() override
    {
        std::vector<UsbDevice*> devices;
        if (!Init())
            return devices;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context, &list);
        if (count < 0)
            return devices;
        devices.reserve(static_cast<size_t>(count));
        // Each device gets a reference of its own before the list is freed, which drops the list's
        // references. Without it the returned pointers could dangle; with it the caller holds
        // exactly one reference per entry.
        for (ssize_t i = 0; i < count; ++i)
            devices.push_back(Wrap(libusb_ref_device(list[i])));
        libusb_free_device_list(list, 1);
        return devices;
    }

    void Ref(UsbDevice* device) override { libusb_ref_device(Raw(device)); }
    void Unref(UsbDevice* device) override { libusb_unref_device(Raw(device)); }

    bool Describe(UsbDevice* device, UsbDeviceFacts& facts) override
    {
        // Cleared before anything can fail, so a false answer leaves default facts and not those
        // of an earlier device.
        facts = UsbDeviceFacts();
        libusb_device_descriptor descriptor;
        if (device == nullptr || libusb_get_device_descriptor(Raw(device), &descriptor) != LIBUSB_SUCCESS)
            return false;
        facts.vid = descriptor.idVendor;
        facts.pid = descriptor.idProduct;
        facts.manufacturerIndex = descriptor.iManufacturer;
        facts.productIndex = descriptor.iProduct;
        facts.serialIndex = descriptor.iSerialNumber;
        facts.bus = libusb_get_bus_number(Raw(device));
        facts.address = libusb_get_device_address(Raw(device));
        const int count = libusb_get_port_numbers(Raw(device), facts.ports, UsbDeviceFacts::kMaxPorts);
        // Every libusb error becomes -1, which keeps it distinct from 0, a device without port
        // numbers such as a root hub.
        facts.portCount = count < 0 ? -1 : count;
        facts.speed = libusb_get_device_speed(Raw(device));
        return true;
    }

    bool ReadConfig(UsbDevice* device, UsbConfigFacts& config) override
    {
        config = UsbConfigFacts();
        libusb_config_descriptor* descriptor = nullptr;
        if (device == nullptr || libusb_get_config_descriptor(Raw(device), 0, &descriptor) != LIBUSB_SUCCESS
            || descriptor == nullptr)
            return false;
        config.configurationIndex = descriptor->iConfiguration;
        for (int i = 0; i < descriptor->bNumInterfaces; ++i) {
            const libusb_interface& interface = descriptor->interface[i];
            // The alternate settings are laid out flat: an interface with two of them adds two
            // entries, and the interface number is not kept.
            for (int a = 0; a < interface.num_altsetting; ++a)
                config.settings.push_back(
                    {interface.altsetting[a].bInterfaceClass, interface.altsetting[a].bInterfaceProtocol});
        }
        libusb_free_config_descriptor(descriptor);
        return true;
    }

    UsbHandle* Open(UsbDevice* device) override
    {
        libusb_device_handle* handle = nullptr;
        if (device == nullptr || libusb_open(Raw(device), &handle) != LIBUSB_SUCCESS)
            return nullptr;
        return Wrap(handle);
    }

    void Close(UsbHandle* handle) override { libusb_close(Raw(handle)); }
    // libusb adds no reference here, so the result must not be unreferenced and is good only while
    // the handle is open, unless the caller calls Ref.
    UsbDevice* DeviceOf(UsbHandle* handle) override { return Wrap(libusb_get_device(Raw(handle))); }

    int ReadStringAscii(UsbHandle* handle, uint8_t index, char* text, int capacity) override
    {
        if (capacity <= 0)
            return -1;
        // The text is terminated before the read, so it is a valid empty string when libusb
        // reports an error.
        text[0] = '\0';
        // One byte is held back for the terminator: a capacity of 128 asks for at most 127, so the
        // write at text[length] stays inside the buffer.
        const int length = libusb_get_string_descriptor_ascii(Raw(handle), index,
                                                              reinterpret_cast<unsigned char*>(text), capacity - 1);
        if (length < 0)
            return length;
        text[length] = '\0';
        return length;
    }

    int ControlRead(UsbHandle* handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                    uint8_t* data, int length, int timeoutMs) override
    {
        // USB carries the length of a control transfer in 16 bits, so length must lie between 0
        // and 65535.
        return libusb_control_transfer(Raw(handle), requestType, request, value, index, data,
                                       static_cast<uint16_t>(length), static_cast<unsigned>(timeoutMs));
    }

    bool ClaimInterface(UsbHandle* handle, int number) override
    {
        return libusb_claim_interface(Raw(handle), number) == LIBUSB_SUCCESS;
    }

    void ReleaseInterface(UsbHandle* handle, int number) override { libusb_release_interface(Raw(handle), number); }

    int BulkTransfer(UsbHandle* handle, uint8_t endpoint, uint8_t* data, int length, int& transferred,
                     int timeoutMs) override
    {
        // Zeroed first so that the count is defined whatever the result. After kTimedOut it can
        // still be above 0, for the part that was moved before time ran out.
        transferred = 0;
        const int result = libusb_bulk_transfer(Raw(handle), endpoint, data, length, &transferred,
                                                static_cast<unsigned>(timeoutMs));
        if (result == LIBUSB_SUCCESS)
            return kOk;
        return result == LIBUSB_ERROR_TIMEOUT ? kTimedOut : kFailed;
    }

    bool StartHotplug(HotplugFn onEvent) override
    {
        if (!Init())
            return false;
        // The callback is captured by value, so it does not depend on the caller's object after
        // this call returns. Init comes first because the thread needs an existing context.
        return hotplug.Start(context, [onEvent](libusb_device* device, int event) { onEvent(Wrap(device), event); });
    }

    void StopHotplug() override { hotplug.Stop(); }

private:
    std::mutex initLock;
    libusb_context* context = nullptr;
    Platform::UsbHotplugThread hotplug;
};

// The backend is built on first use, which C++ makes safe against simultaneous first calls, and
// destroyed at program exit. If another backend is installed before anyone asks for this one, it
// is not built at all.
LibusbBackend& Libusb()
{
    static LibusbBackend backend;
    return backend;
}

std::atomic<UsbBackend*> installed{nullptr};

} // namespace

// The pointer is loaded once, so the test and the use see the same backend even if another thread
// swaps it in between.
UsbBackend& GetUsbBackend()
{
    UsbBackend* const backend = installed.load();
    return backend != nullptr ? *backend : Libusb();
}

void SetUsbBackend(UsbBackend* backend)
{
    // Only later lookups see the change. Code that already holds a reference, such as a listing or
    // an open device, goes on using the earlier backend, which must therefore outlive it.
    installed.store(backend);
}
