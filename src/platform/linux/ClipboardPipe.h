#pragma once
// The pipe an owner writes one clipboard type into, as the Wayland clipboards hand it to us: read to
// its end within the read's limit, and cut there by an owner that never stops writing.
#include <functional>

#include "platform/Clipboard.h"
#include "platform/RunLoop.h"

namespace linuxlayer {

// Reads `fd` to its end and closes it. An owner silent for `silence` has its type given up on.
// `readable` waits until `fd` can be read, at most until the deadline it is given; false when that
// passed first (or nothing more can come).
platform::ClipboardRead readClipboardPipe(int fd, const platform::ClipboardReadLimit& limit, platform::Duration silence,
                                          const std::function<bool(int fd, platform::TimePoint by)>& readable);

}  // namespace linuxlayer
