/*
 * Implements HidBackend over the hidapi library; the opaque HidHandle pointers it hands out are
 * hid_device pointers, cast back for each read and close.
 */
#include "controllers/hid/HidBackend.h"

#include <hidapi.h>

namespace {

hid_device* Raw(HidHandle* handle) { return reinterpret_cast<hid_device*>(handle); }

class HidapiBackend : public HidBackend {
public:
    bool Init() override { return hid_init() == 0; }
    void Exit() override { hid_exit(); }

    std::string FindPath(uint16_t vid, uint16_t pid) override
    {
        std::string path;
        hid_device_info* const found = hid_enumerate(vid, pid);
        // hid_enumerate takes an id of 0 as a wildcard, so both ids are compared again; the first
        // exact match wins.
        for (const hid_device_info* info = found; info != nullptr; info = info->next)
            if (info->vendor_id == vid && info->product_id == pid) {
                if (info->path != nullptr)
                    path = info->path;
                break;
            }
        // The list owns the path strings, so the match is copied into path before this; no match
        // returns an empty string.
        hid_free_enumeration(found);
        return path;
    }

    HidHandle* OpenPath(const std::string& path) override
    {
        return reinterpret_cast<HidHandle*>(hid_open_path(path.c_str()));
    }

    int ReadTimeout(HidHandle* handle, uint8_t* report, int length, int timeoutMs) override
    {
        return hid_read_timeout(Raw(handle), report, static_cast<size_t>(length), timeoutMs);
    }

    void Close(HidHandle* handle) override { hid_close(Raw(handle)); }
};

} // namespace

HidBackend& GetHidapiBackend()
{
    static HidapiBackend backend;
    return backend;
}
