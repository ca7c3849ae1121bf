#pragma once
// Catches what the helper writes to its log, for tests in one process.
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "Log.h"

class CapturedLog {
public:
    CapturedLog() : log_(::memfd_create("log", 0)) { Diag::setOutput(log_); }
    ~CapturedLog() {
        Diag::flush();
        Diag::setOutput(2);
        ::close(log_);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Every log line written since the last call, without the "[dictation] " prefix.
    std::vector<std::string> logLines() {
        Diag::flush();
        std::vector<std::string> lines;
        for (auto& line : takeLines()) lines.push_back(line.substr(std::string("[dictation] ").size()));
        return lines;
    }

private:
    std::vector<std::string> takeLines() {
        std::string bytes;
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::pread(log_, chunk, sizeof chunk, read_)) > 0) {
            bytes.append(chunk, static_cast<size_t>(got));
            read_ += got;
        }
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(bytes.substr(start, end - start));
        }
        return lines;
    }

    int log_;
    off_t read_ = 0;
};
