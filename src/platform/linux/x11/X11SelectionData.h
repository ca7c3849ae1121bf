#pragma once
// One representation of a selection exactly as X carries it: the target it was asked under, the
// type and format of the property it came in, and the bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xproto.h>

namespace linuxlayer {

struct X11Representation {
    xcb_atom_t target = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 8;  // 8, 16 or 32 bits per unit
    std::shared_ptr<const std::string> bytes;
};

using X11Representations = std::vector<X11Representation>;

}  // namespace linuxlayer
