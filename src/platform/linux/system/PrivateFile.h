#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace linuxlayer {

// A small file of the user's own, mode 0600, replaced atomically (a temporary file renamed over
// it), so that a crash mid-write leaves the old content or the new one, never a torn one. Links
// are never followed, and only a plain file of ours is read.
class PrivateFile {
public:
    explicit PrivateFile(std::string path, std::size_t maxSize = 64 * 1024) : path_(std::move(path)), max_(maxSize) {}
    std::optional<std::string> read() const;
    bool write(const std::string& content) const;
    void clear() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::size_t max_;  // far above any real content; refuses a planted huge file
};

}  // namespace linuxlayer
