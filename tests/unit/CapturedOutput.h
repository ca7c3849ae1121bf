#pragma once
// Catches what the helper writes to its parent and to its log, for tests in one process.
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "IPC.h"
#include "Log.h"

class CapturedOutput {
public:
    CapturedOutput() : protocol_(::memfd_create("protocol", 0)), log_(::memfd_create("log", 0)) {
        IPC::shared().setOutput(protocol_);
        Diag::setOutput(log_);
    }
    ~CapturedOutput() {
        IPC::shared().flush();
        Diag::flush();
        IPC::shared().setOutput(1);
        Diag::setOutput(2);
        ::close(protocol_);
        ::close(log_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Every protocol line written since the last call, parsed.
    std::vector<Json> events() {
        IPC::shared().flush();
        std::vector<Json> parsed;
        for (const auto& line : takeLines(protocol_, protocolRead_)) parsed.push_back(Json::parse(line));
        return parsed;
    }
    // Every log line written since the last call, without the "[dictation] " prefix.
    std::vector<std::string> logLines() {
        Diag::flush();
        std::vector<std::string> lines;
        for (auto& line : takeLines(log_, logRead_)) lines.push_back(line.substr(std::string("[dictation] ").size()));
        return lines;
    }
    // The `type` of each event since the last call.
    std::vector<std::string> eventTypes() {
        std::vector<std::string> types;
        for (const auto& e : events()) types.push_back(e.value("type", ""));
        return types;
    }

private:
    static std::vector<std::string> takeLines(int fd, off_t& offset) {
        std::string bytes;
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::pread(fd, chunk, sizeof chunk, offset)) > 0) {
            bytes.append(chunk, static_cast<size_t>(got));
            offset += got;
        }
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(bytes.substr(start, end - start));
        }
        return lines;
    }

    int protocol_;
    int log_;
    off_t protocolRead_ = 0;
    off_t logRead_ = 0;
};
