#pragma once
// Cuts a byte stream into lines: each line once its line feed arrives, the feed cut off, blank
// lines skipped. Bytes after the last line feed are kept for the next feed.
#include <functional>
#include <string>
#include <string_view>

class LineReader {
public:
    explicit LineReader(std::function<void(std::string line)> deliver) : deliver_(std::move(deliver)) {}
    void feed(std::string_view bytes);

private:
    std::function<void(std::string)> deliver_;
    std::string buffer_;
    size_t scanned_ = 0;  // bytes of buffer_ already known to hold no line feed
};
