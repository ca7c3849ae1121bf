#pragma once
// The start of every recording file: created exclusively, never through a symbolic link, mode
// 0600; a file that cannot be started is removed again, since it is ours alone.
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/AudioFiles.h"

namespace linuxlayer {

// A recording file's descriptor, closed when the file goes: declared first, it outlasts all else
// the file holds.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

// `make` wraps the new descriptor in a file; `start` writes what the file begins with, or gives
// the system's error.
template <class Make, class Start>
platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> createExclusively(const std::string& path,
                                                                                          Make make, Start start) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return platform::failure(std::error_code(errno, std::generic_category()));
    auto file = make(fd);
    if (const auto started = start(*file); !started) {
        file.reset();
        ::unlink(path.c_str());
        return platform::failure(started.reason());
    }
    return std::unique_ptr<platform::AudioFile>(std::move(file));
}

}  // namespace linuxlayer
