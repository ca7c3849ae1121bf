#pragma once
// A selection of the user's that outlives the helper. What the helper serves of the user's dies
// with its X connection; at exit it hands the content to a small process of its own, the keeper,
// which serves it on until another program takes the selection or the display goes away, as an
// owner that a paste took the selection from would have. The helper writes the content to the
// keeper's standard input.
#include <optional>
#include <string_view>

#include "platform/linux/x11/X11SelectionData.h"

namespace linuxlayer {

class XcbConnection;

struct KeptSelection {
    xcb_atom_t selection = XCB_ATOM_NONE;
    X11Representations content;
};

// Starts the keeper with that content, in a session of its own so that it outlives whatever ends
// the helper's; false when it could not be started or did not take the whole content.
bool startSelectionKeeper(XcbConnection& x, const KeptSelection& kept);

// The content as the keeper reads it from its standard input, with the atoms of its own
// connection; nothing when the input is not whole.
std::optional<KeptSelection> readKeptSelection(XcbConnection& x, std::string_view input);

}  // namespace linuxlayer
