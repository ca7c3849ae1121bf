/*
 * Appends each chunk to a buffer, delivers complete lines as copies, then drops them in one erase;
 * scanned_ spares the unfinished tail a second search.
 */
#include "LineReader.h"

#include <algorithm>

void LineReader::feed(std::string_view bytes) {
    buffer_.append(bytes);
    size_t start = 0;
    for (;;) {
        const size_t end = buffer_.find('\n', std::max(start, scanned_));
        if (end == std::string::npos) break;
        const size_t length = end - start;
        const size_t from = start;
        start = end + 1;
        if (length == 0) continue;
        deliver_(buffer_.substr(from, length));
    }
    buffer_.erase(0, start);
    scanned_ = buffer_.size();
}
