/*
 * Writes a whole buffer at a given file position, going on after short writes and signals; pwrite
 * leaves the descriptor's own offset alone.
 */
#include "platform/linux/audio/WriteAt.h"

#include <cerrno>
#include <cstdint>

#include <unistd.h>

namespace linuxlayer {

platform::Result<void, std::error_code> writeAt(int fd, const void* bytes, std::size_t size, off_t offset,
                                                std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t wrote = ::pwrite(fd, static_cast<const std::uint8_t*>(bytes) + done, size - done,
                                       offset + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return platform::failure(std::error_code(errno, std::generic_category()));
        // No progress and no errno: trying again could loop forever, so it counts as an I/O error.
        if (wrote == 0) return platform::failure(std::make_error_code(std::errc::io_error));
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

}  // namespace linuxlayer
