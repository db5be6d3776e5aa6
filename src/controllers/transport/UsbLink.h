#pragma once
// A FrameTransport over libusb bulk transfers (OUT endpoint 0x01, IN 0x81)
// to one of the maker's boards or bootloaders.
#include "controllers/transport/FrameTransport.h"

#include <libusb.h>

class UsbLink : public FrameTransport {
public:
    static constexpr unsigned char kEndpointOut = 0x01;
    static constexpr unsigned char kEndpointIn = 0x81;

    // Takes over the context and the handle with interface 0 claimed.
    UsbLink(libusb_context* context, libusb_device_handle* handle);
    ~UsbLink() override;

    // A short send answers the bytes that went out.
    int Send(const uint8_t* frame, int length, int timeoutMs) override;
    // libusb takes bulk transfers from several threads at once, each whole:
    // the same transfer as Send.
    int SendBeside(const uint8_t* frame, int length, int timeoutMs) override;
    int Receive(uint8_t* reply, int capacity, int timeoutMs) override;

private:
    libusb_context* context;
    libusb_device_handle* handle;
};

// Reads the serial-number string the descriptor names (ASCII, at most 127
// characters, into a buffer of 128) and answers the sub-type it names, 0 for
// none; bootloader tells a bootloader's string.
int DevModelFromUsbSerial(libusb_device_handle* handle, const libusb_device_descriptor& descriptor,
                          bool& bootloader, char text[128]);
