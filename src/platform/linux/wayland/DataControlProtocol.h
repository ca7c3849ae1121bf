#pragma once
// The four roles of data control, which lets a program that has no window (and so no keyboard
// focus) read and set the clipboard: the manager, a seat's device that hears and sets the
// selection, a source of ours, an offer of somebody else's. ext_data_control_v1 and the older
// zwlr_data_control_unstable_v1 have the same shape; each fills in one table of these roles.
#include <array>
#include <cstdint>

struct wl_interface;
struct wl_proxy;
struct wl_seat;

namespace linuxlayer {

// What a device hears. An offer is announced (offered), gathers its types, then becomes the
// selection (or the primary selection, which we do not use); a null selection is an empty one.
// Once finished, the device serves no more and must be made anew.
class DataControlDeviceEvents {
public:
    virtual void offered(wl_proxy* offer) = 0;
    virtual void selection(wl_proxy* offer) = 0;
    virtual void primarySelection(wl_proxy* offer) = 0;
    virtual void finished() = 0;

protected:
    ~DataControlDeviceEvents() = default;
};

// What our source hears: a program reads `type` from `fd` (ours to write and close), or the
// source is no longer the selection.
class DataControlSourceEvents {
public:
    virtual void send(const char* type, int fd) = 0;
    virtual void cancelled() = 0;

protected:
    ~DataControlSourceEvents() = default;
};

class DataControlOfferEvents {
public:
    virtual void offeredType(const char* type) = 0;

protected:
    ~DataControlOfferEvents() = default;
};

struct DataControlProtocol {
    const wl_interface* manager;
    wl_proxy* (*createSource)(wl_proxy* manager);
    wl_proxy* (*getDevice)(wl_proxy* manager, wl_seat* seat);
    void (*destroyManager)(wl_proxy* manager);

    void (*listenToDevice)(wl_proxy* device, DataControlDeviceEvents& events);
    void (*setSelection)(wl_proxy* device, wl_proxy* source);
    void (*destroyDevice)(wl_proxy* device);

    void (*listenToSource)(wl_proxy* source, DataControlSourceEvents& events);
    void (*offer)(wl_proxy* source, const char* type);
    void (*destroySource)(wl_proxy* source);

    void (*listenToOffer)(wl_proxy* offer, DataControlOfferEvents& events);
    void (*receive)(wl_proxy* offer, const char* type, int fd);
    void (*destroyOffer)(wl_proxy* offer);
};

// In order of preference: the standard one first, then the wlroots one that KDE and older
// wlroots compositors offer.
const std::array<const DataControlProtocol*, 2>& dataControlProtocols();

}  // namespace linuxlayer
