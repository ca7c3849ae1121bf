/*
 * Reads a pipe to its end into memory, giving up on silence, a passed deadline or too many bytes;
 * every return closes `fd`, so the caller must not.
 */
#include "platform/linux/ClipboardPipe.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace linuxlayer {

platform::ClipboardRead readClipboardPipe(int fd, const platform::ClipboardReadLimit& limit, platform::Duration silence,
                                          const std::function<bool(int fd, platform::TimePoint by)>& readable) {
    const auto refused = [fd](platform::ClipboardReadRefusal why) -> platform::ClipboardRead {
        ::close(fd);
        return platform::failure(why);
    };
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // Renewed each pass, so `silence` bounds one gap and the deadline the whole read: with 2 s
        // of silence allowed and 0.5 s left, the wait ends at 0.5 s.
        const auto quiet = platform::Clock::now() + silence;
        const auto by = limit.deadline ? std::min(*limit.deadline, quiet) : quiet;
        if (!readable(fd, by)) {
            // A false from `readable` carries no cause, so the clock tells the deadline from other
            // failures.
            const bool late = limit.deadline && platform::Clock::now() >= *limit.deadline;
            return refused(late ? platform::ClipboardReadRefusal::tooSlow : platform::ClipboardReadRefusal::unreadable);
        }
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return refused(platform::ClipboardReadRefusal::unreadable);
        }
        // Checked before appending; exactly `limit.bytes` still passes.
        if (bytes.size() + static_cast<std::size_t>(got) > limit.bytes) {
            return refused(platform::ClipboardReadRefusal::tooLarge);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return platform::ClipboardData{std::move(bytes), {}};
}

}  // namespace linuxlayer
