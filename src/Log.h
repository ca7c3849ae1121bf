#pragma once
// The helper's only diagnostic channel: one Russian line per event on standard error.
#include <string>

namespace Diag {

// Returns at once; the line "[dictation] " + text + "\n" is written in one write on the log queue.
void log(std::string text);
// Blocks until every line logged before the call is written (used on the way out).
void flush();
// Where lines go; standard error unless a test points them elsewhere.
void setOutput(int fd);

}  // namespace Diag
