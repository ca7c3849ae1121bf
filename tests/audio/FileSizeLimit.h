#pragma once
// A full disk for the file tests, without privileges: while a FileSizeLimit lives, no file may grow
// past its size, and writes beyond it are refused as a full disk refuses them.
#include <csignal>
#include <system_error>
#include <vector>

#include <sys/resource.h>

#include "platform/AudioFiles.h"

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// `samples` written `times` into `file`: each write's error, none where it went through.
inline std::vector<std::error_code> writeEach(platform::AudioFile& file, const std::vector<float>& samples, int times) {
    std::vector<std::error_code> results;
    for (int i = 0; i < times; ++i) {
        const auto written = file.write(samples.data(), samples.size());
        results.push_back(written ? std::error_code() : written.reason());
    }
    return results;
}
