#pragma once
// The start of every recording file: created exclusively, never through a symbolic link, mode
// 0600; a file that cannot be started is removed again, since it is ours alone.
#include <cerrno>
#include <memory>
#include <string>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

#include "platform/AudioFiles.h"

namespace linuxlayer {

// `make` wraps the new descriptor in a file; `start` writes what the file begins with and gives
// 0 or an errno value.
template <class Make, class Start>
std::variant<std::unique_ptr<platform::AudioFile>, int> createExclusively(const std::string& path, Make make,
                                                                          Start start) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    auto file = make(fd);
    if (const int error = start(*file)) {
        file.reset();
        ::unlink(path.c_str());
        return error;
    }
    return std::unique_ptr<platform::AudioFile>(std::move(file));
}

}  // namespace linuxlayer
