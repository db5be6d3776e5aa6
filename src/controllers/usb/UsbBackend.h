#pragma once
// The USB calls of the device records, the device list and hot-plug, behind
// one interface: libusb in the program, fake devices in the tests. Devices
// and handles are opaque pointers of the backend that made them.
#include <cstdint>
#include <functional>
#include <vector>

struct UsbDevice;
struct UsbHandle;

// What a device tells without being opened.
struct UsbDeviceFacts {
    static constexpr int kMaxPorts = 8;

    uint16_t vid = 0;
    uint16_t pid = 0;
    uint8_t manufacturerIndex = 0; // string descriptor indices, 0 for none
    uint8_t productIndex = 0;
    uint8_t serialIndex = 0;
    uint8_t bus = 0;
    uint8_t address = 0;
    int portCount = 0;             // -1 when the path does not fit kMaxPorts
    uint8_t ports[kMaxPorts] = {};
    int speed = 0;                 // libusb's speed code
};

struct UsbInterfaceFacts {
    uint8_t interfaceClass = 0;
    uint8_t protocol = 0;
};

// Configuration descriptor 0: its string index and every alternate setting
// of every interface.
struct UsbConfigFacts {
    uint8_t configurationIndex = 0;
    std::vector<UsbInterfaceFacts> settings;
};

class UsbBackend {
public:
    // Results of BulkTransfer.
    static constexpr int kOk = 0;
    static constexpr int kTimedOut = -7; // as libusb's LIBUSB_ERROR_TIMEOUT
    static constexpr int kFailed = -1;

    static constexpr int kEventArrived = 1; // hot-plug events, as libusb numbers them
    static constexpr int kEventLeft = 2;

    virtual ~UsbBackend() = default;

    // Makes the library usable; false when it cannot be initialised.
    virtual bool Init() = 0;

    // The devices present now, each referenced; hand each to Unref.
    virtual std::vector<UsbDevice*> ListDevices() = 0;
    virtual void Ref(UsbDevice* device) = 0;
    virtual void Unref(UsbDevice* device) = 0;

    virtual bool Describe(UsbDevice* device, UsbDeviceFacts& facts) = 0;
    virtual bool ReadConfig(UsbDevice* device, UsbConfigFacts& config) = 0;

    // Null when the device cannot be opened.
    virtual UsbHandle* Open(UsbDevice* device) = 0;
    virtual void Close(UsbHandle* handle) = 0;
    virtual UsbDevice* DeviceOf(UsbHandle* handle) = 0;

    // An ASCII string descriptor into text (at most capacity - 1 bytes and a
    // terminating zero); its length, or a negative value on failure.
    virtual int ReadStringAscii(UsbHandle* handle, uint8_t index, char* text, int capacity) = 0;
    // A control transfer from the device: the bytes read or a negative value.
    virtual int ControlRead(UsbHandle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, uint8_t* data, int length, int timeoutMs) = 0;
    virtual bool ClaimInterface(UsbHandle* handle, int interfaceNumber) = 0;
    virtual void ReleaseInterface(UsbHandle* handle, int interfaceNumber) = 0;
    // kOk, kTimedOut or kFailed; transferred is set in every case.
    virtual int BulkTransfer(UsbHandle* handle, uint8_t endpoint, uint8_t* data, int length, int& transferred,
                             int timeoutMs) = 0;

    // Hot-plug events (kEventArrived, kEventLeft) with the device referenced
    // (the receiver unrefs it), called on a thread of the backend that must
    // not be kept waiting and on which no device may be opened. False when
    // the library has no hot-plug.
    using HotplugFn = std::function<void(UsbDevice* device, int event)>;
    virtual bool StartHotplug(HotplugFn onEvent) = 0;
    virtual void StopHotplug() = 0;
};

// The backend in use: libusb unless a test installed another.
UsbBackend& GetUsbBackend();
// Installs a backend (not owned); null goes back to libusb.
void SetUsbBackend(UsbBackend* backend);

// The devices of one listing, unreferenced when it ends.
class UsbDeviceListing {
public:
    explicit UsbDeviceListing(UsbBackend& backend) : backend(backend), devices(backend.ListDevices()) {}
    ~UsbDeviceListing()
    {
        for (UsbDevice* device : devices)
            backend.Unref(device);
    }
    UsbDeviceListing(const UsbDeviceListing&) = delete;
    UsbDeviceListing& operator=(const UsbDeviceListing&) = delete;

    const std::vector<UsbDevice*>& Devices() const { return devices; }

private:
    UsbBackend& backend;
    std::vector<UsbDevice*> devices;
};

// An open device, closed when it ends.
class UsbOpenDevice {
public:
    UsbOpenDevice(UsbBackend& backend, UsbDevice* device) : backend(backend), handle(backend.Open(device)) {}
    ~UsbOpenDevice()
    {
        if (handle != nullptr)
            backend.Close(handle);
    }
    UsbOpenDevice(const UsbOpenDevice&) = delete;
    UsbOpenDevice& operator=(const UsbOpenDevice&) = delete;

    UsbHandle* Get() const { return handle; }

private:
    UsbBackend& backend;
    UsbHandle* handle;
};
