/*
 * Reads, replaces and removes one small file with POSIX calls; read() and write() report failure
 * through their results, while clear() ignores it.
 */
#include "platform/linux/system/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FdWrite.h"

namespace linuxlayer {

std::optional<std::string> PrivateFile::read() const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The checks look at the open descriptor, not the path, so the file examined is the file read
    // even if the path is replaced meanwhile.
    struct stat info {};
    // Only a plain file of ours counts: another user's file in a shared /tmp is no record of ours.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        static_cast<std::size_t>(info.st_size) > max_) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t got = ::pread(fd, content.data(), content.size(), 0);
    ::close(fd);
    // A file that shrank after fstat gives nothing rather than a partial record.
    if (got != static_cast<ssize_t>(content.size())) return std::nullopt;
    return content;
}

bool PrivateFile::write(const std::string& content) const {
    // A leftover from an interrupted write is removed first, since O_EXCL would fail on it.
    const std::string staging = path_ + ".new";
    ::unlink(staging.c_str());
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The data must reach the disk before the rename makes it current.
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(staging.c_str(), path_.c_str()) != 0) {
        ::unlink(staging.c_str());
        return false;
    }
    return true;
}

void PrivateFile::clear() const { ::unlink(path_.c_str()); }

}  // namespace linuxlayer
