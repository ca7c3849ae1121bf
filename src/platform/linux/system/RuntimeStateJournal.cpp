#include "platform/linux/system/RuntimeStateJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FdWrite.h"
#include "platform/linux/system/TemporaryDirectory.h"

namespace linuxlayer {

namespace {

constexpr size_t maxRecord = 64 * 1024;  // far above any real record; refuses a planted huge file

}  // namespace

RuntimeStateJournal::RuntimeStateJournal() : path_(userTemporaryDirectory() + "/dictation-helper-undo.json") {}

std::optional<std::string> RuntimeStateJournal::read() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Only a plain file of ours counts: another user's file in a shared /tmp is no record of ours.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        static_cast<size_t>(info.st_size) > maxRecord) {
        ::close(fd);
        return std::nullopt;
    }
    std::string record(static_cast<size_t>(info.st_size), '\0');
    const ssize_t got = ::pread(fd, record.data(), record.size(), 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(record.size())) return std::nullopt;
    return record;
}

bool RuntimeStateJournal::write(const std::string& record) {
    const std::string staging = path_ + ".new";
    ::unlink(staging.c_str());
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, record) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(staging.c_str(), path_.c_str()) != 0) {
        ::unlink(staging.c_str());
        return false;
    }
    return true;
}

void RuntimeStateJournal::clear() { ::unlink(path_.c_str()); }

}  // namespace linuxlayer
