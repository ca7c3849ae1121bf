#pragma once
// The helper's only diagnostic channel: one Russian line per event on standard error.
#include <chrono>
#include <string>

namespace Diag {

// Returns at once; the line "[dictation] " + text + "\n" is written in one write on the log queue.
void log(std::string text);
// Blocks until every line logged before the call is written.
void flush();
// The same, giving up at `deadline` (used on the way out, when standard error may be a pipe
// nobody reads): false when lines were left unwritten.
bool flush(std::chrono::steady_clock::time_point deadline);
// Where lines go; standard error unless a test points them elsewhere.
void setOutput(int fd);

}  // namespace Diag
