#pragma once
// A system error code (errno) in words the user reads.
#include <string>

std::string systemErrorText(int code);
