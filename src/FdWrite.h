#pragma once
#include <string_view>

// Writes all of `bytes` to `fd`, retrying short writes and interruptions.
// False when the descriptor refuses (the reader has gone).
bool writeAll(int fd, std::string_view bytes);
