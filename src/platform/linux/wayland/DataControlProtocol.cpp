/*
 * Lets one piece of clipboard code speak either of two Wayland protocols by turning each one's
 * generated functions into a table of plain function pointers that take wl_proxy. Requests go out
 * through a table entry, which casts the proxy back to its generated type. Events come in through
 * static listeners, which recover the events object from the user data and call its virtual
 * method. That object is held by bare pointer, so it must outlive the proxy's last event. Callers
 * pick a table from dataControlProtocols() and must use it for every proxy made through it.
 */
#include "platform/linux/wayland/DataControlProtocol.h"

#include <wayland-client.h>

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace linuxlayer {

namespace {

// The target type is named at the call and the source type is deduced, so as<wl_proxy>(o) erases a
// role and as<P##_offer_v1>(o) restores it. This works because libwayland's generated types are
// opaque names for a wl_proxy.
template <class To, class From>
To* as(From* proxy) {
    // The types are unrelated to the compiler, so static_cast would be refused. Nothing checks the
    // role either: a device passed where a source is wanted still compiles. Null stays null, which
    // carries an empty selection through to selection().
    return reinterpret_cast<To*>(proxy);
}

}  // namespace

// One table per protocol from its generated names, which differ only in their prefix.
#define DATA_CONTROL_PROTOCOL(P)                                                                                       \
    DataControlProtocol {                                                                                              \
        &P##_manager_v1_interface,                                                                                     \
            [](wl_proxy* m) { return as<wl_proxy>(P##_manager_v1_create_data_source(as<P##_manager_v1>(m))); },        \
            [](wl_proxy* m, wl_seat* seat) {                                                                           \
                return as<wl_proxy>(P##_manager_v1_get_data_device(as<P##_manager_v1>(m), seat));                      \
            },                                                                                                         \
            [](wl_proxy* m) { P##_manager_v1_destroy(as<P##_manager_v1>(m)); },                                        \
            [](wl_proxy* d, DataControlDeviceEvents& events) {                                                         \
                static const P##_device_v1_listener listener = {                                                       \
                    [](void* e, P##_device_v1*, P##_offer_v1* o) {                                                     \
                        static_cast<DataControlDeviceEvents*>(e)->offered(as<wl_proxy>(o));                            \
                    },                                                                                                 \
                    [](void* e, P##_device_v1*, P##_offer_v1* o) {                                                     \
                        static_cast<DataControlDeviceEvents*>(e)->selection(as<wl_proxy>(o));                          \
                    },                                                                                                 \
                    [](void* e, P##_device_v1*) { static_cast<DataControlDeviceEvents*>(e)->finished(); },             \
                    [](void* e, P##_device_v1*, P##_offer_v1* o) {                                                     \
                        static_cast<DataControlDeviceEvents*>(e)->primarySelection(as<wl_proxy>(o));                   \
                    }};                                                                                                \
                P##_device_v1_add_listener(as<P##_device_v1>(d), &listener, &events);                                  \
            },                                                                                                         \
            [](wl_proxy* d, wl_proxy* s) { P##_device_v1_set_selection(as<P##_device_v1>(d), as<P##_source_v1>(s)); }, \
            [](wl_proxy* d) { P##_device_v1_destroy(as<P##_device_v1>(d)); },                                          \
            [](wl_proxy* s, DataControlSourceEvents& events) {                                                         \
                static const P##_source_v1_listener listener = {                                                       \
                    [](void* e, P##_source_v1*, const char* type, int32_t fd) {                                        \
                        static_cast<DataControlSourceEvents*>(e)->send(type, fd);                                      \
                    },                                                                                                 \
                    [](void* e, P##_source_v1*) { static_cast<DataControlSourceEvents*>(e)->cancelled(); }};           \
                P##_source_v1_add_listener(as<P##_source_v1>(s), &listener, &events);                                  \
            },                                                                                                         \
            [](wl_proxy* s, const char* type) { P##_source_v1_offer(as<P##_source_v1>(s), type); },                    \
            [](wl_proxy* s) { P##_source_v1_destroy(as<P##_source_v1>(s)); },                                          \
            [](wl_proxy* o, DataControlOfferEvents& events) {                                                          \
                static const P##_offer_v1_listener listener = {[](void* e, P##_offer_v1*, const char* type) {          \
                    static_cast<DataControlOfferEvents*>(e)->offeredType(type);                                        \
                }};                                                                                                    \
                P##_offer_v1_add_listener(as<P##_offer_v1>(o), &listener, &events);                                    \
            },                                                                                                         \
            [](wl_proxy* o, const char* type, int fd) { P##_offer_v1_receive(as<P##_offer_v1>(o), type, fd); },        \
            [](wl_proxy* o) { P##_offer_v1_destroy(as<P##_offer_v1>(o)); },                                            \
    }

// Both tables and the array are function-local statics, built on the first call and kept until the
// program exits, so a caller may hold a reference to a table for its whole life.
const std::array<const DataControlProtocol*, 2>& dataControlProtocols() {
    // The prefix is pasted into each name: ext_data_control gives
    // ext_data_control_manager_v1_interface. The macro fills the struct by position, so its
    // entries must follow the field order in the header. The four destroy functions share one
    // type, and swapping two of them would compile unnoticed.
    static const DataControlProtocol ext = DATA_CONTROL_PROTOCOL(ext_data_control);
    // A second expansion has its own lambdas, and so its own static listeners, typed for this
    // protocol.
    static const DataControlProtocol wlr = DATA_CONTROL_PROTOCOL(zwlr_data_control);
    // It holds pointers to the two statics above, so they must be declared first. The length is
    // part of the return type: another protocol means changing it here, in the signature and in
    // the header.
    static const std::array<const DataControlProtocol*, 2> all = {&ext, &wlr};
    return all;
}

#undef DATA_CONTROL_PROTOCOL

}  // namespace linuxlayer
